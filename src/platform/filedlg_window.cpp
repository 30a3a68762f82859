/*
 * Shows a window for picking one file, reading folders straight from the system and turning names
 * into text only for display. goTo does each change of listing: it reads the folder first and
 * replaces folder_, entries_ and the rows only when that worked, so a failure leaves the old
 * listing usable. Rows carry an index into entries_, which leads a pick back to the name's bytes.
 * Open, Enter and a double-click end in openEntry or openTyped, which enter a folder, change the
 * filter or pass a path to acceptPath. patterns_ has to be set before goTo runs, as the listing is
 * filtered by it.
 */
#include "platform/filedlg_p.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace {

constexpr int kEntryRole = Qt::UserRole; // index into the listed entries
constexpr int kDialogWidth = 560;
constexpr int kDialogHeight = 400;

// Tries the space-separated patterns in turn, ignoring case. For "1ABC.ENT" and "*.pdb *.ent" the
// first piece (0 to 5) fails, start becomes 6 and "*.ent" matches. Doubled spaces give empty
// pieces, which are skipped; an empty list matches nothing.
bool matches(const std::string& name, const std::string& patterns) {
    std::size_t start = 0;
    while (start < patterns.size()) {
        std::size_t end = patterns.find(' ', start);
        if (end == std::string::npos)
            end = patterns.size();
        const std::string pattern = patterns.substr(start, end - start);
        if (!pattern.empty() && fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// "a/b/../c/" as "a/c"; "/" stays "/".
std::string normalPath(const std::string& path) {
    std::string normal = std::filesystem::path(path).lexically_normal().native();
    // lexically_normal keeps a slash at the end. Left there, filename() of the path would be empty
    // and openEntry could not tell which folder was just left.
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

// An absolute name replaces the folder; any other is taken below it. ".." is resolved in the text
// alone: "/a/b" and ".." give "/a", even if b is a link to somewhere else.
std::string joined(const std::string& folder, const std::string& name) {
    if (!name.empty() && name.front() == '/')
        return normalPath(name);
    return normalPath(folder + "/" + name);
}

// The length of the well-formed UTF-8 character at text[at], or 0.
std::size_t utf8Length(const std::string& text, std::size_t at) {
    // char may be signed, and then bytes from 0x80 on would compare as negative numbers.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned int low = 0x80, high = 0xBF; // the allowed range of the second byte
    // 0x80 to 0xBF only continue a character, and 0xC0 and 0xC1 could only begin overlong forms,
    // so these leads fall through to 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
    } else {
        return 0;
    }
    // The length is tested first, so a character cut off at the end of the text (E2 82 with
    // nothing after it) gives 0 before its bytes are looked at.
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

} // namespace

// A label that shows the end of a text too long for it ("...er/Structures").
class FolderLabel : public QLabel {
public:
    using QLabel::QLabel;
    // The text is kept here and not in QLabel, so update() has to ask for the repaint. The tool
    // tip shows the path whole when the label has cut it.
    void setFullText(const QString& text) {
        full_ = text;
        setToolTip(text);
        update();
    }
    // With no minimum width the layout may make the label narrower than the path, which paintEvent
    // then shortens to the width it finds.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QString shown =
            fontMetrics().elidedText(full_, Qt::ElideLeft, contentsRect().width());
        painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }

private:
    QString full_;
};

bool hasWildcard(const std::string& name) {
    return name.find_first_of("*?[") != std::string::npos;
}

// Fills entries with "..", then the folders, then the matching files. The patterns apply to files
// only, so a filter never hides a way to another folder. On failure error holds errno and entries
// is left as it was.
bool listFolder(const std::string& folder, const std::string& patterns,
                std::vector<FolderEntry>& entries, int& error) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        error = errno;
        return false;
    }
    std::vector<FolderEntry> folders, files;
    while (const dirent* entry = readdir(dir)) {
        // Copied at once, since the next readdir may overwrite the entry.
        const std::string name = entry->d_name;
        // Drops hidden names along with "." and ".."; the way up is added by hand below, except in
        // "/", which has none.
        if (name.empty() || name.front() == '.')
            continue;
        struct stat info {};
        // stat follows links, so a link to a folder is listed as a folder and a link to a file as
        // a file.
        if (stat(joined(folder, name).c_str(), &info) != 0)
            continue; // a link to nothing
        if (S_ISDIR(info.st_mode))
            folders.push_back({name, true});
        else if (S_ISREG(info.st_mode) && matches(name, patterns))
            files.push_back({name, false});
    }
    closedir(dir);
    // Compares bytes, not letters of a language: "Z" comes before "a", whatever the locale, and
    // names that are not UTF-8 have a place too.
    const auto byName = [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    entries.clear();
    if (folder != "/")
        entries.push_back({"..", true});
    entries.insert(entries.end(), folders.begin(), folders.end());
    entries.insert(entries.end(), files.begin(), files.end());
    return true;
}

// Makes bytes showable: well-formed UTF-8 as it is, other bytes and control characters as \xNN. A
// first pass finds out whether an escape is needed, and only then does a second one double the
// backslashes: "a\b" stays as it is, but followed by the byte FF it becomes "a\\b\xFF".
QString readableName(const std::string& bytes) {
    // Backslashes are doubled only in a name that has escapes, so that "\x"
    // there is never taken for a byte.
    const auto shown = [&bytes](bool doubleBackslash, bool& escaped) {
        QString text;
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t length = utf8Length(bytes, at);
            const auto byte = static_cast<unsigned char>(bytes[at]);
            // Only one byte is consumed here, so the next is judged afresh: C3 28 becomes "\xC3(".
            if (length == 0 || byte < 0x20 || byte == 0x7F) {
                text += QString::asprintf("\\x%02X", byte);
                escaped = true;
                ++at;
                continue;
            }
            if (doubleBackslash && byte == '\\')
                text += QLatin1Char('\\');
            text += QString::fromUtf8(bytes.data() + at, static_cast<qsizetype>(length));
            at += length;
        }
        return text;
    };
    bool escaped = false;
    const QString plain = shown(false, escaped);
    return escaped ? shown(true, escaped) : plain;
}

FileOpenDialog::FileOpenDialog(QWidget* parent, const std::string& folder,
                               std::vector<FileTypeChoice> types, const QString& field)
    : QDialog(parent), types_(std::move(types)) {
    setWindowTitle(QStringLiteral("Open"));
    // Read from types_, because the parameter types has been moved from by now.
    patterns_ = types_.empty() ? std::string("*") : types_.front().patterns;
    buildLayout(field);
    resize(kDialogWidth, kDialogHeight);
    // Needs patterns_ and the widgets, hence its place after buildLayout. On failure goTo has
    // already shown the reason, and folder_ is still set because typed names are resolved against
    // it.
    if (!goTo(folder)) {
        // A folder gone since: the user may still type another one.
        folder_ = folder;
        lookIn_->setFullText(readableName(folder_));
    }
    name_->setFocus();
}

void FileOpenDialog::buildLayout(const QString& field) {
    auto* grid = new QGridLayout(this);
    auto* lookInLabel = new QLabel(QStringLiteral("Look &in:"), this);
    lookIn_ = new FolderLabel(this);
    lookIn_->setObjectName(QStringLiteral("lookIn"));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("fileList"));
    list_->setUniformItemSizes(true);
    // The folder label takes no focus, so the mnemonic leads to the list.
    lookInLabel->setBuddy(list_);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setWordWrap(true);
    message_->hide();
    auto* nameLabel = new QLabel(QStringLiteral("File &name:"), this);
    name_ = new QLineEdit(field, this);
    name_->setObjectName(QStringLiteral("fileNameEdit"));
    nameLabel->setBuddy(name_);
    auto* typeLabel = new QLabel(QStringLiteral("Files of &type:"), this);
    typeBox_ = new QComboBox(this);
    typeBox_->setObjectName(QStringLiteral("fileTypeCombo"));
    for (const FileTypeChoice& type : types_)
        typeBox_->addItem(type.text);
    typeLabel->setBuddy(typeBox_);
    auto* open = new QPushButton(QStringLiteral("&Open"), this);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    open->setDefault(true);

    grid->addWidget(lookInLabel, 0, 0);
    grid->addWidget(lookIn_, 0, 1, 1, 2);
    grid->addWidget(list_, 1, 0, 1, 3);
    grid->addWidget(message_, 2, 0, 1, 3);
    grid->addWidget(nameLabel, 3, 0);
    grid->addWidget(name_, 3, 1);
    grid->addWidget(open, 3, 2);
    grid->addWidget(typeLabel, 4, 0);
    grid->addWidget(typeBox_, 4, 1);
    grid->addWidget(cancel, 4, 2);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);
    connectControls(open, cancel);
}

void FileOpenDialog::connectControls(QPushButton* open, QPushButton* cancel) {
    connect(open, &QPushButton::clicked, this, [this] { openChosen(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The list is filled anew only once it has handled the double-click; one
    // queued behind a double-click that changed the listing acts on nothing.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const int index = item->data(kEntryRole).toInt();
        // Tells whether the index is still valid when the queued call runs. If two calls carry
        // listing 4 and the first enters a folder, listing_ becomes 5 and the second is dropped;
        // its index would otherwise pick from the new entries_.
        const quint64 listing = listing_;
        QMetaObject::invokeMethod(
            this,
            [this, index, listing] {
                if (listing == listing_)
                    openEntry(index);
            },
            Qt::QueuedConnection);
    });
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        const int index = row < 0 ? -1 : list_->item(row)->data(kEntryRole).toInt();
        // The row is -1 when the list is cleared. filling_ marks the row goTo sets itself, which
        // must not overwrite the field; folders leave the field alone too.
        if (filling_ || index < 0 || entries_[static_cast<std::size_t>(index)].folder)
            return;
        // The bytes are kept beside the text shown, since escaped text does not turn back into
        // them by encoding.
        pickedName_ = entries_[static_cast<std::size_t>(index)].name;
        pickedText_ = readableName(pickedName_);
        name_->setText(pickedText_);
    });
    // activated also comes when the type already shown is picked again, which brings its patterns
    // back after a typed pattern replaced them.
    connect(typeBox_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < types_.size()) {
            patterns_ = types_[static_cast<std::size_t>(index)].patterns;
            relist();
        }
    });
}

// Return and Enter open what the list or the field names (a list that has
// the focus ignores them and hands them on here); Escape cancels.
void FileOpenDialog::keyPressEvent(QKeyEvent* event) {
    // Enter on the keypad carries KeypadModifier, so that one is let through.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            openChosen();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

bool FileOpenDialog::goTo(const std::string& folder, const std::string& current) {
    // Read into a local list, so that an unreadable folder leaves entries_ and the rows matching
    // each other.
    std::vector<FolderEntry> entries;
    int error = 0;
    if (!listFolder(folder, patterns_, entries, error)) {
        say(QStringLiteral("Cannot read the folder %1: %2")
                .arg(readableName(folder), QString::fromLocal8Bit(std::strerror(error))));
        return false;
    }
    folder_ = folder;
    lookIn_->setFullText(readableName(folder_));
    entries_ = std::move(entries);
    // Makes double-clicks still queued for the former listing void.
    ++listing_;
    // Otherwise typedName could give back a name picked in the former folder.
    pickedText_.clear();
    pickedName_.clear();
    list_->clear();
    int currentRow = 0;
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const FolderEntry& entry = entries_[i];
        auto* item = new QListWidgetItem(
            entry.folder ? folderIcon : fileIcon,
            readableName(entry.name) + (entry.folder ? QStringLiteral("/") : QString()), list_);
        item->setData(kEntryRole, static_cast<int>(i));
        // An empty current matches no entry, so the first row stays the current one.
        if (entry.name == current)
            currentRow = static_cast<int>(i);
    }
    // The list's keys start from here (unselected, so the field keeps its text).
    if (!entries_.empty()) {
        filling_ = true;
        // NoUpdate makes the row current without selecting it; openChosen relies on that
        // difference.
        list_->setCurrentRow(currentRow, QItemSelectionModel::NoUpdate);
        filling_ = false;
    }
    // Removes the message of an earlier failure.
    say(QString());
    return true;
}

void FileOpenDialog::relist() {
    const QListWidgetItem* item = list_->currentItem();
    const int index = item ? item->data(kEntryRole).toInt() : -1;
    // Passed by name, as another filter shifts the indexes. The conditional yields a copy, so the
    // name survives goTo replacing entries_.
    goTo(folder_, index >= 0 ? entries_[static_cast<std::size_t>(index)].name : std::string());
}

// Open and Enter: the entry the list has picked while the list has the
// focus, else what the field holds, else the entry picked.
void FileOpenDialog::openChosen() {
    QListWidgetItem* picked = list_->currentItem();
    const QString text = name_->text().trimmed();
    if (picked && list_->hasFocus())
        openEntry(picked->data(kEntryRole).toInt());
    else if (!text.isEmpty())
        openTyped(text);
    else if (picked && picked->isSelected())
        openEntry(picked->data(kEntryRole).toInt());
}

void FileOpenDialog::openEntry(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size())
        return;
    // A copy, because goTo replaces entries_ while the entry is still in use.
    const FolderEntry entry = entries_[static_cast<std::size_t>(index)];
    const std::string path = joined(folder_, entry.name);
    // From "/data/a", the entry ".." leads to "/data" with "a" as the current row; any other
    // folder starts at its first row.
    if (entry.folder) {
        // Back up, the folder just left is the current entry.
        const std::string left = std::filesystem::path(folder_).filename().native();
        goTo(path, entry.name == ".." ? left : std::string());
    } else {
        acceptPath(path);
    }
}

// The bytes of a typed name: those of the file just picked in the list while
// the field still shows it, or of a listed entry typed as the list shows it;
// else the text's own bytes.
std::string FileOpenDialog::typedName(const QString& text) const {
    if (!pickedText_.isEmpty() && text == pickedText_)
        return pickedName_;
    const std::string literal = QFile::encodeName(text).toStdString();
    QString bare = text;
    // Folders are listed with a slash at the end that is not part of their name.
    if (bare.size() > 1 && bare.endsWith(QLatin1Char('/')))
        bare.chop(1);
    const auto same = [&](const FolderEntry& e) { return e.name == literal; };
    // An entry with exactly the typed bytes wins; only without one is the text compared with the
    // names as displayed.
    if (std::none_of(entries_.begin(), entries_.end(), same))
        for (const FolderEntry& entry : entries_)
            if (readableName(entry.name) == bare)
                return entry.name;
    return literal;
}

// A pattern filters the list (in the folder it names, if it names one), a
// folder is entered, a file opened.
void FileOpenDialog::openTyped(const QString& text) {
    const std::string path = joined(folder_, typedName(text));
    const std::size_t slash = path.rfind('/');
    const std::string last = path.substr(slash + 1);
    if (hasWildcard(last)) {
        const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
        patterns_ = last;
        if (goTo(folder))
            name_->setText(readableName(last));
        return;
    }
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        say(QStringLiteral("Cannot open %1: %2")
                .arg(readableName(path), QString::fromLocal8Bit(std::strerror(errno))));
        name_->selectAll();
    } else if (S_ISDIR(info.st_mode)) {
        if (goTo(path))
            name_->clear();
    } else if (S_ISREG(info.st_mode)) {
        acceptPath(path);
    } else {
        say(QStringLiteral("%1 is not a file that can be opened.").arg(readableName(path)));
    }
}

void FileOpenDialog::acceptPath(const std::string& path) {
    // Set before accept ends exec(), after which the caller reads chosenPath().
    chosen_ = path;
    QDialog::accept();
}

// An empty message hides the label, so its row takes no room until there is something to say.
void FileOpenDialog::say(const QString& message) {
    message_->setText(message);
    message_->setVisible(!message.isEmpty());
}
