#include "scene/shape.h"

#include <cmath>
#include <cstring>

#include "platform/gdi.h"
#include "scene/windata.h"

namespace {

const COLORREF OutlineColor = RGB(0, 0, 255);

// A picture point's position on the current surface: mapped through the frame, then shifted
// by the corner of the covered rectangle.
void screenPosition(const TPoint& p, int& X, int& Y) {
    int16_t wx = 0;
    int16_t wy = 0;
    CurrentWindow::Frame.UCS2WCS(p.x, p.z, wx, wy);
    X = wx - CurrentWindow::rc.left;
    Y = wy - CurrentWindow::rc.top;
}

// A length in user units as whole pixels, truncated toward zero and kept within 16 bits.
int pixels(float length) {
    const double v = static_cast<double>(length) * CurrentWindow::Frame.Scale;
    if (std::isnan(v))
        return 0;
    if (v <= -32768.0)
        return -32768;
    if (v >= 32767.0)
        return 32767;
    return static_cast<int>(v);
}

} // namespace

void TShape::delete_list() {
    // Iterative: a list holds one shape per atom, label and bond.
    TShape* shape = this;
    while (shape) {
        TShape* following = shape->next;
        delete shape;
        shape = following;
    }
}

void TShape::draw_list() const {
    for (const TShape* shape = this; shape; shape = shape->next)
        shape->draw();
}

void TSphere::draw() const {
    const int R = pixels(radius);
    if (R == 0)
        return;
    HDC dc = CurrentWindow::DC;
    HPEN pen = CreatePen(PS_SOLID, 1, OutlineColor);
    HPEN oldPen = SelectObject(dc, pen);
    HBRUSH brush = CreateSolidBrush(PALETTEINDEX(static_cast<WORD>(color)));
    HBRUSH oldBrush = SelectObject(dc, brush);
    int X = 0;
    int Y = 0;
    screenPosition(center, X, Y);
    Ellipse(dc, X - R, Y - R, X + R, Y + R);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    DeleteObject(pen);
}

void TLabel::draw() const {
    HDC dc = CurrentWindow::DC;
    int X = 0;
    int Y = 0;
    screenPosition(position, X, Y);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_LEFT | TA_BOTTOM);
    if (!text)
        return;
    TextOut(dc, X + 2, Y - 2, text, static_cast<int>(std::strlen(text)));
}

void TCylinder::draw() const {
    HDC dc = CurrentWindow::DC;
    const int W = pixels(width);
    HPEN pen = CreatePen(PS_SOLID, W, PALETTEINDEX(static_cast<WORD>(color1)));
    HPEN oldPen = SelectObject(dc, pen);
    int X1 = 0;
    int Y1 = 0;
    int X2 = 0;
    int Y2 = 0;
    screenPosition(end[0], X1, Y1);
    screenPosition(end[1], X2, Y2);
    MoveTo(dc, X1, Y1);
    if (color1 == color2) {
        LineTo(dc, X2, Y2);
    } else {
        // Integer division truncates toward zero: ends at -3 and -8 meet at -5.
        LineTo(dc, (X1 + X2) / 2, (Y1 + Y2) / 2);
        HPEN second = CreatePen(PS_SOLID, W, PALETTEINDEX(static_cast<WORD>(color2)));
        SelectObject(dc, second);
        LineTo(dc, X2, Y2);
        SelectObject(dc, pen);
        DeleteObject(second);
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}
