#pragma once

// What the Qt windows of src/ui/ may know of the platform's windows.

class QWidget;
struct WindowHandle;
typedef WindowHandle* HWND;

// The top-level widget that shows the window (its frame), to parent a window beside it;
// nullptr for an unknown handle.
QWidget* TopLevelWidgetOf(HWND window);
