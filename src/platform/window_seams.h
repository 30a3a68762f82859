#pragma once

// Test seams of the windows: pumps that deliver what is queued or run the loop a while, a
// window's pixels, and the widgets behind a window or a menu, to which tests give real input
// events. Tests reach them through platform/testhooks.h; window_messages.cpp, window_paint.cpp,
// window_elements.cpp and menu.cpp define them. The widgets serve the platform's own code too
// (through window_p.h and menu_p.h).

#include "platform/menu.h"
#include "platform/window.h"

class QImage;
class QMenuBar;
class QWidget;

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

// ---------------------------------------------------------------- widgets

// The widget of the window's client area (where it paints and gets mouse
// messages; its coordinates are client coordinates), and the outer widget
// (the frame: top-level window with menu bar, or the bordered box of a
// child). nullptr for an unknown handle.
QWidget* ClientWidget(HWND window);
QWidget* FrameWidget(HWND window);

// The window whose client or frame widget this is, or whose element holds it;
// nullptr when none.
HWND WindowFromWidget(const QWidget* widget);

// The menu bar widget of the menu, or nullptr for an unknown handle.
QMenuBar* MenuBarWidget(HMENU menu);
