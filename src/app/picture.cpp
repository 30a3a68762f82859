/*
 * Draws a view of the molecule into pixels, or records its drawing calls and writes them as SVG,
 * and saves the result by the path's extension. windowView or firstView fills a PictureView, and
 * savePictureFile sends it to drawPicture and writePng, or to writeSvg, which runs recordPicture
 * and then svgPicture. Both ways paint each pane with paintMolecule in a frame of its own and put
 * the caption on top of the whole picture. Pixels are painted in bands of rows, so that progress
 * can be reported and the work cancelled between them. The file is written only after its whole
 * content has been built in memory.
 */
#include "app/picture.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <new>
#include <set>
#include <utility>

#include "app/kelvane.h"
#include "platform/filewrite.h"
#include "platform/gdi.h"
#include "platform/imagefile.h"
#include "scene/frame.h"
#include "scene/view.h"

namespace {

// The caption's place from the upper left corner, in pixels.
constexpr int kCaptionMargin = 8;

// The pixels of a band at most: a pane-sized picture is drawn whole.
constexpr int kBandPixels = 1 << 20;

// The rows whose pixels fit in kBandPixels: a pane 4000 pixels wide gets 1048576 / 4000 = 262
// rows. The inner minimum prevents a division by zero, the outer one keeps drawPanes' loop
// advancing when a single row exceeds the limit.
int bandRows(const PictureView& view) {
    const int paneWidth = std::max(1, view.width / view.panes);
    return std::max(1, kBandPixels / paneWidth);
}

// The height divided by the rows, rounded up: 3000 rows in bands of 262 give (3000 + 261) / 262 =
// 12, the last band having 118 rows. It has to agree with the steps of drawPanes' loop, or
// progress would not end at its total.
int bandsOfPane(const PictureView& view) {
    const int rows = bandRows(view);
    return (view.height + rows - 1) / rows;
}

// Counts the bands drawn and asks progress whether to go on.
struct Bands {
    // Held by reference, so the progress function must outlive the Bands.
    const PictureProgress& progress;
    int total;
    // Runs on through both drawings of a transparent picture, since drawPicture hands the same
    // Bands to each.
    int done = 0;
    // Without a progress function the work goes on to the end and done stays 0.
    bool next() { return !progress || progress(++done, total); }
};

// Draws the caption at the upper left.
void drawCaption(HDC memory, const std::string& caption) {
    // The text state changed here is put back at the end, so the surface leaves as it came.
    const int oldMode = SetBkMode(memory, TRANSPARENT);
    const UINT oldAlign = SetTextAlign(memory, TA_LEFT | TA_TOP);
    const COLORREF oldColor = SetTextColor(memory, RGB(0, 0, 0));
    TextOut(memory, kCaptionMargin, kCaptionMargin, caption.c_str(), -1);
    SetTextColor(memory, oldColor);
    SetTextAlign(memory, oldAlign);
    SetBkMode(memory, oldMode);
}

// Draws the view's panes side by side into the surface, each through a bitmap
// of its own, a band of rows at a time; the rest of the picture, and a pane
// without a picture, is fill. False when the bands were cancelled.
bool drawPanes(HDC memory, const PictureView& view, DWORD fill, Bands& bands) {
    // WHITENESS and BLACKNESS need no source, hence the null one. This also covers columns that no
    // pane reaches: at width 801 with two panes each gets 400, and the last column keeps the fill.
    BitBlt(memory, 0, 0, view.width, view.height, nullptr, 0, 0, fill);
    const int paneWidth = view.width / view.panes;
    const int rows = bandRows(view);
    bool going = true;
    for (int i = 0; i < view.panes && going; ++i) {
        MFrame frame;
        frame.setUCS(view.area[i]);
        // The frame spans the full pane height, not the band, so every band maps the molecule to
        // the same place and the bands join without a seam.
        frame.setWCS(0, 0, static_cast<int16_t>(paneWidth), static_cast<int16_t>(view.height));
        HDC pane = CreateCompatibleDC(memory);
        HBITMAP bitmap = CreateCompatibleBitmap(memory, paneWidth, view.height);
        HBITMAP kept = SelectObject(pane, bitmap);
        // A band limits only the rectangle painted; the bitmap holds the whole pane.
        for (int top = 0; top < view.height && going; top += rows) {
            const RECT rc{0, top, paneWidth, std::min(view.height, top + rows)};
            bool outOfMemory = false;
            paintMolecule(pane, rc, frame, view.rotation[i], view.style, fill, &outOfMemory, {},
                          &view.vibration);
            // Progress is asked after the band is painted. A false ends both loops, but the copy
            // and the clean-up below still run for this pane.
            going = bands.next();
        }
        BitBlt(memory, i * paneWidth, 0, paneWidth, view.height, pane, 0, 0, SRCCOPY);
        // GDI wants a bitmap out of its device context before it is deleted, so the former one is
        // selected back first.
        SelectObject(pane, kept);
        DeleteObject(bitmap);
        DeleteDC(pane);
    }
    // Drawn once, after the last pane, so that no pane's copy can cover it.
    if (going && !view.caption.empty())
        drawCaption(memory, view.caption);
    return going;
}

// The view drawn on fill, its pixels into out (sized already).
bool drawOn(const PictureView& view, DWORD fill, std::vector<uint32_t>& out, Bands& bands) {
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(memory, view.width, view.height);
    HBITMAP kept = SelectObject(memory, bitmap);
    const bool drawn = drawPanes(memory, view, fill, bands);
    // The bitmap is deselected before its bits are read and before it is deleted. When the drawing
    // was cancelled, out is left untouched.
    SelectObject(memory, kept);
    if (drawn)
        GetBitmapBits(bitmap, static_cast<LONG>(out.size() * sizeof(uint32_t)), out.data());
    DeleteObject(bitmap);
    DeleteDC(memory);
    return drawn;
}

// A pixel drawn on white (w) and on black (b): the cover is what the black
// lets through of the white, the colour what the black shows of it.
uint32_t unblend(uint32_t w, uint32_t b) {
    // The largest difference over the three colour channels; the top byte of both pixels is
    // ignored.
    int spread = 0;
    for (int shift = 0; shift < 24; shift += 8)
        spread = std::max(spread, static_cast<int>((w >> shift) & 0xFF) -
                                      static_cast<int>((b >> shift) & 0xFF));
    // A channel of colour c under cover a shows a*c on black and a*c + (1 - a)*255 on white, so
    // the two differ by 255 minus the cover. White 255, 127, 127 against black 128, 0, 0 differs
    // by 127 in each channel: alpha is 128.
    const int alpha = 255 - std::clamp(spread, 0, 255);
    // Nothing was drawn here, and the division below would be by zero.
    if (alpha == 0)
        return 0;
    uint32_t out = static_cast<uint32_t>(alpha) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        // On black the channel is already multiplied by the cover, so it is divided out with
        // rounding: 128 at alpha 128 gives (128 * 255 + 64) / 128 = 255. The minimum catches
        // channels greater than alpha, which would otherwise spill into the next byte.
        const int c = static_cast<int>((b >> shift) & 0xFF);
        out |= static_cast<uint32_t>(std::min(255, (c * 255 + alpha / 2) / alpha)) << shift;
    }
    return out;
}

// The lower-case extension with its dot, or empty when there is none. A dot before the last slash
// belongs to a directory: "a.b/file" gives an empty string, "a.b/file.PNG" gives ".png".
std::string extension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string ext = path.substr(dot);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // the bytes of a non-ASCII name can be.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// ----------------------------------------------------------------- the vector picture

// The text's font as the raster draws it.
constexpr const char* kSvgFont = "DejaVu Sans";
// Used both for the metrics that place the text and for the font-size written in the SVG; the two
// must stay equal, or text backgrounds no longer match their text.
constexpr int kSvgFontPixels = 12;

// Seven characters and the terminating zero fill the buffer exactly: RGB(255, 128, 0) becomes
// "#ff8000".
std::string svgColor(COLORREF c) {
    char out[8];
    std::snprintf(out, sizeof out, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
    return out;
}

// Six significant digits without trailing zeros: 12.5 stays "12.5" and 1234.5678 becomes
// "1234.57".
std::string svgNumber(double v) {
    char out[32];
    std::snprintf(out, sizeof out, "%.6g", v);
    return out;
}

// Latin-1 text as UTF-8 with XML's special characters escaped.
std::string svgText(const std::string& latin1) {
    const QByteArray utf8 =
        QString::fromLatin1(latin1.data(), static_cast<int>(latin1.size())).toUtf8();
    std::string out;
    // Escaping after the conversion is sound byte by byte: the bytes of a multi-byte UTF-8
    // character are all above the ASCII range and cannot be mistaken for one of these.
    for (const char c : utf8) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The ellipse in its box, the outline inside the box as the raster draws it.
void svgEllipse(std::string& out, const RecordedDrawing& d) {
    const double cx = (d.x0 + d.x1) / 2.0, cy = (d.y0 + d.y1) / 2.0;
    const double a = (d.x1 - d.x0) / 2.0, b = (d.y1 - d.y0) / 2.0;
    const double pen = d.width;
    // A pen at least as wide as the smaller half axis leaves no interior. The shape is then filled
    // with the pen's colour and gets no stroke; with pen width 0 it is plain brush colour.
    const bool outline = pen > 0 && pen < std::min(a, b);
    const COLORREF fill = pen > 0 && !outline ? d.pen : d.brush;
    // SVG centres a stroke on the edge, so the radius shrinks by half the pen. A box from 0 to 20
    // with pen 2 gets radius 9, and its stroke runs from 8 to 10, ending at the box.
    const double inset = outline ? pen / 2.0 : 0.0;
    const std::string at = " cx=\"" + svgNumber(cx) + "\" cy=\"" + svgNumber(cy) + "\"";
    if (a == b)
        out += "<circle" + at + " r=\"" + svgNumber(a - inset) + "\"";
    else
        out += "<ellipse" + at + " rx=\"" + svgNumber(a - inset) + "\" ry=\"" +
               svgNumber(b - inset) + "\"";
    out += " fill=\"" + svgColor(fill) + "\"";
    if (outline)
        out += " stroke=\"" + svgColor(d.pen) + "\" stroke-width=\"" + svgNumber(pen) + "\"";
    out += "/>\n";
}

// The raster's line runs between pixel centres.
void svgLine(std::string& out, const RecordedDrawing& d) {
    // Whole SVG coordinates lie on pixel corners, so the centre of pixel (3, 4) is written as 3.5,
    // 4.5.
    out += "<line x1=\"" + svgNumber(d.x0 + 0.5) + "\" y1=\"" + svgNumber(d.y0 + 0.5) + "\" x2=\"" +
           svgNumber(d.x1 + 0.5) + "\" y2=\"" + svgNumber(d.y1 + 0.5) + "\" stroke=\"" +
           svgColor(d.pen) + "\" stroke-width=\"" + svgNumber(d.width) +
           "\" stroke-linecap=\"round\"/>\n";
}

// ------------------------------------------------- shaded spheres and bonds as gradients

// The gradient of a shaded sphere (kind 's') or bond ('c') of the faded colour c, one for
// every such drawing of that colour.
std::string gradientId(char kind, COLORREF c) {
    // The letter replaces the colour's '#': kind 's' with RGB(255, 128, 0) gives "sff8000". It
    // keeps a sphere's and a bond's gradient of the same colour apart. Definitions and references
    // both get their id here, so they cannot differ.
    return kind + svgColor(c).substr(1);
}

// Turns a shade into SVG stops; stopsOf must fill all kShadeStops entries, since each of them is
// written.
std::string svgStops(COLORREF c, void (*stopsOf)(COLORREF, ShadeStop*)) {
    ShadeStop stops[kShadeStops];
    stopsOf(c, stops);
    std::string out;
    for (const ShadeStop& stop : stops)
        out += "<stop offset=\"" + svgNumber(stop.offset) + "\" stop-color=\"" +
               svgColor(stop.color) + "\"/>";
    return out;
}

// The gradients the shaded drawings use, each once.
void svgGradients(std::string& out, const std::vector<std::vector<RecordedDrawing>>& recorded) {
    // The sets drop repeated colours, because an id may occur only once in an SVG. Spheres are
    // keyed by brush and bonds by pen, the same fields svgShadedSphere and svgShadedLine use for
    // their references.
    std::set<COLORREF> spheres, bonds;
    for (const auto& drawings : recorded)
        for (const RecordedDrawing& d : drawings) {
            if (d.kind == RecordedDrawing::ShadedSphere)
                spheres.insert(d.brush);
            else if (d.kind == RecordedDrawing::ShadedLine)
                bonds.insert(d.pen);
        }
    // Gradient coordinates are by default fractions of the filled shape's box, so one definition
    // serves spheres of every size.
    const std::string focus = svgNumber(kSphereFocus);
    for (const COLORREF c : spheres)
        out += "<radialGradient id=\"" + gradientId('s', c) + "\" fx=\"" + focus + "\" fy=\"" +
               focus + "\">" + svgStops(c, &SphereShadeStops) + "</radialGradient>\n";
    // The gradient runs from the top to the bottom of the unrotated rectangle, which is across the
    // bond; svgShadedLine's rotation turns it along with the shape.
    for (const COLORREF c : bonds)
        out += "<linearGradient id=\"" + gradientId('c', c) + "\" x2=\"0\" y2=\"1\">" +
               svgStops(c, &CylinderShadeStops) + "</linearGradient>\n";
}

// Fills the whole box with the gradient of the brush colour; unlike svgEllipse it draws no outline
// and needs no inset.
void svgShadedSphere(std::string& out, const RecordedDrawing& d) {
    const double a = (d.x1 - d.x0) / 2.0, b = (d.y1 - d.y0) / 2.0;
    const std::string at = " cx=\"" + svgNumber((d.x0 + d.x1) / 2.0) + "\" cy=\"" +
                           svgNumber((d.y0 + d.y1) / 2.0) + "\"";
    if (a == b)
        out += "<circle" + at + " r=\"" + svgNumber(a) + "\"";
    else
        out += "<ellipse" + at + " rx=\"" + svgNumber(a) + "\" ry=\"" + svgNumber(b) + "\"";
    out += " fill=\"url(#" + gradientId('s', d.brush) + ")\"/>\n";
}

// A shaded bond as a rectangle with round ends along it, turned so that its gradient runs
// across it from the side toward the upper left, as the raster shades it.
void svgShadedLine(std::string& out, const RecordedDrawing& d) {
    int x0 = d.x0, y0 = d.y0, x1 = d.x1, y1 = d.y1;
    // The ends are swapped so that the x extent is not less than the y extent, which turns the
    // rectangle's top edge toward the upper left. A line from (0, 0) to (0, 10) has 0 - 10 < 0, so
    // it runs upward instead, at -90 degrees, and its top edge faces left.
    if ((x1 - x0) - (y1 - y0) < 0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const double ex = x1 - x0, ey = y1 - y0;
    const double length = std::sqrt(ex * ex + ey * ey);
    const double degrees = std::atan2(ey, ex) * 180.0 / 3.14159265358979323846;
    // A width below 1 is drawn as 1, so that a thin bond does not vanish.
    const double w = std::max(d.width, 1), half = w / 2.0;
    // The rectangle lies along the x axis with its start point at the origin and reaches half a
    // width beyond both ends, where the corner radius rounds it. SVG applies the rotation first,
    // then the move to the start pixel's centre. With both ends equal it becomes a circle.
    out += "<rect x=\"" + svgNumber(-half) + "\" y=\"" + svgNumber(-half) + "\" width=\"" +
           svgNumber(length + w) + "\" height=\"" + svgNumber(w) + "\" rx=\"" + svgNumber(half) +
           "\" transform=\"translate(" + svgNumber(x0 + 0.5) + " " + svgNumber(y0 + 0.5) +
           ") rotate(" + svgNumber(degrees) + ")\" fill=\"url(#" + gradientId('c', d.pen) +
           ")\"/>\n";
}

// A triangle's corners are pixel centres, as a line's ends.
void svgTriangle(std::string& out, const RecordedDrawing& d) {
    out += "<polygon points=\"";
    const int corners[3][2] = {{d.x0, d.y0}, {d.x1, d.y1}, {d.x2, d.y2}};
    // Taken by reference because the address is compared to find the last corner, after which no
    // space follows.
    for (const auto& c : corners)
        out += svgNumber(c[0] + 0.5) + "," + svgNumber(c[1] + 0.5) + (&c == &corners[2] ? "" : " ");
    out += "\" fill=\"" + svgColor(d.brush) + "\"/>\n";
}

// The text anchored as its alignment says, on its cell when the background is opaque.
void svgTextAt(std::string& out, const RecordedDrawing& d, const QFontMetrics& metrics) {
    // TA_CENTER contains the bit of TA_RIGHT and TA_BASELINE that of TA_BOTTOM, so each serves as
    // the mask of its direction and the result must be compared as a whole, not tested bit by bit.
    const UINT horizontal = d.align & TA_CENTER;
    const UINT vertical = d.align & TA_BASELINE;
    // SVG places text by its baseline: from a bottom-aligned y the descent is subtracted, to a
    // top-aligned y the ascent is added.
    int baseline = d.y0;
    if (vertical == TA_BOTTOM)
        baseline -= metrics.descent();
    else if (vertical != TA_BASELINE)
        baseline += metrics.ascent();
    // Written before the text so that it lies beneath. A rectangle has no anchor, so its left edge
    // is worked out from the text's advance.
    if (d.bkMode == OPAQUE) {
        const QString string = QString::fromLatin1(d.text.data(), static_cast<int>(d.text.size()));
        const int advance = metrics.horizontalAdvance(string);
        int left = d.x0;
        if (horizontal == TA_CENTER)
            left -= advance / 2;
        else if (horizontal == TA_RIGHT)
            left -= advance;
        out += "<rect x=\"" + std::to_string(left) + "\" y=\"" +
               std::to_string(baseline - metrics.ascent()) + "\" width=\"" +
               std::to_string(advance) + "\" height=\"" +
               std::to_string(metrics.ascent() + metrics.descent()) + "\" fill=\"" +
               svgColor(d.brush) + "\"/>\n";
    }
    const char* anchor = horizontal == TA_CENTER  ? "middle"
                         : horizontal == TA_RIGHT ? "end"
                                                  : "start";
    out += "<text x=\"" + std::to_string(d.x0) + "\" y=\"" + std::to_string(baseline) +
           "\" text-anchor=\"" + anchor + "\" fill=\"" + svgColor(d.pen) + "\">" + svgText(d.text) +
           "</text>\n";
}

// The drawings in order; a transparent picture leaves the fills of the background out.
void svgDrawings(std::string& out, const std::vector<RecordedDrawing>& drawings, bool transparent,
                 const QFontMetrics& metrics) {
    // SVG paints later elements over earlier ones, so keeping the recorded order keeps what hides
    // what.
    for (const RecordedDrawing& d : drawings) {
        switch (d.kind) {
        case RecordedDrawing::Ellipse:
            svgEllipse(out, d);
            break;
        case RecordedDrawing::Line:
            svgLine(out, d);
            break;
        case RecordedDrawing::Text:
            svgTextAt(out, d, metrics);
            break;
        case RecordedDrawing::ShadedSphere:
            svgShadedSphere(out, d);
            break;
        case RecordedDrawing::ShadedLine:
            svgShadedLine(out, d);
            break;
        case RecordedDrawing::Triangle:
            svgTriangle(out, d);
            break;
        case RecordedDrawing::Fill:
            if (!transparent)
                out += "<rect x=\"" + std::to_string(d.x0) + "\" y=\"" + std::to_string(d.y0) +
                       "\" width=\"" + std::to_string(d.x1 - d.x0) + "\" height=\"" +
                       std::to_string(d.y1 - d.y0) + "\" fill=\"" + svgColor(d.brush) + "\"/>\n";
            break;
        }
    }
}

// The drawings of surface, or none when it kept nothing.
std::vector<RecordedDrawing> takeRecording(HDC surface) {
    // The list is reached through the surface, so it is copied before the surface is deleted. The
    // caller must not use the surface afterwards.
    const std::vector<RecordedDrawing>* kept = RecordedDrawings(surface);
    std::vector<RecordedDrawing> out = kept ? *kept : std::vector<RecordedDrawing>();
    DeleteDC(surface);
    return out;
}

} // namespace

PictureView windowView(const MWindow& window, int width, int height) {
    PictureView view;
    view.style = window.PlotStyle;
    view.vibration = window.VibroStyle;
    // Stereo counts as 0 or 1 here and gives one or two panes.
    view.panes = window.Stereo + 1;
    int paneWidth = 0;
    int paneHeight = 0;
    for (int i = 0; i < view.panes; ++i) {
        const MPlot* pane = window.Plot[i];
        // A missing pane still takes its share of the width, but leaves its rotation and area as
        // PictureView set them.
        if (!pane)
            continue;
        view.rotation[i] = pane->Rotation;
        view.area[i] = pane->Frame.UCS;
        RECT rc{};
        GetClientRect(pane->HWindow, &rc);
        paneWidth = rc.right - rc.left;
        paneHeight = rc.bottom - rc.top;
    }
    // A width or height of 0 or less means the window's own size: two panes 400 wide give 800. The
    // pane size is that of the last pane found.
    view.width = width > 0 ? width : paneWidth * view.panes;
    view.height = height > 0 ? height : paneHeight;
    return view;
}

// Builds a view without a window: from the global MainRotation, and an area fitted to the
// molecule's bounding sphere.
PictureView firstView(const TMolecule& molecule, const MPlotStyle& style, bool stereo, int width,
                      int height) {
    PictureView view;
    view.style = style;
    view.panes = stereo ? 2 : 1;
    if (stereo)
        stereoRotations(MainRotation, style.StereoAngle, view.rotation[0], view.rotation[1]);
    else
        view.rotation[0] = MainRotation;
    const TSphereBound bound = boundingSphere(molecule);
    const float c = fitHalfWidth(bound, molecule, style);
    const TPoint& centre = bound.centre;
    // Both panes get an area of the same size about the same centre, each for its own rotation, so
    // a stereo pair has one scale.
    for (int i = 0; i < view.panes; ++i)
        view.area[i] = areaAbout(realArea{-c, c, c, -c}, centre, view.rotation[i]);
    view.width = width;
    view.height = height;
    return view;
}

// The total that progress will count to. A transparent picture is drawn twice, on white and on
// black, so a single pane of 4000 by 3000 has 12 bands, or 24 when transparent.
int pictureBands(const PictureView& view) {
    return bandsOfPane(view) * view.panes * (view.transparent ? 2 : 1);
}

bool drawPicture(const PictureView& view, Picture& out, const PictureProgress& progress) {
    // Emptied first, so that a false return leaves no pixels of an earlier picture behind.
    out = Picture();
    // The width must be at least the number of panes, so that each is at least one pixel wide.
    if (view.panes < 1 || view.panes > 2 || view.width < view.panes || view.height < 1 ||
        view.width > kPictureSizeLimit || view.height > kPictureSizeLimit)
        return false;
    Bands bands{progress, pictureBands(view)};
    try {
        // Widened before multiplying, so that the product is not computed in int.
        const std::size_t count =
            static_cast<std::size_t>(view.width) * static_cast<std::size_t>(view.height);
        out.pixels.assign(count, 0);
        bool drawn = drawOn(view, WHITENESS, out.pixels, bands);
        if (drawn && view.transparent) {
            // Transparency needs a second buffer of full size; running out of memory for it ends
            // in the handler below, like the first.
            std::vector<uint32_t> black(count, 0);
            drawn = drawOn(view, BLACKNESS, black, bands);
            for (std::size_t i = 0; i < count && drawn; ++i)
                out.pixels[i] = unblend(out.pixels[i], black[i]);
        }
        if (!drawn) {
            out = Picture();
            return false;
        }
    } catch (const std::bad_alloc&) {
        out = Picture();
        return false;
    }
    out.width = view.width;
    out.height = view.height;
    return true;
}

// Goes by the extension alone, in either case, without opening the file.
PictureType pictureTypeOf(const std::string& path) {
    const std::string ext = extension(path);
    if (ext == ".png")
        return PictureType::Png;
    if (ext == ".svg")
        return PictureType::Svg;
    if (ext == ".gif")
        return PictureType::Gif;
    if (ext == ".mp4")
        return PictureType::Mp4;
    return PictureType::Unknown;
}

std::string unknownTypeText(const std::string& path) {
    return "The type of " + path +
           " is not known: pictures are saved as .png or .svg, movies as .gif or .mp4";
}

// The picture is encoded in memory first, so a failed encoding does not touch the file at path.
bool writePng(const std::string& path, const Picture& picture, bool transparent,
              std::string& reason) {
    std::string bytes;
    if (!encodePng(picture.pixels.data(), picture.width, picture.height, transparent, bytes)) {
        reason = "the PNG picture could not be made";
        return false;
    }
    return writeWholeFile(path, bytes, reason);
}

// Leaves one list for each pane, in the pane's own coordinates, and then one for the caption in
// those of the whole picture. svgPicture tells them apart by position alone, so this order must be
// kept.
bool recordPicture(const PictureView& view, std::vector<std::vector<RecordedDrawing>>& out) {
    out.clear();
    if (view.panes < 1 || view.panes > 2 || view.width < view.panes || view.height < 1 ||
        view.width > kPictureSizeLimit || view.height > kPictureSizeLimit)
        return false;
    const int paneWidth = view.width / view.panes;
    try {
        for (int i = 0; i < view.panes; ++i) {
            MFrame frame;
            frame.setUCS(view.area[i]);
            frame.setWCS(0, 0, static_cast<int16_t>(paneWidth), static_cast<int16_t>(view.height));
            HDC pane = CreateRecordingSurface(paneWidth, view.height);
            if (!pane)
                return false;
            bool outOfMemory = false;
            // The pane is painted as one rectangle, without bands or progress. Its white fill is
            // recorded too, and svgDrawings leaves it out of a transparent picture.
            paintMolecule(pane, RECT{0, 0, paneWidth, view.height}, frame, view.rotation[i],
                          view.style, WHITENESS, &outOfMemory, {}, &view.vibration);
            out.push_back(takeRecording(pane));
        }
        HDC whole = CreateRecordingSurface(view.width, view.height);
        if (!whole)
            return false;
        if (!view.caption.empty())
            drawCaption(whole, view.caption);
        // Added even without a caption, so the result has one list more than there are panes.
        out.push_back(takeRecording(whole));
    } catch (const std::bad_alloc&) {
        out.clear();
        return false;
    }
    return true;
}

std::string svgPicture(const PictureView& view,
                       const std::vector<std::vector<RecordedDrawing>>& recorded) {
    // Qt's font classes need a running QGuiApplication. The metrics place the baselines and
    // backgrounds of the text in svgTextAt.
    QFont font{QString::fromLatin1(kSvgFont)};
    font.setPixelSize(kSvgFontPixels);
    const QFontMetrics metrics(font);
    const std::string w = std::to_string(view.width), h = std::to_string(view.height);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
                      w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h + "\">\n";
    const int paneWidth = view.width / std::max(1, view.panes);
    out += "<defs>\n";
    // Each clip starts at 0 because it is applied in the coordinates of the pane's group, after
    // its translation.
    for (int i = 0; i < view.panes; ++i)
        out += "<clipPath id=\"pane" + std::to_string(i) + "\"><rect width=\"" +
               std::to_string(paneWidth) + "\" height=\"" + h + "\"/></clipPath>\n";
    svgGradients(out, recorded);
    out += "</defs>\n";
    if (!view.transparent)
        out += "<rect width=\"" + w + "\" height=\"" + h + "\" fill=\"#ffffff\"/>\n";
    out += std::string("<g font-family=\"") + kSvgFont + "\" font-size=\"" +
           std::to_string(kSvgFontPixels) + "px\">\n";
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        // Lists after the panes are neither moved nor clipped. At width 800 with two panes, list 1
        // is shifted by 400 and list 2, the caption, stays at 0.
        const bool pane = static_cast<int>(i) < view.panes;
        if (pane)
            out += "<g transform=\"translate(" + std::to_string(static_cast<int>(i) * paneWidth) +
                   " 0)\" clip-path=\"url(#pane" + std::to_string(i) + ")\">\n";
        svgDrawings(out, recorded[i], view.transparent, metrics);
        if (pane)
            out += "</g>\n";
    }
    out += "</g>\n</svg>\n";
    return out;
}

bool writeSvg(const std::string& path, const PictureView& view, std::string& reason) {
    std::vector<std::vector<RecordedDrawing>> recorded;
    std::string text;
    try {
        if (!recordPicture(view, recorded)) {
            reason = "there is not enough memory for a picture of that size";
            return false;
        }
        text = svgPicture(view, recorded);
    } catch (const std::bad_alloc&) {
        reason = "there is not enough memory for a picture of that size";
        return false;
    }
    return writeWholeFile(path, text, reason);
}

// Records whatever draw paints and saves it as an SVG. draw must not delete the surface it is
// given, since takeRecording does that.
bool writeDrawingSvg(const std::string& path, int width, int height,
                     const std::function<void(HDC)>& draw, std::string& reason) {
    PictureView view;
    view.width = width;
    view.height = height;
    std::string text;
    try {
        HDC surface =
            width >= 1 && height >= 1 && width <= kPictureSizeLimit && height <= kPictureSizeLimit
                ? CreateRecordingSurface(width, height)
                : nullptr;
        if (!surface) {
            reason = "there is not enough memory for a picture of that size";
            return false;
        }
        // Recorded as the first drawing, so the white lies beneath all that draw adds.
        BitBlt(surface, 0, 0, width, height, nullptr, 0, 0, WHITENESS);
        draw(surface);
        // The shape recordPicture gives for one pane: the drawing, then an empty list in the
        // caption's place.
        const std::vector<std::vector<RecordedDrawing>> recorded{takeRecording(surface), {}};
        text = svgPicture(view, recorded);
    } catch (const std::bad_alloc&) {
        reason = "there is not enough memory for a picture of that size";
        return false;
    }
    return writeWholeFile(path, text, reason);
}

SaveResult savePictureFile(const std::string& path, const PictureView& view,
                           const PictureProgress& progress, std::string& reason) {
    switch (pictureTypeOf(path)) {
    case PictureType::Png: {
        Picture picture;
        // drawPicture returns false both when cancelled and when it fails; this flag tells the two
        // apart. A cancelled save sets no reason.
        bool cancelled = false;
        const PictureProgress follow = [&](int done, int total) {
            cancelled = progress && !progress(done, total);
            return !cancelled;
        };
        if (!drawPicture(view, picture, follow)) {
            if (cancelled)
                return SaveResult::Cancelled;
            reason = "there is not enough memory for a picture of that size";
            return SaveResult::Failed;
        }
        return writePng(path, picture, view.transparent, reason) ? SaveResult::Written
                                                                 : SaveResult::Failed;
    }
    case PictureType::Svg:
        // An SVG is recorded in one go, so progress is asked once, at 0 of 1, before any work is
        // done.
        if (progress && !progress(0, 1))
            return SaveResult::Cancelled;
        return writeSvg(path, view, reason) ? SaveResult::Written : SaveResult::Failed;
    case PictureType::Gif:
    case PictureType::Mp4:
        reason = "a still picture is saved as .png or .svg; movies come from Vibration, Save "
                 "Animation";
        return SaveResult::Failed;
    // Leaves the switch for the message below, which names the extensions that are known.
    case PictureType::Unknown:
        break;
    }
    reason = unknownTypeText(path);
    return SaveResult::Failed;
}
