#include "platform/gdi.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/tuning.h"
#include "platform/gdi_bands.h"
#include "platform/gdi_batch.h"
#include "platform/gdi_p.h"
#include "platform/gdi_raster.h"
#include "platform/gdi_seams.h"
#include "platform/gdi_sink.h"

// Reads the kind of an object behind a handle.
struct GdiAccess {
    using Kind = GdiObject::Kind;
    static Kind kind(const GdiObject* object) { return object->kind; }
};

namespace {

using Kind = GdiAccess::Kind;
using gdibatch::DrawBatch;
using gdibatch::RasterOp;
using gdibatch::Rows;
using gdibatch::TextMask;
// The helpers that make held drawings from a call's arguments.
using gdibatch::Box;
using gdibatch::ellipseOp;
using gdibatch::fitsInt32;
using gdibatch::imageBox;
using gdibatch::lineFits;
using gdibatch::lineOp;
using gdibatch::makeOp;
using gdibatch::maskOp;
using gdibatch::maskRows;
using gdibatch::Placed;
using gdibatch::Reach;
using gdibatch::rowsOf;
using gdibatch::setShadedEllipse;
using gdibatch::setShadedLine;
using gdibatch::textLength;
using gdibatch::textStart;

// What every pen, brush and bitmap keeps about its own life.
struct Life {
    // Cleared on release while the memory stays in its pool, which is how a call can recognise a
    // deleted handle and refuse it.
    bool alive = false;
    bool stock = false;
    bool doomed = false; // deleted while selected: released once deselected
    // How many surfaces hold the object at present. One pen or brush may be selected into several
    // surfaces at once, so a plain flag would not do.
    int selections = 0;
};

struct PenObject final : GdiPen {
    Life life;
    bool null = false;
    int width = 1;
    QRgb color = 0xFF000000;
};

struct BrushObject final : GdiBrush {
    Life life;
    QRgb color = 0xFFFFFFFF;
};

struct BitmapObject final : GdiBitmap {
    Life life;
    QImage image;
};

// Objects are recycled through pools that live for the whole run, so a stale
// handle still points at memory of its own kind.
template <class T> class Pool {
public:
    // Hands out the most recently released item first. A recycled item keeps the field values it
    // was released with, so the caller must set every field it relies on. New items go to the end
    // of a deque, which leaves the addresses of the existing ones, and so the handles, unchanged.
    T* acquire() {
        if (!free_.empty()) {
            T* item = free_.back();
            free_.pop_back();
            return item;
        }
        items_.emplace_back();
        return &items_.back();
    }
    void release(T* item) { free_.push_back(item); }

private:
    std::deque<T> items_;
    std::vector<T*> free_;
};

} // namespace

struct GdiSurface {
    bool alive = false;
    bool memory = false;
    QImage* image = nullptr;
    QPoint origin;
    QRect clip; // in image pixels; null means the whole image
    PenObject* pen = nullptr;
    BrushObject* brush = nullptr;
    BitmapObject* bitmap = nullptr; // memory surfaces only
    int bkMode = OPAQUE;
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF textColor = RGB(0, 0, 0);
    UINT align = TA_LEFT | TA_TOP;
    POINT position{0, 0};
    // Where the rasteriser last drew, kept while image and pixels stay.
    gdiraster::Target target;
    const uchar* targetBits = nullptr;
    const QImage* targetImage = nullptr;
    DrawBatch* batch = nullptr; // drawings held, or null when drawing at once
    // The kind of surface other than raster that takes the drawings (gdi_sink.h), or null.
    std::unique_ptr<DrawingSink> sink;
};

struct GdiIcon {
    bool alive = false;
    QImage image;
    std::shared_ptr<const IconArt> art; // null when the icon has only its bitmap
};

namespace {

struct Registry {
    std::unordered_map<std::string, TextMask> textMasks;
    std::string lastText; // the text of lastMask, an entry of textMasks
    const TextMask* lastMask = nullptr;
    Pool<PenObject> pens;
    Pool<BrushObject> brushes;
    Pool<BitmapObject> bitmaps;
    Pool<GdiSurface> surfaces;
    Pool<GdiIcon> icons;
    GdiCounts counts;
    PenObject stockPen;
    BrushObject stockBrush;
    BitmapObject stockBitmap;
    std::vector<GdiSurface*> batching; // surfaces whose batch holds drawings
    long long leftOut = 0;             // held drawings the bands left out, for the test seam
    std::vector<std::unique_ptr<DrawBatch>> spareBatches;

    Registry() {
        // Alive and stock, with no selections yet. Stock objects live outside the pools and the
        // counts, and DeleteObject refuses them, so they can't become doomed and deselect doesn't
        // release them.
        stockPen.life = {true, true, false, 0};
        stockPen.color = 0xFF000000;
        stockBrush.life = {true, true, false, 0};
        stockBrush.color = 0xFFFFFFFF;
        stockBitmap.life = {true, true, false, 0};
        stockBitmap.image = QImage(1, 1, QImage::Format_RGB32);
        stockBitmap.image.fill(0xFF000000);
    }
};

[[gnu::noinline]] Registry& makeRegistry() {
    static Registry r;
    return r;
}

// Every pen, brush and text goes through here: the check that the registry
// exists stays inline, its construction out of line.
inline Registry& registry() {
    static Registry& r = makeRegistry();
    return r;
}

// Finds the bookkeeping through the object's kind, since the Life member belongs to the concrete
// types and not to the common base. The object must not be null; live checks that first.
Life& lifeOf(GdiObject* object) {
    switch (GdiAccess::kind(object)) {
    case Kind::Pen:
        return static_cast<PenObject*>(object)->life;
    case Kind::Brush:
        return static_cast<BrushObject*>(object)->life;
    case Kind::Bitmap:
        break;
    }
    return static_cast<BitmapObject*>(object)->life;
}

bool live(GdiObject* object) {
    return object != nullptr && lifeOf(object).alive;
}
bool live(HDC dc) {
    return dc != nullptr && dc->alive;
}

// Marks the object dead, lowers its count and returns it to its pool. It must no longer be
// selected anywhere, because a surface would otherwise keep drawing with memory that the next
// Create call may reuse.
void releaseObject(GdiObject* object) {
    Registry& r = registry();
    Life& life = lifeOf(object);
    life = Life{};
    switch (GdiAccess::kind(object)) {
    case Kind::Pen:
        --r.counts.pens;
        r.pens.release(static_cast<PenObject*>(object));
        break;
    case Kind::Brush:
        --r.counts.brushes;
        r.brushes.release(static_cast<BrushObject*>(object));
        break;
    case Kind::Bitmap: {
        --r.counts.bitmaps;
        auto* bitmap = static_cast<BitmapObject*>(object);
        // Frees the pixels now; the pooled object itself stays allocated for the whole run.
        bitmap->image = QImage();
        r.bitmaps.release(bitmap);
        break;
    }
    }
}

void selectInto(GdiObject* object) {
    ++lifeOf(object).selections;
}

// Completes a deletion that DeleteObject had put off: a doomed object is released when its last
// selection goes. The caller must not rely on the object still being alive afterwards.
void deselect(GdiObject* object) {
    Life& life = lifeOf(object);
    --life.selections;
    if (life.doomed && life.selections <= 0) {
        releaseObject(object);
    }
}

// The surface's clip rectangle in image pixels, inside the image.
QRect clipOf(const GdiSurface* dc) {
    if (dc->image == nullptr || dc->image->isNull()) {
        return QRect();
    }
    const QRect bounds = dc->image->rect();
    return dc->clip.isNull() ? bounds : (dc->clip & bounds);
}

bool rasterTarget(GdiSurface* dc, gdiraster::Target& t) {
    if (dc->image == nullptr) {
        return false;
    }
    // bits() detaches an image shared with a copy, so drawing never changes
    // the copy. The rest is kept while the pixels stay where they are.
    uchar* bits = dc->image->bits();
    if (bits == nullptr) {
        return false;
    }
    if (bits != dc->targetBits || dc->image != dc->targetImage) {
        const QRect c = clipOf(dc);
        dc->target = gdiraster::Target{};
        if (!c.isEmpty()) {
            dc->target.bits = reinterpret_cast<uint32_t*>(bits);
            dc->target.stride = static_cast<int>(dc->image->bytesPerLine() / 4);
            dc->target.left = c.left();
            dc->target.top = c.top();
            dc->target.right = c.right() + 1;
            dc->target.bottom = c.bottom() + 1;
        }
        dc->targetBits = bits;
        dc->targetImage = dc->image;
    }
    t = dc->target;
    t.shading = gdiraster::chosenShading();
    return t.bits != nullptr;
}

// Draws what the surface's batch holds.
void settle(GdiSurface* dc) {
    DrawBatch* batch = dc->batch;
    if (batch == nullptr) {
        return;
    }
    gdiraster::Target t;
    if (batch->ops.size() > 0 && rasterTarget(dc, t)) {
        try {
            registry().leftOut += gdibatch::drawBands(t, *batch);
        } catch (const std::exception&) {
            // A band failed and its rows are part drawn: the picture is left white, as a
            // paint that fails leaves it, never wrong.
            for (int row = t.top; row < t.bottom; ++row) {
                uint32_t* line = t.bits + static_cast<long>(row) * t.stride;
                std::fill(line + t.left, line + t.right, 0xFFFFFFFFu);
            }
        }
    }
    batch->clear();
}

void settleAll() {
    for (GdiSurface* dc : registry().batching) {
        settle(dc);
    }
}

// What an entry does with a surface.
enum class Use {
    Settings, // reads or sets the surface's settings (held drawings keep their own)
    Drawing,  // draws: held while a batch holds drawings, else at once
    Pixels    // reads or changes the pixels otherwise, or what they are drawn into
};

// The one door of every surface entry: the surface when it is live, else null. An entry that
// uses the pixels finds every drawing held on the surface drawn, so held drawings are never
// seen.
GdiSurface* enter(HDC dc, Use use) {
    if (!live(dc)) {
        return nullptr;
    }
    if (use == Use::Pixels) {
        settle(dc);
    }
    return dc;
}

void endBatch(GdiSurface* dc);

// Keeps op, which may touch rows, in the surface's batch; false when the surface draws at once
// (or the batch has no room left, after drawing what it held).
bool hold(GdiSurface* dc, const gdiraster::Target& t, const RasterOp& op, Rows rows) {
    DrawBatch* batch = dc->batch;
    if (batch == nullptr) {
        return false;
    }
    switch (gdibatch::hold(*batch, t, op, rows)) {
    case gdibatch::Hold::Held:
        return true;
    case gdibatch::Hold::Decided:
        endBatch(dc);
        return true;
    case gdibatch::Hold::Refused:
        break;
    }
    settle(dc); // what was held is drawn, then this drawing at once
    return false;
}

// Gives the surface's batch back after drawing what it holds.
void endBatch(GdiSurface* dc) {
    if (dc->batch == nullptr) {
        return;
    }
    settle(dc);
    Registry& r = registry();
    r.batching.erase(std::remove(r.batching.begin(), r.batching.end(), dc), r.batching.end());
    std::unique_ptr<DrawBatch> batch(dc->batch);
    dc->batch = nullptr;
    if (r.spareBatches.empty()) {
        r.spareBatches.push_back(std::move(batch));
    }
}

} // namespace

// Surface coordinates plus an offset, held well inside int so that rectangles
// built from them never overflow; such values lie far outside any image.
int coord(long long value) {
    // The limit is 2^28, so adding or subtracting two limited values still fits in an int.
    constexpr long long limit = 1LL << 28;
    return static_cast<int>(std::clamp(value, -limit, limit));
}

namespace {

// Builds the rectangle from its inclusive corners: x 10 and width 5 cover pixels 10 to 14. The
// sums are made in long long and limited afterwards, so a huge width can't wrap round to a
// negative edge.
QRect deviceRect(long long x, long long y, long long width, long long height) {
    const int left = coord(x);
    const int top = coord(y);
    return QRect(QPoint(left, top), QPoint(coord(x + width) - 1, coord(y + height) - 1));
}

// Accepts the formats whose pixels can be written directly as 32-bit values, as the rasteriser and
// BitBlt do.
bool is32Bit(const QImage& image) {
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return true;
    default:
        return false;
    }
}

// The palette: index 0 black, then the elements by atomic number, in the
// colours molecular viewers conventionally give them. Colours that would be
// too pale on white (hydrogen, the noble gases) are darkened.
constexpr std::array<QRgb, 104> kPalette = {
    0x000000, // 0 none
    0xB4B4B4, // 1 H, light grey
    0x8CD2D2, // 2 He
    0xC080FF, // 3 Li
    0xB4D200, // 4 Be
    0xFFB4B4, // 5 B
    0x787878, // 6 C
    0x3050F8, // 7 N
    0xFF0D0D, // 8 O
    0x60C040, // 9 F
    0x80B8D8, // 10 Ne
    0xAB5CF2, // 11 Na
    0x60C000, // 12 Mg
    0xBFA6A6, // 13 Al
    0xD0A060, // 14 Si
    0xFF8000, // 15 P
    0xE0C020, // 16 S
    0x1FD01F, // 17 Cl
    0x60B0D0, // 18 Ar
    0x8F40D4, // 19 K
    0x3DC000, // 20 Ca
    0xB8B8B8, // 21 Sc
    0xA0A4A8, // 22 Ti
    0xA0A0AA, // 23 V
    0x8A99C7, // 24 Cr
    0x9C7AC7, // 25 Mn
    0xE06633, // 26 Fe
    0xF090A0, // 27 Co
    0x50D050, // 28 Ni
    0xC88033, // 29 Cu
    0x7D80B0, // 30 Zn
    0xC28F8F, // 31 Ga
    0x668F8F, // 32 Ge
    0xBD80E3, // 33 As
    0xFFA100, // 34 Se
    0xA62929, // 35 Br
    0x5CB8D1, // 36 Kr
    0x702EB0, // 37 Rb
    0x00D000, // 38 Sr
    0x80D0D8, // 39 Y
    0x80C8C8, // 40 Zr
    0x73C2C9, // 41 Nb
    0x54B5B5, // 42 Mo
    0x3B9E9E, // 43 Tc
    0x248F8F, // 44 Ru
    0x0A7D8C, // 45 Rh
    0x006985, // 46 Pd
    0xA8A8B8, // 47 Ag
    0xD0B080, // 48 Cd
    0xA67573, // 49 In
    0x668080, // 50 Sn
    0x9E63B5, // 51 Sb
    0xD47A00, // 52 Te
    0x940094, // 53 I
    0x429EB0, // 54 Xe
    0x57178F, // 55 Cs
    0x00C900, // 56 Ba
    0x70D4FF, // 57 La
    0xD0C070, // 58 Ce
    0xB0D070, // 59 Pr
    0xA0D070, // 60 Nd
    0x90D070, // 61 Pm
    0x80D070, // 62 Sm
    0x61D070, // 63 Eu
    0x45D070, // 64 Gd
    0x30D070, // 65 Tb
    0x1FD070, // 66 Dy
    0x00D070, // 67 Ho
    0x00D060, // 68 Er
    0x00C050, // 69 Tm
    0x00B040, // 70 Yb
    0x00A030, // 71 Lu
    0x4DC2FF, // 72 Hf
    0x4DA6FF, // 73 Ta
    0x2194D6, // 74 W
    0x267DAB, // 75 Re
    0x266696, // 76 Os
    0x175487, // 77 Ir
    0xC0C0D0, // 78 Pt
    0xFFC000, // 79 Au
    0xA0A0C0, // 80 Hg
    0xA6544D, // 81 Tl
    0x575961, // 82 Pb
    0x9E4FB5, // 83 Bi
    0xAB5C00, // 84 Po
    0x754F45, // 85 At
    0x428296, // 86 Rn
    0x420066, // 87 Fr
    0x007D00, // 88 Ra
    0x70AAF9, // 89 Ac
    0x00BAFF, // 90 Th
    0x00A1FF, // 91 Pa
    0x008FFF, // 92 U
    0x0080FF, // 93 Np
    0x006BFF, // 94 Pu
    0x545CF2, // 95 Am
    0x785CE3, // 96 Cm
    0x8A4FE3, // 97 Bk
    0xA136D4, // 98 Cf
    0xB31FD4, // 99 Es
    0xB31FBA, // 100 Fm
    0xB30DA6, // 101 Md
    0xBD0D87, // 102 No
    0xC70066, // 103 Lr
};

// Built on first use and then shared. TextOut asks for it only after checking that a GUI
// application exists, which Qt fonts need.
const QFont& textFont() {
    static const QFont font = [] {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(12);
        f.setStyleStrategy(QFont::PreferAntialias);
        return f;
    }();
    return font;
}

const TextMask& textMask(const char* chars, size_t length) {
    Registry& r = registry();
    // Labels mostly repeat the text just drawn.
    if (r.lastMask != nullptr && r.lastText.size() == length &&
        std::memcmp(r.lastText.data(), chars, length) == 0) {
        return *r.lastMask;
    }
    const std::string text(chars, length);
    std::unordered_map<std::string, TextMask>& cache = r.textMasks;
    const auto found = cache.find(text);
    if (found != cache.end()) {
        r.lastText = text;
        r.lastMask = &found->second;
        return found->second;
    }
    if (cache.size() >= tuning::kTextMasks) {
        settleAll(); // held drawings point into the masks
        r.lastMask = nullptr;
        cache.clear();
    }
    const QString string = QString::fromLatin1(text.data(), static_cast<int>(text.size()));
    const QFontMetrics metrics(textFont());
    TextMask m;
    m.advance = metrics.horizontalAdvance(string);
    m.ascent = metrics.ascent();
    m.descent = metrics.descent();
    // The ink may reach beyond the text's cell (overhanging glyphs).
    const QRect cell(0, -m.ascent, std::max(m.advance, 1), m.ascent + m.descent);
    const QRect box = (metrics.boundingRect(string) | cell).adjusted(-1, -1, 1, 1);
    m.offset = box.topLeft();
    m.alpha = QImage(box.size(), QImage::Format_Alpha8);
    m.alpha.fill(0);
    QPainter painter(&m.alpha);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(textFont());
    painter.setPen(QColor(255, 255, 255));
    painter.drawText(-box.left(), -box.top(), string);
    painter.end();
    // Blending skips uncovered pixels anyway: keep only the rows and columns with ink.
    int top = m.alpha.height(), bottom = -1, left = m.alpha.width(), right = -1;
    for (int y = 0; y < m.alpha.height(); ++y) {
        const uchar* line = m.alpha.constScanLine(y);
        for (int x = 0; x < m.alpha.width(); ++x) {
            if (line[x] != 0) {
                top = std::min(top, y);
                bottom = y;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    if (bottom < 0) {
        m.alpha = QImage();
    } else if (left > 0 || top > 0 || right + 1 < m.alpha.width() ||
               bottom + 1 < m.alpha.height()) {
        m.alpha = m.alpha.copy(left, top, right - left + 1, bottom - top + 1);
        m.offset += QPoint(left, top);
    }
    TextMask& made = cache.emplace(text, std::move(m)).first->second;
    if (!made.alpha.isNull()) {
        made.bits = made.alpha.constBits();
        made.stride = static_cast<int>(made.alpha.bytesPerLine());
        made.width = made.alpha.width();
        made.height = made.alpha.height();
    }
    r.lastText = text;
    r.lastMask = &made;
    return made;
}

// The mask of the text when the cache holds it, else null; changes nothing,
// so threads may look up at once while none makes a mask.
const TextMask* cachedTextMask(const char* chars, size_t length) {
    const std::unordered_map<std::string, TextMask>& cache = registry().textMasks;
    const auto found = cache.find(std::string(chars, length));
    return found == cache.end() ? nullptr : &found->second;
}

} // namespace

QRgb PaletteColor(int index) {
    if (index < 0 || index >= static_cast<int>(kPalette.size())) {
        return UnknownPaletteColor;
    }
    // The table holds plain RGB values, so full opacity is added here.
    return 0xFF000000u | kPalette[static_cast<size_t>(index)];
}

QRgb colorRefToRgb(COLORREF color) {
    if ((color >> 24) == 0x01) {
        return PaletteColor(static_cast<int>(color & 0xFFFFu));
    }
    return qRgb(GetRValue(color), GetGValue(color), GetBValue(color));
}

QRgb fadedRgb(QRgb rgb, int fade) {
    const int f = std::clamp(fade, 0, 255);
    auto toWhite = [f](int c) { return c + ((255 - c) * f + 127) / 255; };
    return qRgb(toWhite(qRed(rgb)), toWhite(qGreen(rgb)), toWhite(qBlue(rgb)));
}

COLORREF rgbToColorRef(QRgb rgb) {
    return RGB(static_cast<BYTE>(qRed(rgb)), static_cast<BYTE>(qGreen(rgb)),
               static_cast<BYTE>(qBlue(rgb)));
}

GdiCounts LiveGdiCounts() {
    return registry().counts;
}

long long HeldDrawingsLeftOut() {
    return registry().leftOut;
}

// Adds up pens, brushes, bitmaps and memory surfaces. Image surfaces and icons have counts of
// their own in LiveGdiCounts and are left out here.
int LiveGdiObjects() {
    const GdiCounts& c = registry().counts;
    return c.pens + c.brushes + c.bitmaps + c.memorySurfaces;
}

// ---------------------------------------------------------------------------
// Objects

HPEN CreatePen(int style, int width, COLORREF color) {
    Registry& r = registry();
    PenObject* pen = r.pens.acquire();
    pen->life = {true, false, false, 0};
    pen->null = style == PS_NULL;
    pen->width = std::max(width, 0);
    pen->color = colorRefToRgb(color);
    ++r.counts.pens;
    return pen;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    Registry& r = registry();
    BrushObject* brush = r.brushes.acquire();
    brush->life = {true, false, false, 0};
    brush->color = colorRefToRgb(color);
    ++r.counts.brushes;
    return brush;
}

// A size that is not positive gives a live bitmap without pixels, on which drawing has no effect.
// The image is allocated before an object is taken from the pool, so a failed allocation leaves
// pool and counts untouched.
HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
    QImage image;
    if (width > 0 && height > 0) {
        image = QImage(width, height, QImage::Format_RGB32);
        if (image.isNull()) {
            return nullptr;
        }
        image.fill(0xFF000000);
    }
    Registry& r = registry();
    BitmapObject* bitmap = r.bitmaps.acquire();
    bitmap->life = {true, false, false, 0};
    bitmap->image = std::move(image);
    ++r.counts.bitmaps;
    return bitmap;
}

HBITMAP CreateBitmapFromImage(const QImage& image) {
    QImage copy = image.convertToFormat(QImage::Format_RGB32);
    if (!image.isNull() && copy.isNull()) {
        return nullptr;
    }
    // An empty bitmap needs no pixel allocation, so this handle is not null. It brings the life
    // and count bookkeeping with it, and the converted image then replaces its empty one.
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 0, 0);
    static_cast<BitmapObject*>(bitmap)->image = std::move(copy);
    return bitmap;
}

QImage BitmapImage(HBITMAP bitmap) {
    if (!live(bitmap)) {
        return QImage();
    }
    settleAll();
    return static_cast<BitmapObject*>(bitmap)->image;
}

BOOL DeleteObject(HGDIOBJ object) {
    if (!live(object)) {
        return FALSE;
    }
    Life& life = lifeOf(object);
    if (life.stock || life.doomed) {
        return FALSE;
    }
    // A surface still draws with the object, so it is only marked. The call reports success, and a
    // second deletion of the same handle fails until then.
    if (life.selections > 0) {
        life.doomed = true;
        return TRUE;
    }
    releaseObject(object);
    return TRUE;
}

namespace {

// Makes handle the current pen or brush of a live surface (slot); the one it replaces is
// returned.
template <class Object, class Handle> Object* selectDrawingObject(Object*& slot, Handle handle) {
    if (!live(handle) || lifeOf(handle).doomed) {
        return nullptr;
    }
    Object* old = slot;
    auto* next = static_cast<Object*>(handle);
    if (next != old) {
        selectInto(next);
        slot = next;
        // Comes after the slot has changed, because this may release the old object if it was
        // doomed. The handle returned below is then dead, and trying to select it back fails while
        // its memory is unused.
        deselect(old);
    }
    return old;
}

} // namespace

HPEN SelectObject(HDC dc, HPEN pen) {
    return enter(dc, Use::Settings) ? selectDrawingObject(dc->pen, pen) : nullptr;
}

HBRUSH SelectObject(HDC dc, HBRUSH brush) {
    return enter(dc, Use::Settings) ? selectDrawingObject(dc->brush, brush) : nullptr;
}

HBITMAP SelectObject(HDC dc, HBITMAP bitmap) {
    if (!enter(dc, Use::Settings) || !dc->memory || !live(bitmap) || lifeOf(bitmap).doomed) {
        return nullptr;
    }
    BitmapObject* old = dc->bitmap;
    auto* next = static_cast<BitmapObject*>(bitmap);
    if (next == old) {
        return old;
    }
    // A bitmap can be the drawing area of one memory surface at a time.
    if (!next->life.stock && next->life.selections > 0) {
        return nullptr;
    }
    enter(dc, Use::Pixels); // the drawings held go to the bitmap they were made on
    selectInto(next);
    dc->bitmap = next;
    dc->image = &next->image;
    deselect(old);
    return old;
}

// Serves callers that hold a handle without its exact type, for example when restoring a saved
// object. The kind decides which typed overload runs, and a null handle is caught first because
// its kind can't be read.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    if (object == nullptr) {
        return nullptr;
    }
    switch (GdiAccess::kind(object)) {
    case Kind::Pen:
        return SelectObject(dc, static_cast<HPEN>(object));
    case Kind::Brush:
        return SelectObject(dc, static_cast<HBRUSH>(object));
    case Kind::Bitmap:
        break;
    }
    return SelectObject(dc, static_cast<HBITMAP>(object));
}

// ---------------------------------------------------------------------------
// Surfaces

namespace {

// Prepares the part common to both sorts of surface. Pen and brush are set to stock objects at
// once, so drawing code can use them without a null check; the caller adds the image and the
// count.
GdiSurface* newSurface() {
    Registry& r = registry();
    GdiSurface* dc = r.surfaces.acquire();
    *dc = GdiSurface{};
    dc->alive = true;
    dc->pen = &r.stockPen;
    dc->brush = &r.stockBrush;
    selectInto(dc->pen);
    selectInto(dc->brush);
    return dc;
}

void freeSurface(GdiSurface* dc) {
    endBatch(dc);
    deselect(dc->pen);
    deselect(dc->brush);
    if (dc->bitmap != nullptr) {
        deselect(dc->bitmap);
    }
    *dc = GdiSurface{};
    registry().surfaces.release(dc);
}

} // namespace

// The new surface draws on the shared one-pixel stock bitmap until a bitmap of its own is
// selected. The surface passed in is not consulted.
HDC CreateCompatibleDC(HDC) {
    Registry& r = registry();
    GdiSurface* dc = newSurface();
    dc->memory = true;
    dc->bitmap = &r.stockBitmap;
    dc->image = &r.stockBitmap.image;
    selectInto(dc->bitmap);
    ++r.counts.memorySurfaces;
    return dc;
}

HDC CreateRecordingSurface(int width, int height) {
    std::unique_ptr<DrawingSink> sink;
    try {
        sink = std::make_unique<Recording>(std::max(width, 0), std::max(height, 0));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    GdiSurface* dc = newSurface();
    dc->sink = std::move(sink);
    ++registry().counts.memorySurfaces; // released by DeleteDC, as memory surfaces are
    return dc;
}

const std::vector<RecordedDrawing>* RecordedDrawings(HDC dc) {
    if (!enter(dc, Use::Settings)) {
        return nullptr;
    }
    const auto* recording = dynamic_cast<const Recording*>(dc->sink.get());
    return recording != nullptr ? &recording->drawings() : nullptr;
}

BOOL DeleteDC(HDC dc) {
    if (!enter(dc, Use::Pixels) || (!dc->memory && !dc->sink)) {
        return FALSE;
    }
    freeSurface(dc);
    --registry().counts.memorySurfaces;
    return TRUE;
}

// The image is borrowed: it must stay in place and alive until ReleaseImageSurface. A null clip
// allows the whole image, and a clip reaching beyond the image is cut to it when drawing.
HDC CreateImageSurface(QImage* image, QPoint origin, QRect clip) {
    if (image == nullptr || image->isNull() || !is32Bit(*image)) {
        return nullptr;
    }
    GdiSurface* dc = newSurface();
    dc->image = image;
    dc->origin = origin;
    dc->clip = clip.isNull() ? image->rect() : clip;
    ++registry().counts.imageSurfaces;
    return dc;
}

void ReleaseImageSurface(HDC dc) {
    if (!enter(dc, Use::Pixels) || dc->memory) {
        return;
    }
    freeSurface(dc);
    --registry().counts.imageSurfaces;
}

QImage* SurfaceImage(HDC dc) {
    return enter(dc, Use::Pixels) ? dc->image : nullptr;
}

namespace {

void beginBatch(HDC dc, int worth) {
    if (!enter(dc, Use::Drawing) || dc->batch != nullptr || dc->sink) {
        return;
    }
    Registry& r = registry();
    try {
        std::unique_ptr<DrawBatch> batch;
        if (!r.spareBatches.empty()) {
            batch = std::move(r.spareBatches.back());
            r.spareBatches.pop_back();
        } else {
            batch = std::make_unique<DrawBatch>();
        }
        r.batching.push_back(dc);
        batch->set = false;
        batch->worth = worth;
        batch->probing = (worth > 0 ? worth : gdibands::bandCount()) <= 1;
        batch->solid = 0.0;
        dc->batch = batch.release();
    } catch (const std::bad_alloc&) {
        // Drawn at once, as without a batch.
    }
}

} // namespace

void BeginDrawingBatch(HDC dc) {
    beginBatch(dc, 0);
}

void BeginDrawingBatch(HDC dc, size_t drawings) {
    beginBatch(dc, gdibands::bandsFor(drawings, tuning::kDrawingsPerBand));
}

void EndDrawingBatch(HDC dc) {
    if (enter(dc, Use::Pixels)) {
        endBatch(dc);
    }
}

// ---------------------------------------------------------------------------
// Drawing

namespace {

// The clip rectangle of a batch that holds drawings, or null: while it holds
// them nothing else reaches the pixels, and drawings are only recorded.
const gdiraster::Target* holdingClip(const GdiSurface* dc) {
    const DrawBatch* batch = dc->batch;
    return batch != nullptr && batch->set ? &batch->clip : nullptr;
}

// A drawing held in the batch (the clip rectangle it holds for, else the surface's; false
// when it could not be held, after settling), else drawn at once: set writes the held
// drawing, draw draws it. The flat ellipse and line keep their own copy of these steps: through
// it their one-band draw of the lattice measured about 5 % slower.
template <class Set, class Draw>
BOOL holdOrDraw(GdiSurface* dc, bool fits, const Set& set, const Draw& draw) {
    const gdiraster::Target* clip = holdingClip(dc);
    if (fits && clip != nullptr) {
        RasterOp op;
        const Reach r = set(op);
        if (hold(dc, *clip, op, rowsOf(*clip, r.top, r.bottom))) {
            return TRUE;
        }
    }
    gdiraster::Target t;
    if (!rasterTarget(dc, t)) {
        return TRUE;
    }
    if (dc->batch != nullptr) {
        if (fits) {
            RasterOp op;
            const Reach r = set(op);
            if (hold(dc, t, op, rowsOf(t, r.top, r.bottom))) {
                return TRUE;
            }
        } else {
            settle(dc); // far outside the image: drawn at once, in order
        }
    }
    draw(t);
    return TRUE;
}

// ShadedSphere's sphere in the image box e, on a raster surface.
BOOL shadedEllipseIn(GdiSurface* dc, const Box& e, QRgb color) {
    return holdOrDraw(
        dc, e.fits(), [&](RasterOp& op) { return setShadedEllipse(op, e, color); },
        [&](const gdiraster::Target& t) {
            gdiraster::shadedEllipseInBox(t, static_cast<double>(e.left),
                                          static_cast<double>(e.top), static_cast<double>(e.right),
                                          static_cast<double>(e.bottom), color);
        });
}

// ShadedLineTo's cylinder between image points, on a raster surface.
BOOL shadedLineIn(GdiSurface* dc, long long x0, long long y0, long long x1, long long y1, int width,
                  QRgb color) {
    return holdOrDraw(
        dc, lineFits(x0, y0, x1, y1),
        [&](RasterOp& op) { return setShadedLine(op, x0, y0, x1, y1, width, color); },
        [&](const gdiraster::Target& t) {
            gdiraster::shadedLine(t, static_cast<double>(x0), static_cast<double>(y0),
                                  static_cast<double>(x1), static_cast<double>(y1), width, color);
        });
}

// Ellipse with an outline of penWidth pixels (0: none) in pen and a fill of
// brush, on a live surface.
// shaded: ShadedSphere's sphere in brush (penWidth and pen unused).
BOOL ellipseIn(GdiSurface* dc, int left, int top, int right, int bottom, int penWidth, QRgb pen,
               QRgb brush, bool shaded = false) {
    const Box e = imageBox(dc->origin.x(), dc->origin.y(), left, top, right, bottom);
    if (e.empty()) {
        return TRUE;
    }
    if (dc->sink) {
        const Box box = imageBox(0, 0, left, top, right, bottom);
        if (shaded) {
            dc->sink->shadedSphere(static_cast<int>(box.left), static_cast<int>(box.top),
                                   static_cast<int>(box.right), static_cast<int>(box.bottom),
                                   brush);
            return TRUE;
        }
        dc->sink->ellipse(static_cast<int>(box.left), static_cast<int>(box.top),
                          static_cast<int>(box.right), static_cast<int>(box.bottom), penWidth, pen,
                          brush);
        return TRUE;
    }
    if (shaded) {
        return shadedEllipseIn(dc, e, brush);
    }
    const bool fits = e.fits();
    const gdiraster::Target* clip = holdingClip(dc);
    if (fits && clip != nullptr) {
        const Placed p = ellipseOp(e, penWidth, pen, brush);
        if (hold(dc, *clip, p.op, rowsOf(*clip, p.top, p.bottom))) {
            return TRUE;
        }
    }
    gdiraster::Target t;
    if (!rasterTarget(dc, t)) {
        return TRUE;
    }
    if (dc->batch != nullptr) {
        if (fits) {
            const Placed p = ellipseOp(e, penWidth, pen, brush);
            if (hold(dc, t, p.op, rowsOf(t, p.top, p.bottom))) {
                return TRUE;
            }
        } else {
            settle(dc); // far outside the image: drawn at once, in order
        }
    }
    gdiraster::ellipseInBox(t, static_cast<double>(e.left), static_cast<double>(e.top),
                            static_cast<double>(e.right), static_cast<double>(e.bottom), penWidth,
                            pen, brush);
    return TRUE;
}

// A line of width pixels (at least 1) in color from the current position to
// (x, y), which becomes the current position, on a live surface.
// shaded: ShadedLineTo's cylinder.
BOOL lineIn(GdiSurface* dc, int x, int y, int width, QRgb color, bool shaded = false) {
    const POINT from = dc->position;
    dc->position = {x, y};
    if (dc->sink) {
        if (shaded) {
            dc->sink->shadedLine(from, dc->position, width, color);
        } else {
            dc->sink->line(from, dc->position, width, color);
        }
        return TRUE;
    }
    const long long ox = dc->origin.x(), oy = dc->origin.y();
    const long long x0 = from.x + ox, y0 = from.y + oy, x1 = x + ox, y1 = y + oy;
    if (shaded) {
        return shadedLineIn(dc, x0, y0, x1, y1, width, color);
    }
    const bool fits = lineFits(x0, y0, x1, y1);
    const gdiraster::Target* clip = holdingClip(dc);
    if (fits && clip != nullptr) {
        const Placed p = lineOp(x0, y0, x1, y1, width, color);
        if (hold(dc, *clip, p.op, rowsOf(*clip, p.top, p.bottom))) {
            return TRUE;
        }
    }
    gdiraster::Target t;
    if (!rasterTarget(dc, t)) {
        return TRUE;
    }
    if (dc->batch != nullptr) {
        if (fits) {
            const Placed p = lineOp(x0, y0, x1, y1, width, color);
            if (hold(dc, t, p.op, rowsOf(t, p.top, p.bottom))) {
                return TRUE;
            }
        } else {
            settle(dc); // far outside the image: drawn at once, in order
        }
    }
    gdiraster::line(t, static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(x1),
                    static_cast<double>(y1), width, color);
    return TRUE;
}

} // namespace

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
    if (!enter(dc, Use::Drawing)) {
        return FALSE;
    }
    const PenObject* pen = dc->pen;
    return ellipseIn(dc, left, top, right, bottom, pen->null ? 0 : std::max(pen->width, 1),
                     pen->color, dc->brush->color);
}

BOOL EllipseSolid(HDC dc, int left, int top, int right, int bottom, int penWidth, COLORREF pen,
                  COLORREF brush) {
    if (!enter(dc, Use::Drawing)) {
        return FALSE;
    }
    return ellipseIn(dc, left, top, right, bottom, std::max(penWidth, 1), colorRefToRgb(pen),
                     colorRefToRgb(brush));
}

DWORD MoveTo(HDC dc, int x, int y) {
    if (!enter(dc, Use::Settings)) {
        return 0;
    }
    const POINT old = dc->position;
    dc->position = {x, y};
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(old.x), static_cast<WORD>(old.y)));
}

BOOL GetCurrentPositionEx(HDC dc, POINT* point) {
    if (!enter(dc, Use::Settings) || point == nullptr) {
        return FALSE;
    }
    *point = dc->position;
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
    if (!enter(dc, Use::Drawing)) {
        return FALSE;
    }
    const PenObject* pen = dc->pen;
    if (pen->null) {
        dc->position = {x, y};
        return TRUE;
    }
    return lineIn(dc, x, y, std::max(pen->width, 1), pen->color);
}

BOOL LineToSolid(HDC dc, int x, int y, int width, COLORREF color) {
    if (!enter(dc, Use::Drawing)) {
        return FALSE;
    }
    return lineIn(dc, x, y, std::max(width, 1), colorRefToRgb(color));
}

BOOL ShadedSphere(HDC dc, int left, int top, int right, int bottom, COLORREF color, int fade) {
    if (!enter(dc, Use::Drawing)) {
        return FALSE;
    }
    const QRgb faded = fadedRgb(colorRefToRgb(color), fade);
    return ellipseIn(dc, left, top, right, bottom, 0, faded, faded, true);
}

BOOL ShadedLineTo(HDC dc, int x, int y, int width, COLORREF color, int fade) {
    if (!enter(dc, Use::Drawing)) {
        return FALSE;
    }
    return lineIn(dc, x, y, std::max(width, 1), fadedRgb(colorRefToRgb(color), fade), true);
}

namespace {

// The triangle filled with color, on a live surface.
BOOL triangleIn(GdiSurface* dc, const POINT (&corners)[3], QRgb color) {
    if (dc->sink) {
        dc->sink->triangle(corners, color);
        return TRUE;
    }
    const long long ox = dc->origin.x(), oy = dc->origin.y();
    long long x[3], y[3];
    bool fits = true;
    for (int i = 0; i < 3; ++i) {
        x[i] = corners[i].x + ox;
        y[i] = corners[i].y + oy;
        fits = fits && fitsInt32(static_cast<double>(x[i])) && fitsInt32(static_cast<double>(y[i]));
    }
    return holdOrDraw(
        dc, fits, [&](RasterOp& op) { return gdibatch::setTriangle(op, x, y, color); },
        [&](const gdiraster::Target& t) {
            const double dx[3] = {static_cast<double>(x[0]), static_cast<double>(x[1]),
                                  static_cast<double>(x[2])};
            const double dy[3] = {static_cast<double>(y[0]), static_cast<double>(y[1]),
                                  static_cast<double>(y[2])};
            gdiraster::triangle(t, dx, dy, color);
        });
}

} // namespace

BOOL TriangleSolid(HDC dc, const POINT (&corners)[3], COLORREF color) {
    if (!enter(dc, Use::Drawing)) {
        return FALSE;
    }
    return triangleIn(dc, corners, colorRefToRgb(color));
}

void ArrowHeadCorners(POINT base, POINT tip, POINT (&corners)[3]) {
    const double dx = static_cast<double>(tip.x) - base.x, dy = static_cast<double>(tip.y) - base.y;
    // Half the length across: (-dy, dx) / 2, the same step each way.
    const auto across = [](double v) {
        return static_cast<int>(std::clamp(std::round(v / 2.0), -1e9, 1e9));
    };
    const int ax = across(-dy), ay = across(dx);
    corners[0] = tip;
    corners[1] = {base.x + ax, base.y + ay};
    corners[2] = {base.x - ax, base.y - ay};
}

BOOL HeadSolid(HDC dc, int baseX, int baseY, int tipX, int tipY, COLORREF color) {
    POINT corners[3];
    ArrowHeadCorners({baseX, baseY}, {tipX, tipY}, corners);
    return TriangleSolid(dc, corners, color);
}

int SetBkMode(HDC dc, int mode) {
    if (!enter(dc, Use::Settings) || (mode != TRANSPARENT && mode != OPAQUE)) {
        return 0;
    }
    const int old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}

int GetBkMode(HDC dc) {
    return enter(dc, Use::Settings) ? dc->bkMode : 0;
}

UINT SetTextAlign(HDC dc, UINT align) {
    if (!enter(dc, Use::Settings)) {
        return 0;
    }
    const UINT old = dc->align;
    dc->align = align;
    return old;
}

UINT GetTextAlign(HDC dc) {
    return enter(dc, Use::Settings) ? dc->align : 0;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    if (!enter(dc, Use::Settings)) {
        return CLR_INVALID;
    }
    const COLORREF old = dc->textColor;
    dc->textColor = color;
    return old;
}

COLORREF GetTextColor(HDC dc) {
    return enter(dc, Use::Settings) ? dc->textColor : CLR_INVALID;
}

DWORD GetTextExtent(HDC dc, const char* text, int count) {
    if (!live(dc) || text == nullptr || qobject_cast<QGuiApplication*>(qApp) == nullptr)
        return 0;
    const int length = textLength(text, count);
    if (length == 0)
        return 0;
    const TextMask& mask = textMask(text, static_cast<size_t>(length));
    return MAKELONG(static_cast<WORD>(std::max(0, mask.advance)),
                    static_cast<WORD>(std::max(0, mask.ascent + mask.descent)));
}

BOOL TextOut(HDC dc, int x, int y, const char* text, int count) {
    if (!enter(dc, Use::Drawing) || text == nullptr) {
        return FALSE;
    }
    const int length = textLength(text, count);
    if (dc->sink) {
        if (length > 0) {
            dc->sink->text(x, y, text, length, dc->align, colorRefToRgb(dc->textColor), dc->bkMode,
                           colorRefToRgb(dc->bkColor));
        }
        return TRUE;
    }
    // While a batch holds drawings, its clip rectangle is the surface's.
    const gdiraster::Target* held = holdingClip(dc);
    const QRect clip = held != nullptr ? QRect(QPoint(held->left, held->top),
                                               QPoint(held->right - 1, held->bottom - 1))
                                       : clipOf(dc);
    // Text needs the font system of a running GUI application.
    if (length == 0 || clip.isEmpty() || qobject_cast<QGuiApplication*>(qApp) == nullptr) {
        return TRUE;
    }
    const TextMask& m = textMask(text, static_cast<size_t>(length));
    const QPoint start = textStart(dc->origin.x(), dc->origin.y(), dc->align, x, y, m);
    const int left = start.x(), baseline = start.y();
    gdiraster::Target t;
    if (held != nullptr) {
        t = *held; // its pixels are fetched again if a drawing is not held
    } else if (!rasterTarget(dc, t)) {
        return TRUE;
    }
    // Held, else drawn at once.
    auto draw = [&](const RasterOp& op, Rows rows) {
        gdiraster::Target now;
        if (!hold(dc, t, op, rows) && rasterTarget(dc, now)) {
            gdibatch::replay(now, op);
        }
    };
    if (dc->bkMode == OPAQUE) {
        const QRect cell = QRect(left, baseline - m.ascent, m.advance, m.ascent + m.descent) & clip;
        const uint32_t background = colorRefToRgb(dc->bkColor);
        RasterOp op = makeOp(RasterOp::Kind::Fill, background);
        op.fill = {cell.left(), cell.top(), cell.right() + 1, cell.bottom() + 1};
        draw(op, Rows{cell.top(), cell.isEmpty() ? cell.top() : cell.bottom() + 1});
    }
    if (m.bits == nullptr) {
        return TRUE; // no ink
    }
    const RasterOp op = maskOp(m, start, colorRefToRgb(dc->textColor));
    draw(op, maskRows(t, op));
    return TRUE;
}

namespace {

// The call that d stands for.
void drawOne(GdiSurface* dc, const SolidDrawing& d) {
    switch (d.kind) {
    case SolidDrawing::Ellipse:
        ellipseIn(dc, d.x0, d.y0, d.x1, d.y1, 1, colorRefToRgb(d.pen), colorRefToRgb(d.color));
        break;
    case SolidDrawing::Line:
        dc->position = {d.x0, d.y0};
        lineIn(dc, d.x1, d.y1, std::max(d.width, 1), colorRefToRgb(d.color));
        break;
    case SolidDrawing::Text:
        TextOut(dc, d.x0, d.y0, d.text, d.width);
        break;
    case SolidDrawing::ShadedSphere:
        ellipseIn(dc, d.x0, d.y0, d.x1, d.y1, 0, 0, fadedRgb(colorRefToRgb(d.color), d.fade), true);
        break;
    case SolidDrawing::ShadedLine:
        dc->position = {d.x0, d.y0};
        lineIn(dc, d.x1, d.y1, std::max(d.width, 1), fadedRgb(colorRefToRgb(d.color), d.fade),
               true);
        break;
    case SolidDrawing::Head: {
        POINT corners[3];
        ArrowHeadCorners({d.x0, d.y0}, {d.x1, d.y1}, corners);
        triangleIn(dc, corners, colorRefToRgb(d.color));
        break;
    }
    case SolidDrawing::Nothing:
        break;
    }
}

// Records the n drawings into the surface's batch, which holds drawings in several bands, as
// their calls would: false when it recorded none.
bool recordRun(GdiSurface* dc, const gdibatch::RunSource& source, size_t n) {
    gdibatch::RunSurface surface;
    surface.ox = dc->origin.x();
    surface.oy = dc->origin.y();
    surface.align = dc->align;
    surface.textColor = colorRefToRgb(dc->textColor);
    surface.opaque = dc->bkMode == OPAQUE;
    surface.fonts = qobject_cast<QGuiApplication*>(qApp) != nullptr;
    surface.cachedMask = &cachedTextMask;
    surface.makeMask = &textMask;
    surface.position = dc->position;
    if (!gdibatch::recordRun(*dc->batch, surface, source, n)) {
        return false;
    }
    dc->position = surface.position;
    return true;
}

} // namespace

void DrawSolidRun(HDC dc, const SolidDrawing* drawings, size_t count) {
    if (!enter(dc, Use::Drawing) || drawings == nullptr) {
        return;
    }
    bool tried = false; // once: recordRun refuses what it cannot record
    for (size_t i = 0; i < count; ++i) {
        const DrawBatch* batch = dc->batch;
        if (!tried && batch != nullptr && batch->set && !batch->probing && batch->count > 1 &&
            count - i >= tuning::kParallelRun) {
            tried = true;
            gdibatch::RunSource source;
            source.drawings = drawings + i;
            if (recordRun(dc, source, count - i)) {
                return;
            }
        }
        drawOne(dc, drawings[i]);
    }
}

bool DrawMadeRun(HDC dc, size_t count, const SolidRunMaker& make) {
    if (!enter(dc, Use::Drawing) || count < tuning::kParallelRun) {
        return false;
    }
    DrawBatch* batch = dc->batch;
    if (batch == nullptr || batch->probing) {
        return false;
    }
    if (!batch->set) {
        gdiraster::Target t;
        if (!rasterTarget(dc, t) || t.top >= t.bottom || t.left >= t.right) {
            return false;
        }
        try {
            gdibatch::setBands(*batch, t.top, t.bottom);
        } catch (const std::bad_alloc&) {
            return false;
        }
        batch->clip = t;
        batch->set = true;
    }
    if (batch->count <= 1) {
        return false;
    }
    gdibatch::RunSource source;
    source.make = &make;
    return recordRun(dc, source, count);
}

size_t DrawMadeDrawings(HDC dc, size_t count, const SolidRunMaker& make) {
    GdiSurface* surface = enter(dc, Use::Drawing);
    if (surface == nullptr) {
        return 0;
    }
    // Recorded on the band threads from kRecordingBands on, sleeping between passes or not.
    const bool spread = gdibands::bandCount() >= tuning::kRecordingBands;
    if (spread && DrawMadeRun(dc, count, make)) {
        return count;
    }
    constexpr size_t kPiece = tuning::kRecordPiece;
    SolidDrawing piece[kPiece];
    for (size_t c = 0; c < count; c += kPiece) {
        const size_t e = std::min(count, c + kPiece);
        if (!make(c, e, piece)) {
            return c;
        }
        for (size_t i = c; i < e; ++i) {
            drawOne(surface, piece[i - c]);
        }
    }
    return count;
}

namespace {

// Calls rows(top, bottom) for rows top .. bottom - 1 that together make up r's: for a large
// area on the band threads, a part each of at least kFillPartArea pixels.
template <class Part> void eachRows(const QRect& r, const Part& rows) {
    const int height = r.height();
    const long long area = 1LL * r.width() * height;
    const int bands = area < tuning::kSharedFillArea
                          ? 1
                          : gdibands::bandsFor(static_cast<size_t>(area), tuning::kFillPartArea);
    if (bands < tuning::kSpinningBands) {
        rows(r.top(), r.top() + height);
        return;
    }
    const int parts = std::min(bands, height);
    gdibands::run(parts, [&](int p) {
        rows(r.top() + static_cast<int>(1LL * height * p / parts),
             r.top() + static_cast<int>(1LL * height * (p + 1) / parts));
    });
}

} // namespace

namespace {

// BitBlt where a surface that draws no pixels takes part: only the fills, which need none.
BOOL bltWithSink(GdiSurface* dst, int x, int y, int width, int height, DWORD rop) {
    if (!dst->sink || (rop != WHITENESS && rop != BLACKNESS)) {
        return FALSE;
    }
    dst->sink->fillRect(deviceRect(x, y, width, height),
                        rop == WHITENESS ? 0xFFFFFFFFu : 0xFF000000u);
    return TRUE;
}

} // namespace

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop) {
    if (!enter(dst, Use::Pixels)) {
        return FALSE;
    }
    enter(src, Use::Pixels);
    if (width <= 0 || height <= 0) {
        return TRUE;
    }
    if (dst->sink || (rop == SRCCOPY && live(src) && src->sink)) {
        return bltWithSink(dst, x, y, width, height, rop);
    }
    QRect target = deviceRect(static_cast<long long>(x) + dst->origin.x(),
                              static_cast<long long>(y) + dst->origin.y(), width, height) &
                   clipOf(dst);
    if (rop == WHITENESS || rop == BLACKNESS || rop == DSTINVERT) {
        if (target.isEmpty()) {
            return TRUE;
        }
        QImage& image = *dst->image;
        uchar* bits = image.bits(); // detached once, before the rows are shared out
        const qsizetype stride = image.bytesPerLine();
        eachRows(target, [&](int top, int bottom) {
            for (int row = top; row < bottom; ++row) {
                uint32_t* first = reinterpret_cast<uint32_t*>(bits + row * stride) + target.left();
                uint32_t* last = first + target.width();
                if (rop == DSTINVERT) {
                    std::transform(first, last, first, [](uint32_t p) { return p ^ 0x00FFFFFFu; });
                } else {
                    std::fill(first, last, rop == WHITENESS ? 0xFFFFFFFFu : 0xFF000000u);
                }
            }
        });
        return TRUE;
    }
    if (rop != SRCCOPY || !live(src)) {
        return FALSE;
    }
    // Offset from destination image pixels to source image pixels.
    const int dx = coord(static_cast<long long>(sx) + src->origin.x() - x - dst->origin.x());
    const int dy = coord(static_cast<long long>(sy) + src->origin.y() - y - dst->origin.y());
    target &= clipOf(src).translated(-dx, -dy);
    if (target.isEmpty()) {
        return TRUE;
    }
    QImage& to = *dst->image;
    const QImage& from = *src->image;
    const bool same = dst->image == src->image;
    const size_t bytes = static_cast<size_t>(target.width()) * 4;
    if (!same) {
        uchar* toBits = to.bits(); // detached once, before the rows are shared out
        const uchar* fromBits = from.constBits();
        const qsizetype toStride = to.bytesPerLine(), fromStride = from.bytesPerLine();
        eachRows(target, [&](int top, int bottom) {
            for (int row = top; row < bottom; ++row) {
                std::memcpy(toBits + row * toStride + target.left() * 4,
                            fromBits + (row + dy) * fromStride + (target.left() + dx) * 4, bytes);
            }
        });
        return TRUE;
    }
    // Copying within one image upward-first or downward-first keeps overlaps intact.
    const bool up = dy >= 0;
    for (int i = 0; i < target.height(); ++i) {
        const int row = up ? target.top() + i : target.bottom() - i;
        auto* d = reinterpret_cast<uint32_t*>(to.scanLine(row)) + target.left();
        const auto* s =
            reinterpret_cast<const uint32_t*>(from.constScanLine(row + dy)) + target.left() + dx;
        std::memmove(d, s, bytes);
    }
    return TRUE;
}

int InvertRect(HDC dc, const RECT* rect) {
    if (!enter(dc, Use::Pixels) || rect == nullptr || dc->sink) {
        return 0;
    }
    const long long width = static_cast<long long>(rect->right) - rect->left;
    const long long height = static_cast<long long>(rect->bottom) - rect->top;
    BitBlt(dc, rect->left, rect->top, coord(width), coord(height), nullptr, 0, 0, DSTINVERT);
    return 1;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    if (!enter(dc, Use::Pixels)) {
        return CLR_INVALID;
    }
    const QPoint p(coord(static_cast<long long>(x) + dc->origin.x()),
                   coord(static_cast<long long>(y) + dc->origin.y()));
    if (!clipOf(dc).contains(p)) {
        return CLR_INVALID;
    }
    return rgbToColorRef(dc->image->pixel(p));
}

// ---------------------------------------------------------------------------
// Icons

HICON CreateIconFromImage(const QImage& image) {
    if (image.isNull()) {
        return nullptr;
    }
    QImage icon = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (icon.size() != QSize(32, 32)) {
        icon = icon.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (icon.isNull()) {
        return nullptr;
    }
    Registry& r = registry();
    GdiIcon* handle = r.icons.acquire();
    handle->alive = true;
    handle->image = std::move(icon);
    ++r.counts.icons;
    return handle;
}

void DestroyIconHandle(HICON icon) {
    if (icon == nullptr || !icon->alive) {
        return;
    }
    Registry& r = registry();
    icon->alive = false;
    icon->image = QImage();
    icon->art.reset();
    --r.counts.icons;
    r.icons.release(icon);
}

QImage IconImage(HICON icon) {
    return icon != nullptr && icon->alive ? icon->image : QImage();
}

namespace {

// Where icons with shapes were drawn on an image, with the pixels they left.
struct IconMark {
    QRect place;
    QImage left;
    std::shared_ptr<const IconArt> art;
};

std::unordered_map<const QImage*, std::vector<IconMark>>& iconMarks() {
    static std::unordered_map<const QImage*, std::vector<IconMark>> marks;
    return marks;
}

void noteIcon(const QImage* image, const QRect& place, const std::shared_ptr<const IconArt>& art) {
    std::vector<IconMark>& marks = iconMarks()[image];
    marks.erase(std::remove_if(marks.begin(), marks.end(),
                               [&](const IconMark& m) { return m.place.intersects(place); }),
                marks.end());
    marks.push_back({place, image->copy(place), art});
}

QPainterPath artPath(const IconArtStroke& stroke) {
    QPainterPath path;
    const std::vector<float>& p = stroke.points;
    if (p.size() < 2)
        return path;
    path.moveTo(p[0], p[1]);
    if (stroke.curve) {
        for (size_t i = 2; i + 5 < p.size(); i += 6)
            path.cubicTo(p[i], p[i + 1], p[i + 2], p[i + 3], p[i + 4], p[i + 5]);
    } else {
        for (size_t i = 2; i + 1 < p.size(); i += 2)
            path.lineTo(p[i], p[i + 1]);
    }
    return path;
}

} // namespace

void SetIconArt(HICON icon, const IconArt& art) {
    if (icon != nullptr && icon->alive) {
        icon->art = std::make_shared<const IconArt>(art);
    }
}

QImage renderIconArt(const IconArt& art, qreal dpr) {
    const int side = static_cast<int>(std::ceil(32 * dpr));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return image;
    }
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 32.0, side / 32.0);
    for (const IconArtRect& r : art.rects) {
        painter.fillRect(QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)),
                         QColor(GetRValue(r.color), GetGValue(r.color), GetBValue(r.color)));
    }
    for (const IconArtStroke& s : art.strokes) {
        QPen pen(QColor(GetRValue(s.color), GetGValue(s.color), GetBValue(s.color)), s.width,
                 Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.strokePath(artPath(s), pen);
    }
    painter.end();
    image.setDevicePixelRatio(side / 32.0);
    return image;
}

void drawSharpIcons(QPainter& painter, const QImage& image, const QRect& area, qreal dpr) {
    auto found = iconMarks().find(&image);
    if (found == iconMarks().end()) {
        return;
    }
    std::vector<IconMark>& marks = found->second;
    for (auto it = marks.begin(); it != marks.end();) {
        const QImage now = image.copy(it->place);
        QImage inverted = it->left;
        inverted.invertPixels();
        const bool same = now == it->left;
        if (!same && now != inverted) {
            it = marks.erase(it); // drawn over since
            continue;
        }
        if (it->place.intersects(area)) {
            QImage sharp = renderIconArt(*it->art, dpr);
            if (!same) {
                sharp.invertPixels(QImage::InvertRgb);
            }
            painter.save();
            painter.setClipRect(area);
            painter.drawImage(QRectF(it->place), sharp);
            painter.restore();
        }
        ++it;
    }
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
    if (!enter(dc, Use::Pixels) || icon == nullptr || !icon->alive || dc->sink) {
        return FALSE;
    }
    const QRect clip = clipOf(dc);
    if (clip.isEmpty()) {
        return TRUE;
    }
    const QPoint at(coord(static_cast<long long>(x) + dc->origin.x()),
                    coord(static_cast<long long>(y) + dc->origin.y()));
    {
        QPainter painter(dc->image);
        painter.setClipRect(clip);
        painter.drawImage(at, icon->image);
    }
    const QRect place(at, icon->image.size());
    if (icon->art && clip.contains(place)) {
        noteIcon(dc->image, place, icon->art);
    }
    return TRUE;
}
