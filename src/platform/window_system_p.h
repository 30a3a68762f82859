#pragma once

// Inside the window layer: the element behind each window handle, the one
// registry of elements, the queued-message records, and the steps that the
// files of the layer share (window_elements, window_messages, window_paint,
// window_widgets, window_timer, window_keys, window_objects, application,
// window). Nothing outside those files includes it.

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include <QEvent>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include "platform/widgets.h"
#include "platform/window.h"

class QKeyEvent;

namespace windowing {

struct Timer {
    std::unique_ptr<QTimer> timer;
    std::uint64_t serial = 0;
    bool pending = false; // a WM_TIMER of this timer waits in the queue
    TIMERPROC proc = nullptr;
};

// What stands behind a window handle.
struct Element {
    HWND handle = nullptr;
    TWindowsObject* owner = nullptr;
    HWND parent = nullptr;
    std::vector<HWND> children; // in stacking order, bottom first
    QPointer<QWidget> frame;
    QPointer<QWidget> client;
    bool topLevel = false;
    bool attached = false; // widgets made elsewhere, no backing image
    int border = 0;
    QImage image; // client area, RGB32
    QSize clientSize;
    QRgb background = 0xFFFFFFFF;
    bool doubleClicks = false; // the class has CS_DBLCLKS
    QRect invalid;             // client coordinates
    bool eraseInvalid = false;
    bool paintScheduled = false;
    int painting = 0;
    bool resizePending = false; // a resize arrived during Paint
    bool ready = false;         // set up: size messages may go out
    bool sizeSent = false;
    QSize sentSize;
    std::map<UINT, Timer> timers;
    HMENU menu = nullptr;
    // Under the client area of a top-level window, row 0 lowest (widgets.h).
    QPointer<QWidget> bars[kWindowBarRows];
    HACCEL accel = nullptr;
};

typedef std::shared_ptr<Element> ElementPtr;

struct DcRecord {
    HWND window = nullptr;
    std::unique_ptr<QImage> image;
    bool writeBack = false;
};

struct WindowSystem {
    std::unordered_map<std::uintptr_t, ElementPtr> elements;
    std::uintptr_t nextHandle = 1;
    std::uint64_t nextTimerSerial = 1;
    QHash<const QWidget*, std::uintptr_t> widgets; // frame and client widgets
    HWND capture = nullptr;
    int pendingMessages = 0;
    int pendingPaints = 0;
    int activeTimers = 0;
    int widgetEventDepth = 0;
    QPointer<QObject> dispatcher; // receives the queued records (window_messages)
    TApplication* application = nullptr;
    TApplication* running = nullptr; // the application whose loop runs
    std::map<HDC, DcRecord> dcs;
};

// ------------------------------------------------------------ elements

WindowSystem& windowSystem();
std::uintptr_t handleKey(HWND h);
// The element of a handle, nullptr for an unknown one; findSharedElement keeps it
// alive while a response may destroy it.
Element* findElement(HWND h);
ElementPtr findSharedElement(HWND h);
QSize clientSizeOf(const Element& e);
// A new element for owner (which gets HWindow), a child of parent's when
// parent is known.
ElementPtr addElement(TWindowsObject* owner, HWND parent);
// Makes the widget known as one of h's (for WindowFromWidget and the keys).
void registerWidget(const QWidget* w, HWND h);
// Destroys the element and its children's; root: also its widgets.
void destroyElement(HWND h, bool root);
TApplication*& currentApplication();

// Widgets are deleted at once unless one of ours is inside an event handler
// (the widget being deleted may be the one handling it).
struct WidgetEventScope {
    WidgetEventScope() { ++windowSystem().widgetEventDepth; }
    ~WidgetEventScope() { --windowSystem().widgetEventDepth; }
    WidgetEventScope(const WidgetEventScope&) = delete;
    WidgetEventScope& operator=(const WidgetEventScope&) = delete;
};

void disposeWidget(QWidget* widget, bool later);

// ------------------------------------------------------------ messages

// Hands the message to the window's response at once; its Result.
LRESULT deliver(HWND h, UINT message, WPARAM wParam, LPARAM lParam);

QEvent::Type messageEventType();
QEvent::Type paintEventType();

struct MessageEvent : QEvent {
    MessageEvent(HWND h, UINT m, WPARAM w, LPARAM l)
        : QEvent(messageEventType()), window(h), message(m), wParam(w), lParam(l) {}
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool timerTick = false;
    UINT timerId = 0;
    std::uint64_t timerSerial = 0;
};

struct PaintRequestEvent : QEvent {
    explicit PaintRequestEvent(HWND h) : QEvent(paintEventType()), window(h) {}
    HWND window;
};

// The receiver of the queued records (made with the first window), or
// nullptr without an application object.
QObject* theDispatcher();
// Queues the record (taking it over); false when nothing can receive it.
bool postRecord(MessageEvent* event);

// ---------------------------------------------------- timer and keys

void stopTimer(Timer& t);
void deliverTimerTick(const MessageEvent& event);
// Whether the key pressed in receiver was an accelerator of its top-level
// window (and so was sent as its command).
// A key that is none goes as WM_KEYDOWN to that window (deliverKey), unless
// it is a dialog's or Alt is held; true when it went.
bool translateKey(QObject* receiver, QKeyEvent* event);
bool deliverKey(QObject* receiver, Element& e, WORD key, Qt::KeyboardModifiers modifiers);

// ----------------------------------------------------------- widgets

// The client area (shows the backing image, turns mouse input into
// messages) and the frame (a top-level window with its menu bar, or the
// black border of a child).
QWidget* newClientArea(HWND h, QWidget* parent);
QWidget* newFrameBox(HWND h, QWidget* parent, bool topLevel);

// ---------------------------------------------------------- painting

// Marks rect (client coordinates) of e and the same area of its children.
void invalidateArea(Element& e, QRect rect, bool erase);
void invalidateAll(Element& e, bool erase);
// Gives the backing image the client size; true when the size changed.
bool resizeClient(Element& e, QSize size);
// WM_SIZE with the client size, once the window is set up.
void sendSize(HWND h, bool onlyIfChanged);
// Places the menu bar and the client area in a top-level frame.
void layoutTopLevel(Element& e);
// Paints what is marked of the window now.
void paintNow(HWND h);

} // namespace windowing
