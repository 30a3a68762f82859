#pragma once

// Test seams of the drawing layer: the counts of live drawing objects and of the held drawings
// left out, the switch between the rasteriser's vector and scalar paths, and the limit on band
// threads. Tests reach them through platform/testhooks.h; gdi.cpp, gdi_raster.cpp and
// gdi_bands.cpp define them.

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
