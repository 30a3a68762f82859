// Dialog templates of File, Save Picture and Vibration, Save Animation.

#include "platform/dialog.h"
#include "platform/resource.h"
#include "platform/window.h"

void RegisterPictureDialogs();

namespace {

DialogControlTemplate Control(ControlKind kind, int id, const char* text, int x, int y, int cx,
                              int cy, DWORD style) {
    return DialogControlTemplate{kind, id, text, x, y, cx, cy, style};
}

// The file name (101), the width (102) and height (103), the check box (104)
// and for a movie the frames (105), the seconds (106) and a note (107), then OK and Cancel.
DialogTemplate SaveTemplate(const char* caption, const char* option, bool movie) {
    DialogTemplate t;
    t.caption = caption;
    t.x = 40;
    t.y = 40;
    t.cx = 240;
    const int optionY = movie ? 76 : 44;
    t.cy = optionY + 40;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.controls = {
        Control(ControlKind::StaticText, -1, "&File name:", 8, 8, 50, 8, SS_LEFT),
        Control(ControlKind::Edit, 101, "", 60, 6, 172, 12,
                WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL),
        Control(ControlKind::StaticText, -1, "&Width:", 8, 26, 50, 8, SS_LEFT),
        Control(ControlKind::Edit, 102, "", 60, 24, 40, 12, WS_BORDER | WS_TABSTOP),
        Control(ControlKind::StaticText, -1, "&Height:", 110, 26, 30, 8, SS_LEFT),
        Control(ControlKind::Edit, 103, "", 145, 24, 40, 12, WS_BORDER | WS_TABSTOP),
    };
    if (movie) {
        t.controls.push_back(
            Control(ControlKind::StaticText, -1, "F&rames:", 8, 44, 50, 8, SS_LEFT));
        t.controls.push_back(
            Control(ControlKind::Edit, 105, "", 60, 42, 40, 12, WS_BORDER | WS_TABSTOP));
        // Thermal motion's movie lasts the seconds given (106); the note (107) says that it
        // has no cycle to loop.
        t.controls.push_back(
            Control(ControlKind::StaticText, -1, "&Seconds:", 110, 44, 30, 8, SS_LEFT));
        t.controls.push_back(
            Control(ControlKind::Edit, 106, "", 145, 42, 40, 12, WS_BORDER | WS_TABSTOP));
        t.controls.push_back(Control(ControlKind::StaticText, 107, "", 8, 60, 224, 8, SS_LEFT));
    }
    t.controls.push_back(Control(ControlKind::CheckBox, 104, option, 8, optionY, 200, 10,
                                 BS_AUTOCHECKBOX | WS_TABSTOP));
    t.controls.push_back(
        Control(ControlKind::DefPushButton, IDOK, "&OK", 60, optionY + 18, 40, 14, WS_TABSTOP));
    t.controls.push_back(Control(ControlKind::PushButton, IDCANCEL, "&Cancel", 110, optionY + 18,
                                 40, 14, WS_TABSTOP));
    return t;
}

} // namespace

void RegisterPictureDialogs() {
    RegisterDialog("SAVEPICTURE", SaveTemplate("Save Picture", "&Transparent background", false));
    RegisterDialog(
        "SAVEANIMATION",
        SaveTemplate("Save Animation", "Ca&ption with the mode's frequency and symmetry", true));
}
