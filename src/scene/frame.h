#pragma once

#include <cstdint>

#include "model/geometry.h"

// Maps the user area (angstrom, y up) onto the window area (pixels, y down) with one uniform
// scale: the largest at which the whole user area fits, the centres of the two areas coinciding.
// A plain value, copied by assignment. Scale is stale until setScale runs after a change of
// either area.
class MFrame {
public:
    float Scale = 0.0f; // pixels per user unit
    realArea UCS;       // the user area that must be visible
    intArea WCS;        // the window area it is fitted into

    void setUCS(float left, float top, float right, float bottom);
    void setUCS(const realArea& area);
    void setWCS(int16_t left, int16_t top, int16_t right, int16_t bottom);
    void setWCS(const intArea& area);

    // Scale = the smaller of the vertical and horizontal pixel-per-unit ratios (the horizontal
    // one on a tie or when either is not a number). A user area of zero width or height is
    // taken as 2 x 2 units about its centre; a window area of zero width or height gives 0.
    void setScale();

    // Maps the user point (x, y) to the window point (X, Y): across, the scaled offset from the
    // user centre plus the window centre, rounded to the nearest pixel with a half rounded left;
    // down, the window centre less the floor of the scaled offset, truncated toward zero.
    // Results beyond the 16-bit range are clamped to it; a coordinate that is not a number maps
    // to -32768.
    void UCS2WCS(float x, float y, int16_t& X, int16_t& Y) const;
    // The same point before the truncation and the clamping.
    void UCS2WCSExact(float x, float y, double& X, double& Y) const;
};
