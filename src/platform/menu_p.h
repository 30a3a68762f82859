#pragma once

// Menus seen from the window code: the owner of a menu (its menu bar widget is in
// window_seams.h, which tests reach too).

#include "platform/menu.h"
#include "platform/window_seams.h"

// The window that gets the menu's WM_COMMAND messages; nullptr detaches it.
void SetMenuOwner(HMENU menu, HWND owner);
HWND MenuOwner(HMENU menu);
// False when the menu has an item with the command and that item is grayed or
// disabled (so its accelerator must send nothing); true otherwise.
bool IsMenuCommandUsable(HMENU menu, UINT command);
// Frees the menu and its widgets (the widgets later, from the event loop).
void DeleteMenuObject(HMENU menu);
