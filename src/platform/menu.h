#pragma once

// Menus and keyboard accelerators, built from the tables registered in
// platform/resource.h. A menu bar belongs to the window it is attached to and
// is destroyed with it. Choosing an item, or pressing the key of an
// accelerator, posts WM_COMMAND with the command number in WParam to the
// window; the low word of LParam is 0, its high word 1 for an accelerator.
// A grayed or disabled item cannot be chosen, and its accelerator sends nothing.

#include "platform/resource.h"
#include "platform/types.h"

struct WindowHandle;
typedef WindowHandle* HWND;
struct MenuHandle;
typedef MenuHandle* HMENU;
struct AcceleratorHandle;
typedef AcceleratorHandle* HACCEL;

// A menu bar built from the template registered under name; 0 when there is
// none. It is owned by the caller until SetMenu attaches it to a window.
HMENU LoadMenu(HINSTANCE instance, const char* name);
// Attaches menu as the window's menu bar, replacing (and destroying) any
// earlier one; a null menu removes the menu bar. FALSE for a window without
// a frame of its own (a child window) or an unknown handle.
BOOL SetMenu(HWND window, HMENU menu);
// The window's menu bar, or 0.
HMENU GetMenu(HWND window);
// Destroys a menu that is not attached (an attached one is detached first).
BOOL DestroyMenu(HMENU menu);
// The item's state becomes MF_ENABLED, MF_GRAYED or MF_DISABLED; the result is
// the previous one of these, or -1 when the menu has no such item. With
// MF_BYCOMMAND the item is the one with command number item (popup items);
// with MF_BYPOSITION it is the popup at that position in the menu bar.
int EnableMenuItem(HMENU menu, UINT item, UINT flags);
// The item gets or loses its check mark (MF_CHECKED, MF_UNCHECKED); the result
// is the previous mark, or -1 when the menu has no such item.
int CheckMenuItem(HMENU menu, UINT item, UINT flags);
// MF_GRAYED, MF_DISABLED, MF_CHECKED and MF_SEPARATOR bits of the item, or
// 0xFFFFFFFF when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// Number of popups of the menu bar, or of items of a popup from GetSubMenu;
// -1 for an unknown handle.
int GetMenuItemCount(HMENU menu);
// The popup at position in the menu bar, as a handle for AppendMenu,
// DeleteMenu and GetMenuItemCount; 0 when there is none. The same popup
// always gives the same handle, valid while its menu bar lives.
HMENU GetSubMenu(HMENU menu, int position);
// Appends to a popup from GetSubMenu an item with the command and text
// (UTF-8, "&" before the mnemonic, "\t" before the key shown), or with
// MF_SEPARATOR a separator; MF_GRAYED and MF_CHECKED apply as in templates.
BOOL AppendMenu(HMENU popup, UINT flags, UINT command, const char* text);
// Removes an item: with MF_BYCOMMAND the one with command number item (from
// any popup of a menu bar, or from the popup given), with MF_BYPOSITION the
// one at that position of a popup from GetSubMenu.
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);

// The accelerator table registered under name, or 0. The handle stays valid
// for the whole run.
HACCEL LoadAccelerators(HINSTANCE instance, const char* name);
// The command of the table's entry that matches the key, or -1. key is a
// virtual key code (VK_..., 'A'..'Z', '0'..'9'), modifiers a combination of
// FSHIFT, FCONTROL and FALT.
int FindAcceleratorCommand(HACCEL table, WORD key, BYTE modifiers);
// Posts WM_COMMAND for the key to window when table holds it and the
// command's menu item (if the window's menu has one) is not grayed or
// disabled. TRUE when the key belongs to the table, whether or not it sent.
BOOL TranslateAcceleratorKey(HWND window, HACCEL table, WORD key, BYTE modifiers);
