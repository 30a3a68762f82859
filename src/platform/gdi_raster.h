#pragma once

// Antialiased span rasteriser behind Ellipse and LineTo. It writes straight
// into 32-bit pixels, row by row: each row's span is computed from the shape,
// its inner pixels are filled solid and the pixels at its edges get a
// coverage, taken from their distance to the edge. Rows of small circles and
// narrow lines are nearly all edge and are shaded whole; eight pixels at a time,
// those at whole-pixel places (the held drawings' all are) are blended from a
// stencil of their coverages, worked out once a thread for each shape and
// holding exactly what shading them anew gives.
//
// Geometry is in pixel-centre coordinates: pixel (i, j) has its centre at
// (i, j). All pixels written are opaque (alpha 0xFF).

#include <cstdint>
#include <vector>

namespace gdiraster {

// Which shading paths drawing takes: the vector ones where the processor has
// them (SSE2; AVX2 too when wide), else the scalar one. Only the test seam
// setVectorShading makes a surface choose other than the default.
struct Shading {
    bool vector = true;
    bool wide = true;
};
// What setVectorShading chose, which surfaces give their targets (read at every
// drawing made at once: inline).
inline Shading& chosenShading() {
    static Shading shading;
    return shading;
}

struct Target {
    uint32_t* bits = nullptr;
    int stride = 0; // pixels per row
    // Clip rectangle in pixels, right and bottom excluded; must lie inside
    // the image.
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    Shading shading;
};

// The ellipse with centre (cx, cy) and semi-axes a, b: the band of the outer
// penWidth pixels is drawn in pen, the rest filled with brush. penWidth 0
// fills the whole ellipse with brush.
void ellipse(const Target& t, double cx, double cy, double a, double b, double penWidth,
             uint32_t pen, uint32_t brush);

// The ellipse inscribed in the box of pixel edges l..r, tp..b (l < r, tp < b): edges l..r
// hold pixels l..r-1, whose centres are l..r-1. Otherwise as ellipse.
void ellipseInBox(const Target& t, double l, double tp, double r, double b, double penWidth,
                  uint32_t pen, uint32_t brush);

// Every point within width / 2 of the segment from (x0, y0) to (x1, y1): a
// line with round caps. A zero-length segment gives a round dot.
void line(const Target& t, double x0, double y0, double x1, double y1, double width,
          uint32_t color);

// Shaded shapes (gdi_shade.cpp): lit from the upper left, with a highlight, each pixel worked
// out from its own place alone, so that a shape's pixels do not depend on the rows it is
// clipped to. The edges are antialiased as ellipse's and line's, and the pixels they write at
// full coverage are theirs, so Cover holds for them as for the flat shapes.
// The sphere in the box as ellipseInBox places it (no outline).
void shadedEllipseInBox(const Target& t, double l, double tp, double r, double b, uint32_t color);
// line's capsule, shaded as a cylinder across its width.
void shadedLine(const Target& t, double x0, double y0, double x1, double y1, double width,
                uint32_t color);

// The triangle with corners (x[i], y[i]) filled with color; each pixel blends by the exact
// area of it the triangle covers (a pixel is the unit square about its centre).
void triangle(const Target& t, const double (&x)[3], const double (&y)[3], uint32_t color);

// Blends colour into the pixels under an 8-bit coverage mask (w x h, rows
// stride bytes apart) placed with its top left corner at (x, y), clipped.
void mask(const Target& t, int x, int y, const uint8_t* coverage, int stride, int w, int h,
          uint32_t color);

// The pixels of a clip rectangle that drawings replace outright: those a
// drawing writes at full coverage, whatever was there before (the inside of
// a disc or of a line two pixels wide or more, a filled rectangle). Edges
// and text blend with what lies beneath, so they cover nothing. A drawing
// whose every pixel is covered by drawings made after it changes nothing
// that stays: walking the drawings from the last to the first, those found
// hidden need not be drawn. Tests err on the safe side: a hidden drawing is
// sure to touch no pixel outside the cover, a covered pixel sure to be
// written at full coverage.
class Cover {
public:
    // Empties the cover and sets it to t's clip rectangle.
    void reset(const Target& t);
    // The rows top..bottom - 1 of a drawing outside which all it may write
    // is covered.
    struct Open {
        int top, bottom;
    };
    // Whether every pixel that ellipse() (penWidth aside) or line() may
    // write is covered; if not, the rows that need drawing. add... adds the
    // pixels they write at full coverage.
    bool ellipseHidden(double cx, double cy, double a, double b, Open& open) const;
    void addEllipse(double cx, double cy, double a, double b);
    bool lineHidden(double x0, double y0, double x1, double y1, double width, Open& open) const;
    void addLine(double x0, double y0, double x1, double y1, double width);
    // The rectangle of pixels left..right - 1, top..bottom - 1.
    bool rectHidden(int left, int top, int right, int bottom, Open& open) const;
    void addRect(int left, int top, int right, int bottom);

private:
    // Pixels first..last of a row, cut to the clip rectangle.
    bool covered(int row, int first, int last) const;
    void cover(int row, int first, int last);
    // Whether every tile the rectangle of pixels meets is covered whole, and
    // marking the tiles that are, after the rectangle's pixels were covered
    // (edges inclusive, cut to the clip rectangle).
    bool tilesCovered(int left, int top, int right, int bottom) const;
    void markTiles(int left, int top, int right, int bottom);
    // Whether rows first..last are covered where spanOf(row, first, last)
    // gives them pixels, else the first and last rows that are not; a tile's
    // height of rows at a time: where the columns hullOf(top, bottom, first,
    // last) gives for those rows lie in covered tiles, their rows need no
    // test of their own.
    template <class SpanOf, class HullOf>
    bool spansCovered(int first, int last, SpanOf spanOf, HullOf hullOf, Open& open) const;

    int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
    int words_ = 0;   // 64-pixel words a row
    int summary_ = 0; // words of full_ a row
    int tileWords_ = 0;
    std::vector<uint64_t> bits_;  // a bit a pixel; those right of the clip set
    std::vector<uint64_t> full_;  // a bit a word of bits_ that is all set
    std::vector<uint64_t> tiles_; // a bit a tile of 16 x 16 pixels all set
};

// Where the processor has SSE2, edge pixels are shaded four at a time in
// single precision, eight at a time where it also has AVX2 (the target's
// Shading chooses the path).

} // namespace gdiraster
