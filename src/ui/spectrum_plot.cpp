/*
 * Paints a computed spectrum and, if given, a measured one through the PlotCanvas interface, of
 * which a QPainter is one target. drawSpectrum gets its axes from axesFor, which takes the range
 * from the curve, and then paints from back to front: background, axes, measured points, curve,
 * sticks. Wavenumbers fall from left to right, and curve, sticks and measured points are each
 * scaled to their own maximum, so their heights cannot be compared with one another. stickNear
 * uses the same axes to find a stick from a horizontal position.
 */
#include "ui/spectrum_plot.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Room around the plot for the title and the axes' numbers, in pixels.
constexpr double kLeft = 56.0, kRight = 16.0, kTop = 26.0, kBottom = 40.0;
// The highest value reaches this part of the plot's height.
constexpr double kHeadroom = 0.92;
const QColor kStickColor(40, 70, 200);
const QColor kCurrentColor(220, 30, 30);
const QColor kCurveColor(0, 0, 0);
const QColor kMeasuredColor(0, 150, 60);

// A round step for about `ticks` marks over span.
double tickStep(double span, int ticks) {
    // A span of 3600 with 8 ticks gives raw = 450 and power = 100; the first multiple that reaches
    // it is 5, so the step is 500. span must be above 0 for the logarithm, which axesFor sees to.
    const double raw = span / std::max(ticks, 1);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * power >= raw)
            return m * power;
    return 10.0 * power;
}

// The value drawn for a fraction a of the maximum: a itself, or 10^-a transmitted.
double shown(double a, bool transmittance) {
    // In transmittance a zero becomes 1, the top of the plot, and the highest peak at 0.92 becomes
    // 0.12, so peaks point downwards.
    return transmittance ? std::pow(10.0, -a) : a;
}

void drawAxes(PlotCanvas& p, const SpectrumAxes& axes, const SpectrumLook& look) {
    p.outline(axes.plot, Qt::black);
    const QFontMetricsF metrics = p.metrics();
    const double step = tickStep(axes.high - axes.low, 8);
    QVector<QLineF> ticks;
    // Starts at the first multiple of the step inside the range: from 950 to 1550 the step is 100
    // and the first tick is at 1000.
    for (double nu = std::ceil(axes.low / step) * step; nu <= axes.high; nu += step) {
        const double x = axes.xOf(nu);
        ticks.append(QLineF(QPointF(x, axes.plot.bottom()), QPointF(x, axes.plot.bottom() + 4)));
        const QString text = QString::number(nu, 'f', 0);
        p.text(QPointF(x - metrics.horizontalAdvance(text) / 2,
                       axes.plot.bottom() + 6 + metrics.ascent()),
               text, Qt::black);
    }
    const QString xTitle = QStringLiteral("Wavenumber (cm\u207B\u00B9)");
    p.text(QPointF(axes.plot.center().x() - metrics.horizontalAdvance(xTitle) / 2,
                   axes.plot.bottom() + 8 + metrics.ascent() + metrics.height()),
           xTitle, Qt::black);
    for (int i = 0; i <= 4; ++i) {
        const double f = i / 4.0;
        const double y = axes.yOf(f);
        ticks.append(QLineF(QPointF(axes.plot.left() - 4, y), QPointF(axes.plot.left(), y)));
        const QString text =
            look.transmittance ? QString::number(100 * f, 'f', 0) + "%" : QString::number(f);
        p.text(QPointF(axes.plot.left() - 6 - metrics.horizontalAdvance(text),
                       y + metrics.ascent() / 2 - 1),
               text, Qt::black);
    }
    p.lines(ticks, Qt::black, 1.0, false);
    if (!look.title.isEmpty())
        p.text(QPointF(axes.plot.left(), axes.plot.top() - 8), look.title, Qt::black);
}

// The curve as at most two points per pixel column (the lowest and highest value the column
// holds, in their order), which looks the same as every point and draws far faster.
void drawCurve(PlotCanvas& p, const SpectrumAxes& axes, const SpectrumData& data, bool t) {
    // A curve that is zero throughout has no maximum to scale by and is left out.
    if (data.curve.empty() || !(data.curveMaximum > 0.0))
        return;
    QPolygonF line;
    line.reserve(2 * static_cast<int>(axes.plot.width()) + 4);
    const double scale = kHeadroom / data.curveMaximum;
    std::size_t i = 0;
    while (i < data.curve.size()) {
        // x falls steadily as the index grows, so the points of one pixel column are neighbours
        // and one forward pass can group them. With 3600 wavenumbers over 900 pixels, about four
        // points share a column and at most two are kept.
        const double x = std::floor(axes.xOf(data.first + static_cast<double>(i)));
        std::size_t low = i, high = i;
        std::size_t j = i + 1;
        for (; j < data.curve.size() &&
               std::floor(axes.xOf(data.first + static_cast<double>(j))) == x;
             ++j) {
            if (data.curve[j] < data.curve[low])
                low = j;
            if (data.curve[j] > data.curve[high])
                high = j;
        }
        // Lowest and highest are picked from the raw values, which also holds for transmittance:
        // it reverses the order but keeps the extremes. Sorting the two by index keeps the line
        // from doubling back.
        const std::size_t a = std::min(low, high), b = std::max(low, high);
        line << QPointF(axes.xOf(data.first + static_cast<double>(a)),
                        axes.yOf(shown(data.curve[a] * scale, t)));
        if (b != a)
            line << QPointF(axes.xOf(data.first + static_cast<double>(b)),
                            axes.yOf(shown(data.curve[b] * scale, t)));
        i = j;
    }
    // As separate segments: an antialiased polyline is filled as one path, which took 9 ms of a
    // 10 ms redraw of 600 modes; the segments take 0.6 ms.
    QVector<QLineF> segments;
    segments.reserve(line.size());
    for (int i = 1; i < line.size(); ++i)
        segments.append(QLineF(line[i - 1], line[i]));
    p.lines(segments, kCurveColor, 1.2, true);
}

// Sticks are vertical lines on whole pixels, drawn sharp (no antialiasing) in one batch.
void drawSticks(PlotCanvas& p, const SpectrumAxes& axes, const SpectrumData& data,
                const SpectrumLook& look) {
    // With all intensities zero the scale is 0 and each stick shrinks to a point on the base line.
    const double scale = data.stickMaximum > 0.0 ? kHeadroom / data.stickMaximum : 0.0;
    // The bottom of the plot for absorbance and its top for transmittance, where the sticks hang
    // down.
    const double base = axes.yOf(shown(0.0, look.transmittance));
    QVector<QLineF> lines, current;
    lines.reserve(static_cast<int>(data.sticks.size()));
    for (const SpectrumStick& s : data.sticks) {
        const double x = std::round(axes.xOf(s.wavenumber));
        const QLineF line(QPointF(x, base),
                          QPointF(x, axes.yOf(shown(s.intensity * scale, look.transmittance))));
        (s.mode == look.current ? current : lines).append(line);
    }
    p.lines(lines, kStickColor, 1.0, false);
    // Drawn last and wider, so that neighbours on the same pixel do not cover the current mode.
    // look.current is compared with the mode index, not with the position among the sticks.
    p.lines(current, kCurrentColor, 3.0, false);
}

void drawMeasured(PlotCanvas& p, const SpectrumAxes& axes, const MeasuredSpectrum& points, bool t) {
    // Only points within the axes' range set the scale, so a tall peak outside it does not flatten
    // the part that shows.
    double top = 0.0;
    for (const auto& [nu, value] : points)
        if (nu >= axes.low && nu <= axes.high)
            top = std::max(top, std::fabs(value));
    if (!(top > 0.0))
        return;
    // Points outside the range are dropped, not clipped, and the rest are joined in the order of
    // the file.
    QPolygonF line;
    for (const auto& [nu, value] : points)
        if (nu >= axes.low && nu <= axes.high)
            line << QPointF(axes.xOf(nu), axes.yOf(shown(value / top * kHeadroom, t)));
    p.polyline(line, kMeasuredColor, 1.2);
}

// The painter's canvas: antialiased but where a drawing asks for sharp lines.
class PainterCanvas final : public PlotCanvas {
public:
    // Keeps a reference, so the painter must outlive the canvas. The drawing methods count on
    // antialiasing being on between calls: those that change it turn it on again before they
    // return.
    explicit PainterCanvas(QPainter& painter) : p_(painter) {}
    void fill(const QRectF& area, const QColor& color) override { p_.fillRect(area, color); }
    void lines(const QVector<QLineF>& lines, const QColor& color, double width,
               bool smooth) override {
        p_.setRenderHint(QPainter::Antialiasing, smooth);
        QPen pen(color, width);
        // A cosmetic pen keeps its width in device pixels whatever the painter's transform, so
        // sticks stay thin on a scaled target.
        pen.setCosmetic(true);
        p_.setPen(pen);
        p_.drawLines(lines);
        p_.setRenderHint(QPainter::Antialiasing, true);
    }
    void polyline(const QPolygonF& points, const QColor& color, double width) override {
        p_.setPen(QPen(color, width));
        p_.drawPolyline(points);
    }
    // Sharp, on whole pixels, as the ticks.
    void outline(const QRectF& rect, const QColor& color) override {
        p_.setRenderHint(QPainter::Antialiasing, false);
        p_.setPen(QPen(color, 1.0));
        p_.drawRect(rect);
        p_.setRenderHint(QPainter::Antialiasing, true);
    }
    void text(const QPointF& at, const QString& text, const QColor& color) override {
        p_.setPen(color);
        p_.drawText(at, text);
    }
    QFontMetricsF metrics() const override { return QFontMetricsF(p_.font()); }

private:
    QPainter& p_;
};

} // namespace

// The highest wavenumber lies at the left edge. With a range of 950 to 1550 over 600 pixels from
// left = 56, 1500 falls at 106. high must differ from low.
double SpectrumAxes::xOf(double wavenumber) const {
    return plot.left() + (high - wavenumber) / (high - low) * plot.width();
}

// The inverse of xOf: 106 in that example gives 1500. An x outside the plot gives a wavenumber
// outside the range, as nothing is clamped.
double SpectrumAxes::wavenumberAt(double x) const {
    return high - (x - plot.left()) / plot.width() * (high - low);
}

// Subtracted because y grows downwards: 0 is the bottom edge and 1 the top.
double SpectrumAxes::yOf(double fraction) const {
    return plot.bottom() - fraction * plot.height();
}

SpectrumAxes axesFor(const QRectF& area, const SpectrumData& data) {
    SpectrumAxes axes;
    axes.plot = area.adjusted(kLeft, kTop, -kRight, -kBottom);
    // An area too small for the margins is used whole, and never below one pixel each way, so the
    // divisions by width stay valid.
    if (axes.plot.width() < 1.0 || axes.plot.height() < 1.0)
        axes.plot = QRectF(area.topLeft(),
                           QSizeF(std::max(1.0, area.width()), std::max(1.0, area.height())));
    axes.low = data.first;
    // A curve of one point or none gets a range of 1, which keeps high above low for xOf and
    // tickStep.
    axes.high = data.curve.size() > 1 ? data.first + static_cast<double>(data.curve.size() - 1)
                                      : data.first + 1.0;
    return axes;
}

void drawSpectrum(QPainter& painter, const QRectF& area, const SpectrumData& data,
                  const SpectrumLook& look) {
    // The canvas changes pens and render hints; saving and restoring gives the caller's painter
    // back as it was.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    PainterCanvas canvas(painter);
    drawSpectrum(canvas, area, data, look);
    painter.restore();
}

void drawSpectrum(PlotCanvas& canvas, const QRectF& area, const SpectrumData& data,
                  const SpectrumLook& look) {
    canvas.fill(area, Qt::white);
    const SpectrumAxes axes = axesFor(area, data);
    drawAxes(canvas, axes, look);
    // Everything below stays inside the plot by construction (no clip, which is slow).
    if (look.measured)
        drawMeasured(canvas, axes, *look.measured, look.transmittance);
    // The sticks over the curve, so that a narrow peak does not hide its line.
    drawCurve(canvas, axes, data, look.transmittance);
    drawSticks(canvas, axes, data, look);
}

// Returns a position in data.sticks, not a mode number, or -1 when none lies within reach pixels,
// the limit included. Sticks need not be sorted by wavenumber, so all are tried. With sticks at
// 100 and 104, x = 103 and reach 5, the distances are 3 and then 1, so the second wins.
int stickNear(const SpectrumAxes& axes, const SpectrumData& data, double x, double reach) {
    int best = -1;
    double bestDistance = reach;
    for (std::size_t i = 0; i < data.sticks.size(); ++i) {
        const double d = std::fabs(axes.xOf(data.sticks[i].wavenumber) - x);
        // On a tie the later stick wins.
        if (d <= bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}
