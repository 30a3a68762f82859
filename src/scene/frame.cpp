#include "scene/frame.h"

#include <cmath>

#include "base/saturate.h"

namespace {

// The side of the square that stands in for a user area without width or height.
constexpr long double kEmptyAreaSide = 2.0L;

} // namespace

void MFrame::setUCS(float left, float top, float right, float bottom) {
    UCS.left = left;
    UCS.top = top;
    UCS.right = right;
    UCS.bottom = bottom;
}

void MFrame::setUCS(const realArea& area) {
    UCS = area;
}

void MFrame::setWCS(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    WCS.left = left;
    WCS.top = top;
    WCS.right = right;
    WCS.bottom = bottom;
}

void MFrame::setWCS(const intArea& area) {
    WCS = area;
}

void MFrame::setScale() {
    // The pixel differences wrap in 16 bits, as the window coordinates do.
    const auto height = static_cast<int16_t>(WCS.bottom - WCS.top);
    const auto width = static_cast<int16_t>(WCS.right - WCS.left);
    long double userHeight = static_cast<long double>(UCS.top) - UCS.bottom;
    long double userWidth = static_cast<long double>(UCS.right) - UCS.left;
    if (userHeight == 0.0L || userWidth == 0.0L) {
        userHeight = kEmptyAreaSide;
        userWidth = kEmptyAreaSide;
    }
    const long double sy = height / userHeight;
    const long double sx = width / userWidth;
    Scale = static_cast<float>(sx > sy ? sy : sx);
}

void MFrame::UCS2WCS(float x, float y, int16_t& X, int16_t& Y) const {
    double exactX = 0.0;
    double exactY = 0.0;
    UCS2WCSExact(x, y, exactX, exactY);
    X = base::saturate16(exactX, base::NanTo::Lowest);
    Y = base::saturate16(exactY, base::NanTo::Lowest);
}

void MFrame::UCS2WCSExact(float x, float y, double& X, double& Y) const {
    const double cx = (static_cast<double>(UCS.left) + UCS.right) / 2.0;
    const double cy = (static_cast<double>(UCS.top) + UCS.bottom) / 2.0;
    const double mx = static_cast<int16_t>(WCS.left + WCS.right) / 2.0;
    const double my = static_cast<int16_t>(WCS.top + WCS.bottom) / 2.0;
    // Across, the nearest pixel (a half rounds left), so that points as far left as right of the
    // user centre land as far from the window centre: the two panes of a stereo pair turn an atom
    // on the centre line by equal and opposite amounts. Rounding the offset down before adding a
    // centre that ends in .5 put such an atom a pixel or two nearer one side.
    X = std::ceil((x - cx) * Scale + (mx - 0.5));
    Y = my - std::floor((y - cy) * Scale);
}
