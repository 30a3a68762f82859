#pragma once

// Drawing surfaces seen from inside the platform layer (Qt types allowed):
// surfaces over window images, the images of bitmaps, icons and the palette.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>

#include "platform/gdi.h"
#include "platform/resource.h"

class QPainter;

// A surface that draws into an existing 32-bit image (a window's backing
// image, QImage::Format_RGB32; ARGB32 formats work too and are written
// opaque). Surface point (x, y) is image pixel origin + (x, y); drawing is
// clipped to clip (in image pixels; a null rect means the whole image) and to
// the image. The image must stay alive and keep its size until the surface is
// released. nullptr for a null image or one that is not 32-bit.
HDC CreateImageSurface(QImage* image, QPoint origin = QPoint(), QRect clip = QRect());
// Releases a surface made by CreateImageSurface; the image is left as drawn.
void ReleaseImageSurface(HDC dc);

// The image a surface currently draws into (the selected bitmap's for a memory
// surface), or nullptr.
QImage* SurfaceImage(HDC dc);

// The pixels of a bitmap (RGB32); a null image for a null handle. The copy is
// implicitly shared: taking it is cheap until either side changes.
QImage BitmapImage(HBITMAP bitmap);
// A new bitmap holding a copy of the image converted to RGB32.
HBITMAP CreateBitmapFromImage(const QImage& image);

// Icons: a 32 x 32 ARGB image (other sizes are scaled) drawn by DrawIcon.
HICON CreateIconFromImage(const QImage& image);
void DestroyIconHandle(HICON icon);
QImage IconImage(HICON icon);
// Gives the icon its picture as shapes. DrawIcon then notes where it drew
// the icon on an image, and DrawSharpIcons, painting that image on a screen
// of device pixel ratio dpr, draws the noted icons from their shapes at that
// ratio where the image still holds what DrawIcon left (or its inversion,
// the highlight of a held button).
void SetIconArt(HICON icon, const IconArt& art);
QImage RenderIconArt(const IconArt& art, qreal dpr);
void DrawSharpIcons(QPainter& painter, const QImage& image, const QRect& area, qreal dpr);

// Surface coordinates plus an offset, held well inside int so that rectangles
// built from them never overflow; such values lie far outside any image.
int coord(long long value);

// The colour behind a palette index: 0 black, 1 to 103 the element with that
// number, every other index one "unknown" colour (UnknownPaletteColor, deep
// pink). Element colours follow the convention of molecular viewers (carbon
// grey, nitrogen blue, oxygen red, sulphur yellow, chlorine green, ...);
// hydrogen is a light grey (180, 180, 180) and the palest of the others are
// darkened, so that every entry shows on white. The table is in gdi.cpp.
QRgb PaletteColor(int index);
constexpr QRgb UnknownPaletteColor = 0xFFFF1493;
// An RGB value or a palette-index reference as an opaque QRgb.
QRgb ColorRefToRgb(COLORREF color);
COLORREF RgbToColorRef(QRgb rgb);
