#include "platform/gdi_raster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "platform/gdi_seams.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define KELVANE_RASTER_SSE2 1
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif
#endif

#if defined(__GNUC__)
#define KELVANE_INLINE inline __attribute__((always_inline))
#else
#define KELVANE_INLINE inline
#endif

namespace gdiraster {
namespace {

// Coverage in 0..256 from a signed distance to an edge (negative inside): a
// pixel whose centre lies on the edge is half covered, one more than half a
// pixel inside is fully covered.
inline int coverage(double distance) {
    const double c = std::min(std::max(0.5 - distance, 0.0), 1.0);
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

// Floor and ceiling of values already clamped to the int range; cheaper than
// the library calls on the baseline instruction set.
inline int floorInt(double v) {
    const int i = static_cast<int>(v);
    return i - (v < i);
}
inline int ceilInt(double v) {
    const int i = static_cast<int>(v);
    return i + (v > i);
}

Span pixelSpan(const Target& t, double lo, double hi) {
    // Clamp before converting so that far-away shapes never overflow an int.
    const double clipLo = t.left;
    const double clipHi = t.right - 1;
    if (!(lo <= hi) || hi < clipLo || lo > clipHi) {
        return {1, 0};
    }
    return {ceilInt(std::max(lo, clipLo)), floorInt(std::min(hi, clipHi))};
}

// Rows [first, last] whose centres lie in [lo, hi], cut to the clip rectangle.
Span rowSpan(const Target& t, double lo, double hi) {
    const double clipLo = t.top;
    const double clipHi = t.bottom - 1;
    if (!(lo <= hi) || hi < clipLo || lo > clipHi) {
        return {1, 0};
    }
    return {ceilInt(std::max(lo, clipLo)), floorInt(std::min(hi, clipHi))};
}

inline void fill(uint32_t* row, int first, int last, uint32_t color) {
#if defined(__SSE2__)
    const __m128i c = _mm_set1_epi32(static_cast<int>(color));
    for (; first + 3 <= last; first += 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + first), c);
    }
#endif
    for (; first <= last; ++first) {
        row[first] = color;
    }
}

#if KELVANE_RASTER_SSE2
// Four pixels at a time: coverages in float lanes, blending in 16-bit lanes
// (two pixels of four channels per register).

inline __m128i unpackColor(uint32_t c) {
    return _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(c)), _mm_setzero_si128());
}

// Weights of four pixels (32-bit lanes) spread over the channel lanes of
// pixels 0, 1 (lo) and 2, 3 (hi).
inline void spread(__m128i w, __m128i& lo, __m128i& hi) {
    const __m128i w16 = _mm_packs_epi32(w, w);
    const __m128i pairs = _mm_unpacklo_epi16(w16, w16);
    lo = _mm_unpacklo_epi32(pairs, pairs);
    hi = _mm_unpackhi_epi32(pairs, pairs);
}

// mix3 for four pixels; a and b unpacked by unpackColor. The weighted sum of
// a channel is at most 255 * 256, so 16-bit lanes hold it.
inline __m128i mix3x4(__m128i bg, __m128i a, __m128i b, __m128i wa, __m128i wb) {
    const __m128i zero = _mm_setzero_si128();
    __m128i bgLo, bgHi, aLo, aHi, bLo, bHi;
    spread(_mm_sub_epi32(_mm_set1_epi32(256), wa), bgLo, bgHi);
    spread(_mm_sub_epi32(wa, wb), aLo, aHi);
    spread(wb, bLo, bHi);
    __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(bg, zero), bgLo);
    __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(bg, zero), bgHi);
    lo = _mm_add_epi16(lo, _mm_add_epi16(_mm_mullo_epi16(a, aLo), _mm_mullo_epi16(b, bLo)));
    hi = _mm_add_epi16(hi, _mm_add_epi16(_mm_mullo_epi16(a, aHi), _mm_mullo_epi16(b, bHi)));
    const __m128i out = _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
    return _mm_or_si128(out, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
}

inline __m128i mix2x4(__m128i bg, __m128i a, __m128i wa) {
    const __m128i zero = _mm_setzero_si128();
    __m128i aLo, aHi;
    spread(wa, aLo, aHi);
    const __m128i full = _mm_set1_epi16(256);
    const __m128i bgLo = _mm_sub_epi16(full, aLo);
    const __m128i bgHi = _mm_sub_epi16(full, aHi);
    __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(bg, zero), bgLo);
    __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(bg, zero), bgHi);
    lo = _mm_add_epi16(lo, _mm_mullo_epi16(a, aLo));
    hi = _mm_add_epi16(hi, _mm_mullo_epi16(a, aHi));
    const __m128i out = _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
    return _mm_or_si128(out, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
}

// Coverage 0..256 of four pixels from their distances to an edge, each as
// the distance subtracted from edge + 0.5.
inline __m128i coverage4(__m128 edgeMinusDistance) {
    const __m128 c = _mm_min_ps(_mm_max_ps(edgeMinusDistance, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    return _mm_cvtps_epi32(_mm_mul_ps(c, _mm_set1_ps(256.0f)));
}

inline __m128 lanes() {
    return _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f);
}

// Writes the first n (1 to 4) of out at p, keeping the rest of what was there.
inline void store(uint32_t* p, __m128i out, __m128i old, int n) {
    if (n < 4) {
        const __m128i mask = _mm_cmplt_epi32(_mm_set_epi32(3, 2, 1, 0), _mm_set1_epi32(n));
        out = _mm_or_si128(_mm_and_si128(mask, out), _mm_andnot_si128(mask, old));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out);
}
#endif

#if KELVANE_RASTER_SSE2 && defined(__GNUC__) && defined(__x86_64__)
// Eight pixels at a time on processors with AVX2, chosen at run time. The
// lanes work as two halves of four pixels, as above; the last, partial
// group of a row is masked.
#define KELVANE_RASTER_AVX2 1
#define KELVANE_AVX2 __attribute__((target("avx2")))

KELVANE_AVX2 inline void spread8(__m256i w, __m256i& lo, __m256i& hi) {
    const __m256i w16 = _mm256_packs_epi32(w, w);
    const __m256i pairs = _mm256_unpacklo_epi16(w16, w16);
    lo = _mm256_unpacklo_epi32(pairs, pairs);
    hi = _mm256_unpackhi_epi32(pairs, pairs);
}

KELVANE_AVX2 inline __m256i unpackColor8(uint32_t c) {
    return _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(c)), _mm256_setzero_si256());
}

KELVANE_AVX2 inline __m256i coverage8(__m256 edgeMinusDistance) {
    const __m256 c =
        _mm256_min_ps(_mm256_max_ps(edgeMinusDistance, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
    return _mm256_cvtps_epi32(_mm256_mul_ps(c, _mm256_set1_ps(256.0f)));
}

// bg * (256 - wa) + a * (wa - wb) + b * wb per channel, for eight pixels.
KELVANE_AVX2 inline __m256i mix3x8(__m256i bg, __m256i a, __m256i b, __m256i wa, __m256i wb) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i aLo, aHi, bLo, bHi;
    spread8(_mm256_sub_epi32(wa, wb), aLo, aHi);
    spread8(wb, bLo, bHi);
    const __m256i full = _mm256_set1_epi16(256);
    const __m256i bgLo = _mm256_sub_epi16(_mm256_sub_epi16(full, aLo), bLo);
    const __m256i bgHi = _mm256_sub_epi16(_mm256_sub_epi16(full, aHi), bHi);
    __m256i lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(bg, zero), bgLo);
    __m256i hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(bg, zero), bgHi);
    lo = _mm256_add_epi16(lo,
                          _mm256_add_epi16(_mm256_mullo_epi16(a, aLo), _mm256_mullo_epi16(b, bLo)));
    hi = _mm256_add_epi16(hi,
                          _mm256_add_epi16(_mm256_mullo_epi16(a, aHi), _mm256_mullo_epi16(b, bHi)));
    const __m256i out = _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
    return _mm256_or_si256(out, _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
}

KELVANE_AVX2 inline __m256 lanes8() {
    return _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
}

// Runs kernel(dx, old) -> new over pixels first..last of a row, eight at a
// time. The last, partial group writes back the pixels after last as they
// were, or, at the end of the clipped row (limit), uses masked loads and
// stores that touch nothing beyond last.
template <class Kernel>
KELVANE_AVX2 inline void run8(uint32_t* row, int first, int last, int limit, float dx0,
                              Kernel kernel) {
    __m256 dx = _mm256_add_ps(_mm256_set1_ps(dx0), lanes8());
    const __m256i index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int x = first; x <= last; x += 8, dx = _mm256_add_ps(dx, _mm256_set1_ps(8.0f))) {
        auto* p = reinterpret_cast<__m256i*>(row + x);
        const int n = last - x + 1;
        if (n >= 8) {
            _mm256_storeu_si256(p, kernel(dx, _mm256_loadu_si256(p)));
            continue;
        }
        const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), index);
        if (x + 8 <= limit) {
            const __m256i old = _mm256_loadu_si256(p);
            _mm256_storeu_si256(p, _mm256_blendv_epi8(old, kernel(dx, old), mask));
        } else {
            auto* q = reinterpret_cast<int*>(row + x);
            _mm256_maskstore_epi32(q, mask, kernel(dx, _mm256_maskload_epi32(q, mask)));
        }
    }
}

// bg * (256 - wa) + a * wa per channel, for eight pixels.
KELVANE_AVX2 inline __m256i mix2x8(__m256i bg, __m256i a, __m256i wa) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i aLo, aHi;
    spread8(wa, aLo, aHi);
    const __m256i full = _mm256_set1_epi16(256);
    __m256i lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(bg, zero), _mm256_sub_epi16(full, aLo));
    __m256i hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(bg, zero), _mm256_sub_epi16(full, aHi));
    lo = _mm256_add_epi16(lo, _mm256_mullo_epi16(a, aLo));
    hi = _mm256_add_epi16(hi, _mm256_mullo_epi16(a, aHi));
    const __m256i out = _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
    return _mm256_or_si256(out, _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
}

// pixelSpan for four rows at once: the pixel columns whose centres lie in
// [lo, hi] of each row, none where missed is set, with the same roundings.
KELVANE_AVX2 inline void pixelSpans4(const Target& t, __m256d lo, __m256d hi, __m256d missed,
                                     int first[4], int last[4]) {
    missed = _mm256_or_pd(missed, _mm256_cmp_pd(lo, hi, _CMP_NLE_UQ)); // not lo <= hi
    // Clamped to the clip rectangle and one pixel beyond, so the conversions
    // stay in range; a row wholly outside it comes out with first > last.
    const __m256d clipLo = _mm256_set1_pd(t.left);
    const __m256d clipHi = _mm256_set1_pd(t.right - 1);
    const __m256d one = _mm256_set1_pd(1.0);
    lo = _mm256_min_pd(_mm256_max_pd(lo, clipLo), _mm256_add_pd(clipHi, one));
    hi = _mm256_max_pd(_mm256_min_pd(hi, clipHi), _mm256_sub_pd(clipLo, one));
    __m128i f = _mm256_cvttpd_epi32(_mm256_ceil_pd(lo));
    __m128i e = _mm256_cvttpd_epi32(_mm256_floor_pd(hi));
    const __m128i none = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
        _mm256_castpd_si256(missed), _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0)));
    f = _mm_or_si128(_mm_andnot_si128(none, f), _mm_and_si128(none, _mm_set1_epi32(1)));
    e = _mm_andnot_si128(none, e);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(first), f);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(last), e);
}

// Rows of at most four pixels, each with four pixels inside the clipped row
// from its first on, shaded two at a time in the halves of eight lanes. A row
// waits in a HeldRow for the next one; value is what the kernel needs of the
// row (a line's dy, a circle's dy squared).
struct HeldRow {
    uint32_t* row = nullptr;
    int first = 0, last = 0;
    double value = 0.0;
};

// kernel(dx, value, old) -> new, for dx the lanes' offsets from the shape
// and value a row's value in each half.
template <class Kernel>
KELVANE_AVX2 inline void shadeShortRow(HeldRow& held, uint32_t* row, int first, int last,
                                       double value, double x0, Kernel kernel) {
    if (!held.row) {
        held = {row, first, last, value};
        return;
    }
    const __m256 dx =
        _mm256_add_ps(_mm256_setr_m128(_mm_set1_ps(static_cast<float>(held.first - x0)),
                                       _mm_set1_ps(static_cast<float>(first - x0))),
                      _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 0.0f, 1.0f, 2.0f, 3.0f));
    const __m256 v = _mm256_setr_m128(_mm_set1_ps(static_cast<float>(held.value)),
                                      _mm_set1_ps(static_cast<float>(value)));
    auto* p = reinterpret_cast<__m128i*>(held.row + held.first);
    auto* q = reinterpret_cast<__m128i*>(row + first);
    const __m256i old = _mm256_setr_m128i(_mm_loadu_si128(p), _mm_loadu_si128(q));
    const __m256i out = kernel(dx, v, old);
    const int n0 = held.last - held.first;
    const int n1 = last - first;
    // Lanes past a row's last keep what was there.
    const __m256i keep = _mm256_cmpgt_epi32(_mm256_setr_epi32(0, 1, 2, 3, 0, 1, 2, 3),
                                            _mm256_setr_epi32(n0, n0, n0, n0, n1, n1, n1, n1));
    const __m256i merged = _mm256_blendv_epi8(out, old, keep);
    _mm_storeu_si128(p, _mm256_castsi256_si128(merged));
    _mm_storeu_si128(q, _mm256_extracti128_si256(merged, 1));
    held.row = nullptr;
}

// A line in single precision, set up once per line.
struct LineFloats {
    float ux, uy; // unit direction
    float length; // of the segment
    float edge;   // half the width + 0.5
    uint32_t color;
};

bool haveAvx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

// Shapes use the four-pixel path only where floats are exact enough.
constexpr double kVectorRange = 1e5;

// The ellipse's outer and inner (brush) edges. Each shape answers, for a row
// at height dy from the centre, the half widths of the pixel centres touched
// by an edge and of those at least half a pixel inside it (negative when
// none), and shades one edge pixel from its coverages.
struct CircleShape {
    double cx, cy;
    double r, ir; // outer and inner radius
    bool inner;
    uint32_t pen, brush;
    double sqOut, sqFull, sqInTouch, sqInFull; // squared radii r +- 0.5, ir +- 0.5
    bool widePen;

    bool vector;
    bool avx2 = false;
#if KELVANE_RASTER_SSE2
    __m128 outer4, inner4; // edge + 0.5
    __m128i pen4, brush4;
#endif

    CircleShape(double cx_, double cy_, double r_, double ir_, bool inner_, uint32_t pen_,
                uint32_t brush_, const Shading& shading)
        : cx(cx_), cy(cy_), r(r_), ir(ir_), inner(inner_), pen(pen_), brush(brush_),
          sqOut(square(r + 0.5)), sqFull(signedSquare(r - 0.5)),
          sqInTouch(inner ? square(ir + 0.5) : -1.0),
          sqInFull(inner ? signedSquare(ir - 0.5) : -1.0), widePen(r - ir > 3.0),
          vector(shading.vector && r < kVectorRange) {
#if KELVANE_RASTER_AVX2
        avx2 = shading.wide && haveAvx2();
#endif
#if KELVANE_RASTER_SSE2
        outer4 = _mm_set1_ps(static_cast<float>(r + 0.5));
        inner4 = _mm_set1_ps(inner ? static_cast<float>(ir + 0.5) : -1e30f);
        pen4 = unpackColor(pen);
        brush4 = unpackColor(brush);
#endif
    }

    static double square(double v) {
        return v * v;
    }
    static double signedSquare(double v) {
        return v > 0.0 ? v * v : -1.0;
    }
    static double half(double sq, double dy2) {
        const double q = sq - dy2;
        return q < 0.0 ? -1.0 : std::sqrt(q);
    }

    struct Row {
        double dy2;
    };
    Row row(double dy) const {
        return {dy * dy};
    }
    double out(const Row& row) const {
        return half(sqOut, row.dy2);
    }
    double full(const Row& row) const {
        return half(sqFull, row.dy2);
    }
    double inTouch(const Row& row) const {
        return half(sqInTouch, row.dy2);
    }
    double inFull(const Row& row) const {
        return half(sqInFull, row.dy2);
    }
    // Shades pixels first..last of a row; limit is the end of the clipped
    // row, beyond which nothing may be read or written.
    void shade(uint32_t* line, int first, int last, int limit, const Row& row) const {
#if KELVANE_RASTER_SSE2
        if (vector) {
            const __m128 dy2 = _mm_set1_ps(static_cast<float>(row.dy2));
            __m128 dx = _mm_add_ps(_mm_set1_ps(static_cast<float>(first - cx)), lanes());
            for (int x = first; x <= last; x += 4, dx = _mm_add_ps(dx, _mm_set1_ps(4.0f))) {
                const int n = last - x + 1;
                if (n < 4 && x + 4 > limit) {
                    scalar(line, x, last, row);
                    return;
                }
                const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), dy2));
                const __m128 outerCover = _mm_sub_ps(outer4, d);
                const __m128i wa = coverage4(outerCover);
                const __m128i wb = coverage4(_mm_min_ps(_mm_sub_ps(inner4, d), outerCover));
                uint32_t* p = line + x;
                const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                store(p, mix3x4(old, pen4, brush4, wa, wb), old, n);
            }
            return;
        }
#else
        (void)limit;
#endif
        scalar(line, first, last, row);
    }

    void scalar(uint32_t* line, int first, int last, const Row& row) const {
        double dx = first - cx;
        for (int x = first; x <= last; ++x, dx += 1.0) {
            const double d = std::sqrt(dx * dx + row.dy2);
            const int wo = coverage(d - r);
            const int wi = inner ? std::min(wo, coverage(d - ir)) : 0;
            line[x] = mix3(line[x], pen, brush, wo, wi);
        }
    }
};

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
// the ellipse with semi-axes a, b, to first order.
inline double ellipseDistance(double dx, double dy, double a, double b) {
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
    double ia, ib; // inner semi-axes
    bool inner;
    uint32_t pen, brush;
    bool widePen;

    struct Row {
        double dy;
    };
    Row row(double dy) const { return {dy}; }
    double out(const Row& row) const { return halfWidth(a + 0.5, b + 0.5, row.dy); }
    double full(const Row& row) const { return halfWidth(a - 0.5, b - 0.5, row.dy); }
    double inTouch(const Row& row) const {
        return inner ? halfWidth(ia + 0.5, ib + 0.5, row.dy) : -1.0;
    }
    double inFull(const Row& row) const {
        return inner ? halfWidth(ia - 0.5, ib - 0.5, row.dy) : -1.0;
    }
    void shade(uint32_t* line, int first, int last, int, const Row& row) const {
        double dx = first - cx;
        for (int x = first; x <= last; ++x, dx += 1.0) {
            const int wo = coverage(ellipseDistance(dx, row.dy, a, b));
            const int wi = inner ? std::min(wo, coverage(ellipseDistance(dx, row.dy, ia, ib))) : 0;
            line[x] = mix3(line[x], pen, brush, wo, wi);
        }
    }
};

// Scans the rows of an ellipse-like shape: per row, edge pixels are shaded,
// the pen band between the edges and the inside are filled solid.
// Inlined into its callers, so that a caller built for AVX2 gets the row loop
// and its shading in one piece.
template <class Shape>
KELVANE_INLINE void scanEllipse(const Target& t, const Shape& s, double height) {
    const double cx = s.cx;
    const Span rows = rowSpan(t, s.cy - height - 0.5, s.cy + height + 0.5);
    // Small shapes are nearly all edge: one pass over each row is cheaper
    // than splitting it.
    const bool small = height < 5.0;
    // The pixels of a row at half width h from the centre.
    auto span = [&](double h) { return h < 0.0 ? Span{1, 0} : pixelSpan(t, cx - h, cx + h); };
    for (int y = rows.first; y <= rows.last; ++y) {
        uint32_t* line = t.bits + static_cast<long>(y) * t.stride;
        const typename Shape::Row row = s.row(y - s.cy);
        auto shade = [&](int first, int last) { s.shade(line, first, last, t.right, row); };
        const Span touched = span(s.out(row));
        if (touched.empty()) {
            continue;
        }
        const Span full = small ? Span{1, 0} : span(s.full(row));
        if (full.empty()) {
            shade(touched.first, touched.last);
            continue;
        }
        if (!s.widePen) {
            // A thin pen band is shaded with the edges around it; only the
            // inside is filled.
            Span inFull = span(s.inFull(row));
            inFull.first = std::max(inFull.first, full.first);
            inFull.last = std::min(inFull.last, full.last);
            if (inFull.empty()) {
                shade(touched.first, touched.last);
                continue;
            }
            shade(touched.first, inFull.first - 1);
            fill(line, inFull.first, inFull.last, s.brush);
            shade(inFull.last + 1, touched.last);
            continue;
        }
        shade(touched.first, full.first - 1);
        shade(full.last + 1, touched.last);
        // Within the full span: the pen band, the inner edge and the fill.
        Span inTouched = span(s.inTouch(row));
        inTouched.first = std::max(inTouched.first, full.first);
        inTouched.last = std::min(inTouched.last, full.last);
        if (inTouched.empty()) {
            fill(line, full.first, full.last, s.pen);
            continue;
        }
        fill(line, full.first, inTouched.first - 1, s.pen);
        fill(line, inTouched.last + 1, full.last, s.pen);
        Span inFull = span(s.inFull(row));
        inFull.first = std::max(inFull.first, inTouched.first);
        inFull.last = std::min(inFull.last, inTouched.last);
        if (inFull.empty()) {
            shade(inTouched.first, inTouched.last);
            continue;
        }
        shade(inTouched.first, inFull.first - 1);
        fill(line, inFull.first, inFull.last, s.brush);
        shade(inFull.last + 1, inTouched.last);
    }
}

#if KELVANE_RASTER_AVX2
// A circle shaded eight pixels at a time; short runs go four at a time.
struct Circle8 : CircleShape {
    __m256 outer8, inner8; // edge + 0.5
    __m256i pen8, brush8;

    KELVANE_AVX2 explicit Circle8(const CircleShape& s) : CircleShape(s) {
        outer8 = _mm256_set1_ps(static_cast<float>(r + 0.5));
        inner8 = _mm256_set1_ps(inner ? static_cast<float>(ir + 0.5) : -1e30f);
        pen8 = unpackColor8(pen);
        brush8 = unpackColor8(brush);
    }

    // The outer (wa) and inner (wb) coverages of eight pixels at dx from the centre, on a row
    // dy2 squared from it.
    KELVANE_AVX2 void covers(__m256 dx, __m256 dy2, __m256i& wa, __m256i& wb) const {
        const __m256 d = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), dy2));
        const __m256 outerCover = _mm256_sub_ps(outer8, d);
        wa = coverage8(outerCover);
        wb = coverage8(_mm256_min_ps(_mm256_sub_ps(inner8, d), outerCover));
    }

    KELVANE_AVX2 __m256i kernel(__m256 dx, __m256 dy2, __m256i old) const {
        __m256i wa, wb;
        covers(dx, dy2, wa, wb);
        return mix3x8(old, pen8, brush8, wa, wb);
    }

    KELVANE_AVX2 void shade(uint32_t* line, int first, int last, int limit, const Row& row) const {
        if (last - first < 4) {
            CircleShape::shade(line, first, last, limit, row);
            return;
        }
        const __m256 dy2 = _mm256_set1_ps(static_cast<float>(row.dy2));
        run8(line, first, last, limit, static_cast<float>(first - cx),
             [&](__m256 dx, __m256i old) KELVANE_AVX2 { return kernel(dx, dy2, old); });
    }
};

KELVANE_AVX2 void scanCircle8(const Target& t, const CircleShape& s, double height) {
    const Circle8 wide(s);
    scanEllipse(t, wide, height);
}

// A small circle, whose rows scanEllipse shades whole: the same pixels, with
// the spans of four rows found at a time and rows of at most four pixels
// shaded two at a time.
KELVANE_AVX2 void scanSmallCircle8(const Target& t, const CircleShape& s, double height) {
    const Circle8 wide(s);
    const Span rows = rowSpan(t, s.cy - height - 0.5, s.cy + height + 0.5);
    const int limit = t.right;
    auto kernel = [&](__m256 dx, __m256 dy2, __m256i old)
                      KELVANE_AVX2 { return wide.kernel(dx, dy2, old); };
    HeldRow held;
    for (int y0 = rows.first; y0 <= rows.last; y0 += 4) {
        const __m256d dy = _mm256_sub_pd(
            _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(y0), _mm_setr_epi32(0, 1, 2, 3))),
            _mm256_set1_pd(s.cy));
        const __m256d dy2 = _mm256_mul_pd(dy, dy);
        // CircleShape::out: no pixels where the squared half width is negative.
        const __m256d q = _mm256_sub_pd(_mm256_set1_pd(s.sqOut), dy2);
        const __m256d h = _mm256_sqrt_pd(_mm256_max_pd(q, _mm256_setzero_pd()));
        const __m256d cx = _mm256_set1_pd(s.cx);
        int first[4], last[4];
        pixelSpans4(t, _mm256_sub_pd(cx, h), _mm256_add_pd(cx, h),
                    _mm256_cmp_pd(q, _mm256_setzero_pd(), _CMP_LT_OQ), first, last);
        double squares[4];
        _mm256_storeu_pd(squares, dy2);
        const int count = std::min(4, rows.last - y0 + 1);
        for (int i = 0; i < count; ++i) {
            const int a = first[i], b = last[i];
            if (a > b) {
                continue;
            }
            uint32_t* line = t.bits + static_cast<long>(y0 + i) * t.stride;
            if (b - a < 4 && a + 4 <= limit) {
                shadeShortRow(held, line, a, b, squares[i], s.cx, kernel);
            } else {
                wide.shade(line, a, b, limit, CircleShape::Row{squares[i]});
            }
        }
    }
    if (held.row) {
        wide.shade(held.row, held.first, held.last, limit, CircleShape::Row{held.value});
    }
}

// The pixels a small shape writes, and their coverages, relative to its place: where the
// place is whole pixels (a circle's centre whole or half pixels), they depend on the shape
// alone, so a picture's repeated shapes (a lattice's discs and bond halves at one zoom) are
// worked out once a thread and then only blended. A stencil holds exactly what the shape's
// own path computes; it is usable only where the spans of its rows round the same wherever
// it lies and no pixel nears the end of a row (where that path shades pixel by pixel).
struct Stencil {
    struct Row {
        int first, last; // pixels, relative
        uint32_t at;     // of the row's first pixel in weights
    };
    uint64_t key = 0; // 0: none made
    bool usable = false;
    int top = 0;     // first row, relative
    int maxLast = 0; // the right-most pixel of any row
    std::vector<Row> rows;
    std::vector<uint16_t> weights; // a line's coverage a pixel; a circle's outer and inner

    void start(uint64_t k, int firstRow) {
        key = k;
        usable = true;
        top = firstRow;
        maxLast = std::numeric_limits<int>::min() / 2;
        rows.clear();
        weights.clear();
    }
    // Adds the next row from its span lo..hi relative to the shape's place; false when its
    // rounding may differ at another place.
    bool addRow(double lo, double hi) {
        if (!steady(lo) || !steady(hi)) {
            usable = false;
            return false;
        }
        const Row row{static_cast<int>(std::ceil(lo)), static_cast<int>(std::floor(hi)),
                      static_cast<uint32_t>(weights.size())};
        rows.push_back(row);
        if (row.first <= row.last) {
            maxLast = std::max(maxLast, row.last);
        }
        return true;
    }
    // Pads the weights for the four read at a time from any row's last.
    void finish() { weights.insert(weights.end(), 8, 0); }
    // Whether v plus any whole number below kStencilPlace rounds up and down as v does
    // plus that number: v is whole, or far enough from whole that the sum's rounding
    // cannot cross.
    static bool steady(double v) {
        if (!(std::fabs(v) < 1e6)) {
            return false;
        }
        const double whole = std::nearbyint(v);
        return v == whole || std::fabs(v - whole) > 1e-6;
    }
};

// The widest row of a circle's stencil, in pixels (small circles are under 12 wide).
constexpr int kStencilRow = 16;

// Places farther than this from the origin draw without stencils.
constexpr double kStencilPlace = 1 << 20;

// The stencils last made on this thread, by key; null where the thread has no room.
Stencil* stencilSlot(uint64_t key) {
    constexpr int kSlots = 2048;
    thread_local std::unique_ptr<Stencil[]> stencils(new (std::nothrow) Stencil[kSlots]);
    if (!stencils) {
        return nullptr;
    }
    return &stencils[(key * 0x9E3779B97F4A7C15ull) >> 53];
}

inline bool whole(double v) {
    return v == std::floor(v);
}

// Four weights of a stencil from w on, in 32-bit lanes.
inline __m128i weights4(const uint16_t* w) {
    return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w)),
                              _mm_setzero_si128());
}

// Blends a stencil at (x, y), its rows cut to the clip rectangle, four pixels at a time:
// blend(pixels, old, row, k, n) gives the first n of the four pixels from the row's k-th.
// The caller has made sure the four pixels from any of the stencil's lie in the clipped row.
template <class Blend>
inline void drawStencil(const Target& t, const Stencil& s, int x, int y, Blend blend) {
    const int first = std::max(y + s.top, t.top);
    const int last = std::min(y + s.top + static_cast<int>(s.rows.size()) - 1, t.bottom - 1);
    for (int j = first; j <= last; ++j) {
        const Stencil::Row& r = s.rows[j - y - s.top];
        uint32_t* line = t.bits + static_cast<long>(j) * t.stride;
        const int end = x + r.last;
        for (int i = std::max(x + r.first, t.left); i <= end; i += 4) {
            auto* p = reinterpret_cast<__m128i*>(line + i);
            const __m128i old = _mm_loadu_si128(p);
            store(line + i, blend(old, r, i - x - r.first), old, std::min(4, end - i + 1));
        }
    }
}

// Blends a circle's stencil at (x, y).
void drawCircleStencil(const Target& t, const Stencil& s, int x, int y, uint32_t pen,
                       uint32_t brush) {
    const __m128i pen4 = unpackColor(pen), brush4 = unpackColor(brush);
    drawStencil(t, s, x, y, [&](__m128i old, const Stencil::Row& r, int k) {
        const uint16_t* wa = s.weights.data() + r.at;
        const uint16_t* wb = wa + (r.last - r.first + 1);
        return mix3x4(old, pen4, brush4, weights4(wa + k), weights4(wb + k));
    });
}

// Makes the stencil of the circle of s, whose centre lies within a pixel of the origin.
KELVANE_AVX2 void makeCircleStencil(Stencil& stencil, uint64_t key, const CircleShape& s) {
    const Circle8 wide(s);
    const double height = s.r;
    const int top = static_cast<int>(std::ceil(s.cy - height - 0.5));
    const int bottom = static_cast<int>(std::floor(s.cy + height + 0.5));
    stencil.start(key, top);
    alignas(32) int32_t wa[kStencilRow], wb[kStencilRow];
    for (int y = top; y <= bottom; ++y) {
        const double dy = y - s.cy;
        const double dy2 = dy * dy;
        // CircleShape::out: no pixels where the squared half width is negative.
        const double q = s.sqOut - dy2;
        const double h = std::sqrt(std::max(q, 0.0));
        if (!stencil.addRow(q < 0.0 ? 1.0 : s.cx - h, q < 0.0 ? 0.0 : s.cx + h)) {
            return;
        }
        const Stencil::Row row = stencil.rows.back();
        if (row.last - row.first >= kStencilRow) {
            stencil.usable = false;
            return;
        }
        const __m256 dy2v = _mm256_set1_ps(static_cast<float>(dy2));
        for (int x = row.first; x <= row.last; x += 8) {
            const __m256 dx = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(x - s.cx)), lanes8());
            __m256i a, b;
            wide.covers(dx, dy2v, a, b);
            _mm256_store_si256(reinterpret_cast<__m256i*>(wa + x - row.first), a);
            _mm256_store_si256(reinterpret_cast<__m256i*>(wb + x - row.first), b);
        }
        // The row's outer coverages, then its inner ones.
        const int count = row.last - row.first + 1;
        for (const int32_t* w : {wa, wb}) {
            for (int i = 0; i < count; ++i) {
                stencil.weights.push_back(static_cast<uint16_t>(w[i]));
            }
        }
    }
    stencil.finish();
}

// Draws a small circle from its stencil, made if need be; false where it cannot be (the
// caller draws it then).
KELVANE_AVX2 bool stencilCircle(const Target& t, const CircleShape& s, double penWidth) {
    if (!whole(2.0 * s.cx) || !whole(2.0 * s.cy) || !whole(2.0 * s.r) || !whole(penWidth) ||
        !(std::fabs(s.cx) < kStencilPlace) || !(std::fabs(s.cy) < kStencilPlace) ||
        penWidth > 255.0) {
        return false;
    }
    const double x = std::floor(s.cx), y = std::floor(s.cy);
    const auto fx = static_cast<uint64_t>(s.cx != x), fy = static_cast<uint64_t>(s.cy != y);
    const uint64_t key = 1u | fx << 1 | fy << 2 | static_cast<uint64_t>(s.inner) << 3 |
                         static_cast<uint64_t>(penWidth) << 4 |
                         static_cast<uint64_t>(2.0 * s.r) << 12;
    Stencil* stencil = stencilSlot(key);
    if (!stencil) {
        return false;
    }
    if (stencil->key != key) {
        CircleShape relative(s);
        relative.cx -= x;
        relative.cy -= y;
        try {
            makeCircleStencil(*stencil, key, relative);
        } catch (const std::bad_alloc&) {
            stencil->usable = false; // drawn anew, as without the room
        }
    }
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    if (!stencil->usable || ix + stencil->maxLast + 4 > t.right) {
        return false;
    }
    drawCircleStencil(t, *stencil, ix, iy, s.pen, s.brush);
    return true;
}
#endif

} // namespace

void ellipse(const Target& t, double cx, double cy, double a, double b, double penWidth,
             uint32_t pen, uint32_t brush) {
    if (t.bits == nullptr || !(a > 0.0) || !(b > 0.0) || !std::isfinite(a + b + cx + cy)) {
        return;
    }
    if (penWidth <= 0.0) {
        pen = brush;
    }
    const double ia = a - penWidth;
    const double ib = b - penWidth;
    const bool inner = penWidth > 0.0 && ia > 0.0 && ib > 0.0;
    if (a == b) {
        const CircleShape circle(cx, cy, a, ia, inner, pen, brush, t.shading);
#if KELVANE_RASTER_AVX2
        if (circle.vector && circle.avx2) {
            if (b < 5.0) { // as scanEllipse's small shapes
                if (!stencilCircle(t, circle, penWidth)) {
                    scanSmallCircle8(t, circle, b);
                }
            } else {
                scanCircle8(t, circle, b);
            }
            return;
        }
#endif
        scanEllipse(t, circle, b);
    } else {
        scanEllipse(t, EllipseShape{cx, cy, a, b, ia, ib, inner, pen, brush, penWidth > 3.0}, b);
    }
}

namespace {

// A line as a capsule: the points within some radius of the segment from p0 to
// p1. Positions are taken relative to p0; s runs along the segment (0 at p0,
// length at p1) and n across it.
struct Capsule {
    double ux, uy; // unit direction; (1, 0) for a dot
    double length;

    // From the segment's extent p1 - p0.
    Capsule(double dx, double dy) : ux(1.0), uy(0.0), length(std::sqrt(dx * dx + dy * dy)) {
        if (length > 0.0) {
            ux = dx / length;
            uy = dy / length;
        }
    }

    // Distance from (x, y) to the nearest point of the segment.
    double distance(double x, double y) const {
        const double s = std::min(std::max(x * ux + y * uy, 0.0), length);
        const double fx = x - s * ux;
        const double fy = y - s * uy;
        return std::sqrt(fx * fx + fy * fy);
    }
};

// The rectangle sLo <= s <= sHi, |n| <= nMax of a capsule, row by row: the x
// range on a row at height y is linear in y, so its bounds are set up once.
class Slab {
public:
    Slab(const Capsule& c, double sLo, double sHi, double nMax) {
        // s = x ux + y uy, n = y ux - x uy.
        along_ = bounds(c.ux, c.uy, sLo, sHi);
        across_ = bounds(-c.uy, c.ux, -nMax, nMax);
    }

    // The x range of the rectangle on the row at height y; lo > hi when the
    // row misses it.
    void row(double y, double& lo, double& hi) const {
        double l1, h1, l2, h2;
        along_.at(y, l1, h1);
        across_.at(y, l2, h2);
        lo = std::max(l1, l2);
        hi = std::min(h1, h2);
    }

    // An x range holding those of the rows at heights y0 to y1 (y0 <= y1).
    void rows(double y0, double y1, double& lo, double& hi) const {
        // Each bound is linear in y, so the widest of its ranges is at an end;
        // a bound of constant k is taken as none.
        double lo1, hi1, lo2, hi2;
        along_.hull(y0, y1, lo1, hi1);
        across_.hull(y0, y1, lo2, hi2);
        lo = std::max(lo1, lo2);
        hi = std::min(hi1, hi2);
    }

#if KELVANE_RASTER_AVX2
    // row() for the four heights in y, with the same roundings.
    KELVANE_AVX2 void rows4(__m256d y, __m256d& lo, __m256d& hi) const {
        __m256d l1, h1, l2, h2;
        along_.at4(y, l1, h1);
        across_.at4(y, l2, h2);
        lo = _mm256_max_pd(l1, l2);
        hi = _mm256_min_pd(h1, h2);
    }
#endif

private:
    // The x with lo <= k x + m y <= hi, as lines in y.
    struct Bound {
        bool constant;   // k is about 0: all x or none, depending on y
        double lo0, hi0; // constant: the range of m y; else x bounds at y = 0
        double slope, m;
        void at(double y, double& lo, double& hi) const {
            if (constant) {
                const double v = m * y;
                const bool in = v >= lo0 && v <= hi0;
                lo = in ? -std::numeric_limits<double>::infinity() : 1.0;
                hi = in ? std::numeric_limits<double>::infinity() : 0.0;
                return;
            }
            lo = lo0 + slope * y;
            hi = hi0 + slope * y;
        }
        void hull(double y0, double y1, double& lo, double& hi) const {
            if (constant) {
                lo = -std::numeric_limits<double>::infinity();
                hi = std::numeric_limits<double>::infinity();
                return;
            }
            lo = lo0 + std::min(slope * y0, slope * y1);
            hi = hi0 + std::max(slope * y0, slope * y1);
        }
#if KELVANE_RASTER_AVX2
        KELVANE_AVX2 void at4(__m256d y, __m256d& lo, __m256d& hi) const {
            if (constant) {
                const __m256d v = _mm256_mul_pd(_mm256_set1_pd(m), y);
                const __m256d in = _mm256_and_pd(_mm256_cmp_pd(v, _mm256_set1_pd(lo0), _CMP_GE_OQ),
                                                 _mm256_cmp_pd(v, _mm256_set1_pd(hi0), _CMP_LE_OQ));
                const double inf = std::numeric_limits<double>::infinity();
                lo = _mm256_blendv_pd(_mm256_set1_pd(1.0), _mm256_set1_pd(-inf), in);
                hi = _mm256_blendv_pd(_mm256_set1_pd(0.0), _mm256_set1_pd(inf), in);
                return;
            }
            const __m256d step = _mm256_mul_pd(_mm256_set1_pd(slope), y);
            lo = _mm256_add_pd(_mm256_set1_pd(lo0), step);
            hi = _mm256_add_pd(_mm256_set1_pd(hi0), step);
        }
#endif
    };
    static Bound bounds(double k, double m, double lo, double hi) {
        if (std::fabs(k) < 1e-9) {
            return {true, lo, hi, 0.0, m};
        }
        const double inv = 1.0 / k;
        const double a = lo * inv;
        const double b = hi * inv;
        return {false, std::min(a, b), std::max(a, b), -m * inv, m};
    }

    Bound along_;
    Bound across_;
};

} // namespace

namespace {

// Shades the pixels of a line's rows by their distance to the segment.
struct LineShader {
    Capsule c;
    double x0;
    double radius;
    uint32_t color;
    int limit; // end of the clipped row
    bool vector;
    bool avx2 = false;
#if KELVANE_RASTER_AVX2
    LineFloats floats;
#endif
#if KELVANE_RASTER_SSE2
    __m128 ux, uy, length, edge;
    __m128i color16;
#endif

    LineShader(const Capsule& capsule, double x, double r, uint32_t colour, int rowEnd,
               const Shading& shading)
        : c(capsule), x0(x), radius(r), color(colour), limit(rowEnd),
          vector(shading.vector && c.length + r < kVectorRange) {
#if KELVANE_RASTER_AVX2
        avx2 = vector && shading.wide && haveAvx2();
        floats = {static_cast<float>(c.ux), static_cast<float>(c.uy), static_cast<float>(c.length),
                  static_cast<float>(r + 0.5), colour};
#endif
#if KELVANE_RASTER_SSE2
        ux = _mm_set1_ps(static_cast<float>(c.ux));
        uy = _mm_set1_ps(static_cast<float>(c.uy));
        length = _mm_set1_ps(static_cast<float>(c.length));
        edge = _mm_set1_ps(static_cast<float>(r + 0.5));
        color16 = unpackColor(color);
#endif
    }

    // Pixels first..last of the row at height dy from p0.
    void shade(uint32_t* row, int first, int last, double dy) const {
#if KELVANE_RASTER_SSE2
        if (vector) {
            const __m128 fdy = _mm_set1_ps(static_cast<float>(dy));
            const __m128 dyuy = _mm_mul_ps(fdy, uy);
            __m128 dx = _mm_add_ps(_mm_set1_ps(static_cast<float>(first - x0)), lanes());
            for (int x = first; x <= last; x += 4, dx = _mm_add_ps(dx, _mm_set1_ps(4.0f))) {
                const int n = last - x + 1;
                if (n < 4 && x + 4 > limit) {
                    scalar(row, x, last, dy);
                    return;
                }
                // Nearest point of the segment: s along it, clamped to its ends.
                __m128 sv = _mm_add_ps(_mm_mul_ps(dx, ux), dyuy);
                sv = _mm_min_ps(_mm_max_ps(sv, _mm_setzero_ps()), length);
                const __m128 fx = _mm_sub_ps(dx, _mm_mul_ps(sv, ux));
                const __m128 fy = _mm_sub_ps(fdy, _mm_mul_ps(sv, uy));
                const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(fx, fx), _mm_mul_ps(fy, fy)));
                uint32_t* p = row + x;
                const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                store(p, mix2x4(old, color16, coverage4(_mm_sub_ps(edge, d))), old, n);
            }
            return;
        }
#endif
        scalar(row, first, last, dy);
    }

    void scalar(uint32_t* row, int first, int last, double dy) const {
        double dx = first - x0;
        for (int x = first; x <= last; ++x, dx += 1.0) {
            const int w = coverage(c.distance(dx, dy) - radius);
            row[x] = mix2(row[x], color, w);
        }
    }
};

} // namespace

namespace {

// The rows of a line: each row's touched pixels are shaded; a split line has
// the covered middle of its rows filled instead.
struct LineRows {
    const Target& t;
    Span rows;
    const Slab& touched;
    const Slab& full;
    bool split;
    double x0, y0;
    uint32_t color;
};

// Inlined into its callers, so that a caller built for AVX2 gets the row loop
// and its shading in one piece.
template <class Shade> KELVANE_INLINE void scanLine(const LineRows& l, Shade shade) {
    const Target& t = l.t;
    for (int y = l.rows.first; y <= l.rows.last; ++y) {
        uint32_t* row = t.bits + static_cast<long>(y) * t.stride;
        const double dy = y - l.y0;
        double lo, hi;
        l.touched.row(dy, lo, hi);
        const Span touched = pixelSpan(t, l.x0 + lo, l.x0 + hi);
        if (touched.empty()) {
            continue;
        }
        Span full{1, 0};
        if (l.split) {
            l.full.row(dy, lo, hi);
            full = pixelSpan(t, l.x0 + lo, l.x0 + hi);
        }
        if (full.empty()) {
            shade(row, touched.first, touched.last, dy);
            continue;
        }
        shade(row, touched.first, full.first - 1, dy);
        fill(row, full.first, full.last, l.color);
        shade(row, full.last + 1, touched.last, dy);
    }
}

#if KELVANE_RASTER_AVX2
// The touched pixels of four rows from y on, as pixelSpan gives them.
KELVANE_AVX2 inline void spans4(const LineRows& l, int y, int first[4], int last[4]) {
    const __m256d dy = _mm256_sub_pd(
        _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(y), _mm_setr_epi32(0, 1, 2, 3))),
        _mm256_set1_pd(l.y0));
    __m256d lo, hi;
    l.touched.rows4(dy, lo, hi);
    const __m256d x0 = _mm256_set1_pd(l.x0);
    pixelSpans4(l.t, _mm256_add_pd(x0, lo), _mm256_add_pd(x0, hi), _mm256_setzero_pd(), first,
                last);
}

// The rows of a line that is not split, the shading as LineShader's: spans
// are found four rows at a time, and rows of at most four touched pixels are
// shaded two rows at a time in the halves of eight lanes.
// A narrow line's coverage of eight pixels, at dx, dy from its start.
struct ThinLine8 {
    __m256 ux, uy, length, edge;

    KELVANE_AVX2 explicit ThinLine8(const LineFloats& f)
        : ux(_mm256_set1_ps(f.ux)), uy(_mm256_set1_ps(f.uy)), length(_mm256_set1_ps(f.length)),
          edge(_mm256_set1_ps(f.edge)) {}

    KELVANE_AVX2 __m256i cover(__m256 dx, __m256 dy) const {
        // Nearest point of the segment: s along it, clamped to its ends.
        __m256 sv = _mm256_add_ps(_mm256_mul_ps(dx, ux), _mm256_mul_ps(dy, uy));
        sv = _mm256_min_ps(_mm256_max_ps(sv, _mm256_setzero_ps()), length);
        const __m256 fx = _mm256_sub_ps(dx, _mm256_mul_ps(sv, ux));
        const __m256 fy = _mm256_sub_ps(dy, _mm256_mul_ps(sv, uy));
        const __m256 d =
            _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(fx, fx), _mm256_mul_ps(fy, fy)));
        return coverage8(_mm256_sub_ps(edge, d));
    }
};

KELVANE_AVX2 void scanThin8(const LineRows& l, const LineShader& shader) {
    const ThinLine8 thin(shader.floats);
    const __m256i c = unpackColor8(shader.floats.color);
    const Target& t = l.t;
    const int limit = t.right;
    auto kernel = [&](__m256 dx, __m256 dyv, __m256i old)
                      KELVANE_AVX2 { return mix2x8(old, c, thin.cover(dx, dyv)); };
    HeldRow held;
    for (int y0 = l.rows.first; y0 <= l.rows.last; y0 += 4) {
        int first[4], last[4];
        spans4(l, y0, first, last);
        const int count = std::min(4, l.rows.last - y0 + 1);
        for (int i = 0; i < count; ++i) {
            const int a = first[i], b = last[i];
            if (a > b) {
                continue;
            }
            const int y = y0 + i;
            uint32_t* row = t.bits + static_cast<long>(y) * t.stride;
            const double dy = y - l.y0;
            if (b - a < 4 && a + 4 <= limit) {
                shadeShortRow(held, row, a, b, dy, l.x0, kernel);
            } else if (b - a < 4) {
                // At the end of the clipped row the four-pixel path stops short.
                shader.shade(row, a, b, dy);
            } else {
                const __m256 dyv = _mm256_set1_ps(static_cast<float>(dy));
                run8(row, a, b, limit, static_cast<float>(a - l.x0),
                     [&](__m256 dx, __m256i old) KELVANE_AVX2 { return kernel(dx, dyv, old); });
            }
        }
    }
    if (held.row) {
        shader.shade(held.row, held.first, held.last, held.value);
    }
}

KELVANE_AVX2 void scanLine8(const LineRows& l, const LineShader& shader) {
    const LineFloats& f = shader.floats;
    const __m256 uxv = _mm256_set1_ps(f.ux);
    const __m256 uyv = _mm256_set1_ps(f.uy);
    const __m256 lengthv = _mm256_set1_ps(f.length);
    const __m256 edgev = _mm256_set1_ps(f.edge);
    const __m256i c = unpackColor8(f.color);
    const int limit = l.t.right;
    scanLine(l, [&](uint32_t* row, int first, int last, double dy) KELVANE_AVX2 {
        // Short runs (the sides of a split row) stay with four at a time.
        if (last - first < 4) {
            shader.shade(row, first, last, dy);
            return;
        }
        const __m256 dyv = _mm256_set1_ps(static_cast<float>(dy));
        const __m256 dyuy = _mm256_mul_ps(dyv, uyv);
        run8(row, first, last, limit, static_cast<float>(first - l.x0),
             [&](__m256 dx, __m256i old) KELVANE_AVX2 {
                 // Nearest point of the segment: s along it, clamped to its ends.
                 __m256 sv = _mm256_add_ps(_mm256_mul_ps(dx, uxv), dyuy);
                 sv = _mm256_min_ps(_mm256_max_ps(sv, _mm256_setzero_ps()), lengthv);
                 const __m256 fx = _mm256_sub_ps(dx, _mm256_mul_ps(sv, uxv));
                 const __m256 fy = _mm256_sub_ps(dyv, _mm256_mul_ps(sv, uyv));
                 const __m256 d =
                     _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(fx, fx), _mm256_mul_ps(fy, fy)));
                 return mix2x8(old, c, coverage8(_mm256_sub_ps(edgev, d)));
             });
    });
}

// Blends a narrow line's stencil at (x, y).
void drawLineStencil(const Target& t, const Stencil& s, int x, int y, uint32_t color) {
    const __m128i color4 = unpackColor(color);
    drawStencil(t, s, x, y, [&](__m128i old, const Stencil::Row& r, int k) {
        return mix2x4(old, color4, weights4(s.weights.data() + r.at + k));
    });
}

// Makes the stencil of the narrow line from the origin to (dx, dy), width pixels wide, as
// line() and scanThin8 draw it.
KELVANE_AVX2 void makeLineStencil(Stencil& stencil, uint64_t key, double dx, double dy,
                                  double width) {
    const Capsule c(dx, dy);
    const double outer = width / 2.0 + 0.5;
    const Slab touched(c, -outer, c.length + outer, outer);
    const ThinLine8 thin(LineFloats{static_cast<float>(c.ux), static_cast<float>(c.uy),
                                    static_cast<float>(c.length),
                                    static_cast<float>(width / 2.0 + 0.5), 0u});
    const int top = static_cast<int>(std::ceil(std::min(0.0, dy) - outer));
    const int bottom = static_cast<int>(std::floor(std::max(0.0, dy) + outer));
    stencil.start(key, top);
    alignas(32) int32_t cover[8];
    for (int y = top; y <= bottom; ++y) {
        double lo, hi;
        touched.row(y, lo, hi);
        if (!stencil.addRow(lo, hi)) {
            return;
        }
        const Stencil::Row row = stencil.rows.back();
        const __m256 dyv = _mm256_set1_ps(static_cast<float>(y));
        for (int x = row.first; x <= row.last; x += 8) {
            const __m256 dxv = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(x)), lanes8());
            _mm256_store_si256(reinterpret_cast<__m256i*>(cover), thin.cover(dxv, dyv));
            for (int i = 0; i < 8 && x + i <= row.last; ++i) {
                stencil.weights.push_back(static_cast<uint16_t>(cover[i]));
            }
        }
    }
    stencil.finish();
}

// Lines whose ends lie farther apart than this on either axis draw without stencils.
constexpr double kStencilLine = 32.0;

// Draws a narrow line of whole-pixel ends and width from its stencil, made if need be;
// false where it cannot be (the caller draws it then).
KELVANE_AVX2 bool stencilLine(const Target& t, double x0, double y0, double x1, double y1,
                              double width, uint32_t color) {
    const double dx = x1 - x0, dy = y1 - y0;
    if (!whole(x0) || !whole(y0) || !whole(x1) || !whole(y1) || !whole(width) ||
        !(std::fabs(x0) < kStencilPlace) || !(std::fabs(y0) < kStencilPlace) ||
        !(std::fabs(dx) <= kStencilLine) || !(std::fabs(dy) <= kStencilLine)) {
        return false;
    }
    const uint64_t key = 2u | static_cast<uint64_t>(width) << 2 |
                         static_cast<uint64_t>(dx + kStencilLine) << 8 |
                         static_cast<uint64_t>(dy + kStencilLine) << 16;
    Stencil* stencil = stencilSlot(key);
    if (!stencil) {
        return false;
    }
    if (stencil->key != key) {
        try {
            makeLineStencil(*stencil, key, dx, dy, width);
        } catch (const std::bad_alloc&) {
            stencil->usable = false; // drawn anew, as without the room
        }
    }
    const int ix = static_cast<int>(x0), iy = static_cast<int>(y0);
    if (!stencil->usable || ix + stencil->maxLast + 4 > t.right) {
        return false;
    }
    drawLineStencil(t, *stencil, ix, iy, color);
    return true;
}
#endif

} // namespace

void ellipseInBox(const Target& t, double l, double tp, double r, double b, double penWidth,
                  uint32_t pen, uint32_t brush) {
    ellipse(t, (l + r) / 2.0 - 0.5, (tp + b) / 2.0 - 0.5, (r - l) / 2.0, (b - tp) / 2.0, penWidth,
            pen, brush);
}

void line(const Target& t, double x0, double y0, double x1, double y1, double width,
          uint32_t color) {
    if (t.bits == nullptr || !(width > 0.0) || !std::isfinite(x0 + y0 + x1 + y1 + width)) {
        return;
    }
#if KELVANE_RASTER_AVX2
    // Narrow lines, which scanThin8 draws (as below, with the same choice of path).
    if (t.shading.vector && t.shading.wide && width < 9.0 && haveAvx2() &&
        stencilLine(t, x0, y0, x1, y1, width, color)) {
        return;
    }
#endif
    const Capsule c(x1 - x0, y1 - y0);
    const double radius = width / 2.0;
    const double outer = radius + 0.5; // pixels closer than this are touched
    const double inner = radius - 0.5; // pixels this close are covered
    // Touched pixels lie in the capsule's bounding rectangle; covered ones
    // include the band beside the segment. The rest is shaded exactly.
    const Slab touchedSlab(c, -outer, c.length + outer, outer);
    const LineShader shader(c, x0, radius, color, t.right, t.shading);
    // Narrow lines are nearly all edge: shading their whole rows several
    // pixels at a time beats splitting off the covered middle.
    const bool split = inner >= 0.0 && c.length > 0.0 && !(shader.vector && width < 9.0);
    const Slab fullSlab = split ? Slab(c, 0.0, c.length, inner) : touchedSlab;
    const LineRows rows{t,           rowSpan(t, std::min(y0, y1) - outer, std::max(y0, y1) + outer),
                        touchedSlab, fullSlab,
                        split,       x0,
                        y0,          color};
#if KELVANE_RASTER_AVX2
    if (shader.avx2) {
        if (split) {
            scanLine8(rows, shader);
        } else {
            scanThin8(rows, shader);
        }
        return;
    }
#endif
    scanLine(rows, [&](uint32_t* row, int first, int last, double dy) {
        shader.shade(row, first, last, dy);
    });
}

#if KELVANE_RASTER_AVX2
namespace {

// mask() eight pixels at a time, for the rows top..bottom - 1 and columns
// left..right - 1 of the image.
KELVANE_AVX2 void mask8(const Target& t, int x, int y, const uint8_t* coverage, int stride,
                        int left, int right, int top, int bottom, uint32_t color) {
    const __m256i color8 = unpackColor8(color);
    const __m256i index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int row = top; row < bottom; ++row) {
        uint32_t* line = t.bits + static_cast<long>(row) * t.stride;
        const uint8_t* m = coverage + static_cast<long>(row - y) * stride;
        int col = left;
        // Groups whose eight pixels lie in the clipped row; lanes past right
        // get no coverage and keep what they had.
        for (; col < right && col + 8 <= t.right; col += 8) {
            const int n = std::min(right - col, 8);
            const int offset = col - x;
            __m128i bytes;
            if (offset + 8 <= stride) {
                bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + offset));
            } else {
                uint64_t v = 0;
                for (int k = 0; k < n; ++k) {
                    v |= static_cast<uint64_t>(m[offset + k]) << (8 * k);
                }
                bytes = _mm_cvtsi64_si128(static_cast<long long>(v));
            }
            const __m256i a = _mm256_and_si256(_mm256_cvtepu8_epi32(bytes),
                                               _mm256_cmpgt_epi32(_mm256_set1_epi32(n), index));
            if (_mm256_testz_si256(a, a)) {
                continue;
            }
            const __m256i weight = _mm256_add_epi32(a, _mm256_srli_epi32(a, 7));
            const __m256i keep = _mm256_cmpeq_epi32(a, _mm256_setzero_si256());
            auto* p = reinterpret_cast<__m256i*>(line + col);
            const __m256i old = _mm256_loadu_si256(p);
            _mm256_storeu_si256(p, _mm256_blendv_epi8(mix2x8(old, color8, weight), old, keep));
        }
        // At the end of the clipped row, one pixel at a time.
        for (; col < right; ++col) {
            const int a = m[col - x];
            if (a != 0) {
                line[col] = mix2(line[col], color, a + (a >> 7));
            }
        }
    }
}

} // namespace
#endif

void mask(const Target& t, int x, int y, const uint8_t* coverage, int stride, int w, int h,
          uint32_t color) {
    if (t.bits == nullptr || coverage == nullptr) {
        return;
    }
    const int left = std::max(x, t.left);
    const int right = std::min(x + w, t.right);
    const int top = std::max(y, t.top);
    const int bottom = std::min(y + h, t.bottom);
#if KELVANE_RASTER_AVX2
    if (t.shading.vector && t.shading.wide && haveAvx2()) {
        mask8(t, x, y, coverage, stride, left, right, top, bottom, color);
        return;
    }
#endif
#if KELVANE_RASTER_SSE2
    const __m128i color16 = unpackColor(color);
#endif
    for (int row = top; row < bottom; ++row) {
        uint32_t* line = t.bits + static_cast<long>(row) * t.stride;
        const uint8_t* m = coverage + static_cast<long>(row - y) * stride;
        int col = left;
#if KELVANE_RASTER_SSE2
        // Four pixels at a time, without a branch per pixel: text masks are
        // mostly edge. Pixels under no coverage keep what they had; the
        // last group, when short, is cut by a lane mask.
        if (t.shading.vector) {
            for (; col < right; col += 4) {
                const int n = std::min(right - col, 4);
                if (n < 4 && col + 4 > t.right) {
                    break;
                }
                uint32_t bytes = 0;
                if (n == 4) {
                    std::memcpy(&bytes, m + (col - x), 4);
                } else {
                    for (int k = 0; k < n; ++k) {
                        bytes |= static_cast<uint32_t>(m[col - x + k]) << (8 * k);
                    }
                }
                if (bytes == 0) {
                    continue;
                }
                const __m128i zero = _mm_setzero_si128();
                const __m128i a = _mm_unpacklo_epi16(
                    _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(bytes)), zero), zero);
                const __m128i weight = _mm_add_epi32(a, _mm_srli_epi32(a, 7));
                const __m128i keep = _mm_cmpeq_epi32(a, zero);
                auto* p = reinterpret_cast<__m128i*>(line + col);
                const __m128i old = _mm_loadu_si128(p);
                const __m128i out = mix2x4(old, color16, weight);
                _mm_storeu_si128(
                    p, _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, out)));
            }
        }
#endif
        for (; col < right; ++col) {
            const int a = m[col - x];
            if (a != 0) {
                line[col] = mix2(line[col], color, a + (a >> 7));
            }
        }
    }
}

namespace {

// Margins of the cover's tests, in pixels: what a drawing may touch is taken
// this much wider, what it covers this much narrower, well beyond the
// rounding of any shading path. Beyond MaxSolid pixels single precision is
// too coarse to be sure of full coverage, and nothing is covered.
constexpr double kSlack = 0.001;
constexpr double kSolidMargin = 0.51;
constexpr double kMaxSolid = 2048.0;

// Columns [first, last] whose centres lie in [lo, hi], for any doubles.
inline bool columns(double lo, double hi, int& first, int& last) {
    if (!(lo <= hi) || hi < -1e9 || lo > 1e9) {
        return false;
    }
    first = ceilInt(std::max(lo, -1e9));
    last = floorInt(std::min(hi, 1e9));
    return first <= last;
}

// Rows [first, last] whose centres lie in [lo, hi], cut to top..bottom - 1.
inline bool rowRange(double lo, double hi, int top, int bottom, int& first, int& last) {
    if (!(lo <= hi) || hi < top || lo > bottom - 1) {
        return false;
    }
    first = ceilInt(std::max(lo, static_cast<double>(top)));
    last = floorInt(std::min(hi, static_cast<double>(bottom - 1)));
    return first <= last;
}

} // namespace

void Cover::reset(const Target& t) {
    left_ = t.left;
    top_ = t.top;
    right_ = std::max(t.right, t.left);
    bottom_ = std::max(t.bottom, t.top);
    words_ = (right_ - left_ + 63) / 64;
    summary_ = (words_ + 63) / 64;
    tileWords_ = (words_ * 4 + 63) / 64;
    const size_t rows = static_cast<size_t>(bottom_ - top_);
    bits_.assign(rows * static_cast<size_t>(words_), 0);
    full_.assign(rows * static_cast<size_t>(summary_), 0);
    tiles_.assign((rows + 15) / 16 * static_cast<size_t>(tileWords_), 0);
    // Pixels right of the clip rectangle are never drawn: covered from the start.
    const int tail = (right_ - left_) & 63;
    if (tail != 0) {
        for (size_t row = 0; row < rows; ++row) {
            bits_[row * static_cast<size_t>(words_) + static_cast<size_t>(words_ - 1)] = ~0ULL
                                                                                         << tail;
        }
    }
}

bool Cover::tilesCovered(int left, int top, int right, int bottom) const {
    left = std::max(left, left_) - left_;
    right = std::min(right, right_ - 1) - left_;
    top = std::max(top, top_) - top_;
    bottom = std::min(bottom, bottom_ - 1) - top_;
    if (left > right || top > bottom) {
        return true;
    }
    const int a = left >> 4, b = right >> 4;
    for (int tr = top >> 4; tr <= bottom >> 4; ++tr) {
        const uint64_t* row = tiles_.data() + static_cast<size_t>(tr) * tileWords_;
        for (int w = a >> 6; w <= b >> 6; ++w) {
            uint64_t m = ~0ULL;
            if (w == a >> 6) {
                m &= ~0ULL << (a & 63);
            }
            if (w == b >> 6) {
                m &= ~0ULL >> (63 - (b & 63));
            }
            if ((row[w] & m) != m) {
                return false;
            }
        }
    }
    return true;
}

void Cover::markTiles(int left, int top, int right, int bottom) {
    left = std::max(left, left_) - left_;
    right = std::min(right, right_ - 1) - left_;
    top = std::max(top, top_) - top_;
    bottom = std::min(bottom, bottom_ - 1) - top_;
    if (left > right || top > bottom) {
        return;
    }
    const int rows = bottom_ - top_;
    for (int tr = top >> 4; tr <= bottom >> 4; ++tr) {
        const int first = tr * 16, last = std::min(first + 16, rows);
        uint64_t* tiles = tiles_.data() + static_cast<size_t>(tr) * tileWords_;
        for (int w = left >> 6; w <= right >> 6; ++w) {
            // The tile's rows below the clip rectangle are never drawn.
            uint64_t all = ~0ULL;
            for (int y = first; y < last; ++y) {
                all &= bits_[static_cast<size_t>(y) * words_ + static_cast<size_t>(w)];
            }
            for (int g = 0; g < 4; ++g) {
                if (((all >> (16 * g)) & 0xFFFF) == 0xFFFF) {
                    const int tile = w * 4 + g;
                    tiles[tile >> 6] |= 1ULL << (tile & 63);
                }
            }
        }
    }
}

bool Cover::covered(int row, int first, int last) const {
    if (row < top_ || row >= bottom_) {
        return true;
    }
    first = std::max(first, left_) - left_;
    last = std::min(last, right_ - 1) - left_;
    if (first > last) {
        return true;
    }
    const uint64_t* bits = bits_.data() + static_cast<size_t>(row - top_) * words_;
    const int a = first >> 6, b = last >> 6;
    const uint64_t lo = ~0ULL << (first & 63);
    const uint64_t hi = ~0ULL >> (63 - (last & 63));
    if (a == b) {
        return (bits[a] & lo & hi) == (lo & hi);
    }
    if ((bits[a] & lo) != lo || (bits[b] & hi) != hi) {
        return false;
    }
    // The whole words between, through the summary.
    const uint64_t* full = full_.data() + static_cast<size_t>(row - top_) * summary_;
    for (int w = a + 1; w < b;) {
        const int end = std::min(b, ((w >> 6) + 1) << 6);
        const int n = end - w;
        const uint64_t m = (n == 64 ? ~0ULL : (1ULL << n) - 1) << (w & 63);
        if ((full[w >> 6] & m) != m) {
            return false;
        }
        w = end;
    }
    return true;
}

void Cover::cover(int row, int first, int last) {
    if (row < top_ || row >= bottom_) {
        return;
    }
    first = std::max(first, left_) - left_;
    last = std::min(last, right_ - 1) - left_;
    if (first > last) {
        return;
    }
    uint64_t* bits = bits_.data() + static_cast<size_t>(row - top_) * words_;
    uint64_t* full = full_.data() + static_cast<size_t>(row - top_) * summary_;
    const int a = first >> 6, b = last >> 6;
    for (int w = a; w <= b; ++w) {
        uint64_t m = ~0ULL;
        if (w == a) {
            m &= ~0ULL << (first & 63);
        }
        if (w == b) {
            m &= ~0ULL >> (63 - (last & 63));
        }
        bits[w] |= m;
        if (bits[w] == ~0ULL) {
            full[w >> 6] |= 1ULL << (w & 63);
        }
    }
}

template <class SpanOf, class HullOf>
bool Cover::spansCovered(int first, int last, SpanOf spanOf, HullOf hullOf, Open& open) const {
    // The first row of a group, from its top or its bottom, that is not covered; or none.
    auto uncovered = [&](int top, int bottom, bool down, int& row) {
        int lo, hi;
        if (!hullOf(top, bottom, lo, hi) || tilesCovered(lo, top, hi, bottom)) {
            return false;
        }
        for (int i = 0; i <= bottom - top; ++i) {
            const int y = down ? top + i : bottom - i;
            int from, to;
            if (spanOf(y, from, to) && !covered(y, from, to)) {
                row = y;
                return true;
            }
        }
        return false;
    };
    auto groupEnd = [&](int row) { return top_ + (row - top_) / 16 * 16 + 15; };
    int group = first;
    for (; group <= last; group = groupEnd(group) + 1) {
        if (uncovered(group, std::min(last, groupEnd(group)), true, open.top)) {
            break;
        }
    }
    if (group > last) {
        return true;
    }
    // From the bottom up to the group of the first.
    for (int end = last;; end = std::max(group, end - (end - top_) % 16 - 1)) {
        const int top = std::max(group, end - (end - top_) % 16);
        if (uncovered(top, end, false, open.bottom)) {
            ++open.bottom;
            return false;
        }
    }
}

bool Cover::ellipseHidden(double cx, double cy, double a, double b, Open& open) const {
    if (!(a > 0.0) || !(b > 0.0) || !std::isfinite(a + b + cx + cy)) {
        return true; // ellipse() draws nothing
    }
    // The rows and spans scanEllipse touches, from the outer edge half a pixel out.
    const double ha = a + 0.5 + kSlack, hb = b + 0.5 + kSlack;
    int first, last;
    if (!rowRange(cy - hb, cy + hb, top_, bottom_, first, last)) {
        return true;
    }
    int x0, x1;
    if (!columns(cx - ha, cx + ha, x0, x1) || tilesCovered(x0, first, x1, last)) {
        return true;
    }
    // The half width at height dy from the centre; negative where none.
    auto half = [&](double dy) {
        const double q = 1.0 - (dy * dy) / (hb * hb);
        return q >= 0.0 ? ha * std::sqrt(q) : -1.0;
    };
    return spansCovered(
        first, last,
        [&](int y, int& from, int& to) {
            const double h = half(y - cy);
            return h >= 0.0 && columns(cx - h, cx + h, from, to);
        },
        [&](int top, int bottom, int& from, int& to) {
            // The widest of the rows is the nearest the centre.
            const double h = half(std::max({top - cy, cy - bottom, 0.0}));
            return h >= 0.0 && columns(cx - h, cx + h, from, to);
        },
        open);
}

void Cover::addEllipse(double cx, double cy, double a, double b) {
    // Circles only: an ellipse's edge distance is an estimate.
    const double r = a - kSolidMargin;
    if (a != b || !(r > 0.0) || a > kMaxSolid || !std::isfinite(cx + cy)) {
        return;
    }
    int first, last;
    if (!rowRange(cy - r, cy + r, top_, bottom_, first, last)) {
        return;
    }
    for (int y = first; y <= last; ++y) {
        const double dy = y - cy;
        const double q = r * r - dy * dy;
        if (q < 0.0) {
            continue;
        }
        const double h = std::sqrt(q);
        int x0, x1;
        if (columns(cx - h, cx + h, x0, x1)) {
            cover(y, x0, x1);
        }
    }
    int x0, x1;
    if (columns(cx - r, cx + r, x0, x1)) {
        markTiles(x0, first, x1, last);
    }
}

bool Cover::lineHidden(double x0, double y0, double x1, double y1, double width, Open& open) const {
    if (!(width > 0.0) || !std::isfinite(x0 + y0 + x1 + y1 + width)) {
        return true; // line() draws nothing
    }
    // The rows and the rectangle about the capsule that line() scans.
    const Capsule c(x1 - x0, y1 - y0);
    const double outer = width / 2.0 + 0.5 + kSlack;
    const Slab touched(c, -outer, c.length + outer, outer);
    int first, last;
    if (!rowRange(std::min(y0, y1) - outer, std::max(y0, y1) + outer, top_, bottom_, first, last)) {
        return true;
    }
    int a, b;
    if (!columns(std::min(x0, x1) - outer, std::max(x0, x1) + outer, a, b) ||
        tilesCovered(a, first, b, last)) {
        return true;
    }
    return spansCovered(
        first, last,
        [&](int y, int& from, int& to) {
            double lo, hi;
            touched.row(y - y0, lo, hi);
            return columns(x0 + lo, x0 + hi, from, to);
        },
        [&](int top, int bottom, int& from, int& to) {
            double lo, hi;
            touched.rows(top - y0, bottom - y0, lo, hi);
            return columns(x0 + lo, x0 + hi, from, to);
        },
        open);
}

void Cover::addLine(double x0, double y0, double x1, double y1, double width) {
    const double r = width / 2.0 - kSolidMargin;
    const Capsule c(x1 - x0, y1 - y0);
    if (!(r > 0.0) || !std::isfinite(x0 + y0 + x1 + y1) || c.length + width > kMaxSolid) {
        return;
    }
    // The capsule of radius r is convex: on each row, the hull of the spans of
    // its rectangle and its two end discs.
    const Slab middle(c, 0.0, c.length, r);
    int first, last;
    if (!rowRange(std::min(y0, y1) - r, std::max(y0, y1) + r, top_, bottom_, first, last)) {
        return;
    }
    const double ex = x1 - x0;
    for (int y = first; y <= last; ++y) {
        const double dy0 = y - y0, dy1 = y - y1;
        double lo, hi;
        middle.row(dy0, lo, hi);
        if (!(lo <= hi)) {
            lo = std::numeric_limits<double>::infinity();
            hi = -lo;
        }
        const double q0 = r * r - dy0 * dy0;
        if (q0 >= 0.0) {
            const double h = std::sqrt(q0);
            lo = std::min(lo, -h);
            hi = std::max(hi, h);
        }
        const double q1 = r * r - dy1 * dy1;
        if (q1 >= 0.0) {
            const double h = std::sqrt(q1);
            lo = std::min(lo, ex - h);
            hi = std::max(hi, ex + h);
        }
        int a, b;
        if (columns(x0 + lo, x0 + hi, a, b)) {
            cover(y, a, b);
        }
    }
    int a, b;
    if (columns(std::min(x0, x1) - r, std::max(x0, x1) + r, a, b)) {
        markTiles(a, first, b, last);
    }
}

bool Cover::rectHidden(int left, int top, int right, int bottom, Open& open) const {
    return spansCovered(
        std::max(top, top_), std::min(bottom, bottom_) - 1,
        [&](int, int& from, int& to) {
            from = left;
            to = right - 1;
            return from <= to;
        },
        [&](int, int, int& from, int& to) {
            from = left;
            to = right - 1;
            return from <= to;
        },
        open);
}

void Cover::addRect(int left, int top, int right, int bottom) {
    for (int y = std::max(top, top_); y < std::min(bottom, bottom_); ++y) {
        cover(y, left, right - 1);
    }
    markTiles(left, top, right - 1, bottom - 1);
}

// ---------------------------------------------------------------- triangles

namespace {

struct Corner {
    double x, y;
};

// The part of the polygon p[0 .. n) on the side of the line x * ax + y * ay <= c, into out;
// its corner count. A convex clip keeps any polygon's area exact.
int clipHalf(const Corner* p, int n, double ax, double ay, double c, Corner* out) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const Corner& a = p[i];
        const Corner& b = p[i + 1 < n ? i + 1 : 0];
        const double da = a.x * ax + a.y * ay - c;
        const double db = b.x * ax + b.y * ay - c;
        if (da <= 0.0)
            out[m++] = a;
        if ((da < 0.0 && db > 0.0) || (da > 0.0 && db < 0.0)) {
            const double s = da / (da - db);
            out[m++] = {a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s};
        }
    }
    return m;
}

// The area of the pixel square [x0, x0 + 1] x [y0, y0 + 1] inside the edges of mask (edge i
// keeps the points where ex[i] x + ey[i] y + e0[i] >= 0): the square clipped by the edges that
// cross it, the others holding it whole.
double areaInPixel(const double* ex, const double* ey, const double* e0, int mask, double x0,
                   double y0) {
    Corner a[8] = {{x0, y0}, {x0 + 1.0, y0}, {x0 + 1.0, y0 + 1.0}, {x0, y0 + 1.0}}, b[8];
    int n = 4;
    Corner* from = a;
    Corner* to = b;
    for (int i = 0; i < 3; ++i) {
        if (!(mask & (1 << i)))
            continue;
        n = clipHalf(from, n, -ex[i], -ey[i], e0[i], to);
        std::swap(from, to);
    }
    double twice = 0.0;
    for (int i = 0; i < n; ++i) {
        const Corner& p = from[i];
        const Corner& q = from[i + 1 < n ? i + 1 : 0];
        twice += p.x * q.y - q.x * p.y;
    }
    return std::fabs(twice) / 2.0;
}

// Narrows columns first..last of a row to those a pixel's distances d = ex[i] (col + 0.5) +
// r[i] may put inside side * reach[i] of every edge, a column to spare each way: what the
// caller then tests pixel by pixel is the few columns at each end. An edge nearly along the
// row narrows nothing (its bound would carry the row's rounding).
void rowSpanInside(const double* ex, const double* r, const double* reach, double side, int& first,
                   int& last) {
    double lo = first, hi = last;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(ex[i]) < 1e-6)
            continue;
        const double at = (side * reach[i] - r[i]) / ex[i] - 0.5; // where d crosses the bound
        if (ex[i] > 0.0)
            lo = std::max(lo, at - 1.0);
        else
            hi = std::min(hi, at + 1.0);
    }
    if (lo > hi) {
        last = first - 1;
        return;
    }
    first = std::max(first, static_cast<int>(std::floor(lo)));
    last = std::min(last, static_cast<int>(std::ceil(hi)));
}

// A triangle's edges: each one's distance from a pixel's centre, positive inside. A pixel as
// far inside an edge as the pixel's square reaches along the edge's normal (reach) lies wholly
// inside it, one as far outside wholly outside; a pixel that only one edge crosses is covered
// as a square cut by one line, in closed form; only pixels near a corner are clipped.
struct Edges {
    double ex[3], ey[3], e0[3], reach[3], flat[3], across[3];

    // False when the corners enclose no area.
    bool make(const Corner (&c)[3]) {
        const double turn =
            (c[1].x - c[0].x) * (c[2].y - c[0].y) - (c[1].y - c[0].y) * (c[2].x - c[0].x);
        if (turn == 0.0)
            return false;
        for (int i = 0; i < 3; ++i) {
            const Corner& a = c[i];
            const Corner& b = c[(i + 1) % 3];
            const double length = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
            const double sign = turn > 0.0 ? 1.0 : -1.0;
            ex[i] = -(b.y - a.y) / length * sign;
            ey[i] = (b.x - a.x) / length * sign;
            e0[i] = -(ex[i] * a.x + ey[i] * a.y);
            const double u = std::max(std::fabs(ex[i]), std::fabs(ey[i]));
            const double v = std::min(std::fabs(ex[i]), std::fabs(ey[i]));
            reach[i] = (u + v) / 2.0;
            flat[i] = (u - v) / 2.0;
            across[i] = u;
        }
        return true;
    }
    // The part of a square on the inside of edge i, its centre s inside.
    double cut(int i, double s) const {
        if (std::fabs(s) <= flat[i])
            return 0.5 + s / across[i];
        const double t = reach[i] - std::fabs(s);
        const double u = across[i], v = 2.0 * reach[i] - u;
        const double corner = t * t / (2.0 * u * v);
        return s > 0.0 ? 1.0 - corner : corner;
    }
    // The weight 0..256 of pixel (col, row), d its distances, wholly outside no edge.
    int weight(const double (&d)[3], int col, int row) const {
        int crossing = 0, crossings = 0, mask = 0;
        for (int i = 0; i < 3; ++i)
            if (d[i] < reach[i]) {
                crossing = i;
                mask |= 1 << i;
                ++crossings;
            }
        const double area = crossings == 0   ? 1.0
                            : crossings == 1 ? cut(crossing, d[crossing])
                                             : areaInPixel(ex, ey, e0, mask, col, row);
        return static_cast<int>(std::min(area, 1.0) * 256.0 + 0.5);
    }
};

inline void blendWeight(uint32_t& pixel, uint32_t solid, int w) {
    if (w >= 256)
        pixel = solid;
    else if (w > 0)
        pixel = mix2(pixel, solid, w);
}

// The rows top..bottom - 1 and columns left..right - 1 of the triangle, in the target's
// coordinates: each row three spans, the pixels some edge crosses on either side worked out
// one at a time and between them those wholly inside filled as a run. A pixel's distances are
// worked out as the one-pixel test does, so the spans hold the pixels it would find.
void triangleRows(const Target& t, const Edges& e, int left, int top, int right, int bottom,
                  uint32_t solid) {
    for (int row = top; row < bottom; ++row) {
        uint32_t* line = t.bits + static_cast<long>(row) * t.stride;
        const double py = row + 0.5;
        const double r[3] = {e.ey[0] * py + e.e0[0], e.ey[1] * py + e.e0[1],
                             e.ey[2] * py + e.e0[2]};
        const auto distance = [&](int i, int col) { return e.ex[i] * (col + 0.5) + r[i]; };
        const auto outside = [&](int col) {
            return distance(0, col) <= -e.reach[0] || distance(1, col) <= -e.reach[1] ||
                   distance(2, col) <= -e.reach[2];
        };
        const auto inside = [&](int col) {
            return distance(0, col) >= e.reach[0] && distance(1, col) >= e.reach[1] &&
                   distance(2, col) >= e.reach[2];
        };
        int first = left, last = right - 1;
        rowSpanInside(e.ex, r, e.reach, -1.0, first, last);
        while (first <= last && outside(first))
            ++first;
        while (first <= last && outside(last))
            --last;
        int solidFirst = first, solidLast = last;
        rowSpanInside(e.ex, r, e.reach, 1.0, solidFirst, solidLast);
        while (solidFirst <= solidLast && !inside(solidFirst))
            ++solidFirst;
        while (solidFirst <= solidLast && !inside(solidLast))
            --solidLast;
        if (solidFirst > solidLast)
            solidFirst = solidLast = last + 1; // no run: every pixel an edge's
        const auto edgePixel = [&](int col) {
            const double d[3] = {distance(0, col), distance(1, col), distance(2, col)};
            blendWeight(line[col], solid, e.weight(d, col, row));
        };
        for (int col = first; col < solidFirst; ++col)
            edgePixel(col);
        if (solidFirst <= solidLast && solidLast <= last)
            fill(line, solidFirst, solidLast, solid);
        for (int col = solidLast + 1; col <= last; ++col)
            edgePixel(col);
    }
}

// A small triangle whose corners are whole pixels (an arrow's head): its weights are worked
// out in its own box, corner (0, 0) the box's top left pixel, so that they are the same
// wherever it is drawn, and kept by shape; drawing it blends them. Per thread, the shapes
// last drawn, in a table by shape where a shape takes the place of another with its index.
constexpr int kKeptSide = 32; // a kept shape's box is at most this wide and high
constexpr int kKeptIndexBits = 11;

struct KeptShape {
    uint32_t key = UINT32_MAX; // the corners, 5 bits a coordinate; none uses all 32 bits
    int width = 0, height = 0;
    std::vector<int32_t> weights; // by rows
};

const KeptShape& keptShape(const int (&x)[3], const int (&y)[3]) {
    thread_local std::vector<KeptShape> kept(size_t{1} << kKeptIndexBits);
    uint32_t key = 0;
    for (int i = 0; i < 3; ++i)
        key = (key << 10) | static_cast<uint32_t>(x[i] << 5 | y[i]);
    KeptShape& shape = kept[(key * 2654435761u) >> (32 - kKeptIndexBits)];
    if (shape.key == key)
        return shape;
    shape.key = UINT32_MAX; // until its weights are made
    shape.width = std::max({x[0], x[1], x[2]}) + 1;
    shape.height = std::max({y[0], y[1], y[2]}) + 1;
    shape.weights.assign(static_cast<size_t>(shape.width) * shape.height, 0);
    shape.key = key;
    const Corner c[3] = {
        {x[0] + 0.5, y[0] + 0.5}, {x[1] + 0.5, y[1] + 0.5}, {x[2] + 0.5, y[2] + 0.5}};
    Edges e;
    if (!e.make(c))
        return shape; // no area: no weight
    for (int row = 0; row < shape.height; ++row)
        for (int col = 0; col < shape.width; ++col) {
            const double px = col + 0.5, py = row + 0.5;
            double d[3];
            bool out = false;
            for (int i = 0; i < 3; ++i) {
                d[i] = e.ex[i] * px + (e.ey[i] * py + e.e0[i]);
                out = out || d[i] <= -e.reach[i];
            }
            if (!out)
                shape.weights[static_cast<size_t>(row) * shape.width + col] = e.weight(d, col, row);
        }
    return shape;
}

// Draws the kept shape with its box's top left pixel at (ox, oy), cut to the target: four
// pixels at a time where the processor blends four at once, leaving those of weight 0 as they
// were.
void drawKept(const Target& t, const KeptShape& shape, int ox, int oy, uint32_t solid) {
    const int left = std::max(t.left, ox), right = std::min(t.right, ox + shape.width);
    const int top = std::max(t.top, oy), bottom = std::min(t.bottom, oy + shape.height);
    for (int row = top; row < bottom; ++row) {
        uint32_t* line = t.bits + static_cast<long>(row) * t.stride;
        const int32_t* w = shape.weights.data() + static_cast<size_t>(row - oy) * shape.width - ox;
        int col = left;
#if KELVANE_RASTER_SSE2
        if (t.shading.vector) {
            const __m128i a = unpackColor(solid);
            for (; col + 4 <= right; col += 4) {
                const __m128i weights = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + col));
                const __m128i none = _mm_cmpeq_epi32(weights, _mm_setzero_si128());
                if (_mm_movemask_epi8(none) == 0xFFFF)
                    continue;
                auto* at = reinterpret_cast<__m128i*>(line + col);
                const __m128i bg = _mm_loadu_si128(at);
                const __m128i mixed = mix2x4(bg, a, weights);
                _mm_storeu_si128(
                    at, _mm_or_si128(_mm_and_si128(none, bg), _mm_andnot_si128(none, mixed)));
            }
        }
#endif
        for (; col < right; ++col)
            blendWeight(line[col], solid, w[col]);
    }
}

} // namespace

void triangle(const Target& t, const double (&x)[3], const double (&y)[3], uint32_t color) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]))
            return;
    const uint32_t solid = 0xFF000000u | color;
    const double lx = std::min({x[0], x[1], x[2]}), hx = std::max({x[0], x[1], x[2]});
    const double ly = std::min({y[0], y[1], y[2]}), hy = std::max({y[0], y[1], y[2]});
    bool whole =
        hx - lx < kKeptSide && hy - ly < kKeptSide && std::fabs(lx) < 1e9 && std::fabs(ly) < 1e9;
    for (int i = 0; i < 3 && whole; ++i)
        whole = x[i] == std::floor(x[i]) && y[i] == std::floor(y[i]);
    if (whole) {
        const int ox = static_cast<int>(lx), oy = static_cast<int>(ly);
        if (ox >= t.right || oy >= t.bottom || ox + kKeptSide <= t.left || oy + kKeptSide <= t.top)
            return;
        int bx[3], by[3];
        for (int i = 0; i < 3; ++i) {
            bx[i] = static_cast<int>(x[i]) - ox;
            by[i] = static_cast<int>(y[i]) - oy;
        }
        try {
            drawKept(t, keptShape(bx, by), ox, oy, solid);
            return;
        } catch (const std::bad_alloc&) {
            // No room to keep it: worked out where it lies.
        }
    }
    // Pixel (i, j) is the square about its centre: corners moved by half a pixel, each pixel
    // is the unit square at (i, j).
    const Corner c[3] = {
        {x[0] + 0.5, y[0] + 0.5}, {x[1] + 0.5, y[1] + 0.5}, {x[2] + 0.5, y[2] + 0.5}};
    Edges e;
    if (!e.make(c))
        return; // no area
    const int left = std::max(t.left, static_cast<int>(std::max(std::floor(lx + 0.5), -1e9)));
    const int right = std::min(t.right, static_cast<int>(std::min(std::ceil(hx + 0.5), 1e9)));
    const int top = std::max(t.top, static_cast<int>(std::max(std::floor(ly + 0.5), -1e9)));
    const int bottom = std::min(t.bottom, static_cast<int>(std::min(std::ceil(hy + 0.5), 1e9)));
    triangleRows(t, e, left, top, right, bottom, solid);
}

void setVectorShading(bool on, bool wide) {
    chosenShading() = Shading{on, wide};
}

} // namespace gdiraster
