#pragma once

// Every test seam of the platform layer: the only places where tests reach
// into it. Everything else a test does goes through the calls the program
// makes. Without hooks everything runs for real; tests set a hook, act and
// clear it again (the Scoped... helpers do both).
//
// - Modal dialogs: a hook that receives each modal dialog after SetupWindow
//   and ends it through its real controls (TypeText, ClickControl, ...).
// - Message boxes: a hook that records text, caption and style and answers.
// - File dialog: a hook that answers the chosen path (or Cancel).
// - Help viewer: the record of WinHelp calls and what the viewer shows.
// - Message loop: pumps that deliver what is queued, or run the loop a while.
// - Window pixels: a window's backing image, and what the screen shows of it.
// - Resources: clearing the registry, for tests that start afresh.
// - Drawing objects: the counts of live pens, brushes, bitmaps, surfaces and
//   icons, to show that nothing leaks; the held drawings left out unseen.
// - Vector shading: the switch between the rasteriser's vector and scalar
//   paths, so that tests can compare them.
// - Settings file: a hook called before a written file replaces the old one,
//   to show that a write failing there loses nothing.
// - Band threads: how many more drawing threads may start before the system
//   refuses them, as a process short of memory or threads is refused.
//
// One seam lives beside the code it stops, outside the platform layer:
// - Picture memory (scene/convert.h): SetPictureMemoryFails makes the
//   picture's allocation in Molecule2Shape fail, as when memory runs out.

#include "platform/types.h"
#include "platform/window.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QImage;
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

// --------------------------------------------------------- message loop

// Delivers the queued messages and the pending paints (and whatever they
// queue in turn) until none is left, for at most maxMs milliseconds. Timer
// ticks that come due meanwhile are delivered too.
void ProcessPendingMessages(int maxMs = 2000);
// Runs the event loop for ms milliseconds.
void RunMessageLoop(int ms);

// -------------------------------------------------------- window pixels

// The window's backing image (its client area without the children), or
// nullptr. Valid until the window is resized or destroyed.
const QImage* WindowBackingImage(HWND window);
// What the screen shows of the window's client area: its backing image with
// the child windows (their borders and pictures) drawn over it.
QImage WindowScreenImage(HWND window);

// ------------------------------------------------------------ resources

// Removes every registered resource.
void ClearResources();

// ------------------------------------------------------ drawing objects

// Live objects made by the calls of gdi.h and not yet released: pens,
// brushes, bitmaps and memory surfaces (stock objects not counted); and
// surfaces made by CreateImageSurface. Icons are counted apart.
struct GdiCounts {
    int pens = 0;
    int brushes = 0;
    int bitmaps = 0;
    int memorySurfaces = 0;
    int imageSurfaces = 0;
    int icons = 0;
};
GdiCounts LiveGdiCounts();
// pens + brushes + bitmaps + memorySurfaces.
int LiveGdiObjects();
// Held drawings that the bands left out so far, as hidden by later ones or
// as repeats that change nothing, to show that a test reaches those paths.
long long HeldDrawingsLeftOut();

// ------------------------------------------------------- vector shading

namespace gdiraster {
// On false, every edge pixel takes the double-precision path and text masks
// are blended one pixel at a time; wide false keeps to four pixels at a time
// (SSE2) where AVX2 would take eight.
void setVectorShading(bool on, bool wide = true);
} // namespace gdiraster

// --------------------------------------------------------- band threads

// Ends the drawing threads that run, and lets only the next starts of them
// succeed; the system refuses every one after. Negative: no limit (the
// default). The bands of the threads that cannot start are drawn on the
// calling thread.
void SetBandThreadStarts(int starts);

// -------------------------------------------------------- settings file

// Called with the path after the new contents have been written to the
// temporary file and before it replaces the settings file. Returning false
// abandons the write, as a failure at that point would. An empty hook (the
// default) lets every write go through.
using ProfileCommitHook = std::function<bool(const std::string& path)>;
void SetProfileCommitHook(ProfileCommitHook hook);
