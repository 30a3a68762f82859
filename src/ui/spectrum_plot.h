#pragma once

// Drawing of a spectrum: the same for the window and for picture files.

#include <QColor>
#include <QFontMetricsF>
#include <QLineF>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QVector>

#include "ui/spectrum.h"

class QPainter;

struct SpectrumLook {
    bool transmittance = false;                 // 100 * 10^-a, a the curve over its maximum
    int current = -1;                           // the mode drawn in red
    const MeasuredSpectrum* measured = nullptr; // overlaid in green, scaled to the maximum
    QString title;
};

// Where the plot's axes map: the wavenumber axis runs from `high` at the left to `low` at the
// right, values 0 to 1 (of the maximum) bottom to top.
struct SpectrumAxes {
    QRectF plot;
    double low = 0.0, high = 1.0;
    double xOf(double wavenumber) const;
    double wavenumberAt(double x) const;
    // y of a value (0 to 1 of the maximum); with transmittance, of the transmitted fraction.
    double yOf(double fraction) const;
};

// What the plot draws with: the painter of the window and of the PNG pictures, or a surface
// of the platform's drawing calls (the recording surface of the SVG pictures).
class PlotCanvas {
public:
    virtual ~PlotCanvas() = default;
    virtual void fill(const QRectF& area, const QColor& color) = 0;
    // Lines of the width; smooth: antialiased.
    virtual void lines(const QVector<QLineF>& lines, const QColor& color, double width,
                       bool smooth) = 0;
    virtual void polyline(const QPolygonF& points, const QColor& color, double width) = 0;
    virtual void outline(const QRectF& rect, const QColor& color) = 0;
    // Text with its baseline's left end at at.
    virtual void text(const QPointF& at, const QString& text, const QColor& color) = 0;
    virtual QFontMetricsF metrics() const = 0;
};

SpectrumAxes axesFor(const QRectF& area, const SpectrumData& data);
void drawSpectrum(QPainter& painter, const QRectF& area, const SpectrumData& data,
                  const SpectrumLook& look);
void drawSpectrum(PlotCanvas& canvas, const QRectF& area, const SpectrumData& data,
                  const SpectrumLook& look);
// The stick nearest to x within `reach` pixels, or -1 (an index into data.sticks).
int stickNear(const SpectrumAxes& axes, const SpectrumData& data, double x, double reach);
