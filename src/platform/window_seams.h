#pragma once

// Test seams of the windows: pumps that deliver what is queued or run the loop a while, and a
// window's pixels. Tests reach them through platform/testhooks.h; window_messages.cpp and
// window_paint.cpp define them.

#include "platform/window.h"

class QImage;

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
