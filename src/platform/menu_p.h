#pragma once

// Menus seen from the window code: the menu bar widget of a menu and its owner.

#include "platform/menu.h"

class QMenuBar;

// The menu bar widget of the menu, or nullptr for an unknown handle.
QMenuBar* MenuBarWidget(HMENU menu);
// The window that gets the menu's WM_COMMAND messages; nullptr detaches it.
void SetMenuOwner(HMENU menu, HWND owner);
HWND MenuOwner(HMENU menu);
// False when the menu has an item with the command and that item is grayed or
// disabled (so its accelerator must send nothing); true otherwise.
bool IsMenuCommandUsable(HMENU menu, UINT command);
// Frees the menu and its widgets (the widgets later, from the event loop).
void DeleteMenuObject(HMENU menu);
