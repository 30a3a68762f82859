#pragma once

// The status bar under the main window's panes and the tooltip over a pane.
// Texts are UTF-8.

#include <memory>
#include <string>

#include "platform/window.h"

class StatusBar {
public:
    // A bar placed under the client area of the top-level window; it goes
    // with the window.
    explicit StatusBar(HWND window);
    ~StatusBar();
    StatusBar(const StatusBar&) = delete;
    StatusBar& operator=(const StatusBar&) = delete;

    void setText(const std::string& text);
    // What the bar shows; empty once the window is gone.
    std::string text() const;

private:
    struct Widgets;
    std::unique_ptr<Widgets> widgets_;
};

// Shows text as the tooltip at (x, y) of the window's client area; an empty
// text hides the tooltip.
void showTip(HWND window, int x, int y, const std::string& text);
// What the tooltip shows now; empty while none is shown.
std::string tipText();
