#include "platform/gdi_raster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <vector>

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

// A gradient's colours at kLevels offsets evenly from 0 to 1, each mixed linearly from the
// stops around it. Pixels take the level nearest their offset.
constexpr int kLevels = 256;

int levelOf(float offset) {
    if (!(offset > 0.0f)) { // not a number too
        return 0;
    }
    return static_cast<int>(std::min(offset, 1.0f) * (kLevels - 1) + 0.5f);
}

void makeLevels(uint32_t color, void (*stops)(COLORREF, ShadeStop*), uint32_t* out) {
    ShadeStop s[kShadeStops];
    stops(RGB((color >> 16) & 0xFFu, (color >> 8) & 0xFFu, color & 0xFFu), s);
    int i = 0;
    for (int level = 0; level < kLevels; ++level) {
        const float t = static_cast<float>(level) / (kLevels - 1);
        while (i + 2 < kShadeStops && t > s[i + 1].offset) {
            ++i;
        }
        const float f = std::clamp((t - s[i].offset) / (s[i + 1].offset - s[i].offset), 0.0f, 1.0f);
        uint32_t c = 0xFF000000u;
        const int from[3] = {GetRValue(s[i].color), GetGValue(s[i].color), GetBValue(s[i].color)};
        const int to[3] = {GetRValue(s[i + 1].color), GetGValue(s[i + 1].color),
                           GetBValue(s[i + 1].color)};
        for (int k = 0; k < 3; ++k) {
            const float v = static_cast<float>(from[k]) + static_cast<float>(to[k] - from[k]) * f;
            c |= static_cast<uint32_t>(v + 0.5f) << (16 - 8 * k);
        }
        out[level] = c;
    }
}

// The levels of the gradients last used on this thread, a few colours at a time: a picture
// has few colours (an element's at each fade). Where the thread has no room for them, they
// are made in own.
const uint32_t* levelsOf(uint32_t color, bool sphere, uint32_t (&own)[kLevels]) {
    constexpr int kSlots = 64;
    struct Slot {
        uint32_t key = 0; // the colour's RGB and the kind, 0: empty
        uint32_t levels[kLevels];
    };
    thread_local std::unique_ptr<Slot[]> slots(new (std::nothrow) Slot[kSlots]);
    if (!slots) {
        makeLevels(color, sphere ? &SphereShadeStops : &CylinderShadeStops, own);
        return own;
    }
    const uint32_t key = (color & 0xFFFFFFu) | (sphere ? 0x1000000u : 0x2000000u);
    Slot& slot = slots[(key * 2654435761u) >> 26];
    if (slot.key != key) {
        makeLevels(color, sphere ? &SphereShadeStops : &CylinderShadeStops, slot.levels);
        slot.key = key;
    }
    return slot.levels;
}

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

// A sphere's pixel: its coverage (0 to 256) and gradient level, packed as coverage << 8 |
// level; 0 where it draws nothing.
struct SphereForm {
    double a, b; // semi-axes
    bool circle;
    double sqFull; // pixels this close to the centre of a circle are covered whole
    float ia, ib;

    SphereForm(double a_, double b_)
        : a(a_), b(b_), circle(a_ == b_), sqFull(a_ > 0.5 ? (a_ - 0.5) * (a_ - 0.5) : -1.0),
          ia(static_cast<float>(1.0 / a_)), ib(static_cast<float>(1.0 / b_)) {}

    // The pixel at (dx, dy) from the centre.
    uint32_t at(double dx, double dy) const {
        int w;
        if (circle) {
            const double d2 = dx * dx + dy * dy;
            w = d2 <= sqFull ? 256 : coverage(std::sqrt(d2) - a);
        } else {
            w = coverage(ellipseDistance(dx, dy, a, b));
        }
        if (w <= 0) {
            return 0;
        }
        // In units of the semi-axes from the centre: the focus f, e from it to the centre; the
        // offset t is that whose circle, centred at f + t e with radius t, passes the pixel.
        constexpr float f = 2.0f * kSphereFocus - 1.0f;
        constexpr float e = -f;
        constexpr float A = 2.0f * e * e - 1.0f; // e.e - 1, below 0: the focus lies inside
        const float du = static_cast<float>(dx) * ia - f;
        const float dv = static_cast<float>(dy) * ib - f;
        const float bb = (du + dv) * e;
        const float cc = du * du + dv * dv;
        const float t = (bb - std::sqrt(std::max(0.0f, bb * bb - A * cc))) / A;
        return static_cast<uint32_t>(w) << 8 | static_cast<uint32_t>(levelOf(t));
    }
};

// The pixels of a box of width x height as SphereForm gives them, row by row, for the boxes
// last drawn on this thread: a picture's spheres come in few sizes. Null where the thread has no
// room for them.
constexpr int kTabledSide = 128;

const uint32_t* sphereTable(int width, int height) {
    constexpr int kSlots = 16;
    struct Slot {
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;
    };
    thread_local Slot slots[kSlots];
    Slot& slot = slots[static_cast<unsigned>(width * 31 + height) % kSlots];
    if (slot.width != width || slot.height != height) {
        slot.width = 0;
        try {
            slot.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        const SphereForm form(width / 2.0, height / 2.0);
        const double cx = width / 2.0 - 0.5, cy = height / 2.0 - 0.5;
        for (int j = 0; j < height; ++j) {
            for (int i = 0; i < width; ++i) {
                slot.pixels[static_cast<size_t>(j) * static_cast<size_t>(width) +
                            static_cast<size_t>(i)] = form.at(i - cx, j - cy);
            }
        }
        slot.width = width;
        slot.height = height;
    }
    return slot.pixels.data();
}

inline void put(uint32_t* pixel, uint32_t packed, const uint32_t* levels) {
    if (packed != 0) {
        *pixel = blend(*pixel, levels[packed & 0xFFu], static_cast<int>(packed >> 8));
    }
}

// The sphere in the box of pixels left .. right - 1, top .. bottom - 1.
void shadeSphere(const Target& t, long long left, long long top, long long right, long long bottom,
                 uint32_t color) {
    const int x0 = static_cast<int>(std::max<long long>(left, t.left));
    const int x1 = static_cast<int>(std::min<long long>(right, t.right));
    const int y0 = static_cast<int>(std::max<long long>(top, t.top));
    const int y1 = static_cast<int>(std::min<long long>(bottom, t.bottom));
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    uint32_t own[kLevels];
    const uint32_t* levels = levelsOf(color, true, own);
    const long long width = right - left, height = bottom - top;
    const uint32_t* table = width <= kTabledSide && height <= kTabledSide
                                ? sphereTable(static_cast<int>(width), static_cast<int>(height))
                                : nullptr;
    if (table) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* row = t.bits + static_cast<long>(y) * t.stride;
            const uint32_t* from = table + (y - top) * width - left;
            for (int x = x0; x < x1; ++x) {
                put(row + x, from[x], levels);
            }
        }
        return;
    }
    const SphereForm form(width / 2.0, height / 2.0);
    const double cx = (left + right) / 2.0 - 0.5, cy = (top + bottom) / 2.0 - 0.5;
    for (int y = y0; y < y1; ++y) {
        uint32_t* row = t.bits + static_cast<long>(y) * t.stride;
        for (int x = x0; x < x1; ++x) {
            put(row + x, form.at(x - cx, y - cy), levels);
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
    if (t.bits == nullptr || !(r > l) || !(b > tp) || !std::isfinite(l + tp + r + b) ||
        std::max({std::fabs(l), std::fabs(tp), std::fabs(r), std::fabs(b)}) > 2147483647.0) {
        return;
    }
    shadeSphere(t, static_cast<long long>(l), static_cast<long long>(tp), static_cast<long long>(r),
                static_cast<long long>(b), color);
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
    uint32_t own[kLevels];
    const uint32_t* levels = levelsOf(color, false, own);
    const double sqFull = full > 0.0 ? full * full : -1.0;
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
            const double d2 = ox * ox + oy * oy;
            const int w = d2 <= sqFull ? 256 : coverage(std::sqrt(d2) - radius);
            if (w <= 0) {
                continue;
            }
            // Across the width only, the round ends too, so that the halves of a bond meet
            // without a seam.
            const auto across = static_cast<float>(-uy * dx + ux * dy) * inverse;
            row[x] = blend(row[x], levels[levelOf(0.5f + side * across)], w);
        }
    }
}

} // namespace gdiraster
