#pragma once

// Dialogs built from the dialog templates registered by name
// (RegisterDialog, platform/resource.h).
//
// A template's place and sizes are in dialog units: a horizontal unit is a
// quarter of the dialog font's average character width, a vertical unit an
// eighth of its height. The dialog's place is relative to its parent
// window's client area. The controls stand in template order, which is the
// tab order; every control is shown (WS_VISIBLE is implied), WS_DISABLED
// starts it disabled, WS_TABSTOP lets Tab reach it.
//
// Style bits of the controls, by kind:
//   Edit         ES_AUTOHSCROLL is accepted (the field scrolls in any case);
//                ES_READONLY, ES_PASSWORD; WS_BORDER draws the frame.
//   CheckBox     toggles itself unless the button type is BS_CHECKBOX or
//                BS_3STATE (BS_AUTOCHECKBOX or no type: it does).
//   RadioButton  sets its own mark and clears the others of its group unless
//                the button type is BS_RADIOBUTTON.
//   ListBox      LBS_SORT sorts the lines; LBS_NOTIFY sends LBN_SELCHANGE
//                and LBN_DBLCLK; one line at a time is selected.
//   StaticText   SS_LEFT, SS_CENTER, SS_RIGHT; "&" marks a mnemonic unless
//                SS_NOPREFIX.
//   GroupBox     a frame with a caption behind the controls.
//   PushButton, DefPushButton: a click sends WM_COMMAND with the control
//                number to the dialog. "&" marks a mnemonic.
//
// A template is registered by name before the dialog runs, for example
//     DialogTemplate t;
//     t.caption = "Mode selection";
//     t.x = 44; t.y = 41; t.cx = 143; t.cy = 100;
//     t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
//     t.controls = {
//         {ControlKind::ListBox, 350, "", 10, 20, 76, 75,
//          WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY},
//         {ControlKind::PushButton, IDOK, "OK", 105, 5, 25, 14, WS_TABSTOP}, ...};
//     RegisterDialog("SELECTMODE", t);
// and a dialog class makes its control objects in its constructor:
//     MyDialog(TWindowsObject* parent, const char* name) : TDialog(parent, name) {
//         List = new TListBox(this, 350);      // deleted with the dialog
//         OnCommand(11, &MyDialog::HandleHelpButton);
//     }
//
// Running a dialog: TApplication::ExecDialog(new MyDialog(...)) creates it,
// runs it modally until it ends, deletes the object and returns its result.
// OK (control 1) calls CanClose and ends with IDOK when it answers TRUE
// (otherwise the dialog stays open); Cancel (control 2), Escape and the close
// box end with IDCANCEL without calling CanClose; Enter presses the push
// button that has the focus, else the default push button, else OK.

#include "platform/controls.h"
#include "platform/msgbox.h"
#include "platform/types.h"
#include "platform/window.h"

#include <memory>
#include <string>

// Dialog template styles (the window styles of platform/window.h apply too).
constexpr DWORD DS_ABSALIGN = 0x01; // the place is on the screen
constexpr DWORD DS_SYSMODAL = 0x02;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;

// Edit field styles.
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_UPPERCASE = 0x0008;
constexpr DWORD ES_LOWERCASE = 0x0010;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_READONLY = 0x0800;

// Button styles: the type in the low four bits.
constexpr DWORD BS_PUSHBUTTON = 0x00;
constexpr DWORD BS_DEFPUSHBUTTON = 0x01;
constexpr DWORD BS_CHECKBOX = 0x02;
constexpr DWORD BS_AUTOCHECKBOX = 0x03;
constexpr DWORD BS_RADIOBUTTON = 0x04;
constexpr DWORD BS_3STATE = 0x05;
constexpr DWORD BS_AUTO3STATE = 0x06;
constexpr DWORD BS_GROUPBOX = 0x07;
constexpr DWORD BS_AUTORADIOBUTTON = 0x09;
constexpr DWORD BS_TYPEMASK = 0x0F;
constexpr DWORD BS_LEFTTEXT = 0x20;

// Static text styles.
constexpr DWORD SS_LEFT = 0x00;
constexpr DWORD SS_CENTER = 0x01;
constexpr DWORD SS_RIGHT = 0x02;
constexpr DWORD SS_NOPREFIX = 0x80;

// List box styles.
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_NOREDRAW = 0x0004;
constexpr DWORD LBS_MULTIPLESEL = 0x0008;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr DWORD LBS_STANDARD = LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER;

// A dialog built from a template. Derived dialogs make their control objects
// in the constructor, fill them in SetupWindow (after calling the base) and
// check and store them in CanClose; other buttons are bound with OnCommand.
class TDialog : public TWindowsObject {
public:
    TDialog(TWindowsObject* parent, const char* templateName, TModule* module = nullptr);
    ~TDialog() override;

    std::string TemplateName;
    BOOL IsModal = FALSE; // TRUE while Execute runs it

    // Creates the dialog's window and its controls from the template,
    // attaches the control objects, runs SetupWindow and shows the dialog
    // without waiting (modeless). FALSE when the template is unknown.
    BOOL Create() override;
    // Runs the dialog modally: creates it as Create does, waits until it
    // ends and destroys its window (the object stays; ExecDialog deletes
    // it). The result is IDOK, IDCANCEL or what CloseWindow(result) gave;
    // -1 when the dialog cannot be created.
    int Execute() override;
    // The base creates the control objects' windows that do not exist yet.
    void SetupWindow() override;
    // IDOK runs Ok, IDCANCEL runs Cancel; other commands are ignored.
    void DefCommandProc(TMessage& msg) override;
    // The close box and WM_CLOSE: as Cancel.
    void CloseWindow() override;
    // Ends the dialog with the result: a modal one returns it from Execute,
    // a modeless one destroys its window. Later calls are ignored.
    void CloseWindow(int result);
    // OK: CloseWindow(IDOK) when CanClose answers TRUE.
    virtual void Ok(TMessage& msg);
    // Cancel: CloseWindow(IDCANCEL).
    virtual void Cancel(TMessage& msg);

    // The handle of the control with that number, or nullptr.
    HWND GetItemHandle(int id);
    // Whether the dialog has ended, and how (0 before it has).
    BOOL HasEnded() const;
    int GetResult() const;

    struct Impl;
    Impl& internals() { return *d_; }

private:
    std::unique_ptr<Impl> d_;
};

// The handle of the dialog's control with that number, or nullptr.
HWND GetDlgItem(HWND dialog, int id);
// Ends the dialog (TDialog::CloseWindow(result)); FALSE for a window that is
// not a dialog.
BOOL EndDialog(HWND dialog, int result);
// Converts a rectangle in the dialog's dialog units into pixels.
BOOL MapDialogRect(HWND dialog, RECT* rect);
// The text of a control copied into buffer (size bytes, NUL included); the
// result is the number of characters copied.
int GetDlgItemText(HWND dialog, int id, char* buffer, int size);
// The mark of a check box or radio button.
UINT IsDlgButtonChecked(HWND dialog, int id);
