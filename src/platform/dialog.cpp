/*
 * Builds a dialog's Qt window and controls from a named template and runs it, modal through
 * Execute or modeless through Create. The build step records each control in the dialog's
 * internals, gives it a handle and attaches the program's control objects; later lookups by number
 * search that list. Clicks, edits and keys become WM_COMMAND messages to the dialog, whose Ok and
 * Cancel lead to CloseWindow(int). There the first result is stored, and the flags for modal,
 * running and ended decide whether the window is destroyed, its event loop left or the window
 * hidden. The functions at the end feed the same widgets made-up input and read them back.
 */
#include "platform/dialog.h"

#include "platform/dialog_p.h"
#include "platform/dialog_seams.h"
#include "platform/resource.h"
#include "platform/window_p.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The hook lives inside the function so that it is constructed on first use, even when another
// file's static initialisation sets it.
ModalDialogHook& modalHook() {
    static ModalDialogHook hook;
    return hook;
}

// Drops the "&" before a mnemonic letter; "&&" is a plain "&".
QString withoutPrefix(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Stepping over the "&" and then copying the next character handles both cases: "&Name"
        // gives "Name" and "A && B" gives "A & B". An "&" at the very end has nothing after it and
        // is kept.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// Turns dialog units into pixels: a horizontal unit is a quarter of baseX, a vertical one an
// eighth of baseY. The product comes first, so rounding happens once: with baseX 7, x = 50 gives
// 350 / 4 = 87.
QRect toPixels(int x, int y, int cx, int cy, int baseX, int baseY) {
    return QRect(x * baseX / 4, y * baseY / 8, cx * baseX / 4, cy * baseY / 8);
}

} // namespace

class DialogWidget;

namespace {
// Sends WM_COMMAND with a control number and a notification code to the
// responses of the dialog whose window this is.
void sendCommand(DialogWidget* host, int id, WORD code);
} // namespace

// The dialog's window: the client area holds the controls; Enter, Escape
// and the close box become the dialog's commands.
class DialogWidget : public QDialog {
public:
    DialogWidget(TDialog* owner, QWidget* parent) : QDialog(parent), owner(owner) {}

    // Calls QDialog's own done, past the override below. Through the override it would come back
    // to CloseWindow, which ignores a dialog that has ended, and exec would never return.
    void finish(int result) { QDialog::done(result); }

    TDialog* owner;

    // Qt's own ways to accept or reject a dialog, the close box among them, only send a command
    // here. The dialog's responses decide whether it really ends.
    void accept() override { sendCommand(this, IDOK, BN_CLICKED); }
    void reject() override { sendCommand(this, IDCANCEL, BN_CLICKED); }
    // With an owner, the result must pass through CloseWindow so that it is recorded; once the
    // owner is gone only the widget is left to close.
    void done(int result) override {
        if (owner)
            owner->CloseWindow(result);
        else
            QDialog::done(result);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Only Ctrl and Alt are tested: the Enter key of the number pad arrives with a keypad
        // modifier and must still reach the cases below.
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
            QDialog::keyPressEvent(event);
            return;
        }
        switch (event->key()) {
        case Qt::Key_Return:
        // Enter and Escape are handled here instead of in QDialog, which would look for a default
        // button by its own rules.
        case Qt::Key_Enter:
            pressDefault();
            event->accept();
            return;
        case Qt::Key_Escape:
            sendCommand(this, IDCANCEL, BN_CLICKED);
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
        }
    }

private:
    // The push button with the focus, else the default push button, else OK;
    // nothing when that button is disabled.
    void pressDefault() {
        if (!owner)
            return;
        // Only a push button counts as focused here; with the focus in an edit field, list or
        // check box, Enter goes to the default button.
        auto* focused = dynamic_cast<QPushButton*>(focusWidget());
        std::vector<DialogControl>& controls = owner->internals().controls;
        int id = IDOK;
        bool found = false;
        for (const DialogControl& c : controls)
            if (focused && c.widget == focused) {
                id = c.source.id;
                found = true;
            }
        if (!found)
            for (const DialogControl& c : controls)
                if (c.source.kind == ControlKind::DefPushButton) {
                    id = c.source.id;
                    break;
                }
        // The command is sent directly, without a click on the button, so a disabled button has to
        // be caught here. When no control has the number, as in a template without an OK button,
        // the command is still sent.
        for (const DialogControl& c : controls)
            if (c.source.id == id && c.widget && !c.widget->isEnabled())
                return;
        sendCommand(this, id, BN_CLICKED);
    }
};

namespace {

// The commands of controls and keys meet here. Nothing is sent once the widget is gone, its owner
// has been cleared or the dialog has lost its handle. The code goes into the high word of LParam:
// LBN_DBLCLK (2) gives 0x00020000.
void sendCommand(DialogWidget* host, int id, WORD code) {
    TDialog* dialog = host ? host->owner : nullptr;
    if (dialog && dialog->HWindow)
        SendMessage(dialog->HWindow, WM_COMMAND, static_cast<WPARAM>(id), MAKELONG(0, code));
}

// The text a template control shows; the focus a tab stop takes.
QString templateText(const DialogControlTemplate& c) {
    return QString::fromLatin1(c.text.c_str());
}

// Without WS_TABSTOP a control is skipped by Tab but still takes the focus when clicked.
Qt::FocusPolicy tabFocus(const DialogControlTemplate& c) {
    return (c.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus;
}

// One function per kind of control: each makes the widget of the template
// control inside the dialog's window and connects its notifications.

QWidget* makeEdit(DialogWidget* parent, const DialogControlTemplate& c) {
    // The notification holds a guarded pointer and a copy of the number, since the template entry
    // is only a reference and the dialog's widget may be deleted before the signal comes.
    const QPointer<DialogWidget> dialog = parent;
    const int id = c.id;
    auto* edit = new QLineEdit(templateText(c), parent);
    edit->setFrame((c.style & WS_BORDER) != 0);
    if (c.style & ES_CENTER)
        edit->setAlignment(Qt::AlignCenter);
    else if (c.style & ES_RIGHT)
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (c.style & ES_PASSWORD)
        edit->setEchoMode(QLineEdit::Password);
    edit->setReadOnly((c.style & ES_READONLY) != 0);
    edit->setFocusPolicy(tabFocus(c));
    // textEdited is not emitted by setText, so text that the program puts in with SetText causes
    // no EN_CHANGE.
    QObject::connect(edit, &QLineEdit::textEdited, edit,
                     [dialog, id] { sendCommand(dialog, id, EN_CHANGE); });
    return edit;
}

QWidget* makeCheckBox(DialogWidget* parent, const DialogControlTemplate& c) {
    const QPointer<DialogWidget> dialog = parent;
    const int id = c.id;
    const DWORD type = c.style & BS_TYPEMASK;
    // BS_CHECKBOX and BS_3STATE are the types that do not toggle by themselves; every other type
    // of this control kind does.
    bool autoToggle = type != BS_CHECKBOX && type != BS_3STATE;
    auto* box = new CheckBoxWidget(templateText(c), parent, autoToggle);
    box->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
    box->setFocusPolicy(tabFocus(c));
    // clicked reports a click by the user or by click(), not a change of the mark by the program,
    // so SetCheck sends no BN_CLICKED.
    QObject::connect(box, &QAbstractButton::clicked, box,
                     [dialog, id] { sendCommand(dialog, id, BN_CLICKED); });
    return box;
}

QWidget* makeRadioButton(DialogWidget* parent, const DialogControlTemplate& c) {
    const QPointer<DialogWidget> dialog = parent;
    const int id = c.id;
    const DWORD type = c.style & BS_TYPEMASK;
    // A BS_RADIOBUTTON leaves its mark to the program; it is also left out of the groups that
    // linkRadioGroups builds.
    auto* radio = new RadioButtonWidget(templateText(c), parent, type != BS_RADIOBUTTON);
    radio->setFocusPolicy(tabFocus(c));
    QObject::connect(radio, &QAbstractButton::clicked, radio,
                     [dialog, id] { sendCommand(dialog, id, BN_CLICKED); });
    return radio;
}

QWidget* makeListBox(DialogWidget* parent, const DialogControlTemplate& c) {
    const QPointer<DialogWidget> dialog = parent;
    const int id = c.id;
    auto* list = new ListBoxWidget(parent, (c.style & LBS_SORT) != 0);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setVerticalScrollBarPolicy((c.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                            : Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy((c.style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded
                                                              : Qt::ScrollBarAlwaysOff);
    if (!(c.style & WS_BORDER))
        list->setFrameShape(QFrame::NoFrame);
    list->setFocusPolicy(tabFocus(c));
    // Without LBS_NOTIFY the list sends neither selection changes nor double clicks.
    if (c.style & LBS_NOTIFY) {
        QObject::connect(list, &QListWidget::itemSelectionChanged, list, [dialog, id, list] {
            // Qt emits this signal for changes made by the program too; while the counter is above
            // 0 they are not reported, so a response that changes the list does not set itself off
            // again.
            if (list->programmatic == 0)
                sendCommand(dialog, id, LBN_SELCHANGE);
        });
        QObject::connect(list, &QListWidget::itemDoubleClicked, list,
                         [dialog, id] { sendCommand(dialog, id, LBN_DBLCLK); });
    }
    return list;
}

QWidget* makeStaticText(DialogWidget* parent, const DialogControlTemplate& c) {
    const QString text = templateText(c);
    // The "&" is dropped at first, because a QLabel without a buddy would show it as a plain
    // character. linkLabelsToFields puts the full text back once it has found a field.
    auto* label = new QLabel((c.style & SS_NOPREFIX) ? text : withoutPrefix(text), parent);
    // Otherwise QLabel would guess the format and might read text with tags in it as rich text.
    label->setTextFormat(Qt::PlainText);
    Qt::Alignment horizontal = Qt::AlignLeft;
    // The low four bits hold one value, not separate flags, so they are masked and compared as a
    // whole.
    if ((c.style & 0x0F) == SS_CENTER)
        horizontal = Qt::AlignHCenter;
    else if ((c.style & 0x0F) == SS_RIGHT)
        horizontal = Qt::AlignRight;
    label->setAlignment(horizontal | Qt::AlignTop);
    label->setWordWrap(true);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

QWidget* makeGroupBox(DialogWidget* parent, const DialogControlTemplate& c) {
    auto* group = new QGroupBox(templateText(c), parent);
    group->setFocusPolicy(Qt::NoFocus);
    return group;
}

QWidget* makePushButton(DialogWidget* parent, const DialogControlTemplate& c) {
    const QPointer<DialogWidget> dialog = parent;
    const int id = c.id;
    auto* button = new QPushButton(templateText(c), parent);
    // Buttons in a QDialog are auto-default unless told otherwise, and the default look would then
    // wander with the focus. Here pressDefault chooses the button for Enter.
    button->setAutoDefault(false);
    button->setDefault(c.kind == ControlKind::DefPushButton);
    button->setFocusPolicy(tabFocus(c));
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [dialog, id] { sendCommand(dialog, id, BN_CLICKED); });
    return button;
}

// Makes the widget of one template control inside the dialog's window.
QWidget* makeControl(DialogWidget* parent, const DialogControlTemplate& c) {
    QWidget* widget = nullptr;
    switch (c.kind) {
    case ControlKind::Edit:
        widget = makeEdit(parent, c);
        break;
    case ControlKind::CheckBox:
        widget = makeCheckBox(parent, c);
        break;
    case ControlKind::RadioButton:
        widget = makeRadioButton(parent, c);
        break;
    case ControlKind::ListBox:
        widget = makeListBox(parent, c);
        break;
    case ControlKind::StaticText:
        widget = makeStaticText(parent, c);
        break;
    case ControlKind::GroupBox:
        widget = makeGroupBox(parent, c);
        break;
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
        widget = makePushButton(parent, c);
        break;
    }
    // Done in one place after the switch, so that the style works for every kind of control.
    if (widget && (c.style & WS_DISABLED))
        widget->setEnabled(false);
    return widget;
}

// A list box shows whole lines: its height grows to the next whole line.
// The templates count a line as 8 dialog units, the font's height; a line
// of the toolkit's list is taller, so without this the last line is cut.
void fitWholeLines(ListBoxWidget* list) {
    // An empty list has no row to measure, so a line is added for the measurement and deleted
    // again; deleting an item also takes it out of its list.
    auto* probe = new QListWidgetItem(QStringLiteral("Xg"), list);
    const int line = std::max(1, list->sizeHintForRow(0));
    delete probe;
    const int frame = 2 * list->frameWidth();
    const int inside = std::max(0, list->height() - frame);
    // Rounds up to whole lines: a height of 50 with a frame of 2 and lines of 20 leaves 48 inside,
    // (48 + 19) / 20 = 3 lines, so the list becomes 62 high. At least one line is always shown.
    const int lines = std::max(1, (inside + line - 1) / line);
    list->resize(list->width(), lines * line + frame);
}

// The field a label names: the edit field or list on the label's row
// nearest to its left (these templates put a label after its field), else
// the nearest on its right, else the nearest one below that it stands over.
// Only fields: buttons, check boxes and radio buttons have letters of their
// own.
const DialogControl* fieldOfLabel(const std::vector<DialogControl>& controls,
                                  const DialogControlTemplate& label) {
    const DialogControl* best = nullptr;
    std::pair<int, int> bestRank; // where it stands (0 left, 1 right, 2 below), how far
    for (const DialogControl& c : controls) {
        const DialogControlTemplate& f = c.source;
        if ((f.kind != ControlKind::Edit && f.kind != ControlKind::ListBox) || !c.widget)
            continue;
        // Two controls share a row when their vertical extents overlap, and one stands over the
        // other when the horizontal ones do; touching edges do not count.
        const bool onRow = f.y < label.y + label.cy && label.y < f.y + f.cy;
        const bool over = f.x < label.x + label.cx && label.x < f.x + f.cx;
        std::pair<int, int> rank;
        if (onRow && f.x + f.cx <= label.x)
            rank = {0, label.x - (f.x + f.cx)};
        else if (onRow && f.x >= label.x + label.cx)
            rank = {1, f.x - (label.x + label.cx)};
        else if (over && f.y >= label.y + label.cy)
            rank = {2, f.y - (label.y + label.cy)};
        else
            continue;
        // Pairs compare by place first, then by distance. A field ending at 55 left of a label at
        // 60 has rank {0, 5} and beats one on the right at distance 2, rank {1, 2}. On equal ranks
        // the earlier one in the template stays.
        if (!best || rank < bestRank) {
            best = &c;
            bestRank = rank;
        }
    }
    return best;
}

// A label's "&" letter (Alt+letter) puts the focus into the field it names.
void linkLabelsToFields(std::vector<DialogControl>& controls) {
    for (DialogControl& c : controls) {
        auto* label = dynamic_cast<QLabel*>(c.widget.data());
        // The template's text is tested, as the label itself has already lost its "&". Labels
        // without a mnemonic are left alone.
        const QString text = templateText(c.source);
        if (!label || (c.source.style & SS_NOPREFIX) || withoutPrefix(text) == text)
            continue;
        if (const DialogControl* field = fieldOfLabel(controls, c.source)) {
            // With a buddy QLabel turns the "&" into an underlined letter and shortcut. A label
            // for which no field is found keeps the text without it.
            label->setText(text);
            label->setBuddy(field->widget);
        }
    }
}

// Links the automatic radio buttons of each group: a group runs from a
// control with WS_GROUP to the control before the next one with WS_GROUP.
void linkRadioGroups(std::vector<DialogControl>& controls) {
    std::vector<QPointer<RadioButtonWidget>> group;
    auto close = [&group] {
        // Each button receives the whole group, itself included. The pointers are guarded, so a
        // deleted button becomes null in the lists of the others.
        for (const QPointer<RadioButtonWidget>& radio : group)
            if (radio)
                radio->peers = group;
        group.clear();
    };
    for (DialogControl& c : controls) {
        // Any kind of control with WS_GROUP ends the group, not only a radio button. It is closed
        // before the control is looked at, so the control itself belongs to the new group.
        if (c.source.style & WS_GROUP)
            close();
        auto* radio = dynamic_cast<RadioButtonWidget*>(c.widget.data());
        if (radio && radio->autoCheck)
            group.emplace_back(radio);
    }
    // No further WS_GROUP follows the last group, so it has to be closed here or its buttons would
    // stay unlinked.
    close();
}

} // namespace

// =============================================================== TDialog

TDialog::TDialog(TWindowsObject* parent, const char* templateName, TModule*)
    : TWindowsObject(parent, nullptr), TemplateName(templateName ? templateName : ""),
      d_(std::make_unique<Impl>()) {
    // A dialog runs when asked to, never with its parent's window.
    DisableAutoCreate();
}

// With the owner cleared, sendCommand and pressDefault do nothing and done falls back to QDialog,
// so late events no longer reach this object. This comes before DestroyWindow, which may itself
// cause such events.
TDialog::~TDialog() {
    // The widgets may outlive the object until the event loop deletes them.
    if (d_->widget)
        d_->widget->owner = nullptr;
    if (HWindow)
        DestroyWindow(HWindow);
}

namespace {

// Builds the dialog's window and controls from its template and attaches the
// control objects; false when the template is unknown or no element can be
// made.
bool build(TDialog& dialog) {
    TDialog::Impl& d = dialog.internals();
    const DialogTemplate* tpl = FindDialogTemplate(dialog.TemplateName.c_str());
    // Qt widgets cannot be made without a QApplication, so this is tested before the first one is
    // created.
    if (!tpl || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    QWidget* parentClient = dialog.Parent ? ClientWidget(dialog.Parent->HWindow) : nullptr;
    QWidget* parentFrame = dialog.Parent ? FrameWidget(dialog.Parent->HWindow) : nullptr;

    auto* widget = new DialogWidget(&dialog, parentFrame ? parentFrame->window() : nullptr);
    // CustomizeWindowHint switches off the default title bar parts; only those that the template's
    // style asks for are added back.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    if (tpl->style & WS_CAPTION)
        flags |= Qt::WindowTitleHint;
    if (tpl->style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    widget->setWindowFlags(flags);
    widget->setWindowTitle(QString::fromLatin1(tpl->caption.c_str()));
    widget->setSizeGripEnabled(false);
    // The font is set before measuring and before the controls are made: the dialog units depend
    // on it, and the child widgets inherit it.
    if (!tpl->fontName.empty()) {
        QFont font(QString::fromLatin1(tpl->fontName.c_str()));
        if (tpl->fontPointSize > 0)
            font.setPointSize(tpl->fontPointSize);
        widget->setFont(font);
    }
    QFontMetrics metrics(widget->font());
    static const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Average letter width, rounded to the nearest pixel: 52 letters with a total of 364 give 364
    // / 26 = 14, and (14 + 1) / 2 = 7. The lower limit of 1 keeps the units from becoming 0.
    d.baseX = std::max(1, (metrics.horizontalAdvance(letters) / 26 + 1) / 2);
    d.baseY = std::max(1, metrics.height());

    const QRect place = toPixels(tpl->x, tpl->y, tpl->cx, tpl->cy, d.baseX, d.baseY);
    widget->setFixedSize(place.size());
    QPoint origin = place.topLeft();
    // The template's position counts from the parent's client area; with DS_ABSALIGN or without a
    // parent it is a place on the screen.
    if (parentClient && !(tpl->style & DS_ABSALIGN))
        origin += parentClient->mapToGlobal(QPoint(0, 0));
    widget->move(origin);

    d.widget = widget;
    // Entries of an earlier run are dropped. Pointers that findDialogControl gave out before this
    // point are no longer valid.
    d.controls.clear();
    for (const DialogControlTemplate& c : tpl->controls) {
        QWidget* control = makeControl(widget, c);
        control->setGeometry(toPixels(c.x, c.y, c.cx, c.cy, d.baseX, d.baseY));
        // A one-line label keeps its text whole where this font runs wider
        // than its place: it grows to the right instead of wrapping.
        if (auto* label = dynamic_cast<QLabel*>(control))
            if (control->height() < 2 * metrics.lineSpacing()) {
                label->setWordWrap(false);
                const int needed = label->sizeHint().width();
                if (needed > control->width())
                    control->resize(needed, control->height());
            }
        if (auto* list = dynamic_cast<ListBoxWidget*>(control))
            if (!(c.style & LBS_NOINTEGRALHEIGHT))
                fitWholeLines(list);
        d.controls.push_back({c, control, nullptr});
    }
    // Later siblings lie above earlier ones in Qt, so a group box that follows its contents in the
    // template would cover them and take their clicks.
    for (DialogControl& c : d.controls)
        if (c.source.kind == ControlKind::GroupBox)
            c.widget->lower();
    linkRadioGroups(d.controls);
    linkLabelsToFields(d.controls);

    // The dialog's handle has to exist before the control objects are attached, since their Create
    // looks up the control through findDialogControl, which refuses a dialog without one.
    dialog.HWindow = attachWindowElement(&dialog, widget, widget);
    if (!dialog.HWindow) {
        delete widget;
        d.controls.clear();
        return false;
    }
    // Works on its own copy of the list, so a SetupWindow that adds or removes children does not
    // disturb the loop.
    std::vector<TWindowsObject*> children = dialog.Children();
    for (TWindowsObject* child : children)
        if (auto* control = dynamic_cast<TControl*>(child))
            control->Create();
    // Controls for which the program made no object get a handle too, so that GetDlgItem can
    // return one for them.
    for (DialogControl& c : d.controls)
        if (!c.handle)
            c.handle = attachWindowElement(nullptr, c.widget, c.widget);
    return true;
}

// Gives the focus to the first enabled control with a tab stop unless
// SetupWindow placed it.
void initialFocus(TDialog& dialog) {
    TDialog::Impl& d = dialog.internals();
    // focusWidget already names the child that setFocus was called on while the window is still
    // hidden, so a choice made in SetupWindow is seen here.
    if (!d.widget || d.widget->focusWidget())
        return;
    for (const DialogControl& c : d.controls)
        if ((c.source.style & WS_TABSTOP) && c.widget && c.widget->isEnabled()) {
            c.widget->setFocus(Qt::TabFocusReason);
            return;
        }
}

} // namespace

BOOL TDialog::Create() {
    if (HWindow)
        return TRUE;
    // The object can be used again after its window is gone, so the state of the last run is
    // cleared first.
    d_->ended = false;
    d_->result = 0;
    if (!build(*this))
        return FALSE;
    SetupWindow();
    // SetupWindow may have closed the dialog already; a modeless one is destroyed at once by
    // CloseWindow, so handle and widget are tested again.
    if (!HWindow || !d_->widget)
        return FALSE;
    initialFocus(*this);
    if (!d_->ended)
        d_->widget->show();
    return HWindow ? TRUE : FALSE;
}

// Returns -1 when the dialog already has a window or cannot be built, otherwise the result stored
// by CloseWindow. The window is gone by the time it returns, but the object and its result remain.
int TDialog::Execute() {
    if (HWindow)
        return -1;
    d_->ended = false;
    d_->result = 0;
    // Set before build and SetupWindow so that a CloseWindow called from there leaves the window
    // standing; Execute destroys it at the end.
    IsModal = TRUE;
    if (!build(*this)) {
        IsModal = FALSE;
        return -1;
    }
    SetupWindow();
    // When SetupWindow has ended the dialog, the loop is not started and the result given there is
    // returned.
    if (HWindow && d_->widget && !d_->ended) {
        initialFocus(*this);
        QPointer<DialogWidget> widget = d_->widget;
        // With a parent only that window and those above it are blocked, without one the whole
        // application.
        widget->setWindowModality(widget->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
        if (modalHook()) {
            widget->show();
            ModalDialogHook hook = modalHook(); // the hook may replace itself
            hook(*this);
        } else {
            // Tells CloseWindow that an event loop has to be left. While the hook runs there is
            // none, and CloseWindow just hides the window.
            d_->running = true;
            widget->exec();
            d_->running = false;
        }
    }
    // The loop or hook can end without CloseWindow having been called; this counts as cancelled,
    // so the result is defined in every case.
    if (!d_->ended) {
        d_->ended = true;
        d_->result = IDCANCEL;
    }
    IsModal = FALSE;
    if (d_->widget)
        d_->widget->hide();
    Destroy();
    return d_->result;
}

void TDialog::SetupWindow() {
    TWindowsObject::SetupWindow();
}

// Of the commands that arrive here only the numbers of OK and Cancel do anything; the notification
// code is not looked at.
void TDialog::DefCommandProc(TMessage& msg) {
    if (msg.WParam == IDOK)
        Ok(msg);
    else if (msg.WParam == IDCANCEL)
        Cancel(msg);
}

// Closing without a result takes the same way as the Cancel command, so a class that changes
// Cancel changes this too.
void TDialog::CloseWindow() {
    TMessage msg(HWindow, WM_COMMAND, IDCANCEL, 0);
    Cancel(msg);
}

void TDialog::CloseWindow(int result) {
    // The first result wins. The flag is set before the window is touched, so a call that comes
    // back here while it closes is ignored.
    if (d_->ended)
        return;
    d_->ended = true;
    d_->result = result;
    // A modeless dialog has no Execute waiting to clean up, so its window goes at once.
    if (!IsModal) {
        Destroy();
        return;
    }
    if (d_->widget) {
        if (d_->running)
            d_->widget->finish(result);
        else
            d_->widget->hide();
    }
}

void TDialog::Ok(TMessage&) {
    // Only OK asks CanClose; when it refuses, the dialog stays open with nothing recorded. Cancel
    // ends the dialog without asking.
    if (!d_->ended && CanClose())
        CloseWindow(IDOK);
}

void TDialog::Cancel(TMessage&) {
    CloseWindow(IDCANCEL);
}

// Gives nullptr for an unknown number and also for a control whose window no longer exists.
HWND TDialog::GetItemHandle(int id) {
    DialogControl* c = findDialogControl(*this, id);
    return c && IsWindow(c->handle) ? c->handle : nullptr;
}

BOOL TDialog::HasEnded() const {
    return d_->ended ? TRUE : FALSE;
}

// 0 until the dialog has ended; a result of 0 is told apart by HasEnded.
int TDialog::GetResult() const {
    return d_->ended ? d_->result : 0;
}

// ================================================================ internal

DialogControl* findDialogControl(TDialog& dialog, int id) {
    // The number -1 finds nothing even when a template control carries it. Where several controls
    // share a number, the first in template order is returned. The pointer leads into the controls
    // list and lasts until that is cleared.
    if (id == -1 || !dialog.HWindow)
        return nullptr;
    for (DialogControl& c : dialog.internals().controls)
        if (c.source.id == id)
            return &c;
    return nullptr;
}

QWidget* DialogControlWidget(TDialog& dialog, int id) {
    DialogControl* c = findDialogControl(dialog, id);
    return c ? c->widget.data() : nullptr;
}

TDialog* dialogOf(HWND window) {
    return dynamic_cast<TDialog*>(GetWindowObject(window));
}

// ============================================================== functions

HWND GetDlgItem(HWND dialog, int id) {
    TDialog* d = dialogOf(dialog);
    return d ? d->GetItemHandle(id) : nullptr;
}

BOOL EndDialog(HWND dialog, int result) {
    TDialog* d = dialogOf(dialog);
    if (!d)
        return FALSE;
    d->CloseWindow(result);
    return TRUE;
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
    TDialog* d = dialogOf(dialog);
    if (!d || !rect)
        return FALSE;
    // Uses the base units of the last build, so the result matches the placing of the controls.
    // Each edge is scaled and rounded on its own: with baseX 7, left 1 and right 3 become 1 and 5,
    // a width of 4, while toPixels makes 3 of a width of 2.
    const int bx = d->internals().baseX;
    const int by = d->internals().baseY;
    rect->left = rect->left * bx / 4;
    rect->right = rect->right * bx / 4;
    rect->top = rect->top * by / 8;
    rect->bottom = rect->bottom * by / 8;
    return TRUE;
}

int GetDlgItemText(HWND dialog, int id, char* buffer, int size) {
    if (!buffer || size < 1)
        return 0;
    // Written before the lookup, so a caller always finds a valid string, also when the dialog or
    // control does not exist.
    buffer[0] = '\0';
    TDialog* d = dialogOf(dialog);
    if (!d || !DialogControlWidget(*d, id))
        return 0;
    const std::string text = ControlText(*d, id);
    // Leaves room for the NUL: "ABCDE" with a size of 4 gives "ABC" and the result 3. The text
    // comes from ControlText, so mnemonics are already removed.
    const int n = std::min(static_cast<int>(text.size()), size - 1);
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    TDialog* d = dialogOf(dialog);
    // Reads the widget itself, so it works without a TCheckBox object. A control that is neither a
    // check box nor a radio button counts as unchecked.
    QWidget* w = d ? DialogControlWidget(*d, id) : nullptr;
    if (auto* box = dynamic_cast<QCheckBox*>(w))
        return box->checkState() == Qt::Checked            ? BF_CHECKED
               : box->checkState() == Qt::PartiallyChecked ? BF_GRAYED
                                                           : BF_UNCHECKED;
    if (auto* radio = dynamic_cast<QRadioButton*>(w))
        return radio->isChecked() ? BF_CHECKED : BF_UNCHECKED;
    return BF_UNCHECKED;
}

// ============================================================= test seams

void SetModalDialogHook(ModalDialogHook hook) {
    modalHook() = std::move(hook);
}

bool modalDialogHookSet() {
    return static_cast<bool>(modalHook());
}

namespace {

void sendKey(QWidget* target, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    if (!target)
        return;
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

int qtKey(WORD virtualKey) {
    switch (virtualKey) {
    case VK_RETURN:
        return Qt::Key_Return;
    case VK_ESCAPE:
        return Qt::Key_Escape;
    case VK_TAB:
        return Qt::Key_Tab;
    case VK_SPACE:
        return Qt::Key_Space;
    case VK_BACK:
        return Qt::Key_Backspace;
    case VK_DELETE:
        return Qt::Key_Delete;
    case VK_LEFT:
        return Qt::Key_Left;
    case VK_RIGHT:
        return Qt::Key_Right;
    case VK_UP:
        return Qt::Key_Up;
    case VK_DOWN:
        return Qt::Key_Down;
    case VK_HOME:
        return Qt::Key_Home;
    case VK_END:
        return Qt::Key_End;
    default:
        // Qt uses the same codes as the virtual keys for digits and capital letters, so these pass
        // unchanged. 0 stands for a key without a counterpart, which PressKey refuses.
        if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z'))
            return virtualKey;
        return 0;
    }
}

void sendClick(QWidget* target, QPoint at, bool doubleClick) {
    const QPointF local(at);
    const QPointF global(target->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    // The last state given is the one after the event: on release the left button caused it, but
    // no button is held any longer.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
    if (!doubleClick)
        return;
    // Follows the order of a real double click: press, release, double click, release. The first
    // pair selects the line, the third event reports the double click.
    QMouseEvent twice(QEvent::MouseButtonDblClick, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &twice);
    QMouseEvent release2(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                         Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release2);
}

} // namespace

BOOL TypeText(TDialog& dialog, int id, const std::string& text, bool replace) {
    auto* edit = dynamic_cast<QLineEdit*>(DialogControlWidget(dialog, id));
    if (!edit || !edit->isEnabled())
        return FALSE;
    // Each key can send EN_CHANGE, and a response to it may close the dialog and delete the field.
    // The guarded pointer notices this, and typing stops with FALSE.
    QPointer<QLineEdit> alive = edit;
    if (replace) {
        edit->selectAll();
        // Clears the field by a key and not by setText, so the dialog gets its EN_CHANGE as it
        // would from a user.
        sendKey(edit, Qt::Key_Delete, QString());
    } else {
        edit->end(false);
    }
    for (char ch : text) {
        if (!alive)
            return FALSE;
        const QChar c = QLatin1Char(ch);
        // Qt names letter keys by their capitals, so "a" is sent with the key code of "A" while
        // the text of the event keeps the small letter.
        const int key = c.isLetter() ? c.toUpper().unicode() : c.unicode();
        sendKey(edit, key, QString(c));
    }
    return alive ? TRUE : FALSE;
}

BOOL ClickControl(TDialog& dialog, int id) {
    auto* button = dynamic_cast<QAbstractButton*>(DialogControlWidget(dialog, id));
    if (!button || !button->isEnabled())
        return FALSE;
    // click() emits clicked as a mouse click does, so the dialog gets its BN_CLICKED. A disabled
    // button is refused above with FALSE.
    button->click();
    return TRUE;
}

BOOL ClickListLine(TDialog& dialog, int id, int line, bool doubleClick) {
    auto* list = dynamic_cast<QListWidget*>(DialogControlWidget(dialog, id));
    if (!list || !list->isEnabled() || line < 0 || line >= list->count())
        return FALSE;
    QListWidgetItem* item = list->item(line);
    list->scrollToItem(item);
    const QRect rect = list->visualItemRect(item);
    // A mouse click needs a point inside the visible part of the list. Where scrolling does not
    // bring the line there, the else branch selects it directly; no ProgramChange is in force, so
    // the selection is still reported.
    if (rect.isValid() && list->viewport()->rect().contains(rect.center())) {
        sendClick(list->viewport(), rect.center(), doubleClick);
    } else {
        list->setCurrentItem(item);
        if (doubleClick)
            emit list->itemDoubleClicked(item);
    }
    return TRUE;
}

BOOL PressKey(TDialog& dialog, WORD virtualKey) {
    QWidget* widget = dialog.internals().widget;
    const int key = qtKey(virtualKey);
    if (!widget || !dialog.HWindow || !key)
        return FALSE;
    // The key goes to the focused control first. If that does not accept it, Qt passes it up to
    // the dialog's window, where Enter and Escape become commands.
    QWidget* target = widget->focusWidget() ? widget->focusWidget() : widget;
    QString text;
    if (virtualKey == VK_RETURN)
        text = QStringLiteral("\r");
    else if (virtualKey == VK_ESCAPE)
        text = QString(QChar(0x1B));
    else if (virtualKey == VK_SPACE)
        text = QStringLiteral(" ");
    else if (virtualKey == VK_TAB)
        text = QStringLiteral("\t");
    sendKey(target, key, text);
    return TRUE;
}

BOOL ClickCloseBox(TDialog& dialog) {
    QWidget* widget = dialog.internals().widget;
    if (!widget || !dialog.HWindow)
        return FALSE;
    // close() leads through QDialog to reject and so to the Cancel command. TRUE means that the
    // box was clicked, not that the dialog has closed.
    widget->close();
    return TRUE;
}

// Gives the text as a user sees it, without mnemonic marks. A label is stripped only when it has a
// buddy, since otherwise its "&" is a plain character on the screen. A list gives its selected
// line, and a missing control or empty selection gives "".
std::string ControlText(TDialog& dialog, int id) {
    QWidget* w = DialogControlWidget(dialog, id);
    QString text;
    if (auto* edit = dynamic_cast<QLineEdit*>(w))
        text = edit->text();
    else if (auto* button = dynamic_cast<QAbstractButton*>(w))
        text = withoutPrefix(button->text());
    else if (auto* label = dynamic_cast<QLabel*>(w))
        text = label->buddy() ? withoutPrefix(label->text()) : label->text();
    else if (auto* group = dynamic_cast<QGroupBox*>(w))
        text = withoutPrefix(group->title());
    else if (auto* list = dynamic_cast<QListWidget*>(w)) {
        const QList<QListWidgetItem*> selected = list->selectedItems();
        if (!selected.isEmpty())
            text = selected.front()->text();
    }
    return text.toLatin1().toStdString();
}

BOOL ControlEnabled(TDialog& dialog, int id) {
    QWidget* w = DialogControlWidget(dialog, id);
    return w && w->isEnabled() ? TRUE : FALSE;
}

BOOL ControlRect(TDialog& dialog, int id, RECT* rect) {
    QWidget* w = DialogControlWidget(dialog, id);
    if (!w || !rect)
        return FALSE;
    // In a RECT right and bottom lie just outside, so they are computed from the size: left 10 and
    // width 20 give 30, where QRect::right() would say 29. The position counts from the dialog's
    // client area.
    const QRect g = w->geometry();
    *rect = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    return TRUE;
}

int FocusedControl(TDialog& dialog) {
    QWidget* widget = dialog.internals().widget;
    if (!widget || !dialog.HWindow)
        return -1;
    QWidget* focused = widget->focusWidget();
    // The result is the template's number, which may itself be -1; the same value comes back when
    // no control of the list has the focus.
    for (const DialogControl& c : dialog.internals().controls)
        if (focused && c.widget == focused)
            return c.source.id;
    return -1;
}
