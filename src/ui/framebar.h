#pragma once

// The frame bar under the main window's panes, for a file of several structures: first,
// previous, play/pause, next and last buttons, a slider, "frame k of N" and, where frames have
// energies, a small plot of the energy against the frame. No Qt types here: the application
// talks to the bar through this header.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/window.h"

// What the bar asks of the program.
struct FrameBarHost {
    // Show frame k (0 first): a button, the slider or a point of the energy plot.
    std::function<void(int frame)> go;
    // The play/pause button.
    std::function<void()> playPause;
};

// Hartree to kcal/mol and kJ/mol.
constexpr double kKcalPerHartree = 627.509474;
constexpr double kKjPerHartree = 2625.49964;

class FrameBar {
public:
    // Nothing shows until frames are given.
    FrameBar(HWND window, FrameBarHost host);
    ~FrameBar();
    FrameBar(const FrameBar&) = delete;
    FrameBar& operator=(const FrameBar&) = delete;

    // Shows the bar under the panes for count frames, with their energies in hartree (one a
    // frame, NaN where the file gives none; the plot shows when one has an energy); fewer than
    // two frames take the bar away.
    void setFrames(int count, const std::vector<double>& energies);
    // Frame k is shown: slider, text and the plot's mark follow.
    void setCurrent(int k);
    // The play/pause button shows pause while playing.
    void setPlaying(bool playing);
    // Whether the bar is under the window.
    bool shown() const;
    // "frame k of N"; empty while no bar is shown.
    std::string text() const;

private:
    struct Widgets;
    std::unique_ptr<Widgets> widgets_;
};
