#include "platform/gdi.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QString>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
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
#include "platform/gdi_p.h"
#include "platform/gdi_raster.h"
#include "platform/testhooks.h"

// Reads the kind of an object behind a handle.
struct GdiAccess {
    using Kind = GdiObject::Kind;
    static Kind kind(const GdiObject* object) { return object->kind; }
};

namespace {

using Kind = GdiAccess::Kind;

// What every pen, brush and bitmap keeps about its own life.
struct Life {
    bool alive = false;
    bool stock = false;
    bool doomed = false; // deleted while selected: released once deselected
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

struct TextMask;

namespace {

// One drawing of a batch in image pixels, as the drawing call gave it: half a
// cache line.
struct alignas(32) RasterOp {
    enum class Kind : unsigned char { Ellipse, Line, Mask, Fill };
    struct EllipseArgs {
        uint32_t brush;
        int32_t left, top, right, bottom; // the box, left <= right, top <= bottom
        int32_t penWidth;                 // 0: no outline
    };
    struct LineArgs {
        int32_t x0, y0, x1, y1, width;
    };
    struct MaskArgs {
        const TextMask* text;
        int32_t x, y; // the mask's top left
    };
    struct FillArgs {
        int32_t left, top, right, bottom; // right and bottom excluded
    };
    Kind kind;
    uint32_t color;
    union {
        EllipseArgs ellipse;
        LineArgs line;
        MaskArgs mask;
        FillArgs fill;
    };
};
static_assert(sizeof(RasterOp) == 32, "two drawings a cache line");

RasterOp makeOp(RasterOp::Kind kind, uint32_t color) {
    RasterOp op;
    op.kind = kind;
    op.color = color;
    return op;
}

// The rows a drawing may touch, top..bottom - 1, cut to the clip rectangle:
// empty when it misses the clip.
struct Rows {
    int top, bottom;
};

// A drawing a band draws, by its place in the list, and the rows of the band
// it needs drawing in.
struct Picked {
    uint32_t index;
    Rows rows;
};

// Drawings in order with the rows each may touch. For other threads they are
// written past the caches (streamed): the threads that draw them next read
// them from memory, and the writer never first fetches lines the drawing
// threads of the last picture still hold.
class OpList {
public:
    size_t size() const { return size_; }
    const RasterOp& operator[](size_t i) const { return ops_[i]; }
    const Rows* rows() const { return rows_.get(); }
    void clear() { size_ = 0; }
    void setStreamed(bool on) { streamed_ = on; }
    // Throws std::bad_alloc when it cannot grow; the list is then as it was.
    void push_back(const RasterOp& op, Rows rows) {
        if (size_ == capacity_) {
            grow();
        }
        put(size_, op, rows);
        ++size_;
    }
    // Room for n drawings; throws std::bad_alloc as push_back.
    void reserve(size_t n) {
        while (capacity_ < n) {
            grow();
        }
    }
    // Writes drawing i, below the capacity, before it is taken in by grown().
    void put(size_t i, const RasterOp& op, Rows rows) {
        RasterOp* to = ops_.get() + i;
#if defined(__SSE2__)
        if (streamed_) {
            const auto* from = reinterpret_cast<const __m128i*>(&op);
            auto* line = reinterpret_cast<__m128i*>(to);
            _mm_stream_si128(line, _mm_loadu_si128(from));
            _mm_stream_si128(line + 1, _mm_loadu_si128(from + 1));
            long long both;
            static_assert(sizeof both == sizeof rows, "rows in one store");
            std::memcpy(&both, &rows, sizeof both);
            _mm_stream_si64(reinterpret_cast<long long*>(rows_.get() + i), both);
        } else {
            *to = op;
            rows_[i] = rows;
        }
#else
        *to = op;
        rows_[i] = rows;
#endif
    }
    // Marks place i, below the capacity, as holding no drawing: it reaches no
    // rows, so no band picks it.
    void putNone(size_t i) {
        const Rows none{INT_MAX, INT_MIN};
#if defined(__SSE2__)
        if (streamed_) {
            long long both;
            static_assert(sizeof both == sizeof none, "rows in one store");
            std::memcpy(&both, &none, sizeof both);
            _mm_stream_si64(reinterpret_cast<long long*>(rows_.get() + i), both);
            return;
        }
#endif
        rows_[i] = none;
    }
    // Takes in the drawings put up to n.
    void grown(size_t n) {
        size_ = n;
    }
    // Makes what push_back wrote visible to the threads that draw next.
    static void publish() {
#if defined(__SSE2__)
        _mm_sfence();
#endif
    }

private:
    void grow() {
        const size_t capacity = std::max<size_t>(1024, capacity_ * 2);
        std::unique_ptr<RasterOp[]> ops(new RasterOp[capacity]);
        std::unique_ptr<Rows[]> rows(new Rows[capacity]);
        if (size_ > 0) {
            publish();
            std::memcpy(static_cast<void*>(ops.get()), ops_.get(), size_ * sizeof(RasterOp));
            std::memcpy(static_cast<void*>(rows.get()), rows_.get(), size_ * sizeof(Rows));
        }
        ops_ = std::move(ops);
        rows_ = std::move(rows);
        capacity_ = capacity;
    }
    std::unique_ptr<RasterOp[]> ops_;
    std::unique_ptr<Rows[]> rows_;
    bool streamed_ = true;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// The drawings held on a surface between BeginDrawingBatch and its end, in
// order, each once. Each band's thread picks the drawings that reach its
// rows, leaves out those that change none of its pixels and draws the rest.
// The bands part where the last picture of that height had as many drawings
// start in each (equal heights at first).
struct DrawBatch {
    static constexpr int MaxBands = tuning::kMaxBands;
    OpList ops;
    int count = 0;                        // bands of this batch
    int worth = 0;                        // bands its expected drawings are worth; 0: unknown
    std::array<int, MaxBands + 1> edge{}; // band k: rows edge[k] .. edge[k + 1] - 1
    std::array<double, MaxBands> took{};  // seconds band k took to draw, 0 if not timed
    // Drawings that start on each row, less those that end before it: summed
    // from the top, the drawings that reach each row.
    std::vector<int> starts;
    int top = 0, bottom = 0; // the rows the bands were set for
    bool set = false;        // bands set for the drawings held
    gdiraster::Target clip;  // the clip rectangle they were set for
    // On one core holding pays only where drawings hide others: the first
    // drawings are held while the area they cover at full coverage (solid)
    // is summed; when it stays below half the picture's, they are drawn and
    // the batch ends: the rest are drawn at once.
    bool probing = false;
    double solid = 0.0;
    // Kept from picture to picture by each band's thread.
    struct Band {
        std::vector<Picked> picked; // the drawings it draws
        gdiraster::Cover cover;
    };
    std::array<Band, MaxBands> bands;
    // Drawings binnedFrom .. binnedTo - 1, a run recorded by several threads,
    // are sorted into bands as they are recorded, so that no band scans them:
    // bins[p][k] holds, in order, those of recording part p that reach band k.
    // Parts take the run in order, so bins[0][k], bins[1][k], ... are in order.
    size_t binnedFrom = 0, binnedTo = 0;
    int binParts = 0;
    struct alignas(64) Bins { // a part's own cache lines
        std::array<std::vector<uint32_t>, MaxBands> of;
    };
    std::array<Bins, MaxBands> bins;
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
};

struct GdiIcon {
    bool alive = false;
    QImage image;
    std::shared_ptr<const IconArt> art; // null when the icon has only its bitmap
};

// A text drawn once as coverage, with its metrics: labels repeat the same
// few strings, and blending a mask is far cheaper than laying out text.
struct TextMask {
    QImage alpha;  // Format_Alpha8
    QPoint offset; // of the mask's top left from the start of the baseline
    int advance = 0;
    int ascent = 0;
    int descent = 0;
    // alpha's pixels, for the threads that draw held texts
    const uint8_t* bits = nullptr;
    int stride = 0, width = 0, height = 0;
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
    std::vector<std::unique_ptr<DrawBatch>> spareBatches;

    Registry() {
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
        bitmap->image = QImage();
        r.bitmaps.release(bitmap);
        break;
    }
    }
}

void selectInto(GdiObject* object) {
    ++lifeOf(object).selections;
}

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
    return t.bits != nullptr;
}

// The ellipse in the box l..r, tp..b of pixel edges (l < r, tp < b): edges
// l..r hold pixels l..r-1, whose centres are l..r-1.
void drawEllipse(const gdiraster::Target& t, double l, double tp, double r, double b,
                 double penWidth, uint32_t pen, uint32_t brush) {
    gdiraster::ellipse(t, (l + r) / 2.0 - 0.5, (tp + b) / 2.0 - 0.5, (r - l) / 2.0, (b - tp) / 2.0,
                       penWidth, pen, brush);
}

// Draws one held drawing into the rows of t.
void replay(const gdiraster::Target& t, const RasterOp& op) {
    switch (op.kind) {
    case RasterOp::Kind::Ellipse: {
        const RasterOp::EllipseArgs& e = op.ellipse;
        drawEllipse(t, e.left, e.top, e.right, e.bottom, e.penWidth, op.color, e.brush);
        break;
    }
    case RasterOp::Kind::Line: {
        const RasterOp::LineArgs& l = op.line;
        gdiraster::line(t, l.x0, l.y0, l.x1, l.y1, l.width, op.color);
        break;
    }
    case RasterOp::Kind::Mask: {
        const TextMask& m = *op.mask.text;
        gdiraster::mask(t, op.mask.x, op.mask.y, m.bits, m.stride, m.width, m.height, op.color);
        break;
    }
    case RasterOp::Kind::Fill: {
        const int left = std::max(op.fill.left, t.left);
        const int right = std::min(op.fill.right, t.right);
        const int bottom = std::min(op.fill.bottom, t.bottom);
        for (int row = std::max(op.fill.top, t.top); row < bottom && left < right; ++row) {
            uint32_t* line = t.bits + static_cast<long>(row) * t.stride;
            std::fill(line + left, line + right, op.color);
        }
        break;
    }
    }
}

// Parts rows top..bottom - 1 into the batch's bands: where the drawings
// that reached each row in the last picture over the same rows (from starts)
// come out even, else evenly.
void setBands(DrawBatch& batch, int top, int bottom) {
    const int rows = bottom - top;
    const int bands = batch.worth > 0 ? batch.worth : gdibands::bandCount();
    const int count =
        std::max(1, std::min({bands, rows / tuning::kMinBandRows, DrawBatch::MaxBands}));
    const bool same = batch.top == top && batch.bottom == bottom && batch.count == count &&
                      static_cast<int>(batch.starts.size()) == rows + 1;
    // What each row cost in the last picture: the drawings reaching it, each
    // band's weighed by the time that band took per drawing row (drawings
    // differ in cost, and cores in speed).
    std::array<double, DrawBatch::MaxBands> perRow{};
    double total = 0.0;
    if (same) {
        std::array<double, DrawBatch::MaxBands> reached{};
        long long reaching = 0;
        for (int row = 0, band = 0; row < rows; ++row) {
            while (top + row >= batch.edge[static_cast<size_t>(band) + 1]) {
                ++band;
            }
            reaching += batch.starts[static_cast<size_t>(row)];
            reached[static_cast<size_t>(band)] += static_cast<double>(reaching);
        }
        double timed = 0.0, timedReached = 0.0;
        for (int band = 0; band < count; ++band) {
            if (batch.took[static_cast<size_t>(band)] > 0.0) {
                timed += batch.took[static_cast<size_t>(band)];
                timedReached += reached[static_cast<size_t>(band)];
            }
        }
        const double usual = timed > 0.0 && timedReached > 0.0 ? timed / timedReached : 1.0;
        for (int band = 0; band < count; ++band) {
            const double t = batch.took[static_cast<size_t>(band)];
            const double r = reached[static_cast<size_t>(band)];
            // A band's own rate, kept near the usual one.
            const double rate = t > 0.0 && r > 0.0
                                    ? std::clamp(t / r, usual / tuning::kBandRateSpread,
                                                 usual * tuning::kBandRateSpread)
                                    : usual;
            perRow[static_cast<size_t>(band)] = rate;
            total += rate * r;
        }
    }
    if (total > 0.0) {
        std::array<int, DrawBatch::MaxBands + 1> was = batch.edge;
        double seen = 0.0;
        long long reaching = 0;
        int band = 1;
        for (int row = 0, old = 0; row < rows && band < count; ++row) {
            while (top + row >= was[static_cast<size_t>(old) + 1]) {
                ++old;
            }
            reaching += batch.starts[static_cast<size_t>(row)];
            seen += static_cast<double>(reaching) * perRow[static_cast<size_t>(old)];
            while (band < count && seen * count >= total * band) {
                batch.edge[static_cast<size_t>(band++)] = top + row + 1;
            }
        }
        for (; band < count; ++band) {
            batch.edge[static_cast<size_t>(band)] = bottom;
        }
    } else {
        for (int band = 1; band < count; ++band) {
            batch.edge[static_cast<size_t>(band)] =
                top + static_cast<int>(1LL * rows * band / count);
        }
    }
    batch.edge[static_cast<size_t>(count)] = bottom;
    batch.starts.assign(static_cast<size_t>(rows) + 1, 0);
    batch.top = top;
    batch.bottom = bottom;
    batch.count = count;
    batch.ops.setStreamed(count > 1);
}

// Whether the drawing's pixels that may change are all covered by drawings
// made after it (tested in cover); else what it covers is added, and open
// says the rows that need drawing.
bool hidden(const RasterOp& op, gdiraster::Cover& cover, gdiraster::Cover::Open& open) {
    switch (op.kind) {
    case RasterOp::Kind::Ellipse: {
        // As drawEllipse places it.
        const RasterOp::EllipseArgs& e = op.ellipse;
        const double cx = (e.left + static_cast<double>(e.right)) / 2.0 - 0.5;
        const double cy = (e.top + static_cast<double>(e.bottom)) / 2.0 - 0.5;
        const double a = (e.right - static_cast<double>(e.left)) / 2.0;
        const double b = (e.bottom - static_cast<double>(e.top)) / 2.0;
        if (cover.ellipseHidden(cx, cy, a, b, open)) {
            return true;
        }
        cover.addEllipse(cx, cy, a, b);
        return false;
    }
    case RasterOp::Kind::Line: {
        const RasterOp::LineArgs& l = op.line;
        if (cover.lineHidden(l.x0, l.y0, l.x1, l.y1, l.width, open)) {
            return true;
        }
        cover.addLine(l.x0, l.y0, l.x1, l.y1, l.width);
        return false;
    }
    case RasterOp::Kind::Mask: {
        const TextMask& m = *op.mask.text;
        return cover.rectHidden(op.mask.x, op.mask.y, op.mask.x + m.width, op.mask.y + m.height,
                                open);
    }
    case RasterOp::Kind::Fill: {
        const RasterOp::FillArgs& f = op.fill;
        if (cover.rectHidden(f.left, f.top, f.right, f.bottom, open)) {
            return true;
        }
        cover.addRect(f.left, f.top, f.right, f.bottom);
        return false;
    }
    }
    return false;
}

// Leaves out of picked[0 .. n) the drawings hidden by those after them, and
// returns where the kept ones start (they keep their order and end at n); the
// rows of each kept one are cut to those not wholly covered after it.
// Drawings that cover nothing much are not worth the test: when few of the
// nearest are found hidden, the rest are kept untested.
size_t leaveOutHidden(const OpList& ops, Picked* picked, size_t n, gdiraster::Cover& cover) {
    constexpr size_t Trial = tuning::kHiddenTrial;
    size_t kept = n, tested = 0, left = 0;
    size_t i = n;
    while (i > 0) {
        --i;
        if (tested >= Trial && tested % Trial == 0 && left * tuning::kHiddenWorth < tested) {
            // Keep picked[0 .. i] as they are.
            std::memmove(static_cast<void*>(picked + kept - (i + 1)), picked,
                         (i + 1) * sizeof *picked);
            return kept - (i + 1);
        }
        ++tested;
        if (i >= 8) {
            __builtin_prefetch(&ops[picked[i - 8].index]);
        }
        gdiraster::Cover::Open open{};
        if (hidden(ops[picked[i].index], cover, open)) {
            ++left;
        } else {
            Picked p = picked[i];
            p.rows.top = std::max(p.rows.top, open.top);
            p.rows.bottom = std::min(p.rows.bottom, open.bottom);
            picked[--kept] = p;
        }
    }
    return kept;
}

bool sameOp(const RasterOp& a, const RasterOp& b) {
    if (a.kind != b.kind || a.color != b.color) {
        return false;
    }
    // The arguments have no padding.
    switch (a.kind) {
    case RasterOp::Kind::Ellipse:
        return std::memcmp(&a.ellipse, &b.ellipse, sizeof a.ellipse) == 0;
    case RasterOp::Kind::Line:
        return std::memcmp(&a.line, &b.line, sizeof a.line) == 0;
    case RasterOp::Kind::Mask:
        return std::memcmp(&a.mask, &b.mask, sizeof a.mask) == 0;
    case RasterOp::Kind::Fill:
        return std::memcmp(&a.fill, &b.fill, sizeof a.fill) == 0;
    }
    return false;
}

// Several copies of one drawing, or of a short sequence of drawings, made one
// after the other (atoms all at one place) give after a point the same
// pixels however many follow: each pixel's channels move one way, one step or
// none at a time, and a copy that leaves them as they are leaves them so for
// good. After 256 copies of a period of one to four drawings the rest are
// left out. Returns the new end of picked[first .. end).
size_t leaveOutRepeats(const OpList& ops, Picked* picked, size_t first, size_t end) {
    constexpr size_t Copies = 256;
    constexpr size_t MaxPeriod = 4;
    // The same drawing on the same rows.
    auto same = [&](size_t a, size_t b) {
        return picked[a].rows.top == picked[b].rows.top &&
               picked[a].rows.bottom == picked[b].rows.bottom &&
               sameOp(ops[picked[a].index], ops[picked[b].index]);
    };
    for (size_t period = 1; period <= MaxPeriod; ++period) {
        // A long enough run shows at one of every 64 places.
        bool seen = false;
        for (size_t j = first + 64; j < end && !seen; j += 64) {
            seen = j >= first + period && same(j, j - period);
        }
        if (!seen) {
            continue;
        }
        // run: how many places in a row before j equal the one a period back.
        size_t out = first, run = 0, j = first;
        while (j < end) {
            if (run >= (Copies - 1) * period && run % period == 0 && j + period <= end) {
                bool whole = true;
                for (size_t q = 0; q < period && whole; ++q) {
                    whole = same(j + q, j + q - period);
                }
                if (whole) {
                    j += period;
                    run += period;
                    continue;
                }
            }
            run = j >= first + period && same(j, j - period) ? run + 1 : 0;
            picked[out++] = picked[j++];
        }
        end = out;
    }
    return end;
}

std::atomic<long long> leftOut{0}; // for HeldDrawingsLeftOut

// Adds to picked the drawings of rows[from .. n - 1] that reach rows top .. bottom - 1, in order.
// Few of them reach a band: a block at a time, four drawings at once where the processor
// compares four numbers at once, else without a branch a drawing.
void pick(const Rows* rows, size_t from, size_t n, int top, int bottom,
          std::vector<Picked>& picked) {
    constexpr size_t Block = tuning::kPickBlock;
    Picked found[Block];
    for (size_t start = from; start < n; start += Block) {
        const size_t stop = std::min(n, start + Block);
        size_t count = 0;
        size_t i = start;
#if defined(__SSE2__)
        static_assert(sizeof(Rows) == 8, "two rows a half vector");
        const __m128i below = _mm_set1_epi32(bottom), above = _mm_set1_epi32(top);
        for (; i + 4 <= stop; i += 4) {
            // Lanes top, bottom, top, bottom of two drawings each.
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows + i + 2));
            const int lowA = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(a, below)));
            const int highA = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(a, above)));
            const int lowB = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(b, below)));
            const int highB = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(b, above)));
            const int reach = (lowA & (highA >> 1) & 5) | ((lowB & (highB >> 1) & 5) << 4);
            if (reach == 0) {
                continue;
            }
            for (int k = 0; k < 4; ++k) {
                if (reach & (1 << (2 * k))) {
                    found[count++] = {static_cast<uint32_t>(i + static_cast<size_t>(k)),
                                      {top, bottom}};
                }
            }
        }
#endif
        for (; i < stop; ++i) {
            found[count] = {static_cast<uint32_t>(i), {top, bottom}};
            count += static_cast<size_t>(rows[i].top < bottom) &
                     static_cast<size_t>(rows[i].bottom > top);
        }
        picked.insert(picked.end(), found, found + count);
    }
}

// Draws the held drawings, one band of rows a thread, each band taking the
// drawings that reach it in the order held. A drawing's pixels do not depend
// on the rows it is clipped to, so the picture is the one drawn at once.
void drawBands(const gdiraster::Target& t, DrawBatch& batch) {
    OpList::publish();
    const OpList& ops = batch.ops;
    gdibands::run(batch.count, [&](int k) {
        double& took = batch.took[static_cast<size_t>(k)];
        took = 0.0;
        gdiraster::Target part = t;
        part.top = std::max(batch.edge[static_cast<size_t>(k)], t.top);
        part.bottom = std::min(batch.edge[static_cast<size_t>(k) + 1], t.bottom);
        if (part.top >= part.bottom) {
            return;
        }
        const auto began = std::chrono::steady_clock::now();
        const Rows* rows = ops.rows();
        const size_t n = ops.size();
        DrawBatch::Band& band = batch.bands[static_cast<size_t>(k)];
        std::vector<Picked>& picked = band.picked;
        try {
            picked.clear();
            if (batch.binnedFrom < batch.binnedTo) {
                pick(rows, 0, batch.binnedFrom, part.top, part.bottom, picked);
                for (int p = 0; p < batch.binParts; ++p) {
                    const std::vector<uint32_t>& bin =
                        batch.bins[static_cast<size_t>(p)].of[static_cast<size_t>(k)];
                    const size_t at = picked.size();
                    picked.resize(at + bin.size());
                    Picked* to = picked.data() + at;
                    for (size_t i = 0; i < bin.size(); ++i) {
                        to[i] = {bin[i], {part.top, part.bottom}};
                    }
                }
                pick(rows, batch.binnedTo, n, part.top, part.bottom, picked);
            } else {
                pick(rows, 0, n, part.top, part.bottom, picked);
            }
            band.cover.reset(part);
        } catch (const std::bad_alloc&) {
            // Every drawing, as held.
            for (size_t i = 0; i < n; ++i) {
                if (rows[i].top < part.bottom && rows[i].bottom > part.top) {
                    replay(part, ops[i]);
                }
            }
            return;
        }
        const size_t first = leaveOutHidden(ops, picked.data(), picked.size(), band.cover);
        const size_t end = leaveOutRepeats(ops, picked.data(), first, picked.size());
        leftOut.fetch_add(static_cast<long long>(picked.size() - (end - first)),
                          std::memory_order_relaxed);
        constexpr size_t Ahead = 8; // the list was written past the caches
        for (size_t i = first; i < end; ++i) {
            if (i + Ahead < end) {
                __builtin_prefetch(&ops[picked[i + Ahead].index]);
            }
            gdiraster::Target rows = part;
            rows.top = picked[i].rows.top;
            rows.bottom = picked[i].rows.bottom;
            if (rows.top < rows.bottom) {
                replay(rows, ops[picked[i].index]);
            }
        }
        took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    });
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
            drawBands(t, *batch);
        } catch (const std::exception&) {
            // A band failed and its rows are part drawn: the picture is left white, as a
            // paint that fails leaves it, never wrong.
            for (int row = t.top; row < t.bottom; ++row) {
                uint32_t* line = t.bits + static_cast<long>(row) * t.stride;
                std::fill(line + t.left, line + t.right, 0xFFFFFFFFu);
            }
        }
    }
    batch->ops.clear();
    batch->binnedFrom = batch->binnedTo = 0;
    batch->set = false; // the image may change before the next drawing
}

void settleAll() {
    for (GdiSurface* dc : registry().batching) {
        settle(dc);
    }
}

// Rows top..bottom - 1 cut to the clip rectangle.
Rows rowsOf(const gdiraster::Target& t, long long top, long long bottom) {
    return {static_cast<int>(std::clamp<long long>(top, t.top, t.bottom)),
            static_cast<int>(std::clamp<long long>(bottom, t.top, t.bottom))};
}

bool fitsInt32(double v) {
    return v >= -2147483648.0 && v <= 2147483647.0;
}

// Keeps op, which may touch rows, in the surface's batch; false when the
// surface draws at once (or the batch has no room left, after drawing what it
// held).
void endBatch(GdiSurface* dc);

// About how many pixels the drawing writes at full coverage.
double solidArea(const RasterOp& op) {
    switch (op.kind) {
    case RasterOp::Kind::Ellipse: {
        const double r = std::min(op.ellipse.right - static_cast<double>(op.ellipse.left),
                                  op.ellipse.bottom - static_cast<double>(op.ellipse.top)) /
                             2.0 -
                         0.5;
        return r > 0.0 ? 3.0 * r * r : 0.0;
    }
    case RasterOp::Kind::Line: {
        const RasterOp::LineArgs& l = op.line;
        const double length = std::max(std::fabs(l.x1 - static_cast<double>(l.x0)),
                                       std::fabs(l.y1 - static_cast<double>(l.y0)));
        return (l.width - 1.0) * length;
    }
    case RasterOp::Kind::Fill:
        return (op.fill.right - static_cast<double>(op.fill.left)) *
               (op.fill.bottom - static_cast<double>(op.fill.top));
    case RasterOp::Kind::Mask:
        break;
    }
    return 0.0;
}

bool hold(GdiSurface* dc, const gdiraster::Target& t, const RasterOp& op, Rows rows) {
    DrawBatch* batch = dc->batch;
    if (batch == nullptr) {
        return false;
    }
    if (rows.top >= rows.bottom) {
        return true; // wholly outside the clip rectangle: draws nothing
    }
    try {
        if (!batch->set) {
            setBands(*batch, t.top, t.bottom);
            batch->clip = t;
            batch->set = true;
        }
        batch->ops.push_back(op, rows);
    } catch (const std::bad_alloc&) {
        // What was held is drawn, then this drawing at once.
        settle(dc);
        return false;
    }
    ++batch->starts[static_cast<size_t>(rows.top - t.top)];
    --batch->starts[static_cast<size_t>(rows.bottom - t.top)];
    if (batch->probing) {
        batch->solid += solidArea(op);
        const double area = (t.right - static_cast<double>(t.left)) * (t.bottom - t.top);
        if (batch->solid >= area * tuning::kProbeSolidShare) {
            batch->probing = false; // crowded: held to the end
        } else if (batch->ops.size() >= tuning::kProbeDrawings) {
            endBatch(dc);
        }
    }
    return true;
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

// Surface coordinates plus an offset, held well inside int so that rectangles
// built from them never overflow; such values lie far outside any image.
int coord(long long value) {
    constexpr long long limit = 1LL << 28;
    return static_cast<int>(std::clamp(value, -limit, limit));
}

QRect deviceRect(long long x, long long y, long long width, long long height) {
    const int left = coord(x);
    const int top = coord(y);
    return QRect(QPoint(left, top), QPoint(coord(x + width) - 1, coord(y + height) - 1));
}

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
    return 0xFF000000u | kPalette[static_cast<size_t>(index)];
}

QRgb ColorRefToRgb(COLORREF color) {
    if ((color >> 24) == 0x01) {
        return PaletteColor(static_cast<int>(color & 0xFFFFu));
    }
    return qRgb(GetRValue(color), GetGValue(color), GetBValue(color));
}

COLORREF RgbToColorRef(QRgb rgb) {
    return RGB(static_cast<BYTE>(qRed(rgb)), static_cast<BYTE>(qGreen(rgb)),
               static_cast<BYTE>(qBlue(rgb)));
}

GdiCounts LiveGdiCounts() {
    return registry().counts;
}

long long HeldDrawingsLeftOut() {
    return leftOut.load(std::memory_order_relaxed);
}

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
    pen->color = ColorRefToRgb(color);
    ++r.counts.pens;
    return pen;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    Registry& r = registry();
    BrushObject* brush = r.brushes.acquire();
    brush->life = {true, false, false, 0};
    brush->color = ColorRefToRgb(color);
    ++r.counts.brushes;
    return brush;
}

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
        deselect(old);
    }
    return old;
}

} // namespace

HPEN SelectObject(HDC dc, HPEN pen) {
    return live(dc) ? selectDrawingObject(dc->pen, pen) : nullptr;
}

HBRUSH SelectObject(HDC dc, HBRUSH brush) {
    return live(dc) ? selectDrawingObject(dc->brush, brush) : nullptr;
}

HBITMAP SelectObject(HDC dc, HBITMAP bitmap) {
    if (!live(dc) || !dc->memory || !live(bitmap) || lifeOf(bitmap).doomed) {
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
    settle(dc);
    selectInto(next);
    dc->bitmap = next;
    dc->image = &next->image;
    deselect(old);
    return old;
}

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

BOOL DeleteDC(HDC dc) {
    if (!live(dc) || !dc->memory) {
        return FALSE;
    }
    freeSurface(dc);
    --registry().counts.memorySurfaces;
    return TRUE;
}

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
    if (!live(dc) || dc->memory) {
        return;
    }
    freeSurface(dc);
    --registry().counts.imageSurfaces;
}

QImage* SurfaceImage(HDC dc) {
    if (!live(dc)) {
        return nullptr;
    }
    settle(dc);
    return dc->image;
}

namespace {

void beginBatch(HDC dc, int worth) {
    if (!live(dc) || dc->batch != nullptr) {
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
    if (live(dc)) {
        endBatch(dc);
    }
}

// ---------------------------------------------------------------------------
// Drawing

namespace {

// An ellipse's bounding box in image pixels, its sides in order.
struct Box {
    long long left, top, right, bottom;

    bool empty() const { return right - left < 1 || bottom - top < 1; }
    bool fits() const {
        return fitsInt32(left) && fitsInt32(top) && fitsInt32(right) && fitsInt32(bottom);
    }
};

Box imageBox(const GdiSurface* dc, long long left, long long top, long long right,
             long long bottom) {
    const long long ox = dc->origin.x(), oy = dc->origin.y();
    return {std::min(left, right) + ox, std::min(top, bottom) + oy, std::max(left, right) + ox,
            std::max(top, bottom) + oy};
}

// A drawing to hold, with the rows top..bottom - 1 it may reach before clipping.
struct Placed {
    RasterOp op;
    long long top, bottom;
};

// The rows top..bottom - 1 that a drawing may reach before clipping.
struct Reach {
    long long top, bottom;
};

// The ellipse in e, which fits int32, written to op: pixel centres from
// top - 1.5 to bottom + 0.5, as the rasteriser reaches. Written field by
// field: a whole drawing read back at once right after is not forwarded from
// its narrower stores.
Reach setEllipse(RasterOp& op, const Box& e, int penWidth, QRgb pen, QRgb brush) {
    op.kind = RasterOp::Kind::Ellipse;
    op.color = pen;
    op.ellipse.brush = brush;
    op.ellipse.left = static_cast<int32_t>(e.left);
    op.ellipse.top = static_cast<int32_t>(e.top);
    op.ellipse.right = static_cast<int32_t>(e.right);
    op.ellipse.bottom = static_cast<int32_t>(e.bottom);
    op.ellipse.penWidth = penWidth;
    return {e.top - 2, e.bottom + 1};
}

Placed ellipseOp(const Box& e, int penWidth, QRgb pen, QRgb brush) {
    Placed p;
    const Reach r = setEllipse(p.op, e, penWidth, pen, brush);
    p.top = r.top;
    p.bottom = r.bottom;
    return p;
}

bool lineFits(long long x0, long long y0, long long x1, long long y1) {
    return fitsInt32(x0) && fitsInt32(y0) && fitsInt32(x1) && fitsInt32(y1);
}

// The line in image pixels, which fits int32, written to op as setEllipse
// writes: pixel centres within width / 2 + 1 of the ends' rows.
Reach setLine(RasterOp& op, long long x0, long long y0, long long x1, long long y1, int width,
              QRgb color) {
    op.kind = RasterOp::Kind::Line;
    op.color = color;
    op.line.x0 = static_cast<int32_t>(x0);
    op.line.y0 = static_cast<int32_t>(y0);
    op.line.x1 = static_cast<int32_t>(x1);
    op.line.y1 = static_cast<int32_t>(y1);
    op.line.width = width;
    return {std::min(y0, y1) - 1 - (width + 1) / 2, std::max(y0, y1) + 2 + width / 2};
}

Placed lineOp(long long x0, long long y0, long long x1, long long y1, int width, QRgb color) {
    Placed p;
    const Reach r = setLine(p.op, x0, y0, x1, y1, width, color);
    p.top = r.top;
    p.bottom = r.bottom;
    return p;
}

// The characters of text that TextOut draws: up to count (all if negative),
// ending at a NUL.
int textLength(const char* text, int count) {
    int length = 0;
    while ((count < 0 || length < count) && text[length] != '\0') {
        ++length;
    }
    return length;
}

// Where text of mask m starts at (x, y) in surface coordinates, aligned as the
// surface's text alignment says: the left end and the baseline in image pixels.
QPoint textStart(const GdiSurface* dc, int x, int y, const TextMask& m) {
    int left = coord(static_cast<long long>(x) + dc->origin.x());
    const UINT horizontal = dc->align & TA_CENTER;
    if (horizontal == TA_CENTER) {
        left -= m.advance / 2;
    } else if (horizontal == TA_RIGHT) {
        left -= m.advance;
    }
    int baseline = coord(static_cast<long long>(y) + dc->origin.y());
    const UINT vertical = dc->align & TA_BASELINE;
    if (vertical == TA_BASELINE) {
        // y is the baseline
    } else if (vertical == TA_BOTTOM) {
        baseline -= m.descent;
    } else {
        baseline += m.ascent;
    }
    return {left, baseline};
}

// The ink of mask m for text starting at start, and the rows of t it reaches.
void setMask(RasterOp& op, const TextMask& m, QPoint start, QRgb color) {
    op.kind = RasterOp::Kind::Mask;
    op.color = color;
    op.mask.text = &m;
    op.mask.x = start.x() + m.offset.x();
    op.mask.y = start.y() + m.offset.y();
}

RasterOp maskOp(const TextMask& m, QPoint start, QRgb color) {
    RasterOp op;
    setMask(op, m, start, color);
    return op;
}

Rows maskRows(const gdiraster::Target& t, const RasterOp& op) {
    return rowsOf(t, op.mask.y, static_cast<long long>(op.mask.y) + op.mask.text->height);
}

// The clip rectangle of a batch that holds drawings, or null: while it holds
// them nothing else reaches the pixels, and drawings are only recorded.
const gdiraster::Target* holdingClip(const GdiSurface* dc) {
    const DrawBatch* batch = dc->batch;
    return batch != nullptr && batch->set ? &batch->clip : nullptr;
}

// Ellipse with an outline of penWidth pixels (0: none) in pen and a fill of
// brush, on a live surface.
BOOL ellipseIn(GdiSurface* dc, int left, int top, int right, int bottom, int penWidth, QRgb pen,
               QRgb brush) {
    const Box e = imageBox(dc, left, top, right, bottom);
    if (e.empty()) {
        return TRUE;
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
    drawEllipse(t, static_cast<double>(e.left), static_cast<double>(e.top),
                static_cast<double>(e.right), static_cast<double>(e.bottom), penWidth, pen, brush);
    return TRUE;
}

// A line of width pixels (at least 1) in color from the current position to
// (x, y), which becomes the current position, on a live surface.
BOOL lineIn(GdiSurface* dc, int x, int y, int width, QRgb color) {
    const POINT from = dc->position;
    dc->position = {x, y};
    const long long ox = dc->origin.x(), oy = dc->origin.y();
    const long long x0 = from.x + ox, y0 = from.y + oy, x1 = x + ox, y1 = y + oy;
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
    if (!live(dc)) {
        return FALSE;
    }
    const PenObject* pen = dc->pen;
    return ellipseIn(dc, left, top, right, bottom, pen->null ? 0 : std::max(pen->width, 1),
                     pen->color, dc->brush->color);
}

BOOL EllipseSolid(HDC dc, int left, int top, int right, int bottom, int penWidth, COLORREF pen,
                  COLORREF brush) {
    if (!live(dc)) {
        return FALSE;
    }
    return ellipseIn(dc, left, top, right, bottom, std::max(penWidth, 1), ColorRefToRgb(pen),
                     ColorRefToRgb(brush));
}

DWORD MoveTo(HDC dc, int x, int y) {
    if (!live(dc)) {
        return 0;
    }
    const POINT old = dc->position;
    dc->position = {x, y};
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(old.x), static_cast<WORD>(old.y)));
}

BOOL GetCurrentPositionEx(HDC dc, POINT* point) {
    if (!live(dc) || point == nullptr) {
        return FALSE;
    }
    *point = dc->position;
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
    if (!live(dc)) {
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
    if (!live(dc)) {
        return FALSE;
    }
    return lineIn(dc, x, y, std::max(width, 1), ColorRefToRgb(color));
}

int SetBkMode(HDC dc, int mode) {
    if (!live(dc) || (mode != TRANSPARENT && mode != OPAQUE)) {
        return 0;
    }
    const int old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}

int GetBkMode(HDC dc) {
    return live(dc) ? dc->bkMode : 0;
}

UINT SetTextAlign(HDC dc, UINT align) {
    if (!live(dc)) {
        return 0;
    }
    const UINT old = dc->align;
    dc->align = align;
    return old;
}

UINT GetTextAlign(HDC dc) {
    return live(dc) ? dc->align : 0;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    if (!live(dc)) {
        return CLR_INVALID;
    }
    const COLORREF old = dc->textColor;
    dc->textColor = color;
    return old;
}

COLORREF GetTextColor(HDC dc) {
    return live(dc) ? dc->textColor : CLR_INVALID;
}

BOOL TextOut(HDC dc, int x, int y, const char* text, int count) {
    if (!live(dc) || text == nullptr) {
        return FALSE;
    }
    const int length = textLength(text, count);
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
    const QPoint start = textStart(dc, x, y, m);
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
            replay(now, op);
        }
    };
    if (dc->bkMode == OPAQUE) {
        const QRect cell = QRect(left, baseline - m.ascent, m.advance, m.ascent + m.descent) & clip;
        const uint32_t background = ColorRefToRgb(dc->bkColor);
        RasterOp op = makeOp(RasterOp::Kind::Fill, background);
        op.fill = {cell.left(), cell.top(), cell.right() + 1, cell.bottom() + 1};
        draw(op, Rows{cell.top(), cell.isEmpty() ? cell.top() : cell.bottom() + 1});
    }
    if (m.bits == nullptr) {
        return TRUE; // no ink
    }
    const RasterOp op = maskOp(m, start, ColorRefToRgb(dc->textColor));
    draw(op, maskRows(t, op));
    return TRUE;
}

namespace {

// The call that d stands for.
void drawOne(GdiSurface* dc, const SolidDrawing& d) {
    switch (d.kind) {
    case SolidDrawing::Ellipse:
        ellipseIn(dc, d.x0, d.y0, d.x1, d.y1, 1, ColorRefToRgb(d.pen), ColorRefToRgb(d.color));
        break;
    case SolidDrawing::Line:
        dc->position = {d.x0, d.y0};
        lineIn(dc, d.x1, d.y1, std::max(d.width, 1), ColorRefToRgb(d.color));
        break;
    case SolidDrawing::Text:
        TextOut(dc, d.x0, d.y0, d.text, d.width);
        break;
    case SolidDrawing::Nothing:
        break;
    }
}

// What d's call holds on the batch's clip rectangle: made false when it holds
// nothing; false when the call would not hold it. A text needs its mask (null:
// it draws nothing) and a transparent background.
bool heldOp(const GdiSurface* dc, const gdiraster::Target& clip, const SolidDrawing& d,
            const TextMask* mask, RasterOp& op, Rows& rows, bool& made) {
    const long long ox = dc->origin.x(), oy = dc->origin.y();
    made = false;
    switch (d.kind) {
    case SolidDrawing::Ellipse: {
        const Box e = imageBox(dc, d.x0, d.y0, d.x1, d.y1);
        if (e.empty()) {
            return true;
        }
        if (!e.fits()) {
            return false;
        }
        const Reach r = setEllipse(op, e, 1, ColorRefToRgb(d.pen), ColorRefToRgb(d.color));
        rows = rowsOf(clip, r.top, r.bottom);
        break;
    }
    case SolidDrawing::Line: {
        const long long x0 = d.x0 + ox, y0 = d.y0 + oy, x1 = d.x1 + ox, y1 = d.y1 + oy;
        if (!lineFits(x0, y0, x1, y1)) {
            return false;
        }
        const Reach r = setLine(op, x0, y0, x1, y1, std::max(d.width, 1), ColorRefToRgb(d.color));
        rows = rowsOf(clip, r.top, r.bottom);
        break;
    }
    case SolidDrawing::Text: {
        if (mask == nullptr || mask->bits == nullptr) {
            return true;
        }
        setMask(op, *mask, textStart(dc, d.x0, d.y0, *mask), ColorRefToRgb(dc->textColor));
        rows = maskRows(clip, op);
        break;
    }
    case SolidDrawing::Nothing:
        return true;
    }
    made = rows.top < rows.bottom;
    return true;
}

// Kept from run to run: the texts' masks and each thread's row counts.
std::vector<const TextMask*> runMasks;
std::array<std::vector<int>, DrawBatch::MaxBands> runStarts;
std::vector<unsigned char> runBandOf; // the band of each row of the clip rectangle

// Where a run's drawings come from: an array, or pieces made as they are
// recorded.
struct RunSource {
    const SolidDrawing* drawings = nullptr;
    const SolidRunMaker* make = nullptr; // when drawings is null
};

// Records the n drawings into the surface's batch, which holds drawings in
// several bands, as their calls would: false when it recorded none (they are
// then drawn one at a time).
bool recordRun(GdiSurface* dc, RunSource source, size_t n) {
    DrawBatch& batch = *dc->batch;
    const gdiraster::Target clip = batch.clip;
    // As many recording parts as bands: what pays for one pays for the other.
    const int parts = std::clamp(batch.count, 1, DrawBatch::MaxBands);
    try {
        // Each text's entry is written before it is read; the others are not read.
        if (runMasks.size() < n) {
            runMasks.resize(n);
        }
        for (int p = 0; p < parts; ++p) {
            runStarts[static_cast<size_t>(p)].resize(batch.starts.size());
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Texts are held only on a transparent background.
    const bool opaque = dc->bkMode == OPAQUE;
    const bool shown = clip.left < clip.right && clip.top < clip.bottom &&
                       qobject_cast<QGuiApplication*>(qApp) != nullptr;
    const TextMask** masks = runMasks.data();
    // Drawing i of the run goes to place base + i, whether it holds one or not
    // (a place without one reaches no rows), so that each part writes its own
    // places at once. Each part finds its texts' masks in the cache, which no
    // thread changes meanwhile; texts not there yet are made after, on this
    // thread, and the parts write again.
    const size_t base = batch.ops.size();
    try {
        batch.ops.reserve(base + n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The first run of a batch is sorted into its bands as it is recorded.
    const bool binning = batch.binnedFrom == batch.binnedTo && batch.count > 1;
    const int bands = batch.count;
    if (binning) {
        try {
            runBandOf.resize(static_cast<size_t>(clip.bottom - clip.top));
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (int k = 0; k < bands; ++k) {
            for (int row = std::max(batch.edge[static_cast<size_t>(k)], clip.top);
                 row < std::min(batch.edge[static_cast<size_t>(k) + 1], clip.bottom); ++row) {
                runBandOf[static_cast<size_t>(row - clip.top)] = static_cast<unsigned char>(k);
            }
        }
    }
    const unsigned char* bandOf = runBandOf.data();
    std::atomic<bool> refused{false};
    std::atomic<bool> unmade{false};
    std::atomic<bool> missing{false};
    std::atomic<bool> unbinned{false};
    // Each part's last line, for the current position after the run.
    std::array<size_t, DrawBatch::MaxBands> lastLine;
    std::array<POINT, DrawBatch::MaxBands> lineEnd;
    auto record = [&](bool look) {
        gdibands::run(parts, [&](int p) {
            // This thread's own copy: the caller's frame shares lines with what it writes.
            const gdiraster::Target here = clip;
            const size_t from = n * static_cast<size_t>(p) / static_cast<size_t>(parts);
            const size_t to = n * (static_cast<size_t>(p) + 1) / static_cast<size_t>(parts);
            std::vector<int>& counts = runStarts[static_cast<size_t>(p)];
            std::fill(counts.begin(), counts.end(), 0);
            int* starts = counts.data();
            std::array<std::vector<uint32_t>, DrawBatch::MaxBands>& bins =
                batch.bins[static_cast<size_t>(p)].of;
            bool bin = binning;
            for (int k = 0; bin && k < bands; ++k) {
                bins[static_cast<size_t>(k)].clear();
            }
            size_t last = n; // written back at the end: the parts share lines
            POINT end{0, 0};
            bool held = false;
            const char* lastText = nullptr; // labels mostly repeat the text before
            int lastLength = 0;
            const TextMask* lastMask = nullptr;
            // A piece's drawings are put in the list once all are worked out: read back at
            // once right after being written field by field, they would wait on the stores.
            constexpr size_t Piece = tuning::kRecordPiece;
            SolidDrawing piece[Piece];
            RasterOp pieceOps[Piece];
            Rows pieceRows[Piece];
            for (size_t c = from; c < to; c += Piece) {
                const size_t e = std::min(to, c + Piece);
                const SolidDrawing* d = source.drawings ? source.drawings + c : piece;
                if (source.drawings == nullptr && !(*source.make)(c, e, piece)) {
                    unmade.store(true, std::memory_order_relaxed);
                    return;
                }
                for (size_t i = c; i < e; ++i) {
                    const SolidDrawing& di = d[i - c];
                    if (look && di.kind == SolidDrawing::Text) {
                        if (opaque) {
                            refused.store(true, std::memory_order_relaxed);
                            return;
                        }
                        masks[i] = nullptr;
                        const char* text = di.text;
                        const int length =
                            shown && text != nullptr ? textLength(text, di.width) : 0;
                        if (length > 0) {
                            if (lastMask == nullptr || length != lastLength ||
                                std::memcmp(text, lastText, static_cast<size_t>(length)) != 0) {
                                lastMask = cachedTextMask(text, static_cast<size_t>(length));
                                lastText = text;
                                lastLength = length;
                            }
                            masks[i] = lastMask;
                            if (lastMask == nullptr) {
                                missing.store(true, std::memory_order_relaxed);
                            }
                        }
                    }
                    RasterOp& op = pieceOps[i - c];
                    Rows& rows = pieceRows[i - c];
                    if (!heldOp(dc, here, di, masks[i], op, rows, held)) {
                        refused.store(true, std::memory_order_relaxed);
                        return;
                    }
                    if (di.kind == SolidDrawing::Line) {
                        last = i;
                        end = {di.x1, di.y1};
                    }
                    if (!held) {
                        rows = {INT_MAX, INT_MIN};
                        continue;
                    }
                    ++starts[rows.top - here.top];
                    --starts[rows.bottom - here.top];
                    if (bin) {
                        try {
                            for (int k = bandOf[rows.top - here.top];
                                 k < bands && batch.edge[static_cast<size_t>(k)] < rows.bottom;
                                 ++k) {
                                bins[static_cast<size_t>(k)].push_back(
                                    static_cast<uint32_t>(base + i));
                            }
                        } catch (const std::bad_alloc&) {
                            bin = false; // the bands scan the run for theirs
                            unbinned.store(true, std::memory_order_relaxed);
                        }
                    }
                }
                for (size_t i = c; i < e; ++i) {
                    const Rows rows = pieceRows[i - c];
                    if (rows.top < rows.bottom) {
                        batch.ops.put(base + i, pieceOps[i - c], rows);
                    } else {
                        batch.ops.putNone(base + i);
                    }
                }
            }
            lastLine[static_cast<size_t>(p)] = last;
            lineEnd[static_cast<size_t>(p)] = end;
            OpList::publish();
        });
    };
    record(true);
    if (unmade.load() || refused.load()) {
        return false;
    }
    if (missing.load()) {
        // The texts whose masks are missing, made here, then every part again.
        auto makeMasks = [&](const SolidDrawing* d, size_t c, size_t e) {
            for (size_t i = c; i < e; ++i) {
                const SolidDrawing& di = d[i - c];
                if (di.kind != SolidDrawing::Text || di.text == nullptr || masks[i] != nullptr) {
                    continue;
                }
                const int length = shown ? textLength(di.text, di.width) : 0;
                if (length > 0) {
                    masks[i] = &textMask(di.text, static_cast<size_t>(length));
                }
            }
        };
        if (source.drawings != nullptr) {
            makeMasks(source.drawings, 0, n);
        } else {
            constexpr size_t Piece = tuning::kRecordPiece;
            SolidDrawing piece[Piece];
            for (size_t c = 0; c < n; c += Piece) {
                const size_t e = std::min(n, c + Piece);
                if (!(*source.make)(c, e, piece)) {
                    return false;
                }
                makeMasks(piece, c, e);
            }
        }
        if (!batch.set) {
            return false; // the cache was emptied: masks looked up before are gone
        }
        record(false);
        if (unmade.load()) {
            return false;
        }
    }
    batch.ops.grown(base + n);
    if (binning && !unbinned.load()) {
        batch.binnedFrom = base;
        batch.binnedTo = base + n;
        batch.binParts = parts;
    }
    for (int p = 0; p < parts; ++p) {
        const std::vector<int>& starts = runStarts[static_cast<size_t>(p)];
        for (size_t row = 0; row < starts.size(); ++row) {
            batch.starts[row] += starts[row];
        }
    }
    for (int p = parts; p-- > 0;) {
        if (lastLine[static_cast<size_t>(p)] < n) {
            dc->position = lineEnd[static_cast<size_t>(p)];
            break;
        }
    }
    return true;
}

} // namespace

void DrawSolidRun(HDC dc, const SolidDrawing* drawings, size_t count) {
    if (!live(dc) || drawings == nullptr) {
        return;
    }
    bool tried = false; // once: recordRun refuses what it cannot record
    for (size_t i = 0; i < count; ++i) {
        const DrawBatch* batch = dc->batch;
        if (!tried && batch != nullptr && batch->set && !batch->probing && batch->count > 1 &&
            count - i >= tuning::kParallelRun) {
            tried = true;
            RunSource source;
            source.drawings = drawings + i;
            if (recordRun(dc, source, count - i)) {
                return;
            }
        }
        drawOne(dc, drawings[i]);
    }
}

bool DrawMadeRun(HDC dc, size_t count, const SolidRunMaker& make) {
    if (!live(dc) || count < tuning::kParallelRun) {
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
            setBands(*batch, t.top, t.bottom);
        } catch (const std::bad_alloc&) {
            return false;
        }
        batch->clip = t;
        batch->set = true;
    }
    if (batch->count <= 1) {
        return false;
    }
    RunSource source;
    source.make = &make;
    return recordRun(dc, source, count);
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

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop) {
    if (!live(dst)) {
        return FALSE;
    }
    settle(dst);
    if (live(src)) {
        settle(src);
    }
    if (width <= 0 || height <= 0) {
        return TRUE;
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
    if (!live(dc) || rect == nullptr) {
        return 0;
    }
    const long long width = static_cast<long long>(rect->right) - rect->left;
    const long long height = static_cast<long long>(rect->bottom) - rect->top;
    BitBlt(dc, rect->left, rect->top, coord(width), coord(height), nullptr, 0, 0, DSTINVERT);
    return 1;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    if (!live(dc)) {
        return CLR_INVALID;
    }
    settle(dc);
    const QPoint p(coord(static_cast<long long>(x) + dc->origin.x()),
                   coord(static_cast<long long>(y) + dc->origin.y()));
    if (!clipOf(dc).contains(p)) {
        return CLR_INVALID;
    }
    return RgbToColorRef(dc->image->pixel(p));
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

QImage RenderIconArt(const IconArt& art, qreal dpr) {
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

void DrawSharpIcons(QPainter& painter, const QImage& image, const QRect& area, qreal dpr) {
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
            QImage sharp = RenderIconArt(*it->art, dpr);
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
    if (!live(dc) || icon == nullptr || !icon->alive) {
        return FALSE;
    }
    const QRect clip = clipOf(dc);
    if (clip.isEmpty()) {
        return TRUE;
    }
    settle(dc);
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
