#pragma once

// The batch engine behind the raster surface: drawings held while a picture is
// made, then drawn in bands of rows by the worker pool. Only gdi.cpp (the
// surface) and gdi_batch.cpp use it.
//
// Words
// - held drawing: one Ellipse, LineTo, text, background fill, ShadedSphere or
//   ShadedLineTo kept as a RasterOp (32 bytes, image pixels) instead of drawn
//   at once.
// - batch: the held drawings of one surface, from BeginDrawingBatch to its
//   end, in call order (DrawBatch).
// - settle: draw what the batch holds and empty it. The surface settles
//   before anything reads or changes its pixels otherwise (every entry of the
//   surface passes one guard that does it), so held drawings are invisible.
// - band: a range of rows one thread draws; a batch has 1 .. kMaxBands.
// - run: many drawings handed over at once (DrawSolidRun, DrawMadeRun; a
//   shape list's drawings come as one made run, DrawMadeDrawings).
// - part: the share of a run that one thread records; parts are the run in
//   order, so recording in parts keeps call order.
// - piece: kRecordPiece drawings a part works out before putting them in the
//   list (and a piece a maker is asked for).
// - bins: while recording the first run of a batch, each part sorts its
//   drawings by the bands they reach, so that no band scans the run.
//
// The route of a paint
// 1. BeginDrawingBatch(dc, drawings): the batch is worth bandsFor(drawings,
//    kDrawingsPerBand) bands; one band on one core "probes" (below).
// 2. Each drawing call makes a RasterOp (setEllipse, setLine, setMask here)
//    with the rows it may reach and holds it (rows counted in starts), or,
//    with a run of kParallelRun drawings or more on several bands (a shape
//    list's made run: on kRecordingBands or more), the run is recorded by the
//    pool in parts, binned (recordRun).
// 3. At EndDrawingBatch, or at the first read or change of the pixels, the
//    batch settles: drawBands hands a band to each thread; a band picks the
//    drawings that reach its rows (from its bins and by scanning the rest),
//    leaves out those later ones hide (Cover, from the last drawing back) and
//    copies that no longer change a pixel, and replays the rest in order.
// 4. The rows each drawing reached, and the time each band took, part the
//    bands of the next picture of the same height so they come out even.
//
// Thresholds (base/tuning.h): kDrawingsPerBand, kParallelRun, kRecordingBands, kRecordPiece,
// kProbeDrawings and kProbeSolidShare (on one core the batch holds the first
// drawings, heads not counted, and goes on holding only if they cover that share
// solidly),
// kHiddenTrial and kHiddenWorth (when leaving out hidden drawings stops
// paying), kPickBlock, kMinBandRows, kBandRateSpread.
//
// Invariants
// - The pixels are those of drawing each call at once, in order, whatever the
//   band count: a drawing's pixels do not depend on the rows it is clipped
//   to, and each band draws its drawings in call order.
// - A drawing is left out only when every pixel it may change is written at
//   full coverage by drawings after it, or when it repeats a period of one to
//   four drawings 256 times over (channels move one step or none a copy).
// - Held texts point into the surface's text-mask cache: the cache settles
//   every batch before it is emptied.
// - While a batch holds drawings (set), its clip rectangle is the surface's
//   and nothing else touches the pixels.

#include <QImage>
#include <QPoint>
#include <QRgb>

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/tuning.h"
#include "platform/gdi.h"
#include "platform/gdi_p.h"
#include "platform/gdi_raster.h"

namespace gdibatch {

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

// One drawing of a batch in image pixels, as the drawing call gave it: half a
// cache line.
struct alignas(32) RasterOp {
    // ShadedEllipse and ShadedLine take the ellipse's (penWidth 0, brush unused) and the line's
    // arguments.
    enum class Kind : unsigned char {
        Ellipse,
        Line,
        Mask,
        Fill,
        ShadedEllipse,
        ShadedLine,
        Triangle
    };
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
    struct TriangleArgs {
        int32_t x[3], y[3]; // the corners
    };
    Kind kind;
    uint32_t color;
    union {
        EllipseArgs ellipse;
        LineArgs line;
        MaskArgs mask;
        FillArgs fill;
        TriangleArgs triangle;
    };
};
static_assert(sizeof(RasterOp) == 32, "two drawings a cache line");

inline RasterOp makeOp(RasterOp::Kind kind, uint32_t color) {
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
    OpList ops;
    int count = 0; // bands of this batch
    int worth = 0; // bands its expected drawings are worth; 0: unknown
    std::array<int, tuning::kMaxBands + 1> edge{}; // band k: rows edge[k] .. edge[k + 1] - 1
    std::array<double, tuning::kMaxBands> took{};  // seconds band k took to draw, 0 if not timed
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
    // Triangles (arrows' heads, a few pixels each, one an atom) are not counted among those
    // first drawings, so that heads do not thin out what the probe sees.
    bool probing = false;
    double solid = 0.0;
    size_t heads = 0; // triangles held since the batch was last emptied
    // Kept from picture to picture by each band's thread.
    struct Band {
        std::vector<Picked> picked; // the drawings it draws
        gdiraster::Cover cover;
    };
    std::array<Band, tuning::kMaxBands> bands;
    // Drawings binnedFrom .. binnedTo - 1, a run recorded by several threads,
    // are sorted into bands as they are recorded, so that no band scans them:
    // bins[p][k] holds, in order, those of recording part p that reach band k.
    // Parts take the run in order, so bins[0][k], bins[1][k], ... are in order.
    size_t binnedFrom = 0, binnedTo = 0;
    int binParts = 0;
    struct alignas(64) Bins { // a part's own cache lines
        std::array<std::vector<uint32_t>, tuning::kMaxBands> of;
    };
    std::array<Bins, tuning::kMaxBands> bins;
    // Kept from run to run while the batch is kept: the texts' masks of a run, each recording
    // part's row counts, and the band of each row of the clip rectangle.
    // runMasks is left uninitialised (only texts' entries are written and read), so that
    // a run of millions of drawings touches no memory for them.
    std::unique_ptr<const TextMask*[]> runMasks;
    size_t runMaskRoom = 0;
    std::array<std::vector<int>, tuning::kMaxBands> runStarts;
    std::vector<unsigned char> runBandOf;
    // Empties the batch of drawings, keeping its bands' parting and its buffers.
    void clear() {
        ops.clear();
        heads = 0;
        binnedFrom = binnedTo = 0;
        set = false; // the image may change before the next drawing
    }
};

// Rows top..bottom - 1 cut to the clip rectangle.
inline Rows rowsOf(const gdiraster::Target& t, long long top, long long bottom) {
    return {static_cast<int>(std::clamp<long long>(top, t.top, t.bottom)),
            static_cast<int>(std::clamp<long long>(bottom, t.top, t.bottom))};
}

inline bool fitsInt32(double v) {
    return v >= -2147483648.0 && v <= 2147483647.0;
}

// An ellipse's bounding box in image pixels, its sides in order.
struct Box {
    long long left, top, right, bottom;

    bool empty() const { return right - left < 1 || bottom - top < 1; }
    bool fits() const {
        return fitsInt32(left) && fitsInt32(top) && fitsInt32(right) && fitsInt32(bottom);
    }
};

// The box of left, top, right, bottom on a surface whose origin is (ox, oy), in image pixels.
inline Box imageBox(long long ox, long long oy, long long left, long long top, long long right,
                    long long bottom) {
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
inline Reach setEllipse(RasterOp& op, const Box& e, int penWidth, QRgb pen, QRgb brush) {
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

inline Placed ellipseOp(const Box& e, int penWidth, QRgb pen, QRgb brush) {
    Placed p;
    const Reach r = setEllipse(p.op, e, penWidth, pen, brush);
    p.top = r.top;
    p.bottom = r.bottom;
    return p;
}

inline bool lineFits(long long x0, long long y0, long long x1, long long y1) {
    return fitsInt32(x0) && fitsInt32(y0) && fitsInt32(x1) && fitsInt32(y1);
}

// The line in image pixels, which fits int32, written to op as setEllipse
// writes: pixel centres within width / 2 + 1 of the ends' rows.
inline Reach setLine(RasterOp& op, long long x0, long long y0, long long x1, long long y1,
                     int width, QRgb color) {
    op.kind = RasterOp::Kind::Line;
    op.color = color;
    op.line.x0 = static_cast<int32_t>(x0);
    op.line.y0 = static_cast<int32_t>(y0);
    op.line.x1 = static_cast<int32_t>(x1);
    op.line.y1 = static_cast<int32_t>(y1);
    op.line.width = width;
    return {std::min(y0, y1) - 1 - (width + 1) / 2, std::max(y0, y1) + 2 + width / 2};
}

inline Placed lineOp(long long x0, long long y0, long long x1, long long y1, int width,
                     QRgb color) {
    Placed p;
    const Reach r = setLine(p.op, x0, y0, x1, y1, width, color);
    p.top = r.top;
    p.bottom = r.bottom;
    return p;
}

// The ellipse and the line of setEllipse and setLine drawn shaded in color.
inline Reach setShadedEllipse(RasterOp& op, const Box& e, QRgb color) {
    const Reach r = setEllipse(op, e, 0, color, color);
    op.kind = RasterOp::Kind::ShadedEllipse;
    return r;
}

inline Reach setShadedLine(RasterOp& op, long long x0, long long y0, long long x1, long long y1,
                           int width, QRgb color) {
    const Reach r = setLine(op, x0, y0, x1, y1, width, color);
    op.kind = RasterOp::Kind::ShadedLine;
    return r;
}

// The triangle in image pixels, which fits int32, written to op: the rows of its corners, a
// row more each way.
inline Reach setTriangle(RasterOp& op, const long long (&x)[3], const long long (&y)[3],
                         QRgb color) {
    op.kind = RasterOp::Kind::Triangle;
    op.color = color;
    for (int i = 0; i < 3; ++i) {
        op.triangle.x[i] = static_cast<int32_t>(x[i]);
        op.triangle.y[i] = static_cast<int32_t>(y[i]);
    }
    return {std::min({y[0], y[1], y[2]}) - 1, std::max({y[0], y[1], y[2]}) + 2};
}

// The characters of text that TextOut draws: up to count (all if negative),
// ending at a NUL.
inline int textLength(const char* text, int count) {
    int length = 0;
    while ((count < 0 || length < count) && text[length] != '\0') {
        ++length;
    }
    return length;
}

// Where text of mask m starts at (x, y) in surface coordinates, aligned as the
// text alignment says: the left end and the baseline in image pixels.
inline QPoint textStart(long long ox, long long oy, UINT align, int x, int y, const TextMask& m) {
    int left = coord(static_cast<long long>(x) + ox);
    const UINT horizontal = align & TA_CENTER;
    if (horizontal == TA_CENTER) {
        left -= m.advance / 2;
    } else if (horizontal == TA_RIGHT) {
        left -= m.advance;
    }
    int baseline = coord(static_cast<long long>(y) + oy);
    const UINT vertical = align & TA_BASELINE;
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
inline void setMask(RasterOp& op, const TextMask& m, QPoint start, QRgb color) {
    op.kind = RasterOp::Kind::Mask;
    op.color = color;
    op.mask.text = &m;
    op.mask.x = start.x() + m.offset.x();
    op.mask.y = start.y() + m.offset.y();
}

inline RasterOp maskOp(const TextMask& m, QPoint start, QRgb color) {
    RasterOp op;
    setMask(op, m, start, color);
    return op;
}

inline Rows maskRows(const gdiraster::Target& t, const RasterOp& op) {
    return rowsOf(t, op.mask.y, static_cast<long long>(op.mask.y) + op.mask.text->height);
}

// Draws one held drawing into the rows of t.
void replay(const gdiraster::Target& t, const RasterOp& op);

// Parts rows top..bottom - 1 into the batch's bands: where the drawings that
// reached each row in the last picture over the same rows come out even, else
// evenly. Throws std::bad_alloc.
void setBands(DrawBatch& batch, int top, int bottom);

// Draws the held drawings into t, a band of rows a thread; returns how many
// the bands left out. Rethrows what a band threw.
long long drawBands(const gdiraster::Target& t, DrawBatch& batch);

// About how many pixels the drawing writes at full coverage.
double solidArea(const RasterOp& op);

// What holding a drawing came to.
enum class Hold {
    Refused, // no room: the batch must settle, the drawing be drawn at once
    Held,
    Decided // held, and on one core the batch has shown it does not pay: end it
};
// Keeps op, which may touch rows (inside clip t), in the batch.
inline Hold hold(DrawBatch& batch, const gdiraster::Target& t, const RasterOp& op, Rows rows) {
    if (rows.top >= rows.bottom) {
        return Hold::Held; // wholly outside the clip rectangle: draws nothing
    }
    try {
        if (!batch.set) {
            setBands(batch, t.top, t.bottom);
            batch.clip = t;
            batch.set = true;
        }
        batch.ops.push_back(op, rows);
    } catch (const std::bad_alloc&) {
        return Hold::Refused;
    }
    ++batch.starts[static_cast<size_t>(rows.top - t.top)];
    --batch.starts[static_cast<size_t>(rows.bottom - t.top)];
    if (batch.probing) {
        batch.solid += solidArea(op);
        batch.heads += op.kind == RasterOp::Kind::Triangle ? 1 : 0;
        const double area = (t.right - static_cast<double>(t.left)) * (t.bottom - t.top);
        if (batch.solid >= area * tuning::kProbeSolidShare) {
            batch.probing = false; // crowded: held to the end
        } else if (batch.ops.size() - batch.heads >= tuning::kProbeDrawings) {
            return Hold::Decided;
        }
    }
    return Hold::Held;
}

// What recording a run needs of the surface that holds it.
struct RunSurface {
    long long ox = 0, oy = 0; // the surface's origin in the image
    UINT align = 0;           // text alignment
    QRgb textColor = 0;
    bool opaque = false; // background mode: texts are held only on a transparent one
    bool fonts = false;  // texts can be drawn (a GUI application runs)
    // The mask of a text when the cache holds it (called on several threads
    // while no mask is made), and made (on the caller's thread).
    const TextMask* (*cachedMask)(const char* chars, size_t length) = nullptr;
    const TextMask& (*makeMask)(const char* chars, size_t length) = nullptr;
    POINT position{0, 0}; // the current position, after the run
};

// Where a run's drawings come from: an array, or pieces made as they are
// recorded.
struct RunSource {
    const SolidDrawing* drawings = nullptr;
    const SolidRunMaker* make = nullptr; // when drawings is null
};

// Records the n drawings into the batch, which holds drawings in several
// bands, as their calls would: false when it recorded none (they are then
// drawn one at a time).
bool recordRun(DrawBatch& batch, RunSurface& surface, const RunSource& source, size_t n);

} // namespace gdibatch
