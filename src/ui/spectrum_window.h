#pragma once

// Vibration, Spectrum: a window beside the main window with the spectrum of the modes read
// (sticks and broadened curve, the mode list) and the spectrum as a picture file. No Qt types
// here: the application talks to the window through this header.

#include <functional>
#include <memory>
#include <string>

#include "readers/readvibr.h"
#include "ui/spectrum.h"

struct WindowHandle;
typedef WindowHandle* HWND;
struct GdiSurface;
typedef GdiSurface* HDC;

// What the window asks of the program.
struct SpectrumHost {
    // Make the mode current and show it moving (a mode chosen in the plot or the list).
    std::function<void(int mode)> chooseMode;
    // One animation step (true) or the end of the animation (false).
    std::function<void(bool step)> animate;
    // A file to write (save) or read: true with its path, false when cancelled. pattern is
    // "*.csv", "*.png", "*.svg" or "*.csv *.jdx *.dx".
    std::function<bool(const std::string& pattern, bool save, std::string& path)> chooseFile;
    // One message to the user.
    std::function<void(const std::string& text)> tell;
    // Writes the SVG picture of what draw draws on a recording surface of width x height:
    // false with the reason.
    std::function<bool(const std::string& path, int width, int height,
                       const std::function<void(HDC)>& draw, std::string& reason)>
        writeSvg;
};

class SpectrumView {
public:
    // A window for the modes (kept by address; modesChanged() after they change), beside
    // owner. The view owns the window.
    static std::unique_ptr<SpectrumView> create(HWND owner, const TVibration& modes,
                                                SpectrumHost host);
    virtual ~SpectrumView() = default;
    // Shows the window (again) and brings it to the front.
    virtual void show() = 0;
    // The modes were read anew: plot and list are made again.
    virtual void modesChanged() = 0;
    // The mode that is now current (marked in the plot and the list).
    virtual void currentChanged(int mode) = 0;
};

// The plot as the window draws it, written as a PNG of width x height pixels. False with the
// reason on failure. Needs a running Qt application, but no window (the command line starts
// one headless).
bool writeSpectrumPicture(const std::string& path, const SpectrumData& data,
                          const SpectrumSettings& settings, std::string& reason, int width = 1200,
                          int height = 600);
// The same plot drawn on dc (a recording surface, for an SVG picture) through the platform's
// drawing calls: lines on whole pixels at least a pixel wide, texts in Latin-1 (a superscript
// minus as "-").
void drawSpectrumOn(HDC dc, const SpectrumData& data, const SpectrumSettings& settings,
                    int width = 1200, int height = 600);
