#include "scene/cover.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

bool coverCull = true; // setCoverCull

// A disc marks the pixels whose square grown by kGrown pixels on every side lies within
// kInset pixels of its box's inscribed circle: room for the half pixel by which the box's
// centre may lie off the circle's, and for the antialiased edge and outline.
constexpr double kGrown = 1.0;
constexpr double kInset = 1.0;

// Room around a shape's box for its antialiased edge: the rasteriser reaches a pixel and a half
// beyond a disc's box and half a pixel beyond a line's width.
constexpr int kEdgeRoom = 2;

} // namespace

void setCoverCull(bool on) {
    coverCull = on;
}

bool coverCullOn() {
    return coverCull;
}

void CoverMask::reset(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    words_ = (width_ + 63) / 64;
    bits_.assign(static_cast<size_t>(words_) * static_cast<size_t>(height_), 0);
    marked_ = false;
}

bool CoverMask::discMarks(int radius) {
    // The grown square of one pixel within the circle.
    return radius - kInset > (1 + 2 * kGrown) * std::sqrt(0.5);
}

bool CoverMask::covered(int left, int top, int right, int bottom) const {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width_ - 1);
    bottom = std::min(bottom, height_ - 1);
    if (left > right || top > bottom)
        return true;
    if (!marked_)
        return false;
    const int first = left / 64;
    const int last = right / 64;
    const uint64_t firstMask = ~uint64_t{0} << (left % 64);
    const uint64_t lastMask = ~uint64_t{0} >> (63 - right % 64);
    for (int row = top; row <= bottom; ++row) {
        const uint64_t* bits = bits_.data() + static_cast<size_t>(row) * words_;
        for (int w = first; w <= last; ++w) {
            uint64_t want = ~uint64_t{0};
            if (w == first)
                want &= firstMask;
            if (w == last)
                want &= lastMask;
            if ((bits[w] & want) != want)
                return false;
        }
    }
    return true;
}

bool CoverMask::sphereHidden(int x1, int y1, int x2, int y2) const {
    return covered(std::min(x1, x2) - kEdgeRoom, std::min(y1, y2) - kEdgeRoom,
                   std::max(x1, x2) + kEdgeRoom, std::max(y1, y2) + kEdgeRoom);
}

bool CoverMask::lineHidden(int x0, int y0, int x1, int y1, int width) const {
    const int room = std::max(width, 1) / 2 + 1 + kEdgeRoom;
    return covered(std::min(x0, x1) - room, std::min(y0, y1) - room, std::max(x0, x1) + room,
                   std::max(y0, y1) + room);
}

void CoverMask::addDisc(int x1, int y1, int x2, int y2) {
    const double a = std::min(std::abs(x2 - x1), std::abs(y2 - y1)) / 2.0 - kInset;
    if (a <= 0.0)
        return;
    const double cx = (static_cast<double>(x1) + x2) / 2.0;
    const double cy = (static_cast<double>(y1) + y2) / 2.0;
    const int top = std::max(static_cast<int>(std::ceil(cy - a + kGrown)), 0);
    const int bottom = std::min(static_cast<int>(std::floor(cy + a - kGrown - 1)), height_ - 1);
    for (int row = top; row <= bottom; ++row) {
        // The farthest rows of the grown square.
        const double dy = std::max(std::fabs(row - kGrown - cy), std::fabs(row + 1 + kGrown - cy));
        if (dy >= a)
            continue;
        const double half = std::sqrt(a * a - dy * dy);
        const int first = std::max(static_cast<int>(std::ceil(cx - half + kGrown)), 0);
        const int last = std::min(static_cast<int>(std::floor(cx + half - kGrown - 1)), width_ - 1);
        if (first > last)
            continue;
        uint64_t* bits = bits_.data() + static_cast<size_t>(row) * words_;
        for (int w = first / 64; w <= last / 64; ++w) {
            uint64_t set = ~uint64_t{0};
            if (w == first / 64)
                set &= ~uint64_t{0} << (first % 64);
            if (w == last / 64)
                set &= ~uint64_t{0} >> (63 - last % 64);
            bits[w] |= set;
        }
        marked_ = true;
    }
}
