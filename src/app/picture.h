#pragma once

// Pictures of the molecule drawn off-screen at any size through the panes'
// own drawing, and the picture files made of them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/geometry.h"
#include "model/molecule.h"
#include "platform/gdi.h"
#include "settings/style.h"

class MWindow;

// What a picture shows: one pane, or the stereo pair side by side, each pane
// with its user area and rotation, the whole width x height pixels (a pane
// width / panes of them).
struct PictureView {
    MPlotStyle style;
    int panes = 1;
    TMatrix rotation[2] = {TMatrix(1.0f), TMatrix(1.0f)};
    realArea area[2];
    int width = 0;
    int height = 0;
    bool transparent = false; // the background left out (PNG)
    std::string caption;      // drawn at the upper left when not empty
    MVibroStyle vibration;    // its Arrows on: Vibro's current mode drawn as arrows
};

// The largest picture drawn, in each direction.
constexpr int kPictureSizeLimit = 8192;

// Pixels 0xAARRGGBB, rows top to bottom.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// The view of the window's panes at width x height; 0 x 0 is the size the
// panes show, the pair side by side in stereo view.
PictureView windowView(const MWindow& window, int width, int height);
// The view the window starts with for the molecule: the first view's user
// area, MainRotation, and in stereo the pair turned apart.
PictureView firstView(const TMolecule& molecule, const MPlotStyle& style, bool stereo, int width,
                      int height);

// Called after each band of rows drawn with the bands done and their total;
// false cancels the drawing.
using PictureProgress = std::function<bool(int done, int total)>;

// The bands of rows a picture of the view is drawn in, each pane and each
// background counted apart: a large picture is drawn a band at a time (a
// band of a pane is what a pane painting that part of itself draws there),
// so that a progress bar can follow it.
int pictureBands(const PictureView& view);

// Draws MainMolecule as the view shows it. On white; a transparent view is
// drawn on black as well, and each pixel's alpha is what the two drawings
// tell of its cover. False (out empty) for a size outside 1 to
// kPictureSizeLimit, without memory, or when progress cancels.
bool drawPicture(const PictureView& view, Picture& out,
                 const PictureProgress& progress = PictureProgress());

// The file types pictures and movies are saved as, by the file's extension.
enum class PictureType { Png, Svg, Gif, Mp4, Unknown };
PictureType pictureTypeOf(const std::string& path);
// "The picture type of NAME is not known: the types are .png, .svg, .gif and .mp4"
std::string unknownTypeText(const std::string& path);

// Writes the picture as a PNG file at path, whole or not at all (transparent
// keeps the alpha). False with the reason when it cannot be written.
bool writePng(const std::string& path, const Picture& picture, bool transparent,
              std::string& reason);
// The drawings of each pane of the view (paintMolecule on a recording surface of the pane's
// size, on white), then those drawn over the whole picture (the caption). False (out empty)
// for a size outside 1 to kPictureSizeLimit or without memory.
bool recordPicture(const PictureView& view, std::vector<std::vector<RecordedDrawing>>& out);
// The recorded drawings as an SVG picture of the view's size: each pane clipped to its place
// side by side, circles, lines and text in order in the palette's colours, on white unless the
// view is transparent (the background's fills left out then).
std::string svgPicture(const PictureView& view,
                       const std::vector<std::vector<RecordedDrawing>>& recorded);
// Writes the view as an SVG file at path, whole or not at all; false with the reason.
bool writeSvg(const std::string& path, const PictureView& view, std::string& reason);
// Writes what draw draws on a recording surface of width x height (white first) as an SVG file
// at path, through svgPicture, whole or not at all; false with the reason. The spectrum's
// pictures are made so.
bool writeDrawingSvg(const std::string& path, int width, int height,
                     const std::function<void(HDC)>& draw, std::string& reason);
// How a save of a picture ended.
enum class SaveResult { Written, Cancelled, Failed };

// Saves the view as the picture file path's extension names, whole or not at
// all: .png draws the pixels (drawPicture) and writes them, .svg writes the
// drawing's recording (writeSvg). Every other type fails with the reason (a
// movie type; an unknown one).
// progress follows the drawing and may cancel it.
SaveResult savePictureFile(const std::string& path, const PictureView& view,
                           const PictureProgress& progress, std::string& reason);
