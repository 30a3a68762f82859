#pragma once

// Controls of a dialog, bound by control number. A control object is made in
// the dialog's constructor, before the dialog's window exists, with the
// dialog as parent; when the dialog's window is created the object is
// attached to the template's control of that number (HWindow is then its
// handle) and it lives as long as the dialog object. Before that, and for a
// number the template does not hold, the operations do nothing and answer
// 0, FALSE or -1.

#include "platform/types.h"
#include "platform/window.h"

#include <string>

// Check marks (TCheckBox::SetCheck, GetCheck).
constexpr WORD BF_UNCHECKED = 0;
constexpr WORD BF_CHECKED = 1;
constexpr WORD BF_GRAYED = 2;

// List box results.
constexpr int LB_ERR = -1;
constexpr int LB_ERRSPACE = -2;

// Notification codes: the high word of LParam of the WM_COMMAND (WParam =
// control number) that a control sends its dialog.
constexpr WORD BN_CLICKED = 0;
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;
constexpr WORD EN_CHANGE = 0x0300;

class TDialog;

// A control of a dialog template.
class TControl : public TWindowsObject {
public:
    TControl(TWindowsObject* parent, int resourceId, TModule* module = nullptr);

    int GetId() const { return Id; }
    // Attaches the object to its dialog's control (the parent must be a
    // TDialog whose window exists); FALSE when there is none.
    BOOL Create() override;

protected:
    int Id;
};

// A button of any kind (push button, default push button).
class TButton : public TControl {
public:
    TButton(TWindowsObject* parent, int resourceId, TModule* module = nullptr);
};

// A group box; also the group of radio buttons and check boxes.
class TGroupBox : public TControl {
public:
    TGroupBox(TWindowsObject* parent, int resourceId, TModule* module = nullptr);
};

// A check box: set and ask its mark.
class TCheckBox : public TControl {
public:
    TCheckBox(TWindowsObject* parent, int resourceId, TGroupBox* group = nullptr,
              TModule* module = nullptr);

    // BF_CHECKED, BF_UNCHECKED (BF_GRAYED for a three-state box).
    void SetCheck(WORD state);
    WORD GetCheck();
    void Check() { SetCheck(BF_CHECKED); }
    void Uncheck() { SetCheck(BF_UNCHECKED); }
    void Toggle();

    TGroupBox* Group;
};

// A radio button. Checking one of a group that sets its own mark (the
// template kind RadioButton without BS_RADIOBUTTON), by click or by Check,
// clears the others of its group. A group runs, in template order, from a
// control with WS_GROUP to the control before the next one with WS_GROUP.
class TRadioButton : public TCheckBox {
public:
    TRadioButton(TWindowsObject* parent, int resourceId, TGroupBox* group = nullptr,
                 TModule* module = nullptr);
};

// A static text (label).
class TStatic : public TControl {
public:
    // textLen: the most characters the control takes (0: any number).
    TStatic(TWindowsObject* parent, int resourceId, int textLen = 0, TModule* module = nullptr);

    // Replaces the text; text beyond textLen characters is dropped.
    void SetText(const char* text);
    // Removes the text.
    void Clear();
    // Copies the text into buffer (size bytes, NUL included; cut to fit) and
    // returns the number of characters copied; nothing is written when size
    // is below 1.
    int GetText(char* buffer, int size);
    std::string GetText();

    int TextLen;
};

// A single-line edit field that takes at most textLen characters (0: any
// number): typing beyond it is refused, and text put in is cut to it.
// textLen counts characters, not a buffer with its NUL: TEdit(this, 310, 5)
// holds "12345".
class TEdit : public TStatic {
public:
    TEdit(TWindowsObject* parent, int resourceId, int textLen, TModule* module = nullptr);

    // Sets the field's limit.
    void SetupWindow() override;

    // Inserts the text at the caret (replacing a selection), as far as the
    // limit lets it.
    void Insert(const char* text);
    // Removes the characters from start up to end (end not included; -1:
    // to the end).
    void DeleteSubText(int start, int end);
    // The length of the line, 0 for a line that does not exist.
    int GetLineLength(int line);
    // Copies the line into buffer (size bytes, NUL included) and answers
    // TRUE when it fits; otherwise, or for a line that does not exist,
    // buffer gets "" (when size >= 1) and the answer is FALSE.
    BOOL GetLine(char* buffer, int size, int line);
};

// A list box of text lines.
class TListBox : public TControl {
public:
    TListBox(TWindowsObject* parent, int resourceId, TModule* module = nullptr);

    // Adds a line: the next one, or at its sorted place for a list with
    // LBS_SORT. The result is its index, LB_ERR without a control.
    int AddString(const char* text);
    // Removes the line; the result is the number of lines left, or LB_ERR.
    int DeleteString(int index);
    void ClearList();
    int GetCount();
    // Selects the line and scrolls it into view. An index without a line
    // (-1 among them) selects nothing and answers LB_ERR; otherwise 0.
    int SetSelIndex(int index);
    // The selected line's index, or -1 when no line is selected.
    int GetSelIndex();
    // The line's length, or LB_ERR.
    int GetStringLen(int index);
    // Copies the line into buffer, which must have room for GetStringLen + 1
    // characters; the result is its length, or LB_ERR.
    int GetString(char* buffer, int index);
    std::string GetString(int index);
    // The selected line's text, cut to size bytes; its length, or LB_ERR.
    int GetSelString(char* buffer, int size);
};
