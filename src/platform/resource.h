#pragma once

// The program's resources: menus, accelerator tables, dialog templates, icons
// and the help document, registered by name. Names compare without case.
//
// The program registers its own resources by calling RegisterProgramResources()
// at start (defined with the tables in resources/); nothing is registered by
// static initialisers. Registering a name again replaces the earlier entry.

#include "platform/types.h"

#include <string>
#include <vector>

// The module whose resources are asked for. The program has one; the value
// is passed along and otherwise ignored.
struct InstanceHandle;
typedef InstanceHandle* HINSTANCE;

// ---------------------------------------------------------------- menus

// Menu item flags: state bits (also the results of EnableMenuItem and
// CheckMenuItem), and the kind of entry in a template.
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_SEPARATOR = 0x0800;

// One item of a popup. The text may hold "&" before the mnemonic letter and
// "\t" before the accelerator text shown at the right; "&&" is a plain "&".
// A separator has the flag MF_SEPARATOR and no text.
struct MenuItemTemplate {
    std::string text;
    UINT command = 0;
    UINT flags = MF_ENABLED; // MF_GRAYED, MF_CHECKED, MF_SEPARATOR
};

struct MenuPopupTemplate {
    std::string text; // the menu bar entry, e.g. "&File"
    std::vector<MenuItemTemplate> items;
    UINT flags = MF_ENABLED; // MF_GRAYED grays the whole popup
};

// A menu bar: its popups from left to right.
struct MenuTemplate {
    std::vector<MenuPopupTemplate> popups;
};

// A separator entry for a popup's item list.
inline MenuItemTemplate MenuSeparator() {
    return MenuItemTemplate{std::string(), 0, MF_SEPARATOR};
}

// ------------------------------------------------------- accelerators

// Accelerator flags. Without FVIRTKEY, key is a character code: a control
// character 1 to 26 is Ctrl with the letter 'A' to 'Z' ("^S" is 19), any
// other code is the character typed. With FVIRTKEY, key is a virtual key
// code (VK_... or 'A'..'Z', '0'..'9') pressed with exactly the modifiers
// given.
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

// Virtual key codes understood in accelerator tables.
constexpr WORD VK_BACK = 0x08;
constexpr WORD VK_TAB = 0x09;
constexpr WORD VK_RETURN = 0x0D;
constexpr WORD VK_ESCAPE = 0x1B;
constexpr WORD VK_SPACE = 0x20;
constexpr WORD VK_PRIOR = 0x21;
constexpr WORD VK_NEXT = 0x22;
constexpr WORD VK_END = 0x23;
constexpr WORD VK_HOME = 0x24;
constexpr WORD VK_LEFT = 0x25;
constexpr WORD VK_UP = 0x26;
constexpr WORD VK_RIGHT = 0x27;
constexpr WORD VK_DOWN = 0x28;
constexpr WORD VK_INSERT = 0x2D;
constexpr WORD VK_DELETE = 0x2E;
constexpr WORD VK_ADD = 0x6B;      // + of the keypad
constexpr WORD VK_SUBTRACT = 0x6D; // - of the keypad
constexpr WORD VK_OEM_PLUS = 0xBB; // the key of + and =
constexpr WORD VK_OEM_MINUS = 0xBD;
constexpr WORD VK_F1 = 0x70; // VK_F1 + n - 1 is Fn, up to F12

struct AcceleratorEntry {
    WORD key = 0;
    BYTE flags = 0;
    WORD command = 0;
};

struct AcceleratorTable {
    std::vector<AcceleratorEntry> entries;
};

// ---------------------------------------------------- dialog templates

// The kinds of control a dialog template holds. What the style bits of a
// control mean (tab stop, auto check box, list box notification, ...) is
// the dialog code's; window style bits (WS_...) are in platform/window.h.
enum class ControlKind {
    Edit,
    CheckBox,
    RadioButton,
    ListBox,
    StaticText,
    GroupBox,
    PushButton,
    DefPushButton,
};

struct DialogControlTemplate {
    ControlKind kind = ControlKind::StaticText;
    int id = -1; // -1: no control number
    std::string text;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    DWORD style = 0;
};

struct DialogTemplate {
    std::string caption;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    DWORD style = 0;
    std::string fontName; // empty: the system font
    int fontPointSize = 0;
    std::vector<DialogControlTemplate> controls; // in tab order
};

// ---------------------------------------------------------- icon art

// An icon's picture as shapes on its 32 x 32 grid (x to the right, y down),
// drawn at the screen's device pixel ratio where its bitmap would be
// magnified: rectangles filled in order, then strokes with round ends and
// joins. A stroke's points are a polyline, or with curve set a start point
// followed by cubic Bezier segments of three points each (two control
// points and the end).
struct IconArtRect {
    float left, top, right, bottom;
    COLORREF color;
};

struct IconArtStroke {
    float width;
    COLORREF color;
    bool curve;
    std::vector<float> points; // x, y pairs
};

struct IconArt {
    std::vector<IconArtRect> rects;
    std::vector<IconArtStroke> strokes;
};

// ------------------------------------------------------------ registry

void RegisterMenu(const char* name, MenuTemplate menu);
void RegisterAccelerators(const char* name, AcceleratorTable table);
void RegisterDialog(const char* name, DialogTemplate dialog);
// An icon as XPM data (32 x 32 for the program's icons). The data is not
// copied: it must stay valid for the whole run (a static array).
void RegisterIcon(const char* name, const char* const* xpm);
// The same icon's picture as shapes; LoadIcon's icon carries it along.
void RegisterIconArt(const char* name, IconArt art);
// The help document: HTML text of the help file with the given name.
void RegisterHelpDocument(const char* name, std::string html);

// Lookups: null when nothing is registered under the name (or name is null).
const MenuTemplate* FindMenuTemplate(const char* name);
const AcceleratorTable* FindAcceleratorTable(const char* name);
const DialogTemplate* FindDialogTemplate(const char* name);
// The names every dialog template is registered under (upper-cased), in order.
std::vector<std::string> DialogTemplateNames();
const char* const* FindIconData(const char* name);
const IconArt* FindIconArt(const char* name);
const std::string* FindHelpDocument(const char* name);

// Registers the program's own resources; defined in resources/.
void RegisterProgramResources();
