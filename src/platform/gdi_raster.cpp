#include "platform/gdi_raster.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gdiraster {
namespace {

// Coverage in 0..256 from a signed distance to an edge (negative inside): a
// pixel whose centre lies on the edge is half covered, one more than half a
// pixel inside is fully covered.
inline int coverage(double distance) {
    const double c = 0.5 - distance;
    if (c <= 0.0) {
        return 0;
    }
    if (c >= 1.0) {
        return 256;
    }
    return static_cast<int>(c * 256.0 + 0.5);
}

// bg * (256 - wa) + a * (wa - wb) + b * wb, per channel, for 0 <= wb <= wa <= 256.
inline uint32_t mix3(uint32_t bg, uint32_t a, uint32_t b, int wa, int wb) {
    const uint32_t wBg = 256u - static_cast<uint32_t>(wa);
    const uint32_t wA = static_cast<uint32_t>(wa - wb);
    const uint32_t wB = static_cast<uint32_t>(wb);
    const uint32_t rb =
        (((bg & 0xFF00FFu) * wBg + (a & 0xFF00FFu) * wA + (b & 0xFF00FFu) * wB) >> 8) & 0xFF00FFu;
    const uint32_t g =
        (((bg & 0x00FF00u) * wBg + (a & 0x00FF00u) * wA + (b & 0x00FF00u) * wB) >> 8) & 0x00FF00u;
    return 0xFF000000u | rb | g;
}

inline uint32_t mix2(uint32_t bg, uint32_t a, int wa) {
    const uint32_t wBg = 256u - static_cast<uint32_t>(wa);
    const uint32_t wA = static_cast<uint32_t>(wa);
    const uint32_t rb = (((bg & 0xFF00FFu) * wBg + (a & 0xFF00FFu) * wA) >> 8) & 0xFF00FFu;
    const uint32_t g = (((bg & 0x00FF00u) * wBg + (a & 0x00FF00u) * wA) >> 8) & 0x00FF00u;
    return 0xFF000000u | rb | g;
}

// Pixel columns [first, last] of a row whose centres lie in [lo, hi], cut to
// the clip rectangle; empty when first > last.
struct Span {
    int first;
    int last;
    bool empty() const { return first > last; }
};

Span pixelSpan(const Target& t, double lo, double hi) {
    // Clamp before converting so that far-away shapes never overflow an int.
    const double clipLo = t.left;
    const double clipHi = t.right - 1;
    if (!(lo <= hi) || hi < clipLo || lo > clipHi) {
        return {1, 0};
    }
    const double first = std::ceil(std::max(lo, clipLo));
    const double last = std::floor(std::min(hi, clipHi));
    return {static_cast<int>(first), static_cast<int>(last)};
}

// Rows [first, last] whose centres lie in [lo, hi], cut to the clip rectangle.
Span rowSpan(const Target& t, double lo, double hi) {
    const double clipLo = t.top;
    const double clipHi = t.bottom - 1;
    if (!(lo <= hi) || hi < clipLo || lo > clipHi) {
        return {1, 0};
    }
    return {static_cast<int>(std::ceil(std::max(lo, clipLo))),
            static_cast<int>(std::floor(std::min(hi, clipHi)))};
}

inline void fill(uint32_t* row, int first, int last, uint32_t color) {
    if (first <= last) {
        std::fill(row + first, row + last + 1, color);
    }
}

// Half the width of the ellipse with semi-axes a, b at height dy from its
// centre; negative when the row misses it.
inline double halfWidth(double a, double b, double dy) {
    if (a <= 0.0 || b <= 0.0) {
        return -1.0;
    }
    const double q = 1.0 - (dy * dy) / (b * b);
    return q < 0.0 ? -1.0 : a * std::sqrt(q);
}

// Signed distance from a point (dx, dy) relative to the centre to the edge of
// the ellipse with semi-axes a, b: exact for a circle, first-order for an
// ellipse.
inline double ellipseDistance(double dx, double dy, double a, double b) {
    if (a == b) {
        return std::sqrt(dx * dx + dy * dy) - a;
    }
    const double f = std::sqrt(dx * dx / (a * a) + dy * dy / (b * b));
    const double g = std::sqrt(dx * dx / (a * a * a * a) + dy * dy / (b * b * b * b));
    if (g < 1e-12) {
        return -std::min(a, b);
    }
    return (f - 1.0) * f / g;
}

struct EllipseShape {
    double cx, cy;
    double a, b;   // outer semi-axes
    double ia, ib; // inner semi-axes (the brush), 0 when there is none
    uint32_t pen, brush;
    bool inner;

    // One edge pixel: background, pen band and brush by their coverage.
    uint32_t shade(uint32_t bg, int x, double dy) const {
        const double dx = x - cx;
        const int wo = coverage(ellipseDistance(dx, dy, a, b));
        if (wo == 0) {
            return bg;
        }
        const int wi = inner ? std::min(wo, coverage(ellipseDistance(dx, dy, ia, ib))) : 0;
        return mix3(bg, pen, brush, wo, wi);
    }

    void shadeRange(uint32_t* row, int first, int last, double dy) const {
        for (int x = first; x <= last; ++x) {
            row[x] = shade(row[x], x, dy);
        }
    }
};

} // namespace

void ellipse(const Target& t, double cx, double cy, double a, double b, double penWidth,
             uint32_t pen, uint32_t brush) {
    if (t.bits == nullptr || !(a > 0.0) || !(b > 0.0)) {
        return;
    }
    EllipseShape s{cx, cy, a, b, 0.0, 0.0, pen, brush, false};
    if (penWidth <= 0.0) {
        s.pen = brush;
    } else {
        s.ia = a - penWidth;
        s.ib = b - penWidth;
        s.inner = s.ia > 0.0 && s.ib > 0.0;
    }
    const Span rows = rowSpan(t, cy - b - 0.5, cy + b + 0.5);
    for (int y = rows.first; y <= rows.last; ++y) {
        uint32_t* row = t.bits + static_cast<long>(y) * t.stride;
        const double dy = y - cy;
        // Pixels touched by the outer edge, and those inside it by half a pixel.
        const double ho = halfWidth(a + 0.5, b + 0.5, dy);
        const Span touched = pixelSpan(t, cx - ho, cx + ho);
        if (ho < 0.0 || touched.empty()) {
            continue;
        }
        const double hf = halfWidth(a - 0.5, b - 0.5, dy);
        const Span full = hf < 0.0 ? Span{1, 0} : pixelSpan(t, cx - hf, cx + hf);
        if (full.empty()) {
            s.shadeRange(row, touched.first, touched.last, dy);
            continue;
        }
        s.shadeRange(row, touched.first, full.first - 1, dy);
        s.shadeRange(row, full.last + 1, touched.last, dy);
        // Within the full span: the pen band, the inner edge and the fill.
        const double hit = s.inner ? halfWidth(s.ia + 0.5, s.ib + 0.5, dy) : -1.0;
        Span inTouched = hit < 0.0 ? Span{1, 0} : pixelSpan(t, cx - hit, cx + hit);
        inTouched.first = std::max(inTouched.first, full.first);
        inTouched.last = std::min(inTouched.last, full.last);
        if (inTouched.empty()) {
            fill(row, full.first, full.last, s.pen);
            continue;
        }
        fill(row, full.first, inTouched.first - 1, s.pen);
        fill(row, inTouched.last + 1, full.last, s.pen);
        const double hif = halfWidth(s.ia - 0.5, s.ib - 0.5, dy);
        Span inFull = hif < 0.0 ? Span{1, 0} : pixelSpan(t, cx - hif, cx + hif);
        inFull.first = std::max(inFull.first, inTouched.first);
        inFull.last = std::min(inFull.last, inTouched.last);
        if (inFull.empty()) {
            s.shadeRange(row, inTouched.first, inTouched.last, dy);
            continue;
        }
        s.shadeRange(row, inTouched.first, inFull.first - 1, dy);
        fill(row, inFull.first, inFull.last, s.brush);
        s.shadeRange(row, inFull.last + 1, inTouched.last, dy);
    }
}

namespace {

// A line as a capsule: the points within radius of the segment.
struct Capsule {
    double x0, y0, x1, y1;
    double ux, uy; // unit direction, (0, 0) for a dot
    double length;

    // Distance from (px, py) to the segment.
    double distance(double px, double py) const {
        const double rx = px - x0;
        const double ry = py - y0;
        const double s = std::clamp(rx * ux + ry * uy, 0.0, length);
        const double ex = rx - s * ux;
        const double ey = ry - s * uy;
        return std::sqrt(ex * ex + ey * ey);
    }

    // The x range [lo, hi] of the capsule of radius r on the row at y; false
    // when the row misses it. The capsule is convex, so its row is the hull of
    // the rows of its two end discs and of the band between them.
    bool row(double y, double r, double& lo, double& hi) const {
        lo = std::numeric_limits<double>::infinity();
        hi = -lo;
        disc(x0, y - y0, r, lo, hi);
        disc(x1, y - y1, r, lo, hi);
        if (length > 0.0) {
            // Band: 0 <= (p - p0) . u <= length and |(p - p0) . n| <= r, n = (-uy, ux).
            double bl = -std::numeric_limits<double>::infinity();
            double bh = -bl;
            const double dy = y - y0;
            if (limit(ux, dy * uy, 0.0, length, bl, bh) && limit(-uy, dy * ux, -r, r, bl, bh) &&
                bl <= bh) {
                lo = std::min(lo, x0 + bl);
                hi = std::max(hi, x0 + bh);
            }
        }
        return lo <= hi;
    }

    static void disc(double x, double dy, double r, double& lo, double& hi) {
        const double q = r * r - dy * dy;
        if (q >= 0.0) {
            const double h = std::sqrt(q);
            lo = std::min(lo, x - h);
            hi = std::max(hi, x + h);
        }
    }

    // Narrows [lo, hi] to the x (relative to x0) with k * x + c in [m, M].
    static bool limit(double k, double c, double m, double M, double& lo, double& hi) {
        if (std::fabs(k) < 1e-12) {
            return c >= m && c <= M;
        }
        double a = (m - c) / k;
        double b = (M - c) / k;
        if (a > b) {
            std::swap(a, b);
        }
        lo = std::max(lo, a);
        hi = std::min(hi, b);
        return true;
    }
};

} // namespace

void line(const Target& t, double x0, double y0, double x1, double y1, double width,
          uint32_t color) {
    if (t.bits == nullptr || !(width > 0.0)) {
        return;
    }
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!std::isfinite(length)) {
        return;
    }
    Capsule c{x0, y0, x1, y1, 0.0, 0.0, length};
    if (length > 0.0) {
        c.ux = dx / length;
        c.uy = dy / length;
    }
    const double radius = width / 2.0;
    const double outer = radius + 0.5; // pixels closer than this are touched
    const double inner = radius - 0.5; // pixels this close are covered
    const Span rows = rowSpan(t, std::min(y0, y1) - outer, std::max(y0, y1) + outer);
    for (int y = rows.first; y <= rows.last; ++y) {
        uint32_t* row = t.bits + static_cast<long>(y) * t.stride;
        double lo, hi;
        if (!c.row(y, outer, lo, hi)) {
            continue;
        }
        const Span touched = pixelSpan(t, lo, hi);
        if (touched.empty()) {
            continue;
        }
        Span full{1, 0};
        if (inner > 0.0 && c.row(y, inner, lo, hi)) {
            full = pixelSpan(t, lo, hi);
        }
        auto shade = [&](int first, int last) {
            for (int x = first; x <= last; ++x) {
                const int w = coverage(c.distance(x, y) - radius);
                if (w > 0) {
                    row[x] = mix2(row[x], color, w);
                }
            }
        };
        if (full.empty()) {
            shade(touched.first, touched.last);
            continue;
        }
        shade(touched.first, full.first - 1);
        fill(row, full.first, full.last, color);
        shade(full.last + 1, touched.last);
    }
}

} // namespace gdiraster
