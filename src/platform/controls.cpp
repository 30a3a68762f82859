/*
 * Lets a program's control objects work on the Qt widgets that a dialog built from its template.
 * TControl::Create finds the parent dialog's control by number and keeps its handle in HWindow.
 * The operations then fetch the widget anew from that handle and cast it to the kind they need, so
 * a missing widget or one of another kind ends in a default answer. Text crosses the border as
 * Latin-1, one byte to a character. The list box calls that change lines or selection run under a
 * ProgramChange, which concerns the notifications set up in the dialog code.
 */
#include "platform/controls.h"

#include "platform/dialog.h"
#include "platform/dialog_p.h"
#include "platform/window_p.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cstring>

namespace {

// A null pointer counts as empty text, so SetText, Insert and AddString may be given one.
QString Latin1(const char* text) {
    return QString::fromLatin1(text ? text : "");
}

// Copies text into buffer of size bytes (NUL included), cut to fit; the
// number of characters copied.
int copyOut(const QString& text, char* buffer, int size) {
    // Without room for even the NUL nothing is written, so the buffer may still hold old bytes
    // when 0 comes back.
    if (!buffer || size < 1)
        return 0;
    const QByteArray bytes = text.toLatin1();
    // One byte is kept for the NUL: "Hello" into 4 bytes gives n = min(5, 3) = 3, so "Hel" and the
    // NUL are stored and 3 is returned.
    const int n = std::min(static_cast<int>(bytes.size()), size - 1);
    std::memcpy(buffer, bytes.constData(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

// Gives nullptr when the handle's widget is not a W, so one test in the caller covers both an
// unattached object and a control of another kind.
template <class W> W* widgetOf(HWND handle) {
    return dynamic_cast<W*>(ClientWidget(handle));
}

} // namespace

// ================================================================ TControl

TControl::TControl(TWindowsObject* parent, int resourceId, TModule*)
    : TWindowsObject(parent, nullptr), Id(resourceId) {}

// Runs from the dialog's build once the dialog has its own handle, because findDialogControl finds
// nothing before that. Calling it again on an attached object changes nothing and answers TRUE.
BOOL TControl::Create() {
    if (HWindow)
        return TRUE;
    auto* dialog = dynamic_cast<TDialog*>(Parent);
    DialogControl* control = dialog ? findDialogControl(*dialog, Id) : nullptr;
    // A handle already in the entry means that another object has taken this control; a second
    // object with the same number is refused and stays unattached.
    if (!control || !control->widget || control->handle)
        return FALSE;
    HWindow = attachWindowElement(this, control->widget, control->widget);
    // The entry shares the handle, which tells build that this control needs no plain handle of
    // its own.
    control->handle = HWindow;
    if (!HWindow)
        return FALSE;
    // SetupWindow needs HWindow, so it comes after attaching; HWindow is read again afterwards
    // because an override may have ended the window.
    SetupWindow();
    return HWindow ? TRUE : FALSE;
}

TButton::TButton(TWindowsObject* parent, int resourceId, TModule* module)
    : TControl(parent, resourceId, module) {}

TGroupBox::TGroupBox(TWindowsObject* parent, int resourceId, TModule* module)
    : TControl(parent, resourceId, module) {}

// =============================================================== TCheckBox

TCheckBox::TCheckBox(TWindowsObject* parent, int resourceId, TGroupBox* group, TModule* module)
    : TControl(parent, resourceId, module), Group(group) {}

// The radio button is tried first because it is a QAbstractButton too and would otherwise end in
// the plain setChecked branch, past setMark and its group handling.
void TCheckBox::SetCheck(WORD state) {
    QWidget* widget = ClientWidget(HWindow);
    if (auto* radio = dynamic_cast<RadioButtonWidget*>(widget)) {
        radio->setMark(state == BF_CHECKED);
    } else if (auto* box = dynamic_cast<QCheckBox*>(widget)) {
        Qt::CheckState check = Qt::Unchecked;
        // BF_GRAYED on a two-state box falls through to unchecked, as does any unknown state.
        if (state == BF_CHECKED)
            check = Qt::Checked;
        else if (state == BF_GRAYED && box->isTristate())
            check = Qt::PartiallyChecked;
        box->setCheckState(check);
    } else if (auto* button = dynamic_cast<QAbstractButton*>(widget)) {
        button->setChecked(state == BF_CHECKED);
    }
}

WORD TCheckBox::GetCheck() {
    QWidget* widget = ClientWidget(HWindow);
    // The check box needs its own branch: isChecked is also true for a partially checked box, so
    // the general test below would report BF_CHECKED for a grayed one.
    if (auto* box = dynamic_cast<QCheckBox*>(widget)) {
        switch (box->checkState()) {
        case Qt::Checked:
            return BF_CHECKED;
        case Qt::PartiallyChecked:
            return BF_GRAYED;
        default:
            return BF_UNCHECKED;
        }
    }
    if (auto* button = dynamic_cast<QAbstractButton*>(widget))
        return button->isChecked() ? BF_CHECKED : BF_UNCHECKED;
    return BF_UNCHECKED;
}

// A grayed box becomes checked, since only BF_CHECKED leads to unchecked.
void TCheckBox::Toggle() {
    SetCheck(GetCheck() == BF_CHECKED ? BF_UNCHECKED : BF_CHECKED);
}

TRadioButton::TRadioButton(TWindowsObject* parent, int resourceId, TGroupBox* group,
                           TModule* module)
    : TCheckBox(parent, resourceId, group, module) {}

// ================================================================= TStatic

TStatic::TStatic(TWindowsObject* parent, int resourceId, int textLen, TModule* module)
    : TControl(parent, resourceId, module), TextLen(std::max(0, textLen)) {}

void TStatic::SetText(const char* text) {
    QString value = Latin1(text);
    // The cut is made here for every kind of widget: with TextLen 5, "abcdef" becomes "abcde". 0
    // means no limit.
    if (TextLen > 0)
        value.truncate(TextLen);
    QWidget* widget = ClientWidget(HWindow);
    if (auto* edit = dynamic_cast<QLineEdit*>(widget))
        edit->setText(value);
    else if (auto* label = dynamic_cast<QLabel*>(widget))
        label->setText(value);
    else if (auto* button = dynamic_cast<QAbstractButton*>(widget))
        button->setText(value);
    else if (auto* group = dynamic_cast<QGroupBox*>(widget))
        group->setTitle(value);
}

void TStatic::Clear() {
    SetText("");
}

namespace {

// Reads the same four kinds of widget that SetText writes; a list box or a missing widget gives an
// empty string. Button and group titles come back with their "&", unlike the result of
// ControlText.
QString textOf(HWND handle) {
    QWidget* widget = ClientWidget(handle);
    if (auto* edit = dynamic_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* label = dynamic_cast<QLabel*>(widget))
        return label->text();
    if (auto* button = dynamic_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* group = dynamic_cast<QGroupBox*>(widget))
        return group->title();
    return QString();
}

} // namespace

int TStatic::GetText(char* buffer, int size) {
    return copyOut(textOf(HWindow), buffer, size);
}

std::string TStatic::GetText() {
    return textOf(HWindow).toLatin1().toStdString();
}

// =================================================================== TEdit

TEdit::TEdit(TWindowsObject* parent, int resourceId, int textLen, TModule* module)
    : TStatic(parent, resourceId, textLen, module) {}

// Called by Create when the widget is attached. Setting the limit also cuts text the template has
// already put into the field. Without a TextLen the limit is 32767 characters.
void TEdit::SetupWindow() {
    TStatic::SetupWindow();
    if (auto* edit = widgetOf<QLineEdit>(HWindow))
        edit->setMaxLength(TextLen > 0 ? TextLen : 32767);
}

void TEdit::Insert(const char* text) {
    if (auto* edit = widgetOf<QLineEdit>(HWindow))
        edit->insert(Latin1(text));
}

void TEdit::DeleteSubText(int start, int end) {
    auto* edit = widgetOf<QLineEdit>(HWindow);
    if (!edit)
        return;
    QString text = edit->text();
    const int length = static_cast<int>(text.size());
    // Both ends are forced into the text, and end is never before start. In "Hello", (1, 3)
    // removes "el" and leaves "Hlo" with the caret at 1; (3, 1) becomes (3, 3) and removes
    // nothing.
    start = std::clamp(start, 0, length);
    end = end < 0 ? length : std::clamp(end, start, length);
    text.remove(start, end - start);
    edit->setText(text);
    edit->setCursorPosition(start);
}

int TEdit::GetLineLength(int line) {
    auto* edit = widgetOf<QLineEdit>(HWindow);
    return edit && line == 0 ? static_cast<int>(edit->text().size()) : 0;
}

BOOL TEdit::GetLine(char* buffer, int size, int line) {
    if (!buffer || size < 1)
        return FALSE;
    buffer[0] = '\0';
    auto* edit = widgetOf<QLineEdit>(HWindow);
    if (!edit || line != 0)
        return FALSE;
    const QString text = edit->text();
    // Equal sizes do not fit, as the NUL needs a byte: "12345" takes a size of 6. Unlike GetText,
    // a line that is too long is not cut; the buffer keeps the "" written above.
    if (text.size() >= size)
        return FALSE;
    copyOut(text, buffer, size);
    return TRUE;
}

// ================================================================ TListBox

TListBox::TListBox(TWindowsObject* parent, int resourceId, TModule* module)
    : TControl(parent, resourceId, module) {}

int TListBox::AddString(const char* text) {
    auto* list = widgetOf<ListBoxWidget>(HWindow);
    if (!list)
        return LB_ERR;
    ProgramChange change(list);
    const QString value = Latin1(text);
    int row = list->count();
    // The search stops at the first line greater than the new one, which relies on the lines being
    // in order already. With "apple" and "Pear" in the list, "PEAR" passes both and goes in at row
    // 2.
    if (list->sorted) {
        // Lines sort without case, a new line after equal ones.
        row = 0;
        while (row < list->count() &&
               list->item(row)->text().compare(value, Qt::CaseInsensitive) <= 0)
            ++row;
    }
    list->insertItem(row, value);
    return row;
}

int TListBox::DeleteString(int index) {
    auto* list = widgetOf<ListBoxWidget>(HWindow);
    if (!list || index < 0 || index >= list->count())
        return LB_ERR;
    ProgramChange change(list);
    // takeItem only removes the item from the list and hands it to the caller, so it has to be
    // deleted here.
    delete list->takeItem(index);
    return list->count();
}

void TListBox::ClearList() {
    if (auto* list = widgetOf<ListBoxWidget>(HWindow)) {
        ProgramChange change(list);
        list->clear();
    }
}

int TListBox::GetCount() {
    auto* list = widgetOf<ListBoxWidget>(HWindow);
    return list ? list->count() : LB_ERR;
}

int TListBox::SetSelIndex(int index) {
    auto* list = widgetOf<ListBoxWidget>(HWindow);
    if (!list)
        return LB_ERR;
    ProgramChange change(list);
    // An index without a line still has an effect: it clears the present selection before LB_ERR
    // is returned.
    if (index < 0 || index >= list->count()) {
        list->clearSelection();
        return LB_ERR;
    }
    list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    list->scrollToItem(list->item(index));
    return 0;
}

int TListBox::GetSelIndex() {
    auto* list = widgetOf<ListBoxWidget>(HWindow);
    if (!list)
        return -1;
    // The selection is asked, not the current row, because a row can stay current after
    // clearSelection, and that must count as no line selected.
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.front());
}

int TListBox::GetStringLen(int index) {
    auto* list = widgetOf<ListBoxWidget>(HWindow);
    if (!list || index < 0 || index >= list->count())
        return LB_ERR;
    return static_cast<int>(list->item(index)->text().size());
}

int TListBox::GetString(char* buffer, int index) {
    // A length of 0 or more also proves that the list and the line exist, so the widget and item
    // are used below without another test.
    const int length = GetStringLen(index);
    if (length < 0 || !buffer)
        return LB_ERR;
    return copyOut(widgetOf<ListBoxWidget>(HWindow)->item(index)->text(), buffer, length + 1);
}

std::string TListBox::GetString(int index) {
    // A missing line and an empty line both give ""; GetStringLen tells them apart.
    if (GetStringLen(index) < 0)
        return std::string();
    return widgetOf<ListBoxWidget>(HWindow)->item(index)->text().toLatin1().toStdString();
}

int TListBox::GetSelString(char* buffer, int size) {
    const int index = GetSelIndex();
    if (index < 0 || !buffer || size < 1)
        return LB_ERR;
    // Text that is too long is cut to size - 1 characters, and the result is the number copied,
    // not the line's full length.
    return copyOut(widgetOf<ListBoxWidget>(HWindow)->item(index)->text(), buffer, size);
}
