#pragma once

// Test seams of the drawing layer: surfaces over images and the pixels of bitmaps and icons,
// palette colours, the counts of live drawing objects and of the held drawings left out, the
// switch between the rasteriser's vector and scalar paths, the number of bands and the limit on
// band threads. Tests reach them through platform/testhooks.h; gdi.cpp, gdi_raster.cpp and
// gdi_bands.cpp define them. The surfaces over images, the bitmap and icon images and the
// palette colours serve the platform's own window code too (through gdi_p.h).

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>

#include "platform/gdi.h"

// ------------------------------------------------------------- pictures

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

// The colour behind a palette index: 0 black, 1 to 103 the element with that
// number, every other index one "unknown" colour (UnknownPaletteColor, deep
// pink). Element colours follow the convention of molecular viewers (carbon
// grey, nitrogen blue, oxygen red, sulphur yellow, chlorine green, ...);
// hydrogen is a light grey (180, 180, 180) and the palest of the others are
// darkened, so that every entry shows on white. The table is in gdi.cpp.
QRgb PaletteColor(int index);
constexpr QRgb UnknownPaletteColor = 0xFFFF1493;
// An RGB value or a palette-index reference as an opaque QRgb.
QRgb colorRefToRgb(COLORREF color);
COLORREF rgbToColorRef(QRgb rgb);
// rgb faded toward white by fade / 255 (fade 0 to 255; outside, held there): the depth cue of
// ShadedSphere and ShadedLineTo.
QRgb fadedRgb(QRgb rgb, int fade);

// ------------------------------------------------------ drawing objects

// Live objects made by the calls of gdi.h and not yet released: pens,
// brushes, bitmaps and memory surfaces (stock objects not counted); and
// surfaces made by CreateImageSurface. Icons are counted apart.
struct GdiCounts {
    int pens = 0;
    int brushes = 0;
    int bitmaps = 0;
    int memorySurfaces = 0;
    int imageSurfaces = 0;
    int icons = 0;
};
GdiCounts LiveGdiCounts();
// pens + brushes + bitmaps + memorySurfaces.
int LiveGdiObjects();
// Held drawings that the bands left out so far, as hidden by later ones or
// as repeats that change nothing, to show that a test reaches those paths.
long long HeldDrawingsLeftOut();

// ------------------------------------------------------- vector shading

namespace gdiraster {
// On false, every edge pixel takes the double-precision path and text masks
// are blended one pixel at a time; wide false keeps to four pixels at a time
// (SSE2) where AVX2 would take eight.
void setVectorShading(bool on, bool wide = true);
} // namespace gdiraster

// --------------------------------------------------------- band threads

// Ends the drawing threads that run, and lets only the next starts of them
// succeed; the system refuses every one after. Negative: no limit (the
// default). The bands of the threads that cannot start are drawn on the
// calling thread.
void SetBandThreadStarts(int starts);

namespace gdibands {
// For tests and benchmarks: the number of bands, whatever the work (1 draws
// on the caller's thread alone, as without bands); 0 returns to the
// processor's cores, and to bands chosen from the work.
void setBandCount(int count);
} // namespace gdibands
