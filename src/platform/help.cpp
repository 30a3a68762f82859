/*
 * Answers WinHelp calls by cutting an HTML help document into topics with a keyword index and
 * showing them in one reused viewer window. Both WinHelp overloads go through showHelp, which logs
 * the request, looks up the document, opens the viewer, hands it the document and then asks for a
 * page. The document has to be set before the page, because the page calls search the parsed
 * topics. Topics are passed around as positions in the parsed list, by the index, the Back history
 * and the current page alike. The functions at the end report the log and the viewer's state
 * without opening a window.
 */
#include "platform/help.h"

#include "platform/dialog_seams.h"
#include "platform/resource.h"
#include "platform/window_p.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <deque>
#include <utility>

extern const char* const kelvane_help_document; // generated from resources/kelvane.hlp

const char* builtinHelpDocument() {
    return kelvane_help_document;
}

namespace {

constexpr const char* kBuiltinName = "kelvane.hlp";
// Beyond this many logged requests the oldest is dropped for each new one.
constexpr std::size_t kKeptRequests = 1000;

const char* const kHelpOnHelp = R"(<h2>Using Help</h2>
<p>The help window shows one topic at a time. Click an underlined phrase to go
to the topic it names.</p>
<ul>
<li><b>Contents</b> shows the list of topics.</li>
<li><b>Search</b> lists the keywords of all topics: type the first letters of a
keyword to narrow the list, then double-click an entry or press Enter to show
its topic.</li>
<li><b>Back</b> returns to the topic shown before.</li>
<li><b>Close</b>, or the Escape key, closes the help window.</li>
</ul>
<p>The program opens the help window again when you press a Help button, at
that dialog's own topic. It opens beside the program's window and the dialog
that asked for it, so both stay in reach.</p>)";

struct Topic {
    QString name;
    QString title;
    QString html;
};

// A keyword once, whatever its case, with every topic that has it.
struct IndexEntry {
    QString keyword;
    // Positions in HelpDocument::topics, so the topics must not be reordered once the index is
    // built.
    std::vector<int> topics;
};

// The topics of a help document: each starts at an anchor directly followed
// by a heading and runs to the next such anchor.
struct HelpDocument {
    std::vector<Topic> topics;
    std::vector<IndexEntry> index;

    // Ignores case and takes the first topic of that name, or gives -1. The names come from the
    // anchors of the document, which nothing here forces to be unique.
    int findTopic(const QString& name) const {
        for (std::size_t i = 0; i < topics.size(); ++i)
            if (topics[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        return -1;
    }
    // Without a topic named contents the first topic serves; -1 is left for a document with no
    // topics at all, which showTopic turns into the missing page.
    int contentsTopic() const {
        int found = findTopic(QStringLiteral("contents"));
        return found >= 0 ? found : (topics.empty() ? -1 : 0);
    }
};

QString plainText(QString html) {
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return html.simplified();
}

// Works in two passes: the first cuts the text into topics, the second builds the index from their
// titles and keyword comments. The second needs the finished topic list, since entries refer to
// topics by position.
HelpDocument parseHelpDocument(const QString& html) {
    HelpDocument doc;
    // Captures the name, the heading level and the heading's content. The \2 makes the closing tag
    // match the opening level: <a name="bonds"></a><h2>Bonds</h2> gives "bonds", "2" and "Bonds".
    static const QRegularExpression start(
        QStringLiteral(
            R"re(<a\s+name\s*=\s*"([^"]*)"\s*>\s*</a>\s*<h([1-6])[^>]*>(.*?)</h\2\s*>)re"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression bodyEnd(QStringLiteral(R"(</body\s*>)"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression keywords(QStringLiteral(R"(<!--\s*keywords:(.*?)-->)"),
                                             QRegularExpression::CaseInsensitiveOption |
                                                 QRegularExpression::DotMatchesEverythingOption);

    static const QRegularExpression comment(QStringLiteral("<!--.*?-->"),
                                            QRegularExpression::DotMatchesEverythingOption);
    // The ranges of all comments, start included and end excluded, so that an anchor and heading
    // inside a comment do not start a topic.
    std::vector<std::pair<qsizetype, qsizetype>> comments;
    for (auto it = comment.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        comments.emplace_back(m.capturedStart(), m.capturedEnd());
    }
    auto inComment = [&comments](qsizetype at) {
        for (const auto& [from, to] : comments)
            if (at >= from && at < to)
                return true;
        return false;
    };

    std::vector<QRegularExpressionMatch> starts;
    for (auto it = start.globalMatch(html); it.hasNext();) {
        QRegularExpressionMatch m = it.next();
        if (!inComment(m.capturedStart()))
            starts.push_back(std::move(m));
    }
    // The last topic stops before the closing body tag, or at the end of the text when there is
    // none.
    qsizetype end = html.indexOf(bodyEnd);
    if (end < 0)
        end = html.size();

    if (starts.empty()) {
        // A document without topic anchors is one contents topic.
        doc.topics.push_back({QStringLiteral("contents"), QStringLiteral("Contents"), html});
    }
    for (std::size_t i = 0; i < starts.size(); ++i) {
        qsizetype from = starts[i].capturedStart();
        qsizetype to = i + 1 < starts.size() ? starts[i + 1].capturedStart() : end;
        // Happens when the last topic starts after the first closing body tag: the topic then runs
        // to the end of the text instead of getting a negative length.
        if (to < from)
            to = html.size();
        Topic topic;
        topic.name = starts[i].captured(1);
        topic.title = plainText(starts[i].captured(3));
        // The piece includes its own anchor and heading, so the title shows on the page. Text
        // before the first anchor belongs to no topic and is left out.
        topic.html = html.mid(from, to - from);
        doc.topics.push_back(std::move(topic));
    }
    for (std::size_t i = 0; i < doc.topics.size(); ++i) {
        const Topic& topic = doc.topics[i];
        const int number = static_cast<int>(i);
        // Files one word under this topic. With "Bond" in topic 2 and "bond" in topic 5 the index
        // gets one entry, spelled "Bond" as first met, with topics 2 and 5.
        auto add = [&doc, number](const QString& word) {
            if (word.isEmpty())
                return;
            for (IndexEntry& entry : doc.index)
                if (entry.keyword.compare(word, Qt::CaseInsensitive) == 0) {
                    // A topic may repeat its title among its keywords; listing it once keeps the
                    // entry a single-topic one, which opens directly instead of through a page of
                    // links.
                    if (std::find(entry.topics.begin(), entry.topics.end(), number) ==
                        entry.topics.end())
                        entry.topics.push_back(number);
                    return;
                }
            doc.index.push_back({word, {number}});
        };
        add(topic.title);
        // Keyword comments count for the topic whose text they stand in. "atom; bond;" is split at
        // the semicolons and trimmed to "atom" and "bond", and the empty rest is dropped by add.
        for (auto it = keywords.globalMatch(topic.html); it.hasNext();) {
            const QStringList words = it.next().captured(1).split(QLatin1Char(';'));
            for (const QString& word : words)
                add(word.trimmed());
        }
    }
    // Sorted here once, so the search list can be filled in index order. fillIndex stores
    // positions in this order, so the index must stay as it is afterwards.
    std::stable_sort(doc.index.begin(), doc.index.end(),
                     [](const IndexEntry& a, const IndexEntry& b) {
                         return a.keyword.compare(b.keyword, Qt::CaseInsensitive) < 0;
                     });
    return doc;
}

// The viewer window: a topic page and a keyword search page.
class HelpViewer : public QWidget {
public:
    HelpViewer() {
        setWindowTitle(QStringLiteral("Kelvane Help"));
        // An open help window does not keep the application running once its other windows are
        // closed.
        setAttribute(Qt::WA_QuitOnClose, false);
        resize(640, 600);

        auto* buttons = new QHBoxLayout;
        auto* contents = new QPushButton(QStringLiteral("&Contents"), this);
        auto* search = new QPushButton(QStringLiteral("&Search"), this);
        back_ = new QPushButton(QStringLiteral("&Back"), this);
        auto* closeButton = new QPushButton(QStringLiteral("C&lose"), this);
        buttons->addWidget(contents);
        buttons->addWidget(search);
        buttons->addWidget(back_);
        buttons->addStretch(1);
        buttons->addWidget(closeButton);
        connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
        // Escape closes the viewer, as it does a dialog, whichever of its
        // controls has the focus: a shortcut of the window comes before the
        // control, which may take the key for itself (a line edit does).
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        escape->setContext(Qt::WindowShortcut);
        connect(escape, &QShortcut::activated, this, [this] { close(); });

        pages_ = new QStackedWidget(this);
        browser_ = new QTextBrowser(pages_);
        // The browser must not follow links itself, as topics are not files it could load. It only
        // reports the click, and followLink finds the topic.
        browser_->setOpenLinks(false);
        // The order of the addWidget calls on pages_ matters: the browser becomes page 0 and the
        // search page 1, the numbers setCurrentIndex and shownText use.
        pages_->addWidget(browser_);

        auto* searchPage = new QWidget(pages_);
        auto* searchLayout = new QVBoxLayout(searchPage);
        searchLayout->setContentsMargins(0, 0, 0, 0);
        keyField_ = new QLineEdit(searchPage);
        keyField_->setPlaceholderText(QStringLiteral("Type a word to look for"));
        indexList_ = new QListWidget(searchPage);
        auto* show = new QPushButton(QStringLiteral("Show &Topic"), searchPage);
        searchLayout->addWidget(keyField_);
        searchLayout->addWidget(indexList_, 1);
        searchLayout->addWidget(show, 0, Qt::AlignRight);
        pages_->addWidget(searchPage);

        auto* layout = new QVBoxLayout(this);
        layout->addLayout(buttons);
        layout->addWidget(pages_, 1);

        connect(contents, &QPushButton::clicked, this, [this] { showContents(); });
        connect(search, &QPushButton::clicked, this, [this] { showSearch(QString()); });
        connect(back_, &QPushButton::clicked, this, [this] { goBack(); });
        connect(browser_, &QTextBrowser::anchorClicked, this,
                [this](const QUrl& url) { followLink(url); });
        connect(keyField_, &QLineEdit::textChanged, this, [this] { fillIndex(); });
        connect(keyField_, &QLineEdit::returnPressed, this, [this] { showSelectedEntry(); });
        connect(indexList_, &QListWidget::itemActivated, this, [this] { showSelectedEntry(); });
        connect(show, &QPushButton::clicked, this, [this] { showSelectedEntry(); });
        back_->setEnabled(false);
    }

    // A null html stands for a document that is not known. Asking again for the same file with the
    // same text returns early, which saves the parsing and keeps the Back history.
    void setDocument(const QString& file, const std::string* html) {
        const bool known = html != nullptr;
        if (file == fileName_ && known == hasDocument_ && (!known || *html == source_))
            return;
        fileName_ = file;
        hasDocument_ = known;
        // A copy of the text, so that the next call can compare against it without relying on the
        // caller's string.
        source_ = known ? *html : std::string();
        doc_ = known ? parseHelpDocument(QString::fromStdString(source_)) : HelpDocument();
        history_.clear();
        back_->setEnabled(false);
    }
    bool holdsDocument() const { return hasDocument_; }

    void showContents() {
        if (!holdsDocument())
            return showMissing();
        showTopic(doc_.contentsTopic());
    }
    // Context numbers are matched with topic names in decimal: 1200 shows the topic whose anchor
    // is named "1200". A number without a topic shows the contents.
    void showNumber(DWORD number) {
        if (!holdsDocument())
            return showMissing();
        int topic = doc_.findTopic(QString::number(number));
        showTopic(topic >= 0 ? topic : doc_.contentsTopic());
    }
    // The topic of a keyword that starts with key, when exactly one topic
    // has such keywords; otherwise the search with key typed in.
    void showKey(const QString& key, bool partial) {
        if (!holdsDocument())
            return showMissing();
        int found = -1;
        bool several = false;
        for (const IndexEntry& entry : doc_.index) {
            bool match = partial ? entry.keyword.startsWith(key, Qt::CaseInsensitive)
                                 : entry.keyword.compare(key, Qt::CaseInsensitive) == 0;
            if (!match)
                continue;
            // With "bond" and "bonds" both in topic 3, the key "bo" finds just that topic and
            // shows it. If "box" in topic 7 matches too, several is set and the search opens
            // instead.
            for (int topic : entry.topics) {
                if (found >= 0 && found != topic)
                    several = true;
                found = topic;
            }
        }
        // An empty partial key matches every keyword, so it is sent to the search even when the
        // document has a single topic.
        if (!key.isEmpty() && found >= 0 && !several)
            showTopic(found);
        else
            showSearch(key);
    }
    void showSearch(const QString& key) {
        if (!holdsDocument())
            return showMissing();
        // setText refills the list through textChanged only when the text differs. The direct
        // fillIndex covers an unchanged key, whose list may still come from an earlier document.
        keyField_->setText(key);
        fillIndex();
        pages_->setCurrentIndex(1);
        // current_ is left alone here, so that picking an entry records the topic shown before the
        // search and Back can return to it.
        page_ = QStringLiteral("search");
        keyField_->setFocus();
    }
    // Needs no document. The visit is recorded while current_ still names the old topic; setting
    // it to -1 afterwards keeps this page out of the history.
    void showHelpOnHelp() {
        recordVisit();
        browser_->setHtml(QString::fromUtf8(kHelpOnHelp));
        pages_->setCurrentIndex(0);
        page_ = QStringLiteral("helponhelp");
        current_ = -1;
    }
    void showMissing() {
        // The file name comes from the caller and goes into HTML, so it is escaped.
        browser_->setHtml(QStringLiteral("<h2>Help is not available</h2><p>The help file "
                                         "\"%1\" is not known to this program.</p>")
                              .arg(fileName_.toHtmlEscaped()));
        pages_->setCurrentIndex(0);
        page_ = QStringLiteral("missing");
        current_ = -1;
    }

    // The name of the topic shown, or one of the fixed words search, helponhelp, missing and
    // topics; empty until a first page is shown.
    QString currentPage() const { return page_; }
    // On the search page this is the typed key followed by the listed keywords, one to a line;
    // otherwise the browser's plain text.
    QString shownText() const {
        if (pages_->currentIndex() == 1) {
            QStringList lines{keyField_->text()};
            for (int i = 0; i < indexList_->count(); ++i)
                lines << indexList_->item(i)->text();
            return lines.join(QLatin1Char('\n'));
        }
        return browser_->toPlainText();
    }
    // The entries left by the last filter, whether or not the search page is the one in view.
    std::vector<std::string> indexEntries() const {
        std::vector<std::string> entries;
        for (int i = 0; i < indexList_->count(); ++i)
            entries.push_back(indexList_->item(i)->text().toStdString());
        return entries;
    }

protected:
    // Escape that reaches the viewer itself (sent to it, or left by a
    // control) closes it too.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    void showTopic(int topic, bool remember = true) {
        if (topic < 0 || topic >= static_cast<int>(doc_.topics.size()))
            return showMissing();
        // Must come before current_ changes, as recordVisit stores the topic being left. goBack
        // passes false, or each step back would add a new entry and Back would swing between two
        // topics.
        if (remember)
            recordVisit();
        const Topic& t = doc_.topics[static_cast<std::size_t>(topic)];
        browser_->setHtml(QStringLiteral("<html><body>") + t.html +
                          QStringLiteral("</body></html>"));
        pages_->setCurrentIndex(0);
        page_ = t.name;
        current_ = topic;
    }
    void recordVisit() {
        // Only topics are remembered: the pages that set current_ to -1 cannot be rebuilt from a
        // topic number.
        if (current_ >= 0) {
            history_.push_back(current_);
            // Keeps the latest 100 visits by dropping the oldest.
            if (history_.size() > 100)
                history_.pop_front();
            back_->setEnabled(true);
        }
    }
    void goBack() {
        if (history_.empty())
            return;
        // With history 0, 4 and topic 7 in view, the first Back shows 4 and the second shows 0 and
        // disables the button. Topic 7 is not kept, so there is no way forward again.
        int topic = history_.back();
        history_.pop_back();
        back_->setEnabled(!history_.empty());
        showTopic(topic, false);
    }
    void followLink(const QUrl& url) {
        // Accepts plain "#name" links alone. Links with a path or scheme do nothing, and neither
        // does a name that no topic has.
        if (!url.fragment().isEmpty() && url.path().isEmpty() && url.scheme().isEmpty()) {
            int topic = doc_.findTopic(url.fragment());
            if (topic >= 0)
                showTopic(topic);
        }
    }
    // Lists the keywords that start with the trimmed key, ignoring case; an empty key lists them
    // all.
    void fillIndex() {
        indexList_->clear();
        const QString key = keyField_->text().trimmed();
        for (std::size_t i = 0; i < doc_.index.size(); ++i)
            if (doc_.index[i].keyword.startsWith(key, Qt::CaseInsensitive)) {
                auto* item = new QListWidgetItem(doc_.index[i].keyword, indexList_);
                // The position in doc_.index travels with the item, so showSelectedEntry need not
                // look the keyword up again.
                item->setData(Qt::UserRole, static_cast<int>(i));
            }
        // Selecting the first row lets Enter in the key field show the best match at once.
        if (indexList_->count() > 0)
            indexList_->setCurrentRow(0);
    }
    void showSelectedEntry() {
        QListWidgetItem* item = indexList_->currentItem();
        if (!item)
            return;
        const int number = item->data(Qt::UserRole).toInt();
        if (number < 0 || number >= static_cast<int>(doc_.index.size()))
            return;
        const IndexEntry& entry = doc_.index[static_cast<std::size_t>(number)];
        if (entry.topics.size() == 1)
            return showTopic(entry.topics.front());
        // A keyword of several topics: a page of links to them.
        recordVisit();
        QString html = QStringLiteral("<h2>%1</h2><p>Topics with this keyword:</p><ul>")
                           .arg(entry.keyword.toHtmlEscaped());
        for (int topic : entry.topics) {
            const Topic& t = doc_.topics[static_cast<std::size_t>(topic)];
            // The links have the "#name" form followLink accepts. Name and title are plain text by
            // now and are escaped to go back into HTML.
            html += QStringLiteral("<li><a href=\"#%1\">%2</a></li>")
                        .arg(t.name.toHtmlEscaped(), t.title.toHtmlEscaped());
        }
        browser_->setHtml(html + QStringLiteral("</ul>"));
        pages_->setCurrentIndex(0);
        page_ = QStringLiteral("topics");
        // This page is no topic, so following one of its links adds nothing to the history; Back
        // leads to the topic recorded above.
        current_ = -1;
    }

    QPushButton* back_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QTextBrowser* browser_ = nullptr;
    QLineEdit* keyField_ = nullptr;
    QListWidget* indexList_ = nullptr;

    QString fileName_;
    bool hasDocument_ = false;
    std::string source_;
    HelpDocument doc_;
    QString page_;
    // Position in doc_.topics, or -1 when help on help, the missing page or a page of links was
    // shown last.
    int current_ = -1;
    // Topic positions with the latest visit at the back.
    std::deque<int> history_;
};

// The QPointer turns null by itself when the viewer is deleted, so callers test it before use and
// openViewer can make a new one.
QPointer<HelpViewer>& theViewer() {
    static QPointer<HelpViewer> viewer;
    return viewer;
}

void deleteViewer() {
    delete theViewer().data();
}

// Puts the viewer into the widest free space of the screen beside the main
// window and the window that asked for help (a dialog, say), shrunk to fit
// there: both must stay in reach even where no window manager lets the user
// move windows. A viewer that opens goes there (else it would open wherever
// the system puts new windows, the screen's corner without a window
// manager); one already open moves only when it covers them.
void placeBeside(QWidget* viewer, HWND window, bool opening) {
    // The top-level window holding the asking one. If there is none, or it is hidden, the viewer
    // is left where it is.
    QWidget* frame = window ? FrameWidget(window) : nullptr;
    QWidget* asker = frame ? frame->window() : nullptr;
    if (!asker || !asker->isVisible())
        return;
    // Grows to the smallest rectangle around the asker and its visible owners, walking up from a
    // dialog to the main window. Gaps between them count as taken too.
    QRect taken = asker->frameGeometry();
    for (QWidget* owner = asker->parentWidget(); owner; owner = owner->parentWidget()) {
        owner = owner->window();
        if (owner->isVisible())
            taken |= owner->frameGeometry();
    }
    if (!opening && !viewer->frameGeometry().intersects(taken))
        return;
    QScreen* screen = asker->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame the window manager puts round the viewer: known once it has
    // been shown, else taken to be the asker's.
    QSize frameExtra = viewer->frameGeometry().size() - viewer->size();
    if (frameExtra.isNull() && viewer->frameGeometry() == viewer->geometry())
        frameExtra = asker->frameGeometry().size() - asker->size();
    const QSize smallest = viewer->minimumSizeHint().expandedTo(QSize(200, 150));
    // Right, left, below and above, in this order, which the position code below relies on. QRect
    // corners are inclusive, hence the steps of one: taken ending at x 999 on a screen ending at
    // 1919 leaves 1000 to 1919, 920 pixels.
    const QRect spaces[] = {
        QRect(QPoint(taken.right() + 1, area.top()), area.bottomRight()),
        QRect(area.topLeft(), QPoint(taken.left() - 1, area.bottom())),
        QRect(QPoint(area.left(), taken.bottom() + 1), area.bottomRight()),
        QRect(area.topLeft(), QPoint(area.right(), taken.top() - 1)),
    };
    // The space that shows the most of the viewer at the size it gets there.
    const QRect* best = nullptr;
    QSize size;
    long long bestShown = -1;
    for (const QRect& space : spaces) {
        // Not valid where the taken area reaches the screen's edge on that side.
        if (!space.isValid())
            continue;
        // The size without frame, cut to the space but not below smallest, so it can still exceed
        // the space. A 640 x 600 viewer with 10 x 30 of frame in a space of 500 x 900 becomes 490
        // x 600, given a smaller minimum.
        const QSize fitted =
            viewer->size().boundedTo(space.size() - frameExtra).expandedTo(smallest);
        // Only the part inside the space counts, or a viewer held at its smallest size would win
        // in a strip too narrow for it.
        const QSize shown = (fitted + frameExtra).boundedTo(space.size());
        const long long value = static_cast<long long>(shown.width()) * shown.height();
        // Strictly greater, so equal spaces go to the earlier one, the right side first.
        if (value > bestShown) {
            best = &space;
            size = fitted;
            bestShown = value;
        }
    }
    if (!best)
        return;
    viewer->resize(size);
    // Against the windows it keeps clear of, level with them where the
    // space allows, and on the screen where the space is too small.
    const QSize outer = size + frameExtra;
    // Unlike std::clamp this allows high below low, as happens when the viewer is larger than the
    // space. low then wins: clamp(50, 0, -20) is 0, which keeps the top left corner in view.
    const auto clamp = [](int v, int low, int high) { return std::max(low, std::min(v, high)); };
    QPoint at;
    if (best == &spaces[0] || best == &spaces[1]) {
        // On the right the viewer starts where the taken area ends; on the left its outer right
        // edge touches the taken area, so the frame is part of the sum.
        at.setX(best == &spaces[0] ? best->left() : best->right() + 1 - outer.width());
        at.setY(clamp(taken.top(), best->top(), best->bottom() + 1 - outer.height()));
    } else {
        at.setX(clamp(taken.left(), best->left(), best->right() + 1 - outer.width()));
        at.setY(best == &spaces[2] ? best->top() : best->bottom() + 1 - outer.height());
    }
    // Staying on the screen comes last and so outranks staying clear of the taken windows.
    at.setX(clamp(at.x(), area.left(), area.right() + 1 - outer.width()));
    at.setY(clamp(at.y(), area.top(), area.bottom() + 1 - outer.height()));
    viewer->move(at);
}

HelpViewer* openViewer(HWND window) {
    if (!theViewer()) {
        theViewer() = new HelpViewer;
        // The routine is registered once, even if the viewer is deleted and made again.
        static bool cleanupAdded = false;
        if (!cleanupAdded) {
            // Widgets must go before the application object does.
            qAddPostRoutine(deleteViewer);
            cleanupAdded = true;
        }
    }
    HelpViewer* viewer = theViewer().data();
    // Placed before it is shown, so it does not appear elsewhere and jump. Closing merely hides
    // the viewer, so isVisible tells an opening from a viewer already in use.
    placeBeside(viewer, window, !viewer->isVisible());
    viewer->show();
    // show does nothing for a window already visible, which may lie behind others, so it is raised
    // and activated as well.
    viewer->raise();
    viewer->activateWindow();
    return viewer;
}

std::vector<HelpRequest>& helpRequests() {
    static std::vector<HelpRequest> requests;
    return requests;
}

void rememberRequest(HWND window, const char* file, UINT command, DWORD data, const char* key) {
    std::vector<HelpRequest>& requests = helpRequests();
    if (requests.size() >= kKeptRequests)
        requests.erase(requests.begin());
    requests.push_back({window, file ? file : "", command, data, key ? key : ""});
}

// The document of a help file: the registered one, else the built-in one
// when the file is kelvane.hlp (in any folder, any case).
const std::string* documentOf(const char* file) {
    // The name is tried as given first, then without its folder, so a document registered under a
    // full path wins over one registered under the bare name.
    if (const std::string* registered = FindHelpDocument(file))
        return registered;
    const QString name = QFileInfo(QString::fromLocal8Bit(file)).fileName();
    if (const std::string* registered = FindHelpDocument(name.toLocal8Bit().constData()))
        return registered;
    if (name.compare(QLatin1String(kBuiltinName), Qt::CaseInsensitive) == 0) {
        // Static, because the caller gets a pointer to it.
        static const std::string builtin(kelvane_help_document);
        return &builtin;
    }
    return nullptr;
}

BOOL showHelp(HWND window, const char* file, UINT command, DWORD data, const char* key) {
    // Logged before any check, so refused requests are in the log as well.
    rememberRequest(window, file, command, data, key);
    // Handled before the file is checked, since closing needs none. It succeeds even when no
    // viewer exists.
    if (command == HELP_QUIT) {
        if (theViewer())
            theViewer()->close();
        return TRUE;
    }
    if (!file)
        return FALSE;
    // Unsupported commands are turned away before a window opens for them.
    switch (command) {
    case HELP_CONTEXT:
    case HELP_CONTENTS:
    case HELP_HELPONHELP:
    case HELP_KEY:
    case HELP_PARTIALKEY:
        break;
    default:
        return FALSE;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return FALSE; // no windows to show it in
    const std::string* document = documentOf(file);
    // The viewer opens even without a document, to tell the user that the help file is not known;
    // the result is then FALSE.
    HelpViewer* viewer = openViewer(window);
    viewer->setDocument(QString::fromLocal8Bit(file), document);
    switch (command) {
    case HELP_CONTEXT:
        viewer->showNumber(data);
        break;
    case HELP_CONTENTS:
        viewer->showContents();
        break;
    case HELP_HELPONHELP:
        viewer->showHelpOnHelp();
        break;
    case HELP_KEY:
    case HELP_PARTIALKEY:
        // A missing key counts as empty and brings up the search with the whole index.
        viewer->showKey(QString::fromLocal8Bit(key ? key : ""), command == HELP_PARTIALKEY);
        break;
    }
    // Help on help is built in, so it succeeds without a document.
    return (document || command == HELP_HELPONHELP) ? TRUE : FALSE;
}

} // namespace

BOOL WinHelp(HWND window, const char* helpFile, UINT command, DWORD data) {
    return showHelp(window, helpFile, command, data, nullptr);
}

BOOL WinHelp(HWND window, const char* helpFile, UINT command, const char* key) {
    return showHelp(window, helpFile, command, 0, key ? key : "");
}

// A reference to the live log: later WinHelp calls and ClearHelpRequests change what it holds.
const std::vector<HelpRequest>& HelpRequests() {
    return helpRequests();
}

void ClearHelpRequests() {
    helpRequests().clear();
}

// Tests visibility, as a closed viewer still exists. The page, text and index calls below keep
// answering for such a hidden viewer and are empty only when there is none.
BOOL HelpViewerOpen() {
    return theViewer() && theViewer()->isVisible() ? TRUE : FALSE;
}

std::string HelpViewerPage() {
    return theViewer() ? theViewer()->currentPage().toStdString() : std::string();
}

std::string HelpViewerText() {
    return theViewer() ? theViewer()->shownText().toStdString() : std::string();
}

std::vector<std::string> HelpViewerIndex() {
    return theViewer() ? theViewer()->indexEntries() : std::vector<std::string>();
}
