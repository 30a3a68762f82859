#pragma once

// Drawing surfaces: pens, brushes, bitmaps, memory surfaces and the drawing
// operations the program uses.
//
// Coordinates are pixels of the surface, x to the right and y downward; all
// drawing is clipped to the surface. A pixel (x, y) covers the unit square from
// (x, y) to (x + 1, y + 1).
//
// Shapes are antialiased:
// - Ellipse(l, t, r, b) fills and outlines the ellipse inscribed in the square
//   edges l..r, t..b, i.e. it touches only pixels l..r-1 and t..b-1. The pen
//   lies inside that boundary (a pen of width w covers the outer w pixels), so
//   nothing is drawn outside the box. A box narrower or lower than one pixel
//   draws nothing.
// - LineTo draws a line between pixel centres with round caps (so joined lines
//   have round joins). A pen of width 0 draws the thinnest line, 1 pixel wide.
// - TextOut draws antialiased text in the surface's font (DejaVu Sans, 12 px).
//
// Colours are RGB values or palette indices (PALETTEINDEX); the palette is one
// fixed table, see PaletteColor in platform/gdi_p.h.
//
// Handles never lead into freed memory: null handles are refused, a released
// handle is refused until a new object takes its slot, stock objects (the
// defaults every surface starts with) are never deleted, and an object deleted
// while it is still selected is released once it is no longer selected
// anywhere.

#include "platform/types.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct GdiSurface;
struct GdiIcon;

// Base of pens, brushes and bitmaps; the layer keeps their contents.
struct GdiObject {
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

protected:
    enum class Kind : unsigned char { Pen, Brush, Bitmap };
    explicit GdiObject(Kind k) : kind(k) {}
    ~GdiObject() = default;

private:
    Kind kind;
    friend struct GdiAccess;
};

struct GdiPen : GdiObject {
protected:
    GdiPen() : GdiObject(Kind::Pen) {}
};
struct GdiBrush : GdiObject {
protected:
    GdiBrush() : GdiObject(Kind::Brush) {}
};
struct GdiBitmap : GdiObject {
protected:
    GdiBitmap() : GdiObject(Kind::Bitmap) {}
};

typedef GdiSurface* HDC;
typedef GdiObject* HGDIOBJ;
typedef GdiPen* HPEN;
typedef GdiBrush* HBRUSH;
typedef GdiBitmap* HBITMAP;
typedef GdiIcon* HICON;

// Pen styles. Every style other than PS_NULL draws solid.
constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Text alignment flags: one horizontal and one vertical choice.
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;

// Raster operations of BitBlt.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// A pen of the given width (negative counts as 0) and colour; nullptr on failure.
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);

// Makes the object current on the surface and returns the one it replaces, or
// nullptr (nothing changed) for a null surface or object, or a bitmap that is
// selected elsewhere or given to a surface that is not a memory surface.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HPEN SelectObject(HDC dc, HPEN pen);
HBRUSH SelectObject(HDC dc, HBRUSH brush);
HBITMAP SelectObject(HDC dc, HBITMAP bitmap);

// Releases a pen, brush or bitmap. FALSE for null and for stock objects.
BOOL DeleteObject(HGDIOBJ object);

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
// Ellipse drawn as with a solid pen of penWidth in pen and a solid brush in
// brush selected, leaving the surface's own pen and brush as they are.
BOOL EllipseSolid(HDC dc, int left, int top, int right, int bottom, int penWidth, COLORREF pen,
                  COLORREF brush);

// Sets the current position; returns the previous one, x in the low word and
// y in the high word.
DWORD MoveTo(HDC dc, int x, int y);
BOOL GetCurrentPositionEx(HDC dc, POINT* point);
BOOL LineTo(HDC dc, int x, int y);
// LineTo drawn as with a solid pen of width in color selected, leaving the
// surface's own pen as it is.
BOOL LineToSolid(HDC dc, int x, int y, int width, COLORREF color);

// Shaded spheres and bonds, lit from the upper left with a highlight and antialiased at the
// edge, their colour first faded toward white by fade / 255 (0 to 255; the depth cue).
// ShadedSphere shades the ellipse inscribed in the box as Ellipse places it, with no outline.
BOOL ShadedSphere(HDC dc, int left, int top, int right, int bottom, COLORREF color, int fade);
// ShadedLineTo draws LineToSolid's line shaded as a cylinder across its width (its ends are
// round); (x, y) becomes the current position.
BOOL ShadedLineTo(HDC dc, int x, int y, int width, COLORREF color, int fade);
// Their colours are gradients of the faded colour, each of kShadeStops stops in order of
// offset (0 to 1), colours between stops mixed linearly: a sphere's a radial one over its box,
// centred, reaching the box's edge at offset 1, its focus (offset 0, the highlight)
// kSphereFocus of the box's width and height from its upper left; a cylinder's a linear one
// across its width, offset 0 at the side toward the upper left (of a bond from lower left to
// upper right, or of a vertical one, its left side; of a horizontal one its upper side), 1
// at the other, its round ends as the width they end.
struct ShadeStop {
    float offset;
    COLORREF color;
};
constexpr int kShadeStops = 4;
constexpr float kSphereFocus = 0.35f;
void SphereShadeStops(COLORREF color, ShadeStop out[kShadeStops]);
void CylinderShadeStops(COLORREF color, ShadeStop out[kShadeStops]);

// The triangle with the three corners (surface coordinates, pixel centres) filled with color,
// antialiased by the area of each pixel it covers; no outline, the current position kept.
BOOL TriangleSolid(HDC dc, const POINT (&corners)[3], COLORREF color);
// The corners of the arrowhead from base to tip: the tip, and the base moved either way across
// the line by half the head's length (the same whole-pixel step each way).
void ArrowHeadCorners(POINT base, POINT tip, POINT (&corners)[3]);
// TriangleSolid of ArrowHeadCorners(base, tip).
BOOL HeadSolid(HDC dc, int baseX, int baseY, int tipX, int tipY, COLORREF color);

// A drawing of DrawSolidRun, in surface coordinates.
struct SolidDrawing {
    enum Kind : unsigned char {
        Nothing,
        Ellipse,      // EllipseSolid(x0, y0, x1, y1, 1, pen, color)
        Line,         // MoveTo(x0, y0), then LineToSolid(x1, y1, width, color)
        Text,         // TextOut(x0, y0, text, width)
        ShadedSphere, // ShadedSphere(x0, y0, x1, y1, color, fade)
        ShadedLine,   // MoveTo(x0, y0), then ShadedLineTo(x1, y1, width, color, fade)
        Head          // HeadSolid(x0, y0, x1, y1, color)
    };
    Kind kind;
    COLORREF color;
    COLORREF pen;
    int x0, y0, x1, y1;
    int width;
    const char* text;
    unsigned char fade = 0; // of the shaded kinds
};

// Makes the drawings' calls in order, with their effects (the current
// position is the end of the last line); while a batch holds drawings, a long
// run is recorded by several threads at once.
void DrawSolidRun(HDC dc, const SolidDrawing* drawings, size_t count);

// Writes drawings from .. to - 1 of a run to out[0 .. to - from); false when
// they cannot be made. Called on several threads at once; must not throw.
using SolidRunMaker = std::function<bool(size_t from, size_t to, SolidDrawing* out)>;

// Draws count drawings as DrawSolidRun draws them, made by make on several
// threads at once while they are recorded: in pieces, in any order, some
// maybe more than once. Only while a batch holds drawings in several bands;
// false, with nothing drawn, when the surface draws otherwise, the run is
// short, a drawing cannot be held, or make refused a piece.
bool DrawMadeRun(HDC dc, size_t count, const SolidRunMaker& make);

// Draws count drawings made by make on any surface, as DrawSolidRun draws
// them: as DrawMadeRun draws them where the batch holds drawings in so many
// bands that recording on their threads pays, else made a piece at a time in
// order on the calling thread and drawn. Returns how many it drew: count, or
// those before the first piece make refused.
size_t DrawMadeDrawings(HDC dc, size_t count, const SolidRunMaker& make);

// Each returns the previous value (0 for a null surface).
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);

// Draws count characters of text (Latin-1), less when a NUL comes first; a
// negative count draws up to the NUL.
BOOL TextOut(HDC dc, int x, int y, const char* text, int count);
// The cell TextOut would give the text: its width in the low word, its
// height in the high word; 0 for an unknown surface or without a GUI.
DWORD GetTextExtent(HDC dc, const char* text, int count);

// A memory surface; dc may be nullptr (compatible with the screen). It starts
// with a black 1-pixel pen, a white brush, black text, opaque background,
// TA_LEFT | TA_TOP and a 1 x 1 stock bitmap.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);

// A width x height bitmap, black at first; nullptr when it cannot be made. A
// size of 0 gives an empty bitmap on which everything is clipped away.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);

// SRCCOPY copies the width x height pixels at (sx, sy) of src to (x, y) of dst
// (pixels outside src leave dst as it was); WHITENESS, BLACKNESS and DSTINVERT
// need no source. FALSE for any other operation.
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop);

// Draws the icon's 32 x 32 image, blended by its alpha, with its top left
// corner at (x, y).
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

// Inverts the colour of every pixel of the rectangle (right and bottom
// excluded).
int InvertRect(HDC dc, const RECT* rect);

// The colour of a pixel as an RGB value; CLR_INVALID outside the surface.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
COLORREF GetPixel(HDC dc, int x, int y);

// A recording surface draws no pixels: it keeps the drawing operations made
// on it, in order, with the pen, brush, colours and text each used, for a
// vector picture to be written from them. It is width x height pixels (what
// lies outside is kept too: a vector picture clips it). Ellipse, EllipseSolid,
// LineTo, LineToSolid, TextOut, DrawSolidRun and the WHITENESS and BLACKNESS
// fills of BitBlt are recorded, and ShadedSphere and ShadedLineTo; an ellipse box smaller than a
// pixel, a NULL pen's line and an empty text draw nothing and are not. What needs pixels fails:
// GetPixel gives CLR_INVALID, SRCCOPY, DSTINVERT, InvertRect and DrawIcon answer FALSE (0),
// SurfaceImage null, DrawMadeRun false; batches change nothing. DeleteDC releases it.
struct RecordedDrawing {
    enum Kind : unsigned char {
        Ellipse,      // the box x0..x1, y0..y1 (x0 < x1, y0 < y1); outline width (0: none) in pen,
                      // filled with brush
        Line,         // from (x0, y0) to (x1, y1), width wide, in pen, round caps
        Text,         // text at (x0, y0) placed as align says, in pen; on an OPAQUE bkMode its
                      // cell filled with brush first
        Fill,         // the rectangle x0..x1 - 1, y0..y1 - 1 in brush
        ShadedSphere, // the sphere in the box x0..x1, y0..y1 in brush, faded already
        ShadedLine,   // a cylinder from (x0, y0) to (x1, y1), width wide, in pen, faded already
        Triangle      // corners (x0, y0), (x1, y1), (x2, y2) filled with brush
    };
    Kind kind = Fill;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int x2 = 0, y2 = 0; // a triangle's third corner
    int width = 0;
    COLORREF pen = 0;   // RGB, palette indices resolved
    COLORREF brush = 0; // RGB
    int bkMode = 0;
    UINT align = 0;
    std::string text; // Latin-1
};
HDC CreateRecordingSurface(int width, int height);
// The drawings recorded so far, in order; null for a surface that does not record.
const std::vector<RecordedDrawing>* RecordedDrawings(HDC dc);

// Drawing in bands. From BeginDrawingBatch on, Ellipse, LineTo and TextOut
// on the surface are held, and drawn at EndDrawingBatch (or as soon as
// anything reads or changes the surface's pixels otherwise) by several
// threads at once, each taking a band of rows; the pixels are those of
// drawing each call at once. Drawings that later ones hide wholly, and
// copies of drawings that no longer change a pixel, are left out. On one
// core drawings stay held only when the first ones cover much of the
// picture solidly. The caller's thread waits for the drawing: to the
// program it is one call. Given about how many drawings will be held, the
// batch is drawn in as many bands as they are worth (few drawings in one);
// without, in a band for each core.
void BeginDrawingBatch(HDC dc);
void BeginDrawingBatch(HDC dc, size_t drawings);
void EndDrawingBatch(HDC dc);
