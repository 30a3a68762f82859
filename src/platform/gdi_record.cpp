/*
 * Turns drawing calls into a list of RecordedDrawing entries instead of pixels, in the order the
 * calls arrive. Each Recording method gives keep a lambda that fills one new entry at the back of
 * drawings_; line and shadedLine share keepLine. A method writes just the fields its shape uses,
 * so kind must be read first to know which ones count.
 */
#include "platform/gdi_sink.h"

#include "platform/gdi_p.h"

// A drawing that cannot be kept (no memory left) is lost, as a raster surface's pixels would
// be: the calls answer as if it was drawn.
namespace {

template <class Make> void keep(std::vector<RecordedDrawing>& drawings, Make make) {
    try {
        drawings.emplace_back();
    } catch (const std::bad_alloc&) {
        return;
    }
    // make runs outside the try, so it must not throw: its entry is already in the list and would
    // stay there half filled.
    make(drawings.back());
}

// A line or a shaded one: its ends, width and colour.
void keepLine(std::vector<RecordedDrawing>& drawings, RecordedDrawing::Kind kind, POINT from,
              POINT to, int width, QRgb color) {
    keep(drawings, [&](RecordedDrawing& d) {
        d.kind = kind;
        d.x0 = from.x;
        d.y0 = from.y;
        d.x1 = to.x;
        d.y1 = to.y;
        d.width = width;
        d.pen = rgbToColorRef(color);
    });
}

} // namespace

void Recording::ellipse(int left, int top, int right, int bottom, int penWidth, QRgb pen,
                        QRgb brush) {
    keep(drawings_, [&](RecordedDrawing& d) {
        d.kind = RecordedDrawing::Ellipse;
        d.x0 = left;
        d.y0 = top;
        d.x1 = right;
        d.y1 = bottom;
        d.width = penWidth;
        d.pen = rgbToColorRef(pen);
        d.brush = rgbToColorRef(brush);
    });
}

void Recording::line(POINT from, POINT to, int width, QRgb color) {
    keepLine(drawings_, RecordedDrawing::Line, from, to, width, color);
}

void Recording::text(int x, int y, const char* text, int length, UINT align, QRgb color, int bkMode,
                     QRgb background) {
    // The characters are copied before an entry is added, so a failed copy leaves no Text entry
    // without its text. Moving them into the entry later needs no memory.
    std::string chars;
    try {
        chars.assign(text, static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
        return;
    }
    keep(drawings_, [&](RecordedDrawing& d) {
        d.kind = RecordedDrawing::Text;
        d.x0 = x;
        d.y0 = y;
        d.pen = rgbToColorRef(color);
        d.brush = rgbToColorRef(background);
        d.bkMode = bkMode;
        d.align = align;
        d.text = std::move(chars);
    });
}

void Recording::fillRect(const QRect& rect, QRgb color) {
    keep(drawings_, [&](RecordedDrawing& d) {
        d.kind = RecordedDrawing::Fill;
        d.x0 = rect.left();
        d.y0 = rect.top();
        // QRect's right() and bottom() are the last pixels inside, while the entry holds excluded
        // edges: left 10 and width 5 give right() 14 and x1 15.
        d.x1 = rect.right() + 1;
        d.y1 = rect.bottom() + 1;
        d.brush = rgbToColorRef(color);
    });
}

void Recording::shadedSphere(int left, int top, int right, int bottom, QRgb color) {
    keep(drawings_, [&](RecordedDrawing& d) {
        d.kind = RecordedDrawing::ShadedSphere;
        d.x0 = left;
        d.y0 = top;
        d.x1 = right;
        d.y1 = bottom;
        d.brush = rgbToColorRef(color);
    });
}

void Recording::shadedLine(POINT from, POINT to, int width, QRgb color) {
    keepLine(drawings_, RecordedDrawing::ShadedLine, from, to, width, color);
}

void Recording::triangle(const POINT (&corners)[3], QRgb color) {
    keep(drawings_, [&](RecordedDrawing& d) {
        d.kind = RecordedDrawing::Triangle;
        d.x0 = corners[0].x;
        d.y0 = corners[0].y;
        d.x1 = corners[1].x;
        d.y1 = corners[1].y;
        d.x2 = corners[2].x;
        d.y2 = corners[2].y;
        d.brush = rgbToColorRef(color);
    });
}
