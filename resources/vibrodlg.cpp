// Dialog template of the mode selection dialog.

#include "platform/dialog.h"
#include "platform/resource.h"
#include "platform/window.h"

void RegisterVibrationDialogs();

namespace {

DialogControlTemplate Control(ControlKind kind, int id, const char* text, int x, int y, int cx,
                              int cy, DWORD style) {
    return DialogControlTemplate{kind, id, text, x, y, cx, cy, style};
}

// "SELECTMODE": the list of modes (350) and OK, Cancel and Help; none of the
// buttons is the default push button.
DialogTemplate SelectModeTemplate() {
    DialogTemplate t;
    t.caption = "Mode selection";
    t.x = 44;
    t.y = 41;
    t.cx = 143;
    t.cy = 100;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.controls = {
        Control(ControlKind::ListBox, 350, "", 10, 20, 76, 75,
                WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_HASSTRINGS),
        Control(ControlKind::StaticText, -1, "&Symmetry, Frequency", 10, 5, 75, 8,
                SS_LEFT | WS_GROUP),
        Control(ControlKind::PushButton, IDOK, "&OK", 105, 5, 25, 14, WS_TABSTOP),
        Control(ControlKind::PushButton, IDCANCEL, "&Cancel", 105, 25, 25, 14, WS_TABSTOP),
        Control(ControlKind::PushButton, 11, "&Help", 105, 45, 25, 14, WS_TABSTOP),
    };
    return t;
}

} // namespace

void RegisterVibrationDialogs() {
    RegisterDialog("SELECTMODE", SelectModeTemplate());
}
