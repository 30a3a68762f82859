#include "platform/gdi_batch.h"

#include <atomic>
#include <chrono>
#include <cmath>

#include "platform/gdi_bands.h"
#include "platform/gdi_p.h"

namespace gdibatch {

// Draws one held drawing into the rows of t.
void replay(const gdiraster::Target& t, const RasterOp& op) {
    switch (op.kind) {
    case RasterOp::Kind::Ellipse: {
        const RasterOp::EllipseArgs& e = op.ellipse;
        gdiraster::ellipseInBox(t, e.left, e.top, e.right, e.bottom, e.penWidth, op.color, e.brush);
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
    case RasterOp::Kind::ShadedEllipse: {
        const RasterOp::EllipseArgs& e = op.ellipse;
        gdiraster::shadedEllipseInBox(t, e.left, e.top, e.right, e.bottom, op.color);
        break;
    }
    case RasterOp::Kind::ShadedLine: {
        const RasterOp::LineArgs& l = op.line;
        gdiraster::shadedLine(t, l.x0, l.y0, l.x1, l.y1, l.width, op.color);
        break;
    }
    case RasterOp::Kind::Triangle: {
        const RasterOp::TriangleArgs& a = op.triangle;
        double x[3], y[3];
        for (int i = 0; i < 3; ++i) {
            x[i] = a.x[i];
            y[i] = a.y[i];
        }
        gdiraster::triangle(t, x, y, op.color);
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
        std::max(1, std::min({bands, rows / tuning::kMinBandRows, tuning::kMaxBands}));
    const bool same = batch.top == top && batch.bottom == bottom && batch.count == count &&
                      static_cast<int>(batch.starts.size()) == rows + 1;
    // What each row cost in the last picture: the drawings reaching it, each
    // band's weighed by the time that band took per drawing row (drawings
    // differ in cost, and cores in speed).
    std::array<double, tuning::kMaxBands> perRow{};
    double total = 0.0;
    if (same) {
        std::array<double, tuning::kMaxBands> reached{};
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
        std::array<int, tuning::kMaxBands + 1> was = batch.edge;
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

// About how many pixels the drawing writes at full coverage.
double solidArea(const RasterOp& op) {
    switch (op.kind) {
    case RasterOp::Kind::ShadedEllipse:
    case RasterOp::Kind::Ellipse: {
        const double r = std::min(op.ellipse.right - static_cast<double>(op.ellipse.left),
                                  op.ellipse.bottom - static_cast<double>(op.ellipse.top)) /
                             2.0 -
                         0.5;
        return r > 0.0 ? 3.0 * r * r : 0.0;
    }
    case RasterOp::Kind::ShadedLine:
    case RasterOp::Kind::Line: {
        const RasterOp::LineArgs& l = op.line;
        const double length = std::max(std::fabs(l.x1 - static_cast<double>(l.x0)),
                                       std::fabs(l.y1 - static_cast<double>(l.y0)));
        return (l.width - 1.0) * length;
    }
    case RasterOp::Kind::Fill:
        return (op.fill.right - static_cast<double>(op.fill.left)) *
               (op.fill.bottom - static_cast<double>(op.fill.top));
    case RasterOp::Kind::Triangle: {
        // Its area less a half-pixel band along its edges.
        const RasterOp::TriangleArgs& a = op.triangle;
        const double ax = a.x[1] - static_cast<double>(a.x[0]);
        const double ay = a.y[1] - static_cast<double>(a.y[0]);
        const double bx = a.x[2] - static_cast<double>(a.x[0]);
        const double by = a.y[2] - static_cast<double>(a.y[0]);
        const double edges = std::hypot(ax, ay) + std::hypot(bx, by) + std::hypot(bx - ax, by - ay);
        return std::max(0.0, std::fabs(ax * by - ay * bx) / 2.0 - edges / 2.0);
    }
    case RasterOp::Kind::Mask:
        break;
    }
    return 0.0;
}

namespace {

// Whether the drawing's pixels that may change are all covered by drawings
// made after it (tested in cover); else what it covers is added, and open
// says the rows that need drawing.
bool hidden(const RasterOp& op, gdiraster::Cover& cover, gdiraster::Cover::Open& open) {
    switch (op.kind) {
    case RasterOp::Kind::ShadedEllipse: // writes what the flat shapes write at full coverage
    case RasterOp::Kind::Ellipse: {
        // As ellipseInBox places it.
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
    case RasterOp::Kind::ShadedLine:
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
    case RasterOp::Kind::Triangle: {
        // Its box with the pixels its edges touch; it adds nothing to the cover.
        const RasterOp::TriangleArgs& a = op.triangle;
        const auto [left, right] = std::minmax({a.x[0], a.x[1], a.x[2]});
        const auto [top, bottom] = std::minmax({a.y[0], a.y[1], a.y[2]});
        return cover.rectHidden(left - 1, top - 1, right + 2, bottom + 2, open);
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
    constexpr size_t kTrial = tuning::kHiddenTrial;
    size_t kept = n, tested = 0, left = 0;
    size_t i = n;
    while (i > 0) {
        --i;
        if (tested >= kTrial && tested % kTrial == 0 && left * tuning::kHiddenWorth < tested) {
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
    case RasterOp::Kind::ShadedEllipse:
    case RasterOp::Kind::Ellipse:
        return std::memcmp(&a.ellipse, &b.ellipse, sizeof a.ellipse) == 0;
    case RasterOp::Kind::ShadedLine:
    case RasterOp::Kind::Line:
        return std::memcmp(&a.line, &b.line, sizeof a.line) == 0;
    case RasterOp::Kind::Mask:
        return std::memcmp(&a.mask, &b.mask, sizeof a.mask) == 0;
    case RasterOp::Kind::Fill:
        return std::memcmp(&a.fill, &b.fill, sizeof a.fill) == 0;
    case RasterOp::Kind::Triangle:
        return std::memcmp(&a.triangle, &b.triangle, sizeof a.triangle) == 0;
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
    constexpr size_t kCopies = 256;
    constexpr size_t kMaxPeriod = 4;
    // The same drawing on the same rows.
    auto same = [&](size_t a, size_t b) {
        return picked[a].rows.top == picked[b].rows.top &&
               picked[a].rows.bottom == picked[b].rows.bottom &&
               sameOp(ops[picked[a].index], ops[picked[b].index]);
    };
    for (size_t period = 1; period <= kMaxPeriod; ++period) {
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
            if (run >= (kCopies - 1) * period && run % period == 0 && j + period <= end) {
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

// Adds to picked the drawings of rows[from .. n - 1] that reach rows top .. bottom - 1, in order.
// Few of them reach a band: a block at a time, four drawings at once where the processor
// compares four numbers at once, else without a branch a drawing.
void pick(const Rows* rows, size_t from, size_t n, int top, int bottom,
          std::vector<Picked>& picked) {
    constexpr size_t kBlock = tuning::kPickBlock;
    Picked found[kBlock];
    for (size_t start = from; start < n; start += kBlock) {
        const size_t stop = std::min(n, start + kBlock);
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

// The drawings of the batch that reach the rows of part, in order, in picked: from the bins
// where the batch has them, else by scanning. Throws std::bad_alloc.
void pickBand(const DrawBatch& batch, int k, const gdiraster::Target& part,
              std::vector<Picked>& picked) {
    const Rows* rows = batch.ops.rows();
    const size_t n = batch.ops.size();
    picked.clear();
    if (batch.binnedFrom >= batch.binnedTo) {
        pick(rows, 0, n, part.top, part.bottom, picked);
        return;
    }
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
}

// Draws band k of the batch, the rows of part: returns how many drawings it left out.
long long drawBand(DrawBatch& batch, int k, const gdiraster::Target& part) {
    const OpList& ops = batch.ops;
    DrawBatch::Band& band = batch.bands[static_cast<size_t>(k)];
    std::vector<Picked>& picked = band.picked;
    try {
        pickBand(batch, k, part, picked);
        band.cover.reset(part);
    } catch (const std::bad_alloc&) {
        // Every drawing, as held.
        const Rows* rows = ops.rows();
        for (size_t i = 0; i < ops.size(); ++i) {
            if (rows[i].top < part.bottom && rows[i].bottom > part.top) {
                replay(part, ops[i]);
            }
        }
        return 0;
    }
    const size_t first = leaveOutHidden(ops, picked.data(), picked.size(), band.cover);
    const size_t end = leaveOutRepeats(ops, picked.data(), first, picked.size());
    constexpr size_t kAhead = 8; // the list was written past the caches
    for (size_t i = first; i < end; ++i) {
        if (i + kAhead < end) {
            __builtin_prefetch(&ops[picked[i + kAhead].index]);
        }
        gdiraster::Target rows = part;
        rows.top = picked[i].rows.top;
        rows.bottom = picked[i].rows.bottom;
        if (rows.top < rows.bottom) {
            replay(rows, ops[picked[i].index]);
        }
    }
    return static_cast<long long>(picked.size() - (end - first));
}

} // namespace

// A drawing's pixels do not depend on the rows it is clipped to, so the picture is the one
// drawn at once.
long long drawBands(const gdiraster::Target& t, DrawBatch& batch) {
    OpList::publish();
    std::atomic<long long> leftOut{0};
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
        leftOut.fetch_add(drawBand(batch, k, part), std::memory_order_relaxed);
        took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    });
    return leftOut.load(std::memory_order_relaxed);
}

namespace {

// The shaded drawing d as heldOp holds it: false when the call would not hold it; rows empty
// when it holds nothing.
bool heldShaded(const RunSurface& surface, const gdiraster::Target& clip, const SolidDrawing& d,
                RasterOp& op, Rows& rows) {
    const long long ox = surface.ox, oy = surface.oy;
    const QRgb color = fadedRgb(colorRefToRgb(d.color), d.fade);
    if (d.kind == SolidDrawing::ShadedSphere) {
        const Box e = imageBox(ox, oy, d.x0, d.y0, d.x1, d.y1);
        if (e.empty()) {
            rows = {0, 0};
            return true;
        }
        if (!e.fits()) {
            return false;
        }
        const Reach r = setShadedEllipse(op, e, color);
        rows = rowsOf(clip, r.top, r.bottom);
        return true;
    }
    const long long x0 = d.x0 + ox, y0 = d.y0 + oy, x1 = d.x1 + ox, y1 = d.y1 + oy;
    if (!lineFits(x0, y0, x1, y1)) {
        return false;
    }
    const Reach r = setShadedLine(op, x0, y0, x1, y1, std::max(d.width, 1), color);
    rows = rowsOf(clip, r.top, r.bottom);
    return true;
}

// What d's call holds on the batch's clip rectangle: made false when it holds
// nothing; false when the call would not hold it. A text needs its mask (null:
// it draws nothing) and a transparent background.
bool heldOp(const RunSurface& surface, const gdiraster::Target& clip, const SolidDrawing& d,
            const TextMask* mask, RasterOp& op, Rows& rows, bool& made) {
    const long long ox = surface.ox, oy = surface.oy;
    made = false;
    switch (d.kind) {
    case SolidDrawing::Ellipse: {
        const Box e = imageBox(ox, oy, d.x0, d.y0, d.x1, d.y1);
        if (e.empty()) {
            return true;
        }
        if (!e.fits()) {
            return false;
        }
        const Reach r = setEllipse(op, e, 1, colorRefToRgb(d.pen), colorRefToRgb(d.color));
        rows = rowsOf(clip, r.top, r.bottom);
        break;
    }
    case SolidDrawing::Line: {
        const long long x0 = d.x0 + ox, y0 = d.y0 + oy, x1 = d.x1 + ox, y1 = d.y1 + oy;
        if (!lineFits(x0, y0, x1, y1)) {
            return false;
        }
        const Reach r = setLine(op, x0, y0, x1, y1, std::max(d.width, 1), colorRefToRgb(d.color));
        rows = rowsOf(clip, r.top, r.bottom);
        break;
    }
    case SolidDrawing::ShadedSphere:
    case SolidDrawing::ShadedLine:
        if (!heldShaded(surface, clip, d, op, rows)) {
            return false;
        }
        break;
    case SolidDrawing::Text: {
        if (mask == nullptr || mask->bits == nullptr) {
            return true;
        }
        setMask(op, *mask, textStart(ox, oy, surface.align, d.x0, d.y0, *mask), surface.textColor);
        rows = maskRows(clip, op);
        break;
    }
    case SolidDrawing::Head: {
        POINT corners[3];
        ArrowHeadCorners({d.x0, d.y0}, {d.x1, d.y1}, corners);
        long long x[3], y[3];
        for (int i = 0; i < 3; ++i) {
            x[i] = corners[i].x + ox;
            y[i] = corners[i].y + oy;
            if (!fitsInt32(static_cast<double>(x[i])) || !fitsInt32(static_cast<double>(y[i]))) {
                return false;
            }
        }
        const Reach r = setTriangle(op, x, y, colorRefToRgb(d.color));
        rows = rowsOf(clip, r.top, r.bottom);
        break;
    }
    case SolidDrawing::Nothing:
        return true;
    }
    made = rows.top < rows.bottom;
    return true;
}

// Records one run into a batch of several bands: the run is cut into as many parts as bands,
// each recorded by a thread of the pool straight into its places of the list. Drawing i of the
// run goes to place base + i, whether it holds one or not (a place without one reaches no rows).
// Each part finds its texts' masks in the cache, which no thread changes meanwhile; texts not
// there yet are made after, on the caller's thread, and the parts record again.
class RunRecorder {
public:
    RunRecorder(DrawBatch& batch, RunSurface& surface, const RunSource& source, size_t n)
        : batch_(batch), surface_(surface), source_(source), n_(n), clip_(batch.clip),
          parts_(std::clamp(batch.count, 1, tuning::kMaxBands)), base_(batch.ops.size()),
          binning_(batch.binnedFrom == batch.binnedTo && batch.count > 1),
          shown_(clip_.left < clip_.right && clip_.top < clip_.bottom && surface.fonts) {}

    bool run() {
        if (!prepare()) {
            return false;
        }
        record(true);
        if (unmade_.load() || refused_.load()) {
            return false;
        }
        if (missing_.load()) {
            if (!makeMissingMasks() || !batch_.set) {
                return false; // or the cache was emptied: masks looked up before are gone
            }
            record(false);
            if (unmade_.load()) {
                return false;
            }
        }
        finish();
        return true;
    }

private:
    // What a part's thread keeps while it records.
    struct Part {
        gdiraster::Target here; // the thread's own copy: the caller's frame shares lines
        int* starts = nullptr;
        std::array<std::vector<uint32_t>, tuning::kMaxBands>* bins = nullptr;
        bool bin = false;
        size_t last = 0; // the part's last line
        POINT end{0, 0};
        const char* lastText = nullptr; // labels mostly repeat the text before
        int lastLength = 0;
        const TextMask* lastMask = nullptr;
    };

    // Room for the run, its masks and counts, and the band of each row; false without memory.
    bool prepare() {
        try {
            // Each text's entry is written before it is read; the others are not read.
            if (batch_.runMaskRoom < n_) {
                batch_.runMasks.reset();
                batch_.runMaskRoom = 0;
                batch_.runMasks.reset(new const TextMask*[n_]);
                batch_.runMaskRoom = n_;
            }
            for (int p = 0; p < parts_; ++p) {
                batch_.runStarts[static_cast<size_t>(p)].resize(batch_.starts.size());
            }
            batch_.ops.reserve(base_ + n_);
            if (binning_) {
                batch_.runBandOf.resize(static_cast<size_t>(clip_.bottom - clip_.top));
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        masks_ = batch_.runMasks.get();
        for (int k = 0; binning_ && k < batch_.count; ++k) {
            for (int row = std::max(batch_.edge[static_cast<size_t>(k)], clip_.top);
                 row < std::min(batch_.edge[static_cast<size_t>(k) + 1], clip_.bottom); ++row) {
                batch_.runBandOf[static_cast<size_t>(row - clip_.top)] =
                    static_cast<unsigned char>(k);
            }
        }
        return true;
    }

    // Every part recorded by its thread; look: the texts' masks are looked up first.
    void record(bool look) {
        gdibands::run(parts_, [&](int p) { recordPart(p, look); });
    }

    void recordPart(int p, bool look) {
        const size_t from = n_ * static_cast<size_t>(p) / static_cast<size_t>(parts_);
        const size_t to = n_ * (static_cast<size_t>(p) + 1) / static_cast<size_t>(parts_);
        Part part;
        part.here = clip_;
        std::vector<int>& counts = batch_.runStarts[static_cast<size_t>(p)];
        std::fill(counts.begin(), counts.end(), 0);
        part.starts = counts.data();
        part.bins = &batch_.bins[static_cast<size_t>(p)].of;
        part.bin = binning_;
        for (int k = 0; part.bin && k < batch_.count; ++k) {
            (*part.bins)[static_cast<size_t>(k)].clear();
        }
        part.last = n_; // written back at the end: the parts share lines
        // A piece's drawings are put in the list once all are worked out: read back at once
        // right after being written field by field, they would wait on the stores.
        constexpr size_t kPiece = tuning::kRecordPiece;
        SolidDrawing piece[kPiece];
        RasterOp pieceOps[kPiece];
        Rows pieceRows[kPiece];
        for (size_t c = from; c < to; c += kPiece) {
            const size_t e = std::min(to, c + kPiece);
            const SolidDrawing* d = source_.drawings ? source_.drawings + c : piece;
            if (source_.drawings == nullptr && !(*source_.make)(c, e, piece)) {
                unmade_.store(true, std::memory_order_relaxed);
                return;
            }
            if (!recordPiece(part, look, d, c, e, pieceOps, pieceRows)) {
                refused_.store(true, std::memory_order_relaxed);
                return;
            }
            for (size_t i = c; i < e; ++i) {
                const Rows rows = pieceRows[i - c];
                if (rows.top < rows.bottom) {
                    batch_.ops.put(base_ + i, pieceOps[i - c], rows);
                } else {
                    batch_.ops.putNone(base_ + i);
                }
            }
        }
        lastLine_[static_cast<size_t>(p)] = part.last;
        lineEnd_[static_cast<size_t>(p)] = part.end;
        OpList::publish();
    }

    // Works out drawings c .. e - 1 of the run (d[0] is drawing c) into ops and rows, counted
    // and binned; false when one would not be held.
    bool recordPiece(Part& part, bool look, const SolidDrawing* d, size_t c, size_t e,
                     RasterOp* ops, Rows* rows) {
        for (size_t i = c; i < e; ++i) {
            const SolidDrawing& di = d[i - c];
            if (look && di.kind == SolidDrawing::Text && !lookUpMask(part, di, i)) {
                return false;
            }
            bool held = false;
            Rows& r = rows[i - c];
            const TextMask* mask = di.kind == SolidDrawing::Text ? masks_[i] : nullptr;
            if (!heldOp(surface_, part.here, di, mask, ops[i - c], r, held)) {
                return false;
            }
            if (di.kind == SolidDrawing::Line || di.kind == SolidDrawing::ShadedLine) {
                part.last = i;
                part.end = {di.x1, di.y1};
            }
            if (!held) {
                r = {INT_MAX, INT_MIN};
                continue;
            }
            ++part.starts[r.top - part.here.top];
            --part.starts[r.bottom - part.here.top];
            if (part.bin) {
                binDrawing(part, r, i);
            }
        }
        return true;
    }

    // The cached mask of text drawing i, or null (missing_ set when it has none yet); false on
    // an opaque background, where texts are not held.
    bool lookUpMask(Part& part, const SolidDrawing& di, size_t i) {
        if (surface_.opaque) {
            return false;
        }
        masks_[i] = nullptr;
        const char* text = di.text;
        const int length = shown_ && text != nullptr ? textLength(text, di.width) : 0;
        if (length <= 0) {
            return true;
        }
        if (part.lastMask == nullptr || length != part.lastLength ||
            std::memcmp(text, part.lastText, static_cast<size_t>(length)) != 0) {
            part.lastMask = surface_.cachedMask(text, static_cast<size_t>(length));
            part.lastText = text;
            part.lastLength = length;
        }
        masks_[i] = part.lastMask;
        if (part.lastMask == nullptr) {
            missing_.store(true, std::memory_order_relaxed);
        }
        return true;
    }

    // Drawing i, reaching rows, into the bins of the bands it reaches.
    void binDrawing(Part& part, Rows rows, size_t i) {
        const unsigned char* bandOf = batch_.runBandOf.data();
        try {
            for (int k = bandOf[rows.top - part.here.top];
                 k < batch_.count && batch_.edge[static_cast<size_t>(k)] < rows.bottom; ++k) {
                (*part.bins)[static_cast<size_t>(k)].push_back(static_cast<uint32_t>(base_ + i));
            }
        } catch (const std::bad_alloc&) {
            part.bin = false; // the bands scan the run for theirs
            unbinned_.store(true, std::memory_order_relaxed);
        }
    }

    // The texts whose masks are missing, made on this thread; false when a piece could not be
    // made.
    bool makeMissingMasks() {
        auto makeMasks = [&](const SolidDrawing* d, size_t c, size_t e) {
            for (size_t i = c; i < e; ++i) {
                const SolidDrawing& di = d[i - c];
                if (di.kind != SolidDrawing::Text || di.text == nullptr || masks_[i] != nullptr) {
                    continue;
                }
                const int length = shown_ ? textLength(di.text, di.width) : 0;
                if (length > 0) {
                    masks_[i] = &surface_.makeMask(di.text, static_cast<size_t>(length));
                }
            }
        };
        if (source_.drawings != nullptr) {
            makeMasks(source_.drawings, 0, n_);
            return true;
        }
        constexpr size_t kPiece = tuning::kRecordPiece;
        SolidDrawing piece[kPiece];
        for (size_t c = 0; c < n_; c += kPiece) {
            const size_t e = std::min(n_, c + kPiece);
            if (!(*source_.make)(c, e, piece)) {
                return false;
            }
            makeMasks(piece, c, e);
        }
        return true;
    }

    // Takes the recorded run into the batch: its places, bins, row counts, current position.
    void finish() {
        batch_.ops.grown(base_ + n_);
        if (binning_ && !unbinned_.load()) {
            batch_.binnedFrom = base_;
            batch_.binnedTo = base_ + n_;
            batch_.binParts = parts_;
        }
        for (int p = 0; p < parts_; ++p) {
            const std::vector<int>& starts = batch_.runStarts[static_cast<size_t>(p)];
            for (size_t row = 0; row < starts.size(); ++row) {
                batch_.starts[row] += starts[row];
            }
        }
        for (int p = parts_; p-- > 0;) {
            if (lastLine_[static_cast<size_t>(p)] < n_) {
                surface_.position = lineEnd_[static_cast<size_t>(p)];
                break;
            }
        }
    }

    DrawBatch& batch_;
    RunSurface& surface_;
    const RunSource& source_;
    const size_t n_;
    const gdiraster::Target clip_;
    const int parts_; // as many recording parts as bands: what pays for one pays for the other
    const size_t base_;
    const bool binning_; // the first run of a batch is sorted into its bands as it is recorded
    const bool shown_;
    const TextMask** masks_ = nullptr;
    std::atomic<bool> refused_{false};
    std::atomic<bool> unmade_{false};
    std::atomic<bool> missing_{false};
    std::atomic<bool> unbinned_{false};
    std::array<size_t, tuning::kMaxBands> lastLine_{};
    std::array<POINT, tuning::kMaxBands> lineEnd_{};
};

} // namespace

bool recordRun(DrawBatch& batch, RunSurface& surface, const RunSource& source, size_t n) {
    return RunRecorder(batch, surface, source, n).run();
}

} // namespace gdibatch
