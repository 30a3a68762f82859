#pragma once

// Windows, messages, the timer and mouse capture, and the application and
// window classes the program derives from.
//
// A window element (HWND) is created for a window object (TWindowsObject) and
// destroyed with it. Every window keeps a backing image of its client area
// that is what the screen shows of it: Paint and GetDC draw into that image
// and the screen only copies it. Messages are delivered one at a time by the
// one Qt event loop; PostMessage queues a record that the loop hands to the
// window's response later, in the order posted.
//
// Handles are never reused: a handle of a destroyed window is simply unknown
// to every call (which then answers FALSE, 0 or nullptr), and a message queued
// for it is dropped.

#include "platform/gdi.h"
#include "platform/icon.h"
#include "platform/menu.h"
#include "platform/resource.h"
#include "platform/types.h"

#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

typedef LONG LRESULT;

// ------------------------------------------------------------- messages

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
// The wheel: WParam is the turn (signed 16 bits, WHEEL_DELTA a notch, less
// for a high-resolution wheel; positive away from the user), LParam the
// cursor in client coordinates. It goes to the window under the cursor (or
// the capture).
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr int WHEEL_DELTA = 120;
constexpr UINT WM_USER = 0x0400;

// Key state in WParam of mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// WParam of WM_SIZE.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// The command of the class library's exit response: unbound, it closes the
// application's main window.
constexpr UINT CM_EXIT = 24340;

// ---------------------------------------------------------- window styles

constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_CAPTION = WS_BORDER | WS_DLGFRAME;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// A position or size left to the windowing system.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// Show states (ShowWindow, TApplication's show state).
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// ------------------------------------------------------------- records

struct WindowHandle;
typedef WindowHandle* HWND;

struct CursorHandle;
typedef CursorHandle* HCURSOR;

// Class style: a second press soon after the first at the same place comes
// as WM_xBUTTONDBLCLK (after the first press and its release) to windows of
// the class; to other windows it is one more WM_xBUTTONDOWN.
constexpr UINT CS_DBLCLKS = 0x0008;

// Window class: what windows of a kind share. Class styles other than
// CS_DBLCLKS are accepted and ignored: every window is repainted whole when
// its size changes.
struct WNDCLASS {
    UINT style = 0;
    HICON hIcon = nullptr;                      // the frame's icon (top-level windows)
    HCURSOR hCursor = nullptr;                  // nullptr: the arrow
    COLORREF crBackground = RGB(255, 255, 255); // fills erased areas
    const char* lpszClassName = nullptr;
};

// The update rectangle of a paint, in client coordinates.
struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = FALSE;
    RECT rcPaint{0, 0, 0, 0};
};

struct TWordPair {
    WORD Lo;
    WORD Hi;
};
struct TBytePair {
    BYTE Lo;
    BYTE Hi;
};

// A message as a response gets it. WP and LP are the low and high byte of
// WParam and the low and high word of LParam; Result is what SendMessage
// returns.
struct TMessage {
    HWND Receiver = nullptr;
    UINT Message = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    TBytePair WP{0, 0};
    TWordPair LP{0, 0};
    LRESULT Result = 0;

    TMessage() = default;
    TMessage(HWND receiver, UINT message, WPARAM wParam, LPARAM lParam)
        : Receiver(receiver), Message(message), WParam(wParam),
          LParam(lParam), WP{static_cast<BYTE>(wParam & 0xFFu),
                             static_cast<BYTE>((wParam >> 8) & 0xFFu)},
          LP{LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam))} {}
};
typedef TMessage& RTMessage;

class TApplication;
class TModule; // accepted by constructors and ignored: the program is one module

// ------------------------------------------------------ window objects

// A window object: its element, parent and children, and the responses bound
// to message and command numbers.
class TWindowsObject {
public:
    explicit TWindowsObject(TWindowsObject* parent = nullptr, const char* title = nullptr);
    // Destroys the element, deletes the child objects and leaves the parent.
    virtual ~TWindowsObject();
    TWindowsObject(const TWindowsObject&) = delete;
    TWindowsObject& operator=(const TWindowsObject&) = delete;

    HWND HWindow = nullptr; // the element while it exists
    TWindowsObject* Parent; // nullptr for a top-level window
    std::string Title;

    TApplication* GetApplication() const;
    const std::vector<TWindowsObject*>& Children() const { return ChildList; }
    // Children are created with their parent unless this is turned off.
    void DisableAutoCreate() { AutoCreate = false; }
    bool IsAutoCreate() const { return AutoCreate; }

    // Creates the window element; TRUE when it exists afterwards. The base
    // class has no element of its own and answers FALSE.
    virtual BOOL Create();
    // Runs the window modally and returns how it ended; -1 when it cannot
    // run. ExecDialog calls it.
    virtual int Execute();
    // Runs once the element exists, before its first size message; the
    // base creates the auto-create children that do not exist yet.
    virtual void SetupWindow();
    // Whether the window may close; the base asks every child.
    virtual BOOL CanClose();
    // The close path (WM_CLOSE, CM_EXIT): CanClose (the application's for the
    // main window), then ShutDownWindow.
    virtual void CloseWindow();
    // Destroys the element and deletes this object.
    virtual void ShutDownWindow();
    // Destroys the element (and the children's elements); the object stays.
    virtual void Destroy();
    // Draws the window into the surface; rcPaint is the update rectangle.
    virtual void Paint(HDC dc, PAINTSTRUCT& ps);
    // Fills the window class before the element is created.
    virtual void GetWindowClass(WNDCLASS& wc);

    void Show(int showCmd);

    // Hands a message to its response: WM_COMMAND by command number (WParam),
    // every other message by message number; unbound ones to DefCommandProc
    // or DefWndProc.
    virtual void Dispatch(TMessage& msg);
    // Default handling: WM_CLOSE closes the window (CloseWindow); the rest is
    // ignored.
    virtual void DefWndProc(TMessage& msg);
    // Unbound commands: CM_EXIT closes the application's main window; the
    // rest are ignored.
    virtual void DefCommandProc(TMessage& msg);

protected:
    // Binds the response fn of this object to a message or command number;
    // binding a number again replaces the response.
    template <class W> void OnMessage(UINT message, void (W::*fn)(TMessage&)) {
        static_assert(std::is_base_of<TWindowsObject, W>::value, "response of a window object");
        MessageResponses[message] = static_cast<Response>(fn);
    }
    template <class W> void OnCommand(UINT command, void (W::*fn)(TMessage&)) {
        static_assert(std::is_base_of<TWindowsObject, W>::value, "response of a window object");
        CommandResponses[command] = static_cast<Response>(fn);
    }

private:
    typedef void (TWindowsObject::*Response)(TMessage&);
    std::map<UINT, Response> MessageResponses;
    std::map<UINT, Response> CommandResponses;
    std::vector<TWindowsObject*> ChildList;
    bool AutoCreate = true;
};

// Position, size and style of a window before its element is created. X, Y
// are in the parent's client coordinates for a child; W, H include the border.
struct TWindowAttr {
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = CW_USEDEFAULT;
    int Y = 0;
    int W = CW_USEDEFAULT;
    int H = 0;
    int Id = 0;
};

// A window with a backing image. A child (WS_CHILD, the default with a parent)
// lies in its parent's client area; WS_BORDER gives it a one-pixel black frame
// around its client area. A top-level window is a frame with caption and
// optional menu bar; its default client size is 640 x 480.
class TWindow : public TWindowsObject {
public:
    TWindow(TWindowsObject* parent, const char* title, TModule* module = nullptr);

    TWindowAttr Attr;

    BOOL Create() override;
    void Paint(HDC dc, PAINTSTRUCT& ps) override;
    void GetWindowClass(WNDCLASS& wc) override;
    // The menu registered under name becomes the window's menu bar when the
    // element is created (at once when it exists). FALSE when no menu has
    // that name.
    BOOL AssignMenu(const char* menuName);

private:
    std::string MenuName;
};

// ------------------------------------------------------- application

// The application: creates the main window, translates its accelerators and
// runs the message loop until the main window is gone.
class TApplication {
public:
    TApplication(const char* name, HINSTANCE instance, HINSTANCE prevInstance, char* cmdLine,
                 int cmdShow);
    // Deletes the main window object if it still exists.
    virtual ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    std::string Name;
    HINSTANCE hInstance;
    HINSTANCE hPrevInstance;
    char* lpCmdLine;
    int nCmdShow;
    TWindowsObject* MainWindow = nullptr;
    HACCEL HAccTable = nullptr; // accelerators translated for the main window
    int Status = 0;             // 0, or what went wrong; the program's exit code

    // InitApplication (first instance), InitInstance, then MessageLoop.
    virtual void Run();
    virtual void InitApplication();
    // InitMainWindow, then creates the main window and shows it with nCmdShow;
    // Status becomes EM_INVALIDMAINWINDOW when it cannot be created.
    virtual void InitInstance();
    // Makes MainWindow; the default is a plain TWindow titled Name.
    virtual void InitMainWindow();
    // Runs the event loop until the main window is gone or PostQuitMessage.
    virtual void MessageLoop();
    virtual BOOL CanClose();

    // Creates the window's element; returns the object, or deletes it and
    // returns nullptr when it cannot be created.
    TWindowsObject* MakeWindow(TWindowsObject* window);
    // Runs a dialog object modally (Execute), deletes it and returns its result.
    int ExecDialog(TWindowsObject* dialog);
};

constexpr int EM_INVALIDMAINWINDOW = -3;

// The program's entry point (defined by the program), which StartWindows runs
// once Qt is running.
int WinMain(HINSTANCE instance, HINSTANCE prevInstance, char* cmdLine, int cmdShow);
using WinMainFunction = int (*)(HINSTANCE, HINSTANCE, char*, int);

// Where the options of a command line end: the index of its first "--", else
// argc. Nothing after "--" is an option, for the program or for Qt.
int optionsEnd(int argc, char** argv);
// Starts Qt with the words before "--" (Qt takes its own options, such as
// -display or -reverse, out of them) and runs winMain with the file the other
// words name, their bytes kept (a name need not be UTF-8); 2 and a message on
// standard error for an unknown option or more than one file.
int StartWindows(int argc, char** argv, WinMainFunction winMain);
// Runs run with Qt started on its offscreen platform (unless QT_QPA_PLATFORM
// names another), for work that draws without a window: no display is
// needed, and one named but not reachable stops nothing. Qt takes no option
// from the command line and writes nothing on standard error, which holds
// the program's own messages alone. run's result.
int StartHeadless(char* program, const std::function<int()>& run);

// --------------------------------------------------- window operations

// Places a window: a child in its parent's client coordinates, a top-level
// window on the screen. A size change sends WM_SIZE with the new client width
// (low word of LParam) and height (high word) and repaints the window whole;
// with repaint set it is repainted in any case. Negative sizes count as 0.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// Flags of SetWindowPos. The stacking order is never changed.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
// Places and sizes a window as MoveWindow does, and repaints it; with
// SWP_NOMOVE it stays where it is (a top-level window where the windowing
// system puts it), with SWP_NOSIZE it keeps its size. insertAfter is ignored.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// The client area: (0, 0, width, height).
BOOL GetClientRect(HWND window, RECT* rect);
// The window's rectangle (border included) in screen coordinates.
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
// SPI_GETWORKAREA: the part of the main screen that windows may cover
// (panels left out), in screen coordinates, into the RECT at param.
constexpr UINT SPI_GETWORKAREA = 0x0030;
BOOL SystemParametersInfo(UINT action, UINT uiParam, void* param, UINT winIni);
// What a window manager's frame adds around a top-level window, estimated
// before the window is shown: the title bar's height and the border's width.
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
int GetSystemMetrics(int index);
// Marks the rectangle (nullptr: the whole client area) and the same area of
// the child windows for painting; it is painted later, erased first to the
// class background when erase is set.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// Paints what is marked for painting of the window and its children now.
BOOL UpdateWindow(HWND window);
HWND GetParent(HWND window);
BOOL IsWindow(HWND window);
BOOL IsWindowVisible(HWND window);
// Shows or hides the window; the result is whether it was visible before.
BOOL ShowWindow(HWND window, int showCmd);
// Destroys the element and those of its children; the window objects stay.
BOOL DestroyWindow(HWND window);
// The result is whether the window was disabled before.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
HWND SetFocus(HWND window);
HWND GetFocus();
// The caption of a top-level window, in the local 8-bit encoding (that of
// file names, so a title can show one).
BOOL SetWindowText(HWND window, const char* text);
int GetWindowText(HWND window, char* buffer, int size);
// The object whose element this is, or nullptr.
TWindowsObject* GetWindowObject(HWND window);

// A surface for the window's client area holding what the screen shows there,
// child windows included. What is drawn into it reaches the windows (and the
// screen) at ReleaseDC, outside any paint. nullptr for an unknown window.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

// Queues the message for the window; FALSE for an unknown window.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Hands the message to the window's response at once and returns its Result.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Ends the message loop of TApplication::Run with the status.
void PostQuitMessage(int status);

// A WM_TIMER message (WParam = id) to the window about every period
// milliseconds; at most one is waiting per timer, so slow handling never
// piles ticks up. Setting an existing id restarts it. The result is non-zero
// on success, 0 for an unknown window or when all 32 timers are in use.
typedef void (*TIMERPROC)(HWND, UINT, UINT, DWORD);
UINT SetTimer(HWND window, UINT id, UINT period, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT id);

// While a window holds the capture, every mouse message goes to it, in its
// client coordinates, wherever the cursor is. Mouse messages carry x in the
// low and y in the high word of LParam (16-bit signed) and MK_... in WParam.
// Keys that are no accelerator of the top-level window they are pressed in
// come to that window as WM_KEYDOWN: WParam the virtual key (VK_..., 'A' to
// 'Z', '0' to '9'), LParam the repeat count 1.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

// ------------------------------------------------------- dropped files

// A window that accepts files gets WM_DROPFILES when local files
// are dropped on it or on any of its child windows; WParam is the drop, which
// DragQueryFile reads while the response runs.
constexpr UINT WM_DROPFILES = 0x0233;
typedef WPARAM HDROP;
void DragAcceptFiles(HWND window, BOOL accept);
// index 0xFFFFFFFF: the number of files dropped. Else the length of that
// file's path (0 for none), and with a buffer the path copied into it, cut to
// size - 1 characters and always ended with a zero.
UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size);
