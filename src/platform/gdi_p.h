#pragma once

// Drawing seen from inside the platform layer (Qt types allowed): icons drawn
// sharp from their shapes. Surfaces over images, the images of bitmaps and
// icons and the palette colours are in gdi_seams.h, which tests reach too.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>

#include "platform/gdi.h"
#include "platform/gdi_seams.h"
#include "platform/resource.h"

class QPainter;

// Gives the icon its picture as shapes. DrawIcon then notes where it drew
// the icon on an image, and drawSharpIcons, painting that image on a screen
// of device pixel ratio dpr, draws the noted icons from their shapes at that
// ratio where the image still holds what DrawIcon left (or its inversion,
// the highlight of a held button).
void SetIconArt(HICON icon, const IconArt& art);
QImage renderIconArt(const IconArt& art, qreal dpr);
void drawSharpIcons(QPainter& painter, const QImage& image, const QRect& area, qreal dpr);

// Surface coordinates plus an offset, held well inside int so that rectangles
// built from them never overflow; such values lie far outside any image.
int coord(long long value);
