#pragma once

#include <cstdint>
#include <vector>

// Which pixels of a picture nearer shapes already paint over whole, for leaving out the shapes
// they hide before those are made: a bit a pixel of a surface of width x height pixels (0 .. width
// - 1, 0 .. height - 1), walked from the nearest shape to the farthest. It errs on the safe side
// both ways: a pixel is marked only when it lies well inside a disc drawn opaque (a sphere, flat
// or shaded), so that whatever lay beneath, the disc decides its colour; a shape is found hidden
// only when every pixel it may touch, antialiased edge and outline included, is marked or off
// the surface.
class CoverMask {
public:
    // Empties the mask and sizes it.
    void reset(int width, int height);

    // Whether every pixel of left .. right, top .. bottom (inclusive) that lies on the surface is
    // marked: true for a rectangle wholly off it.
    bool covered(int left, int top, int right, int bottom) const;
    // The reach of a sphere drawn in the box x1 .. x2, y1 .. y2 (Ellipse's arguments), of a line
    // from (x0, y0) to (x1, y1) width pixels wide (0: the thinnest), with room for their edges.
    bool sphereHidden(int x1, int y1, int x2, int y2) const;
    bool lineHidden(int x0, int y0, int x1, int y1, int width) const;
    // Marks the pixels sure to be painted whole by the disc drawn in the box x1 .. x2, y1 .. y2.
    void addDisc(int x1, int y1, int x2, int y2);

    // Whether a disc of this radius in whole pixels marks any pixel.
    static bool discMarks(int radius);

private:
    int width_ = 0, height_ = 0;
    int words_ = 0; // 64-pixel words a row
    bool marked_ = false;
    std::vector<uint64_t> bits_;
};

// Test seam (listed in platform/testhooks.h): while off, Molecule2Shape makes every shape, hidden
// or not, as it does for pictures too small to pay for the walk.
void setCoverCull(bool on);
bool coverCullOn();
