#pragma once

// The help viewer: one window that shows the topics of a help document.
//
// A help document is HTML. Each topic starts with an anchor naming it,
// directly followed by its heading:
//     <a name="400"></a><h2>Input Options</h2>
// and runs to the next topic's anchor; the viewer shows one topic at a time.
// The topic "contents" (else the first topic) is the contents topic; a help
// number asks for the topic of that name. The index of the keyword search
// lists every topic's heading and the entries of comments such as
//     <!-- keywords: bond width; bond color -->
// inside the topic. Links <a href="#401">...</a> lead to other topics.
//
// The document of a help file is the one registered under its name
// (RegisterHelpDocument, platform/resource.h), else the built-in kelvane.hlp
// for that name.

#include "platform/types.h"
#include "platform/window.h"

constexpr UINT HELP_CONTEXT = 0x0001;    // data: the help number of the topic
constexpr UINT HELP_QUIT = 0x0002;       // closes the viewer
constexpr UINT HELP_INDEX = 0x0003;      // the contents topic; data ignored
constexpr UINT HELP_CONTENTS = 0x0003;   // the contents topic; data ignored
constexpr UINT HELP_HELPONHELP = 0x0004; // the viewer's own help on using help
constexpr UINT HELP_KEY = 0x0101;        // key: the topic of that keyword
constexpr UINT HELP_PARTIALKEY = 0x0105; // key: keyword search ("" shows the index)

// Asks the help viewer for a part of the help file. The viewer window opens
// (or comes to the front) and shows the topic; HELP_QUIT closes it. FALSE
// for a null file name or a file with no document (the viewer then says so),
// and for an unknown command.
BOOL WinHelp(HWND window, const char* helpFile, UINT command, DWORD data);
// The keyword forms (HELP_KEY, HELP_PARTIALKEY) take their key as text; a
// null key counts as "".
BOOL WinHelp(HWND window, const char* helpFile, UINT command, const char* key);
// Any whole number as data (0, 401L, ...) is the number form.
inline BOOL WinHelp(HWND window, const char* helpFile, UINT command, int data) {
    return WinHelp(window, helpFile, command, static_cast<DWORD>(data));
}
inline BOOL WinHelp(HWND window, const char* helpFile, UINT command, long data) {
    return WinHelp(window, helpFile, command, static_cast<DWORD>(data));
}
inline BOOL WinHelp(HWND window, const char* helpFile, UINT command, unsigned long data) {
    return WinHelp(window, helpFile, command, static_cast<DWORD>(data));
}

// The text of the built-in help document kelvane.hlp.
const char* builtinHelpDocument();
