#pragma once

// A progress bar with Cancel for work that runs longer than a moment (half a
// second unless told), shown modal over the window it belongs to.

#include <memory>

#include "platform/window.h"

class ProgressBar {
public:
    // Nothing shows yet: the bar appears at the first step after delay
    // milliseconds of work.
    ProgressBar(HWND owner, const char* text, int total, int delay = 500);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // done of total steps are done; the bar shows it and lets the user press
    // Cancel (or Escape). False once Cancel has been pressed.
    bool step(int done);
    // Whether the bar has been shown.
    bool shown() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};
