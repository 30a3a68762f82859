#pragma once

// The seams through which the program's own Qt widgets (src/ui/) reach the
// windows of this layer, and nothing more of it.

#include "platform/window.h"

class QWidget;

// The widget of a window's client area: its coordinates are the window's
// client coordinates, and a tooltip or a child widget shown over it lies
// over the window. nullptr for an unknown window.
QWidget* WindowWidget(HWND window);

// Rows of bars a top-level window holds under its client area.
constexpr int kWindowBarRows = 2;

// Places bar under the client area of a top-level window, across its whole
// width and as high as the bar asks: the frame grows by that height, so the
// client area keeps its size. Row 0 is the lowest (the status bar), row 1
// lies over it, right under the client area. The frame takes the bar over
// (it goes with the window); nullptr takes the row's bar away again and
// deletes it. FALSE for an unknown window, a child window or a row out of
// range.
BOOL SetWindowBar(HWND window, QWidget* bar, int row = 0);
