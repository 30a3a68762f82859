#pragma once

// The drawing operations that shapes use, as a kind of surface receives them: the one
// interface behind Ellipse, EllipseSolid, LineTo, LineToSolid, TriangleSolid, TextOut,
// DrawSolidRun, the fills of BitBlt, ShadedSphere and ShadedLineTo. Every entry passes the
// surface's door in gdi.cpp, which resolves pens, brushes, palette indices, the current position
// and the clip, then hands the operation to the surface's kind:
// - the raster surface (no sink: gdi.cpp draws at once, or holds the drawing in the batch of
//   gdi_batch.h and draws it in bands), and
// - the recording surface (Recording, gdi_record.cpp), which keeps the operations in order.
// A new kind of surface implements DrawingSink and is made by a Create... call that gives the
// surface its sink; the surface owns it.

#include <QRect>
#include <QRgb>

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi.h"

class DrawingSink {
public:
    virtual ~DrawingSink() = default;
    // Coordinates are the surface's; colours are opaque RGB.
    // The ellipse in the box (left <= right, top <= bottom, at least a pixel each way), with an
    // outline penWidth wide (0: none) in pen, filled with brush.
    virtual void ellipse(int left, int top, int right, int bottom, int penWidth, QRgb pen,
                         QRgb brush) = 0;
    // A line with round caps, width pixels wide (at least 1).
    virtual void line(POINT from, POINT to, int width, QRgb color) = 0;
    // length characters of text (Latin-1, no NUL), anchored at (x, y) as align says; on an
    // OPAQUE background the text's cell is filled with background first.
    virtual void text(int x, int y, const char* text, int length, UINT align, QRgb color,
                      int bkMode, QRgb background) = 0;
    // The rectangle, right and bottom excluded, filled with color.
    virtual void fillRect(const QRect& rect, QRgb color) = 0;
    // A shaded sphere in the box (as ellipse's) and a shaded cylinder with round ends (as
    // line's), lit from the upper left; color is faded already.
    virtual void shadedSphere(int left, int top, int right, int bottom, QRgb color) = 0;
    virtual void shadedLine(POINT from, POINT to, int width, QRgb color) = 0;
    // The triangle with these corners (pixel centres) filled with color.
    virtual void triangle(const POINT (&corners)[3], QRgb color) = 0;
};

// The sink of a recording surface.
class Recording final : public DrawingSink {
public:
    explicit Recording(int width, int height) : width_(width), height_(height) {}
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<RecordedDrawing>& drawings() const { return drawings_; }

    void ellipse(int left, int top, int right, int bottom, int penWidth, QRgb pen,
                 QRgb brush) override;
    void line(POINT from, POINT to, int width, QRgb color) override;
    void text(int x, int y, const char* text, int length, UINT align, QRgb color, int bkMode,
              QRgb background) override;
    void fillRect(const QRect& rect, QRgb color) override;
    void shadedSphere(int left, int top, int right, int bottom, QRgb color) override;
    void shadedLine(POINT from, POINT to, int width, QRgb color) override;
    void triangle(const POINT (&corners)[3], QRgb color) override;

private:
    int width_, height_;
    std::vector<RecordedDrawing> drawings_;
};
