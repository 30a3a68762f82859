// Dialog templates of the option dialogs: plot, input, chemistry and
// vibration options. Places and sizes are in dialog units. "&" marks a
// control's Alt+letter, one letter once in each dialog; a label's letter
// goes to the field beside it.

#include "platform/dialog.h"
#include "platform/resource.h"
#include "settings/option.h"

#include <initializer_list>

namespace {

// dialog() gives this to the four templates here. The picture and mode selection dialogs spell out
// the same flags in their own files, so a change meant for every dialog has to be made there too.
const DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// Bordered one-line fields with a tab stop that do not scroll by themselves.
const DWORD kEditStyle = WS_BORDER | WS_TABSTOP;
// OK gets this style like the other buttons, so none of these dialogs marks a default button by
// its style.
const DWORD kButtonStyle = BS_PUSHBUTTON | WS_TABSTOP;

// The values go into the template by position. The id, the place and the size are all plain ints,
// so two of them swapped would still compile and only show as a misplaced control.
DialogControlTemplate control(ControlKind kind, int id, const char* text, int x, int y, int cx,
                              int cy, DWORD style) {
    return DialogControlTemplate{kind, id, text, x, y, cx, cy, style};
}

// The field starts empty. Flags in extra are added to the common style and cannot take any away;
// the vibration dialog uses this to start a new group at field 310.
DialogControlTemplate edit(int id, int x, int y, int cx, int cy, DWORD extra = 0) {
    return control(ControlKind::Edit, id, "", x, y, cx, cy, kEditStyle | extra);
}

// An id of -1 is for text that is not told apart from other labels. Labels 314 and 315 of the
// chemistry dialog and 326 of the vibration dialog have ids of their own.
DialogControlTemplate label(int id, const char* text, int x, int y, int cx, int cy) {
    return control(ControlKind::StaticText, id, text, x, y, cx, cy, SS_LEFT);
}

DialogControlTemplate button(int id, const char* text, int x, int y, int cx, int cy) {
    return control(ControlKind::PushButton, id, text, x, y, cx, cy, kButtonStyle);
}

// The controls are copied into the template, which is needed because the array behind an
// initializer list lives only as long as the call. They keep the order in which they are listed.
DialogTemplate dialog(const char* caption, int x, int y, int cx, int cy,
                      std::initializer_list<DialogControlTemplate> controls) {
    DialogTemplate t;
    t.caption = caption;
    t.x = x;
    t.y = y;
    t.cx = cx;
    t.cy = cy;
    t.style = kDialogStyle;
    t.controls = controls;
    return t;
}

// Ids follow no visual order: 310, 311 and 313 stand in the left column, 312 and 314 in the right.
// The same numbers name other fields in the chemistry and vibration dialogs, so an id means
// something only within its dialog. The right column is tight: "Shaded spheres" ends at 51 + 12 =
// 63 and OK starts at 64. O, H and S belong to OK, Help and that check box, hence the inner
// letters of "Orient on open", "Show Hydrogens" and "Stereo Angle".
DialogTemplate colorOptions() {
    const DWORD check = BS_AUTOCHECKBOX;
    return dialog("Color and Plot options", 32, 24, 180, 130,
                  {
                      edit(310, 5, 5, 25, 12),
                      label(-1, "Bond &Width", 40, 6, 50, 8),
                      edit(311, 5, 20, 25, 12),
                      label(-1, "Bond Colo&r", 40, 21, 50, 8),
                      edit(313, 5, 35, 25, 12),
                      label(-1, "Sphere &Factor", 40, 36, 50, 8),
                      edit(312, 95, 5, 25, 12),
                      label(-1, "Rotatio&n Angle", 125, 6, 50, 8),
                      edit(314, 95, 20, 25, 12),
                      label(-1, "S&tereo Angle", 125, 21, 50, 8),
                      control(ControlKind::CheckBox, 340, "Show &Atoms", 10, 70, 70, 12, check),
                      control(ControlKind::CheckBox, 341, "Show H&ydrogens", 10, 85, 70, 12, check),
                      control(ControlKind::CheckBox, 342, "Show &Bonds", 10, 100, 70, 12, check),
                      control(ControlKind::CheckBox, 343, "&Label Atoms", 10, 115, 70, 12, check),
                      control(ControlKind::CheckBox, 344, "Orient on o&pen", 95, 40, 80, 12, check),
                      control(ControlKind::CheckBox, 345, "&Shaded spheres", 95, 51, 80, 12, check),
                      button(1, "&OK", 111, 64, 27, 14),
                      button(2, "&Cancel", 111, 87, 27, 14),
                      button(11, "&Help", 111, 110, 27, 14),
                  });
}

// The list runs from 23 to 23 + 118 = 141 in a dialog 148 high, so a longer list of types soon
// needs a taller dialog as well. Being unsorted, it keeps its rows in the order they are added.
DialogTemplate inputOptions() {
    // Single selection, not sorted, no notifications.
    const DWORD list = WS_BORDER | WS_VSCROLL | WS_TABSTOP;
    // The list is tall enough for every input type.
    return dialog("Input Options", 44, 41, 143, 148,
                  {
                      control(ControlKind::ListBox, 350, "", 10, 23, 69, 118, list),
                      label(-1, "&Input file type", 10, 10, 50, 8),
                      button(1, "&OK", 105, 5, 25, 14),
                      button(2, "&Cancel", 105, 25, 25, 14),
                      button(11, "&Help", 105, 45, 25, 14),
                  });
}

// "Atomic Number or" and "Chemical Symbol" are two labels for the one field 311, and only the
// first carries a letter. The widest label ends at 40 + 75 = 115, just short of the buttons at
// 120. R is taken by the Radius button, so "Atomic Radii" uses its d.
DialogTemplate chemistryOptions() {
    return dialog("Chemistry options", 43, 30, 150, 100,
                  {
                      edit(310, 5, 5, 25, 12),
                      label(-1, "Bond &Fudge", 40, 6, 65, 8),
                      edit(311, 5, 25, 25, 12),
                      label(-1, "Atomic &Number or", 40, 22, 65, 8),
                      label(-1, "Chemical Symbol", 40, 30, 65, 8),
                      edit(312, 5, 45, 25, 12),
                      label(314, "Atomic Ra&dii", 40, 46, 65, 8),
                      edit(313, 5, 60, 25, 12),
                      label(315, "&Van-der-Waals Radii", 40, 61, 75, 8),
                      control(ControlKind::CheckBox, 316, "&Bonds from the file when it lists them",
                              5, 82, 140, 12, BS_AUTOCHECKBOX | WS_TABSTOP),
                      button(1, "&OK", 120, 5, 27, 14),
                      button(2, "&Cancel", 120, 25, 27, 14),
                      button(10, "&Radius", 120, 45, 27, 14),
                      button(11, "&Help", 120, 65, 27, 14),
                  });
}

// Each of the first three radio buttons shares its y with its field: 320 with 310, 321 with 311,
// 322 with 312. The note at the bottom has room for two lines of 8 units and ends at 196 + 16 =
// 212 of 216. Id 326 is a label in the middle of the check box ids, so 327 follows 325 there.
DialogTemplate vibroOptions() {
    // An automatic radio button clears the others of its group. The group starts at the box 330
    // and ends before field 310, the next control with WS_GROUP; a control with that flag put
    // between the buttons would let two of them be chosen at once.
    const DWORD radio = BS_AUTORADIOBUTTON | WS_TABSTOP;
    const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP;
    return dialog(
        "Vibration Options", 11, 29, 215, 216,
        {
            control(ControlKind::GroupBox, 330, "", 5, 5, 170, 75, BS_GROUPBOX | WS_GROUP),
            control(ControlKind::RadioButton, 320, "&Amplitude", 15, 15, 105, 12, radio),
            control(ControlKind::RadioButton, 321, "&Temperature, K - Classical", 15, 30, 105, 12,
                    radio),
            control(ControlKind::RadioButton, 322, "&Quantum Number", 15, 45, 105, 12, radio),
            // The quantum thermal amplitude reads the temperature field beside 321.
            control(ControlKind::RadioButton, 323, "Temperature, K - Q&uantum", 15, 60, 105, 12,
                    radio),
            edit(310, 130, 15, 32, 12, WS_GROUP),
            edit(311, 130, 30, 32, 12),
            edit(312, 130, 45, 32, 12),
            label(-1, "&Phase Shift ", 49, 92, 81, 8),
            edit(313, 10, 90, 25, 12),
            control(ControlKind::CheckBox, 324, "Pace by &frequency", 10, 106, 160, 12,
                    check | WS_GROUP),
            control(ControlKind::CheckBox, 325, "Thermal &motion of all modes", 10, 120, 160, 12,
                    check),
            control(ControlKind::CheckBox, 327, "&Displacement arrows", 10, 134, 160, 12, check),
            label(-1, "Arrow &length", 10, 152, 52, 8),
            edit(314, 64, 150, 32, 12),
            label(-1, "Arrow &width", 106, 152, 52, 8),
            edit(315, 160, 150, 32, 12),
            label(-1, "Colour &number", 10, 168, 52, 8),
            edit(316, 64, 166, 32, 12),
            label(326, "", 10, 182, 195, 8),
            // An imaginary mode animates with the plain amplitude.
            label(-1,
                  "Temperature and quantum number need a real frequency; an imaginary mode "
                  "moves by the amplitude.",
                  10, 196, 195, 16),
            button(1, "&OK", 180, 10, 25, 14),
            button(2, "&Cancel", 180, 30, 25, 14),
            button(11, "&Help", 180, 50, 24, 14),
        });
}

} // namespace

// RegisterProgramResources calls this before the main window exists. Each template is built once
// and registered under its name.
void RegisterOptionDialogs() {
    RegisterDialog("COLOROPTIONS", colorOptions());
    RegisterDialog("INPUTOPTIONS", inputOptions());
    RegisterDialog("CHEMISTRYOPTIONS", chemistryOptions());
    RegisterDialog("VIBROOPTIONS", vibroOptions());
}
