#pragma once

// The clipboard: opened by a window, emptied, given data, closed.

#include "platform/gdi.h"
#include "platform/types.h"
#include "platform/window.h"

typedef void* HANDLE;

// Clipboard formats.
constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;

// Opens the clipboard for the window; FALSE while it is open already.
BOOL OpenClipboard(HWND owner);
// Empties the clipboard, which then belongs to the program; FALSE when it is
// not open.
BOOL EmptyClipboard();
// Puts data on the open clipboard: CF_BITMAP takes an HBITMAP, CF_TEXT a
// NUL-terminated text (copied). The clipboard takes a bitmap over in every
// case: its pixels are copied to the system clipboard and the bitmap is
// deleted, so the caller must not use or delete it afterwards. The result is
// the handle passed, or nullptr when the clipboard is not open or the format
// or data is unusable.
HANDLE SetClipboardData(UINT format, HANDLE data);
inline HANDLE SetClipboardData(UINT format, HBITMAP bitmap) {
    return SetClipboardData(format, static_cast<HANDLE>(static_cast<HGDIOBJ>(bitmap)));
}
// Closes the clipboard; FALSE when it was not open.
BOOL CloseClipboard();
// Whether the system clipboard holds data of the format (CF_BITMAP: an
// image, CF_TEXT: text).
BOOL IsClipboardFormatAvailable(UINT format);
