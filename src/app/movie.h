#pragma once

// One full cycle of a normal mode as a movie: the frames drawn as the window
// draws its animation, written as an animated GIF or an H.264 MP4.

#include <functional>
#include <string>

#include "app/picture.h"
#include "readers/readvibr.h"
#include "settings/style.h"

struct MovieRequest {
    PictureView view;   // size, panes and style of every frame
    MVibroStyle motion; // the amplitude settings (Phase is used by thermal motion only)
    int frames = 24;    // frames of the cycle: frame j is at phase 360 j / frames degrees
    bool caption = false;
    // With motion.Thermal: all modes at once (ThermalMotion), frame j at the window's
    // animation frame 20 seconds j / frames (the window steps every 50 ms), the movie seconds
    // long; 0 seconds: frames / 20, the window's pace. Thermal motion has no cycle: its movie
    // does not loop seamlessly.
    double seconds = 0.0;
};

// The longest thermal movie, in seconds.
constexpr double kMovieSecondsLimit = 600.0;

// The window's animation frame that frame j of a thermal movie shows.
double thermalFrameTime(const MovieRequest& request, int frame);

constexpr int kMovieFramesLimit = 1000;
// The movies' frame rate: the window's animation steps every 50 ms.
constexpr int kMovieFramesPerSecond = 20;

// The caption of the current mode: "Mode 7: A1, 1648.23 cm-1" (the symmetry
// and the frequency as the mode list shows them).
std::string modeCaption(const TVibration& modes);

// Draws frame j of the cycle of Vibro's current mode: MainMolecule's atoms
// at their positions plus the mode's vectors times the step at that phase,
// put back afterwards; with thermal motion, the atoms as ThermalMotion places them
// at thermalFrameTime. False when the current mode does not fit the
// molecule, or without memory.
bool drawMovieFrame(const MovieRequest& request, int frame, Picture& out);

// How a save ended.
enum class MovieResult { Written, Cancelled, Failed };

// Called after each frame with the frames done and their total; false
// cancels the save.
using MovieProgress = std::function<bool(int done, int total)>;

// Writes the cycle at path by its extension (.gif, .mp4), whole or not at
// all: nothing is left behind when it fails or is cancelled. reason says why
// it failed.
MovieResult saveMovie(const std::string& path, const MovieRequest& request,
                      const MovieProgress& progress, std::string& reason);

// The encoder the MP4 files are made with: libx264, else another H.264
// encoder, else FFmpeg's MPEG-4 part 2 encoder ("mpeg4"); empty when there is
// none of these.
std::string mp4EncoderName();
// What a saved MP4 tells the user of its encoder: empty for H.264, else that
// the FFmpeg libraries have no H.264 encoder and which one made the movie.
std::string mp4EncoderNote();
