#include "platform/gdi_raster.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/gdi.h"

// Shaded spheres and cylinders: each pixel takes the colour of a gradient of the shape's
// colour at its centre (the gradients gdi.h gives, which a vector picture draws as they are),
// and the flat shapes' coverage at the edge (a pixel whose centre lies on the edge half
// covered).

namespace {

// A stop's colour: c mixed toward white by white, else darkened to dark of it.
struct Tone {
    float offset;
    float white;
    float dark;
};
constexpr Tone kSphereTones[kShadeStops] = {
    {0.0f, 0.75f, 1.0f}, {0.2f, 0.2f, 1.0f}, {0.55f, 0.0f, 0.92f}, {1.0f, 0.0f, 0.42f}};
constexpr Tone kCylinderTones[kShadeStops] = {
    {0.0f, 0.0f, 0.72f}, {0.3f, 0.55f, 1.0f}, {0.6f, 0.0f, 0.95f}, {1.0f, 0.0f, 0.42f}};

int toned(int c, const Tone& t) {
    const float v = t.white > 0.0f ? c + (255 - c) * t.white : c * t.dark;
    return static_cast<int>(v + 0.5f);
}

void stopsOf(COLORREF color, const Tone (&tones)[kShadeStops], ShadeStop out[kShadeStops]) {
    for (int i = 0; i < kShadeStops; ++i) {
        const Tone& t = tones[i];
        out[i].offset = t.offset;
        out[i].color =
            RGB(toned(GetRValue(color), t), toned(GetGValue(color), t), toned(GetBValue(color), t));
    }
}

} // namespace

void SphereShadeStops(COLORREF color, ShadeStop out[kShadeStops]) {
    stopsOf(color, kSphereTones, out);
}

void CylinderShadeStops(COLORREF color, ShadeStop out[kShadeStops]) {
    stopsOf(color, kCylinderTones, out);
}

namespace gdiraster {
namespace {

// A gradient's stops as pixel colours, and its colour at an offset.
struct Gradient {
    float offset[kShadeStops];
    float channel[kShadeStops][3]; // red, green, blue

    Gradient(uint32_t color, void (*stops)(COLORREF, ShadeStop*)) {
        ShadeStop s[kShadeStops];
        stops(RGB((color >> 16) & 0xFFu, (color >> 8) & 0xFFu, color & 0xFFu), s);
        for (int i = 0; i < kShadeStops; ++i) {
            offset[i] = s[i].offset;
            channel[i][0] = GetRValue(s[i].color);
            channel[i][1] = GetGValue(s[i].color);
            channel[i][2] = GetBValue(s[i].color);
        }
    }

    uint32_t at(float t) const {
        int i = 0;
        while (i + 2 < kShadeStops && t > offset[i + 1]) {
            ++i;
        }
        const float f = std::clamp((t - offset[i]) / (offset[i + 1] - offset[i]), 0.0f, 1.0f);
        uint32_t out = 0xFF000000u;
        for (int k = 0; k < 3; ++k) {
            const float c = channel[i][k] + (channel[i + 1][k] - channel[i][k]) * f;
            out |= static_cast<uint32_t>(c + 0.5f) << (16 - 8 * k);
        }
        return out;
    }
};

// The flat shapes' coverage in 0..256 from a signed distance to the edge.
inline int coverage(double distance) {
    const double c = std::min(std::max(0.5 - distance, 0.0), 1.0);
    return static_cast<int>(c * 256.0 + 0.5);
}

inline uint32_t blend(uint32_t bg, uint32_t a, int wa) {
    if (wa >= 256) {
        return a;
    }
    const uint32_t wBg = 256u - static_cast<uint32_t>(wa);
    const uint32_t wA = static_cast<uint32_t>(wa);
    const uint32_t rb = (((bg & 0xFF00FFu) * wBg + (a & 0xFF00FFu) * wA) >> 8) & 0xFF00FFu;
    const uint32_t g = (((bg & 0x00FF00u) * wBg + (a & 0x00FF00u) * wA) >> 8) & 0x00FF00u;
    return 0xFF000000u | rb | g;
}

// Pixel columns or rows whose centres lie in [lo, hi], cut to [clipLo, clipHi); false when
// none.
bool centres(double lo, double hi, int clipLo, int clipHi, int& first, int& last) {
    if (!(lo <= hi) || hi < clipLo || lo > clipHi - 1) {
        return false;
    }
    first = static_cast<int>(std::ceil(std::max(lo, static_cast<double>(clipLo))));
    last = static_cast<int>(std::floor(std::min(hi, clipHi - 1.0)));
    return first <= last;
}

// Signed distance to the edge of the ellipse with semi-axes a, b, to first order (as the flat
// ellipse has it).
double ellipseDistance(double dx, double dy, double a, double b) {
    const double f = std::sqrt(dx * dx / (a * a) + dy * dy / (b * b));
    const double g = std::sqrt(dx * dx / (a * a * a * a) + dy * dy / (b * b * b * b));
    if (g < 1e-12) {
        return -std::min(a, b);
    }
    return (f - 1.0) * f / g;
}

// Rows cy - b - 0.5 .. cy + b + 0.5 of the sphere with centre (cx, cy) and semi-axes a, b.
void shadeSphere(const Target& t, double cx, double cy, double a, double b, uint32_t color) {
    int top, bottom;
    if (!centres(cy - b - 0.5, cy + b + 0.5, t.top, t.bottom, top, bottom)) {
        return;
    }
    const bool circle = a == b;
    const double sqOut = (a + 0.5) * (a + 0.5);
    const double sqFull = a > 0.5 ? (a - 0.5) * (a - 0.5) : -1.0;
    const auto ia = static_cast<float>(1.0 / a);
    const auto ib = static_cast<float>(1.0 / b);
    const Gradient gradient(color, &SphereShadeStops);
    // In units of the semi-axes from the centre: the focus f, e from it to the centre.
    constexpr float f = 2.0f * kSphereFocus - 1.0f;
    constexpr float e = -f;
    constexpr float A = 2.0f * e * e - 1.0f; // e.e - 1, below 0: the focus lies inside
    for (int y = top; y <= bottom; ++y) {
        const double dy = y - cy;
        double half;
        if (circle) {
            const double q = sqOut - dy * dy;
            half = q < 0.0 ? -1.0 : std::sqrt(q);
        } else {
            const double q = 1.0 - dy * dy / ((b + 0.5) * (b + 0.5));
            half = q < 0.0 ? -1.0 : (a + 0.5) * std::sqrt(q);
        }
        int first, last;
        if (half < 0.0 || !centres(cx - half, cx + half, t.left, t.right, first, last)) {
            continue;
        }
        uint32_t* row = t.bits + static_cast<long>(y) * t.stride;
        const float dv = static_cast<float>(dy) * ib - f;
        const double dy2 = dy * dy;
        for (int x = first; x <= last; ++x) {
            const double dx = x - cx;
            int w;
            if (circle) {
                const double d2 = dx * dx + dy2;
                w = d2 <= sqFull ? 256 : coverage(std::sqrt(d2) - a);
            } else {
                w = coverage(ellipseDistance(dx, dy, a, b));
            }
            if (w <= 0) {
                continue;
            }
            // The offset t whose circle, centred at f + t e with radius t, passes the pixel.
            const float du = static_cast<float>(dx) * ia - f;
            const float bb = (du + dv) * e;
            const float cc = du * du + dv * dv;
            const float t = (bb - std::sqrt(std::max(0.0f, bb * bb - A * cc))) / A;
            row[x] = blend(row[x], gradient.at(t), w);
        }
    }
}

// The columns of row y within distance reach of the segment from (x0, y0) along (ex, ey) of
// length length (unit direction ux, uy): the hull of the end discs and the band beside it.
bool capsuleColumns(double x0, double y0, double ex, double ey, double ux, double uy, double length,
                    double reach, double y, double& lo, double& hi) {
    lo = std::numeric_limits<double>::infinity();
    hi = -lo;
    for (int end = 0; end < 2; ++end) {
        const double dy = y - (y0 + end * ey);
        const double q = reach * reach - dy * dy;
        if (q >= 0.0) {
            const double h = std::sqrt(q);
            lo = std::min(lo, x0 + end * ex - h);
            hi = std::max(hi, x0 + end * ex + h);
        }
    }
    if (length > 0.0 && uy != 0.0) {
        // Points x of the row with |perpendicular| <= reach and 0 <= along <= length, both
        // linear in x: along = ux * (x - x0) + uy * dy, perpendicular = -uy * (x - x0) + ux * dy.
        const double dy = y - y0;
        double a0 = (0.0 - uy * dy) / ux, a1 = (length - uy * dy) / ux;
        if (ux == 0.0) {
            a0 = -std::numeric_limits<double>::infinity();
            a1 = -a0;
            const double along = uy * dy;
            if (along < 0.0 || along > length) {
                a0 = std::numeric_limits<double>::infinity();
            }
        }
        const double p0 = (ux * dy - reach) / uy, p1 = (ux * dy + reach) / uy;
        const double from = std::max(std::min(a0, a1), std::min(p0, p1));
        const double to = std::min(std::max(a0, a1), std::max(p0, p1));
        if (from <= to) {
            lo = std::min(lo, x0 + from);
            hi = std::max(hi, x0 + to);
        }
    }
    return lo <= hi;
}

} // namespace

void shadedEllipseInBox(const Target& t, double l, double tp, double r, double b, uint32_t color) {
    const double a = (r - l) / 2.0;
    const double bb = (b - tp) / 2.0;
    const double cx = (l + r) / 2.0 - 0.5;
    const double cy = (tp + b) / 2.0 - 0.5;
    if (t.bits == nullptr || !(a > 0.0) || !(bb > 0.0) || !std::isfinite(a + bb + cx + cy)) {
        return;
    }
    shadeSphere(t, cx, cy, a, bb, color);
}

void shadedLine(const Target& t, double x0, double y0, double x1, double y1, double width,
                uint32_t color) {
    if (t.bits == nullptr || !(width > 0.0) || !std::isfinite(x0 + y0 + x1 + y1 + width)) {
        return;
    }
    const double ex = x1 - x0, ey = y1 - y0;
    const double length = std::sqrt(ex * ex + ey * ey);
    const double ux = length > 0.0 ? ex / length : 1.0;
    const double uy = length > 0.0 ? ey / length : 0.0;
    const double radius = width / 2.0;
    const double reach = radius + 0.5;
    const double full = radius - 0.5;
    int top, bottom;
    if (!centres(std::min(y0, y1) - reach, std::max(y0, y1) + reach, t.top, t.bottom, top,
                 bottom)) {
        return;
    }
    const auto inverse = static_cast<float>(1.0 / radius);
    const Gradient gradient(color, &CylinderShadeStops);
    // The side toward the upper left is offset 0: across from (-ey, ex), or from its opposite
    // when that points up and left.
    const float side = ex - ey < 0.0 ? -0.5f : 0.5f;
    for (int y = top; y <= bottom; ++y) {
        double lo, hi;
        int first, last;
        if (!capsuleColumns(x0, y0, ex, ey, ux, uy, length, reach, y, lo, hi) ||
            !centres(lo, hi, t.left, t.right, first, last)) {
            continue;
        }
        uint32_t* row = t.bits + static_cast<long>(y) * t.stride;
        const double dy = y - y0;
        for (int x = first; x <= last; ++x) {
            const double dx = x - x0;
            const double along = std::clamp(dx * ux + dy * uy, 0.0, length);
            const double ox = dx - along * ux, oy = dy - along * uy;
            const double d = std::sqrt(ox * ox + oy * oy);
            const int w = d <= full ? 256 : coverage(d - radius);
            if (w <= 0) {
                continue;
            }
            // Across the width only, the round ends too, so that the halves of a bond meet
            // without a seam.
            const auto across = static_cast<float>(-uy * dx + ux * dy) * inverse;
            row[x] = blend(row[x], gradient.at(0.5f + side * across), w);
        }
    }
}

} // namespace gdiraster
