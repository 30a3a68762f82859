#pragma once

// Drawing of a spectrum with QPainter: the same for the window and for picture files.

#include <QPointF>
#include <QRectF>
#include <QString>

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

SpectrumAxes axesFor(const QRectF& area, const SpectrumData& data);
void drawSpectrum(QPainter& painter, const QRectF& area, const SpectrumData& data,
                  const SpectrumLook& look);
// The stick nearest to x within `reach` pixels, or -1 (an index into data.sticks).
int stickNear(const SpectrumAxes& axes, const SpectrumData& data, double x, double reach);
