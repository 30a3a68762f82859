#pragma once

// Antialiased span rasteriser behind Ellipse and LineTo. It writes straight
// into 32-bit pixels, row by row: each row's span is computed from the shape,
// its inner pixels are filled solid and the pixels at its edges get a
// coverage, taken from their distance to the edge. Rows of small circles and
// narrow lines are nearly all edge and are shaded whole.
//
// Geometry is in pixel-centre coordinates: pixel (i, j) has its centre at
// (i, j). All pixels written are opaque (alpha 0xFF).

#include <cstdint>

namespace gdiraster {

struct Target {
    uint32_t* bits = nullptr;
    int stride = 0; // pixels per row
    // Clip rectangle in pixels, right and bottom excluded; must lie inside
    // the image.
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The ellipse with centre (cx, cy) and semi-axes a, b: the band of the outer
// penWidth pixels is drawn in pen, the rest filled with brush. penWidth 0
// fills the whole ellipse with brush.
void ellipse(const Target& t, double cx, double cy, double a, double b, double penWidth,
             uint32_t pen, uint32_t brush);

// Every point within width / 2 of the segment from (x0, y0) to (x1, y1): a
// line with round caps. A zero-length segment gives a round dot.
void line(const Target& t, double x0, double y0, double x1, double y1, double width,
          uint32_t color);

// Blends colour into the pixels under an 8-bit coverage mask (w x h, rows
// stride bytes apart) placed with its top left corner at (x, y), clipped.
void mask(const Target& t, int x, int y, const uint8_t* coverage, int stride, int w, int h,
          uint32_t color);

// Where the processor has SSE2, edge pixels are shaded four at a time in
// single precision, eight at a time where it also has AVX2 (the test seam
// gdiraster::setVectorShading in testhooks.h chooses the path).

} // namespace gdiraster
