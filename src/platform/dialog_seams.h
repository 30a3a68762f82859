#pragma once

// Test seams of the dialogs: modal dialogs ended through their real controls by a hook, message
// boxes and the file dialog answered by a hook, and the help viewer's record of WinHelp calls and
// what it shows. Tests reach them through platform/testhooks.h; dialog.cpp, msgbox.cpp,
// filedlg.cpp and help.cpp define them.

#include "platform/window.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QString;
class QWidget;
class TDialog;

// ------------------------------------------------------ modal dialogs

// Receives each modal dialog after SetupWindow, shown but before anything
// waits for the user. The hook acts on the dialog through its real
// controls (the helpers below) and so decides how it ends; a dialog that
// has not ended when the hook returns ends with IDCANCEL. Dialogs opened
// while the hook runs come to the hook too. While it is set, nothing waits
// for a user: a message box without its own hook answers its default
// button, a file dialog without its own hook answers Cancel.
using ModalDialogHook = std::function<void(TDialog& dialog)>;
void SetModalDialogHook(ModalDialogHook hook); // empty: run for real

class ScopedModalDialogHook {
public:
    explicit ScopedModalDialogHook(ModalDialogHook hook) { SetModalDialogHook(std::move(hook)); }
    ~ScopedModalDialogHook() { SetModalDialogHook(nullptr); }
    ScopedModalDialogHook(const ScopedModalDialogHook&) = delete;
    ScopedModalDialogHook& operator=(const ScopedModalDialogHook&) = delete;
};

// What a user does, done on a dialog's controls by number. Each answers
// FALSE when the dialog has no such control (or it cannot take the action).
// Types the text into an edit field as keys (the field's limit applies),
// after removing its text when replace is set.
BOOL TypeText(TDialog& dialog, int id, const std::string& text, bool replace = true);
// Clicks a button, check box or radio button (nothing happens when it is
// disabled).
BOOL ClickControl(TDialog& dialog, int id);
// Clicks a line of a list box (double: a double click).
BOOL ClickListLine(TDialog& dialog, int id, int line, bool doubleClick = false);
// Presses a key (VK_RETURN, VK_ESCAPE, VK_TAB, ...) in the dialog: the
// control with the focus gets it first.
BOOL PressKey(TDialog& dialog, WORD virtualKey);
// Clicks the dialog's close box.
BOOL ClickCloseBox(TDialog& dialog);
// The text a control shows; whether it is enabled; its place in the
// dialog's client coordinates, in pixels.
std::string ControlText(TDialog& dialog, int id);
BOOL ControlEnabled(TDialog& dialog, int id);
BOOL ControlRect(TDialog& dialog, int id, RECT* rect);
// The control number of the control with the focus, or -1.
int FocusedControl(TDialog& dialog);
// The widget of the dialog's control with that number, or nullptr.
QWidget* DialogControlWidget(TDialog& dialog, int id);

// -------------------------------------------------------- message boxes

struct MessageBoxCall {
    HWND owner = nullptr;
    std::string text;
    std::string caption;
    UINT style = 0;
};

// Receives each message box instead of showing it; its result is the answer.
using MessageBoxHook = std::function<int(const MessageBoxCall& call)>;
void SetMessageBoxHook(MessageBoxHook hook); // empty: show for real

// Records every message box while it lives and answers each with answer.
class MessageBoxRecorder {
public:
    explicit MessageBoxRecorder(int answer = 1 /* IDOK */);
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    std::vector<MessageBoxCall> calls;
    int answer;
};

// ---------------------------------------------------------- file dialog

// Receives each file dialog instead of showing it, with the pattern and the
// folder it would list. It answers true and a path (absolute, or relative to
// the current directory) for OK, false for Cancel; the dialog then does
// what OK or Cancel does.
using FileDialogHook =
    std::function<bool(const std::string& pattern, const std::string& folder, std::string& chosen)>;
void SetFileDialogHook(FileDialogHook hook); // empty: show for real

class ScopedFileDialogHook {
public:
    explicit ScopedFileDialogHook(FileDialogHook hook) { SetFileDialogHook(std::move(hook)); }
    ~ScopedFileDialogHook() { SetFileDialogHook(nullptr); }
    ScopedFileDialogHook(const ScopedFileDialogHook&) = delete;
    ScopedFileDialogHook& operator=(const ScopedFileDialogHook&) = delete;
};

// ---------------------------------------------------------- help viewer

// Every WinHelp call, in order (the last 1000 are kept); the viewer runs for
// real in any case.
struct HelpRequest {
    HWND window = nullptr;
    std::string file;
    UINT command = 0;
    DWORD data = 0;  // the number form's data
    std::string key; // the keyword forms' key
};
const std::vector<HelpRequest>& HelpRequests();
void ClearHelpRequests();

// Whether the viewer window is open; the name of what it shows (a topic
// name such as "contents" or "401", "search" for the keyword search,
// "helponhelp", "missing" when the file has no document); and the plain
// text it shows.
BOOL HelpViewerOpen();
std::string HelpViewerPage();
std::string HelpViewerText();
// The keyword search's entries as listed now.
std::vector<std::string> HelpViewerIndex();

// ------------------------------------------------------ the file dialog's folder listing

// One name of a listed folder.
struct FolderEntry {
    std::string name; // as readdir gave it
    bool folder = false;
};

// Whether name is a pattern for fnmatch ("*", "?" or "[").
bool hasWildcard(const std::string& name);

// The entries of folder: ".." (unless folder is "/"), its folders, then its
// regular files that match one of patterns (fnmatch wildcards parted by
// spaces, without case), each group sorted by name bytes. Names starting with
// "." are left out. False, with errno's value in error, when the folder
// cannot be read.
bool listFolder(const std::string& folder, const std::string& patterns,
                std::vector<FolderEntry>& entries, int& error);

// A name as the dialog shows it: UTF-8 as it stands; in a name with bytes
// that are not UTF-8 or with control characters, each such byte as "\xFF"
// and each backslash doubled.
QString readableName(const std::string& bytes);
