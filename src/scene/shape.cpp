#include "scene/shape.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <typeinfo>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "base/saturate.h"
#include "base/tuning.h"
#include "platform/gdi.h"
#include "platform/gdi_bands.h"
#include "scene/mapping.h"
#include "scene/windata.h"

// Under AddressSanitizer the pool marks the bytes no live shape holds as unaddressable, so a
// shape used after it is destroyed, or read beyond the room it was given, is caught in the pool
// that ships.
#if defined(__SANITIZE_ADDRESS__)
#define KELVANE_POISON_SHAPES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVANE_POISON_SHAPES 1
#endif
#endif

#ifdef KELVANE_POISON_SHAPES
#include <sanitizer/asan_interface.h>
#define KELVANE_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define KELVANE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define KELVANE_POISON(p, n) ((void)(p), (void)(n))
#define KELVANE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

const COLORREF kOutlineColor = RGB(0, 0, 255);

using Mapping = PaneMapping;

// The class of a shape when it is exactly one of this file's, without a virtual call; any
// other (a class derived from them, or type information duplicated across libraries) takes
// the virtual calls.
enum class Kind { Other, Sphere, Label, Cylinder, ShadedCylinder, Arrow };

Kind kindOf(const TShape& s) {
    const std::type_info* t = &typeid(s);
    if (t == &typeid(TCylinder))
        return Kind::Cylinder;
    if (t == &typeid(TSphere))
        return Kind::Sphere;
    if (t == &typeid(TLabel))
        return Kind::Label;
    if (t == &typeid(TShadedCylinder))
        return Kind::ShadedCylinder;
    if (t == &typeid(TArrow))
        return Kind::Arrow;
    return Kind::Other;
}

// Shapes are bump-allocated from aligned blocks; each block counts its live shapes, so the
// block of a shape is found by masking its address. A paint builds its list into the same warm
// blocks the previous paint released, in creation order. Under AddressSanitizer a block's bytes
// past its header are poisoned but for those of live shapes: a room is unpoisoned when it is
// handed out and poisoned again when its shape is given back.
constexpr std::size_t kBlockSize = std::size_t{1} << 16;
constexpr std::size_t kGranule = alignof(std::max_align_t);
constexpr std::size_t kMaxPooled = 256;  // larger objects go to the global heap
constexpr std::size_t kKeptBlocks = 512; // empty blocks kept for reuse (32 MB)

struct Block {
    std::size_t live;
    Block* nextFree;
};
constexpr std::size_t kHeaderSize = (sizeof(Block) + kGranule - 1) / kGranule * kGranule;

std::size_t roundUp(std::size_t size) {
    return (size + kGranule - 1) / kGranule * kGranule;
}

class ShapePool {
public:
    ShapePool() = default;
    ShapePool(const ShapePool&) = delete;
    ShapePool& operator=(const ShapePool&) = delete;

    void* allocate(std::size_t size) noexcept {
        size = roundUp(size);
        if (!current_ || used_ + size > kBlockSize) {
            if (!nextBlock())
                return nullptr;
        }
        void* p = reinterpret_cast<char*>(current_) + used_;
        used_ += size;
        ++current_->live;
        KELVANE_UNPOISON(p, size);
        return p;
    }

    static Block* blockOf(const void* p) noexcept {
        return reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(p) &
                                        ~std::uintptr_t{kBlockSize - 1});
    }

    // The shape at p, size bytes, given back.
    void release(void* p, std::size_t size) noexcept {
        KELVANE_POISON(p, roundUp(size));
        releaseMany(blockOf(p), 1);
    }

    // count shapes of the block at once, their bytes poisoned already.
    void releaseMany(Block* block, std::size_t count) noexcept {
        block->live -= count;
        if (block->live != 0)
            return;
        // Rooms wider than the shapes they held poisoned to their ends too.
        KELVANE_POISON(reinterpret_cast<char*>(block) + kHeaderSize, kBlockSize - kHeaderSize);
        if (block == current_)
            used_ = kHeaderSize;
        else
            keep(block);
    }

    // Rooms of TShapeRoom::kRoom bytes: n of them, those that the current block has room for
    // first, then whole blocks, the last of them left current.
    bool reserve(std::size_t n, char*& first, std::size_t& inFirst, std::vector<char*>& blocks,
                 std::size_t& perBlock, std::size_t& start) noexcept {
        constexpr std::size_t kRoom = TShapeRoom::kRoom;
        perBlock = (kBlockSize - kHeaderSize) / kRoom;
        start = kHeaderSize;
        inFirst = current_ ? std::min(n, (kBlockSize - used_) / kRoom) : 0;
        const std::size_t more = n - inFirst;
        const std::size_t needed = (more + perBlock - 1) / perBlock;
        blocks.clear();
        try {
            blocks.reserve(needed);
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (std::size_t b = 0; b < needed; ++b) {
            Block* block = takeBlock();
            if (!block) {
                for (char* taken : blocks)
                    keep(reinterpret_cast<Block*>(taken));
                blocks.clear();
                return false;
            }
            blocks.push_back(reinterpret_cast<char*>(block));
        }
        first = current_ ? reinterpret_cast<char*>(current_) + used_ : nullptr;
        if (inFirst > 0) {
            current_->live += inFirst;
            used_ += inFirst * kRoom;
            KELVANE_UNPOISON(first, inFirst * kRoom);
        }
        std::size_t left = more;
        for (char* raw : blocks) {
            Block* block = reinterpret_cast<Block*>(raw);
            const std::size_t here = std::min(left, perBlock);
            block->live = here;
            KELVANE_UNPOISON(raw + kHeaderSize, here * kRoom);
            left -= here;
            if (current_ && current_->live == 0)
                keep(current_);
            current_ = block;
            used_ = kHeaderSize + here * kRoom;
        }
        return true;
    }

private:
    // An empty block, from those kept or new; null when memory ran out.
    Block* takeBlock() noexcept {
        Block* block = freeBlocks_;
        if (block) {
            freeBlocks_ = block->nextFree;
            --kept_;
        } else {
            void* raw = ::operator new (kBlockSize, std::align_val_t{kBlockSize}, std::nothrow);
            if (!raw)
                return nullptr;
            block = new (raw) Block{0, nullptr};
            KELVANE_POISON(static_cast<char*>(raw) + kHeaderSize, kBlockSize - kHeaderSize);
        }
        block->live = 0;
        block->nextFree = nullptr;
        return block;
    }

    bool nextBlock() noexcept {
        Block* block = takeBlock();
        if (!block)
            return false;
        // A full block stays in use until its last shape is gone.
        if (current_ && current_->live == 0)
            keep(current_);
        current_ = block;
        used_ = kHeaderSize;
        return true;
    }

    void keep(Block* block) noexcept {
        if (kept_ < kKeptBlocks) {
            block->nextFree = freeBlocks_;
            freeBlocks_ = block;
            ++kept_;
        } else {
            freeBlock(block);
        }
    }

    static void freeBlock(Block* block) noexcept {
        KELVANE_UNPOISON(reinterpret_cast<char*>(block) + kHeaderSize, kBlockSize - kHeaderSize);
        ::operator delete (block, std::align_val_t{kBlockSize});
    }

    Block* current_ = nullptr;
    std::size_t used_ = 0;
    Block* freeBlocks_ = nullptr;
    std::size_t kept_ = 0;
};

// What a shape of this file draws, worked out from the frame: the arguments of its drawing
// calls, apart from the surface.
struct Drawn {
    Kind kind;      // Other: the shape draws itself
    bool shown;     // false: a sphere outside or without pixels, a label without text
    int16_t color1; // palette indices
    int16_t color2;
    int x1; // a sphere's box, a label's anchor, a cylinder's ends
    int y1;
    int x2;
    int y2;
    int width;        // a cylinder's, an arrow's line
    const char* text; // a label's, x2 characters long
    int x3;           // an arrow's tip (x1, y1 its tail, x2, y2 its head's base)
    int y3;
    bool shaded = false; // a shaded sphere or cylinder, faded by fade1 (a cylinder's second
    uint8_t fade1 = 0;   // half by fade2)
    uint8_t fade2 = 0;
};

Drawn workOutSphere(const TSphere& s, const Mapping& m) {
    Drawn d{Kind::Sphere, false, s.color, s.color, 0, 0, 0, 0, 0, nullptr, 0, 0};
    int X = 0;
    int Y = 0;
    int R = 0;
    if (!m.sphere(s.center, s.radius, X, Y, R))
        return d;
    d.shown = true;
    d.shaded = s.shaded;
    d.fade1 = s.fade;
    d.x1 = X - R;
    d.y1 = Y - R;
    d.x2 = X + R;
    d.y2 = Y + R;
    return d;
}

Drawn workOutLabel(const TLabel& l, const Mapping& m) {
    Drawn d{Kind::Label, l.text != nullptr, 0, 0, 0, 0, 0, 0, 0, l.text, 0, 0};
    if (d.shown) {
        m.screen(l.position, d.x1, d.y1);
        d.x2 = static_cast<int>(std::strlen(l.text));
    }
    return d;
}

Drawn workOutCylinder(const TCylinder& c, const Mapping& m) {
    Drawn d{Kind::Cylinder, true, c.color1, c.color2, 0, 0, 0, 0, m.pixels(c.width), nullptr, 0, 0};
    m.screen(c.end[0], d.x1, d.y1);
    m.screen(c.end[1], d.x2, d.y2);
    return d;
}

Drawn workOutShadedCylinder(const TShadedCylinder& c, const Mapping& m) {
    Drawn d{Kind::Cylinder,    true,    c.color[0], c.color[1], 0, 0, 0, 0,
            m.pixels(c.width), nullptr, 0,          0};
    d.shaded = true;
    d.fade1 = c.fade[0];
    d.fade2 = c.fade[1];
    m.screen(c.end[0], d.x1, d.y1);
    m.screen(c.end[1], d.x2, d.y2);
    return d;
}

// The tail where the frame puts it, as a sphere's centre; the tip the vector's own length from
// it (z runs up the picture, rows down); all on whole pixels of the covered rectangle.
Drawn workOutArrow(const TArrow& a, const Mapping& m) {
    Drawn d{Kind::Arrow, false, a.color, a.color, 0, 0, 0, 0, 0, nullptr, 0, 0};
    double x0 = 0.0, y0 = 0.0;
    m.exact(a.tail.x, a.tail.z, x0, y0);
    const double x1 = x0 + static_cast<double>(a.vector.x) * m.scale;
    const double y1 = y0 - static_cast<double>(a.vector.z) * m.scale;
    const ArrowPixels p = arrowPixels(x0, y0, x1, y1, m.pixels(a.width));
    if (!p.shown)
        return d;
    const RECT& rc = m.rc;
    auto at = [&](double x, double y, int& X, int& Y) {
        X = base::saturate16(std::round(x), base::NanTo::Lowest) - rc.left;
        Y = base::saturate16(std::round(y), base::NanTo::Lowest) - rc.top;
    };
    d.shown = true;
    d.width = p.width;
    at(p.tailX, p.tailY, d.x1, d.y1);
    at(p.baseX, p.baseY, d.x2, d.y2);
    at(p.tipX, p.tipY, d.x3, d.y3);
    return d;
}

Drawn workOut(const TShape& s, const Mapping& m) {
    switch (kindOf(s)) {
    case Kind::ShadedCylinder:
        return workOutShadedCylinder(static_cast<const TShadedCylinder&>(s), m);
    case Kind::Cylinder:
        return workOutCylinder(static_cast<const TCylinder&>(s), m);
    case Kind::Sphere:
        return workOutSphere(static_cast<const TSphere&>(s), m);
    case Kind::Label:
        return workOutLabel(static_cast<const TLabel&>(s), m);
    case Kind::Arrow:
        return workOutArrow(static_cast<const TArrow&>(s), m);
    case Kind::Other:
        break;
    }
    return Drawn{Kind::Other, true, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0};
}

void setLabelMode() {
    SetBkMode(CurrentWindow::DC, TRANSPARENT);
    SetTextAlign(CurrentWindow::DC, TA_LEFT | TA_BOTTOM);
}

// Draws what was worked out for shape s. labelMode: the surface's text settings are a label's
// already (set by an earlier label of the list).
// A shaded sphere or cylinder as put draws it.
void putShaded(const Drawn& d) {
    HDC dc = CurrentWindow::DC;
    const COLORREF first = PALETTEINDEX(static_cast<WORD>(d.color1));
    if (d.kind == Kind::Sphere) {
        if (d.shown)
            ShadedSphere(dc, d.x1, d.y1, d.x2, d.y2, first, d.fade1);
        return;
    }
    MoveTo(dc, d.x1, d.y1);
    if (d.color1 == d.color2 && d.fade1 == d.fade2) {
        ShadedLineTo(dc, d.x2, d.y2, d.width, first, d.fade1);
        return;
    }
    ShadedLineTo(dc, (d.x1 + d.x2) / 2, (d.y1 + d.y2) / 2, d.width, first, d.fade1);
    ShadedLineTo(dc, d.x2, d.y2, d.width, PALETTEINDEX(static_cast<WORD>(d.color2)), d.fade2);
}

void put(const Drawn& d, const TShape& s, bool& labelMode) {
    HDC dc = CurrentWindow::DC;
    if (d.shaded) {
        putShaded(d);
        return;
    }
    switch (d.kind) {
    case Kind::Sphere:
        if (d.shown)
            EllipseSolid(dc, d.x1, d.y1, d.x2, d.y2, 1, kOutlineColor,
                         PALETTEINDEX(static_cast<WORD>(d.color1)));
        break;
    case Kind::Label: {
        if (!labelMode)
            setLabelMode();
        labelMode = true;
        if (d.shown)
            TextOut(dc, d.x1 + 2, d.y1 - 2, d.text, d.x2);
        break;
    }
    case Kind::Cylinder: {
        MoveTo(dc, d.x1, d.y1);
        const COLORREF first = PALETTEINDEX(static_cast<WORD>(d.color1));
        if (d.color1 == d.color2) {
            LineToSolid(dc, d.x2, d.y2, d.width, first);
        } else {
            // Integer division truncates toward zero: ends at -3 and -8 meet at -5.
            LineToSolid(dc, (d.x1 + d.x2) / 2, (d.y1 + d.y2) / 2, d.width, first);
            LineToSolid(dc, d.x2, d.y2, d.width, PALETTEINDEX(static_cast<WORD>(d.color2)));
        }
        break;
    }
    case Kind::Arrow:
        if (d.shown) {
            const COLORREF c = PALETTEINDEX(static_cast<WORD>(d.color1));
            if (d.x1 != d.x2 || d.y1 != d.y2) {
                MoveTo(dc, d.x1, d.y1);
                LineToSolid(dc, d.x2, d.y2, d.width, c);
            }
            HeadSolid(dc, d.x2, d.y2, d.x3, d.y3, c);
        }
        break;
    case Kind::ShadedCylinder: // worked out as a shaded Cylinder
        break;
    case Kind::Other:
        s.draw(); // may change the surface's text settings
        labelMode = false;
        break;
    }
}

// Sets a drawing field by field: read back soon after, a drawing written whole from a
// temporary would wait on its stores.
void setSolid(SolidDrawing& o, SolidDrawing::Kind kind, COLORREF color, COLORREF pen, int x0,
              int y0, int x1, int y1, int width, const char* text) {
    o.kind = kind;
    o.color = color;
    o.pen = pen;
    o.x0 = x0;
    o.y0 = y0;
    o.x1 = x1;
    o.y1 = y1;
    o.width = width;
    o.text = text;
}

// The calls of putShaded as two drawings of a run.
void toShadedSolid(const Drawn& d, SolidDrawing* out) {
    out[1].kind = SolidDrawing::Nothing;
    const COLORREF first = PALETTEINDEX(static_cast<WORD>(d.color1));
    if (d.kind == Kind::Sphere) {
        if (d.shown)
            setSolid(out[0], SolidDrawing::ShadedSphere, first, 0, d.x1, d.y1, d.x2, d.y2, 0,
                     nullptr);
        else
            out[0].kind = SolidDrawing::Nothing;
        out[0].fade = d.fade1;
        return;
    }
    out[0].fade = d.fade1;
    if (d.color1 == d.color2 && d.fade1 == d.fade2) {
        setSolid(out[0], SolidDrawing::ShadedLine, first, 0, d.x1, d.y1, d.x2, d.y2, d.width,
                 nullptr);
        return;
    }
    const int mx = (d.x1 + d.x2) / 2;
    const int my = (d.y1 + d.y2) / 2;
    setSolid(out[0], SolidDrawing::ShadedLine, first, 0, d.x1, d.y1, mx, my, d.width, nullptr);
    setSolid(out[1], SolidDrawing::ShadedLine, PALETTEINDEX(static_cast<WORD>(d.color2)), 0, mx, my,
             d.x2, d.y2, d.width, nullptr);
    out[1].fade = d.fade2;
}

// The calls of put for a shape of this file (not Other), as two drawings of a run.
void toSolid(const Drawn& d, SolidDrawing* out) {
    if (d.shaded) {
        toShadedSolid(d, out);
        return;
    }
    out[1].kind = SolidDrawing::Nothing;
    switch (d.kind) {
    case Kind::Sphere:
        if (d.shown) {
            setSolid(out[0], SolidDrawing::Ellipse, PALETTEINDEX(static_cast<WORD>(d.color1)),
                     kOutlineColor, d.x1, d.y1, d.x2, d.y2, 1, nullptr);
            return;
        }
        break;
    case Kind::Label:
        if (d.shown) {
            setSolid(out[0], SolidDrawing::Text, 0, 0, d.x1 + 2, d.y1 - 2, 0, 0, d.x2, d.text);
            return;
        }
        break;
    case Kind::Cylinder: {
        const COLORREF first = PALETTEINDEX(static_cast<WORD>(d.color1));
        if (d.color1 == d.color2) {
            setSolid(out[0], SolidDrawing::Line, first, 0, d.x1, d.y1, d.x2, d.y2, d.width,
                     nullptr);
        } else {
            const int mx = (d.x1 + d.x2) / 2;
            const int my = (d.y1 + d.y2) / 2;
            setSolid(out[0], SolidDrawing::Line, first, 0, d.x1, d.y1, mx, my, d.width, nullptr);
            setSolid(out[1], SolidDrawing::Line, PALETTEINDEX(static_cast<WORD>(d.color2)), 0, mx,
                     my, d.x2, d.y2, d.width, nullptr);
        }
        return;
    }
    case Kind::Arrow:
        if (d.shown) {
            const COLORREF c = PALETTEINDEX(static_cast<WORD>(d.color1));
            const bool line = d.x1 != d.x2 || d.y1 != d.y2;
            setSolid(out[0], line ? SolidDrawing::Line : SolidDrawing::Nothing, c, 0, d.x1, d.y1,
                     d.x2, d.y2, d.width, nullptr);
            setSolid(out[1], SolidDrawing::Head, c, 0, d.x2, d.y2, d.x3, d.y3, 0, nullptr);
            return;
        }
        break;
    case Kind::ShadedCylinder: // worked out as a shaded Cylinder
    case Kind::Other:
        break;
    }
    out[0].kind = SolidDrawing::Nothing;
}

// The rooms of the list last noted by TShapeRoom::noteList, laid out as the room was. While
// held, every shape in them is alive.
struct NotedList {
    bool held = false;
    std::size_t n = 0; // rooms 0 .. n - 1
    TShapeRoom rooms;

    TShape* at(std::size_t k) const { return static_cast<TShape*>(rooms.at(k)); }

    // Whether s is the first shape of the noted list, the list long enough to share out.
    bool heads(const TShape* s) const {
        return held && n >= tuning::kParallelListDrawing && static_cast<const void*>(s) == at(0);
    }

    // Calls f(k, at(k)) for k = lo .. hi - 1, in order, without a division a shape.
    template <class F> void each(std::size_t lo, std::size_t hi, F&& f) const {
        rooms.eachRow(lo, hi, [&](std::size_t k, char* p, std::size_t count) {
            // Made by other threads just before: fetched well ahead.
            constexpr std::size_t kAhead = 16 * TShapeRoom::kRoom;
            for (std::size_t i = 0; i < count; ++i, p += TShapeRoom::kRoom) {
                __builtin_prefetch(p + kAhead);
                f(k + i, reinterpret_cast<TShape*>(p));
            }
        });
    }

    // Whether every link of rooms lo .. hi - 1 leads to the following room (the last room's to
    // nothing) and every shape there is one of this file's classes; f(k, at(k)) is called for
    // each on the way.
    template <class F> bool linked(std::size_t lo, std::size_t hi, F&& f) const {
        const TShape* before = nullptr;
        bool ok = true;
        each(lo, hi, [&](std::size_t k, const TShape* s) {
            ok &= before == nullptr || before->next == s;
            ok &= kindOf(*s) != Kind::Other;
            before = s;
            f(k, s);
        });
        return ok && (before == nullptr || before->next == (hi < n ? at(hi) : nullptr));
    }
};

// What the shape lists keep: the pool their shapes come from, kept from paint to paint so that
// a paint reuses warm memory, and the list noted by TShapeRoom::noteList. One for the process,
// used by the thread that paints (and by the pool's workers only while that thread waits for
// them): lists are made, drawn and destroyed on one thread, as the surfaces they draw on are
// used. Shapes may be made by a worker (in rooms reserved there), so the pool cannot be a
// thread's own.
struct ShapeLists {
    ShapePool pool;
    NotedList noted;
};

// Never destroyed: shapes may outlive the statics of other files.
ShapeLists& shapeLists() {
    static ShapeLists& lists = *new ShapeLists;
    return lists;
}

} // namespace

void TShapeRoom::noteList(std::size_t n) const noexcept {
    NotedList& noted = shapeLists().noted;
    noted.held = false;
    if (n == 0)
        return;
    try {
        noted.rooms = *this;
    } catch (const std::bad_alloc&) {
        return; // no note: the list is walked
    }
    noted.n = n;
    noted.held = true;
}

void* TShape::operator new(std::size_t size) {
    void* p =
        size <= kMaxPooled ? shapeLists().pool.allocate(size) : ::operator new(size, std::nothrow);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void* TShape::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return size <= kMaxPooled ? shapeLists().pool.allocate(size)
                              : ::operator new(size, std::nothrow);
}

void TShape::operator delete(void* p, std::size_t size) noexcept {
    if (!p)
        return;
    ShapeLists& lists = shapeLists();
    lists.noted.held = false;
    if (size <= kMaxPooled)
        lists.pool.release(p, size);
    else
        ::operator delete(p);
}

static_assert(sizeof(TSphere) <= TShapeRoom::kRoom && sizeof(TLabel) <= TShapeRoom::kRoom &&
                  sizeof(TCylinder) <= TShapeRoom::kRoom &&
                  sizeof(TShadedCylinder) <= TShapeRoom::kRoom &&
                  sizeof(TArrow) <= TShapeRoom::kRoom,
              "a shape fits its room");
static_assert(TShapeRoom::kRoom % alignof(std::max_align_t) == 0, "rooms stay aligned");

bool TShapeRoom::reserve(std::size_t n) noexcept {
    return shapeLists().pool.reserve(n, first_, inFirst_, blocks_, perBlock_, start_);
}

namespace {

// Destroys s without giving its room back when it is of one of this file's classes, without a
// virtual call (their destructors do nothing), and gives the bytes it held; 0, with s
// untouched, for any other.
std::size_t destroyOwn(TShape* s) {
    switch (kindOf(*s)) {
    case Kind::Cylinder:
        static_cast<TCylinder*>(s)->TCylinder::~TCylinder();
        return roundUp(sizeof(TCylinder));
    case Kind::Sphere:
        static_cast<TSphere*>(s)->TSphere::~TSphere();
        return roundUp(sizeof(TSphere));
    case Kind::Label:
        static_cast<TLabel*>(s)->TLabel::~TLabel();
        return roundUp(sizeof(TLabel));
    case Kind::ShadedCylinder:
        static_cast<TShadedCylinder*>(s)->TShadedCylinder::~TShadedCylinder();
        return roundUp(sizeof(TShadedCylinder));
    case Kind::Arrow:
        static_cast<TArrow*>(s)->TArrow::~TArrow();
        return roundUp(sizeof(TArrow));
    case Kind::Other:
        break;
    }
    return 0;
}

// Whether the noted list is still the one its rooms hold in order, checked on threads
// threads; false when the check could not be made.
bool notedListHolds(const NotedList& noted, int threads) {
    std::atomic<bool> holds{true};
    try {
        gdibands::run(threads, [&](int part) {
            const auto p = static_cast<std::size_t>(part);
            const auto parts = static_cast<std::size_t>(threads);
            if (!noted.linked(noted.n * p / parts, noted.n * (p + 1) / parts,
                              [](std::size_t, const TShape*) {}))
                holds.store(false, std::memory_order_relaxed);
        });
    } catch (const std::bad_alloc&) {
        return false;
    }
    return holds.load(std::memory_order_relaxed);
}

// Destroys the shapes of the noted list, its links checked, and gives their rooms back.
void destroyNoted(ShapeLists& lists) {
    const NotedList& noted = lists.noted;
    // Compiled to nothing while the destructors do nothing.
    noted.each(0, noted.n, [](std::size_t, TShape* s) { destroyOwn(s); });
    noted.rooms.eachRow(0, noted.n, [&](std::size_t, char* p, std::size_t count) {
        KELVANE_POISON(p, count * TShapeRoom::kRoom);
        lists.pool.releaseMany(ShapePool::blockOf(p), count);
    });
}

} // namespace

void TShape::delete_list() {
    // The noted list, its links checked on all the threads, is destroyed room by room.
    ShapeLists& lists = shapeLists();
    const bool fromRooms = lists.noted.heads(this);
    lists.noted.held = false; // shapes die from here on
    const int threads = gdibands::bandCount();
    if (fromRooms && threads > 1 && notedListHolds(lists.noted, threads)) {
        destroyNoted(lists);
        return;
    }
    // Iterative: a list holds one shape per atom, label and bond. The classes of this file
    // give their pool room back a block at a time: the shapes of a list made at once lie in a
    // row.
    Block* block = nullptr;
    std::size_t inBlock = 0;
    auto giveBack = [&] {
        if (inBlock > 0)
            lists.pool.releaseMany(block, inBlock);
        inBlock = 0;
    };
    TShape* shape = this;
    while (shape) {
        TShape* following = shape->next;
        if (const std::size_t bytes = destroyOwn(shape)) {
            KELVANE_POISON(shape, bytes);
            Block* of = ShapePool::blockOf(shape);
            if (of != block) {
                giveBack();
                block = of;
            }
            ++inBlock;
        } else {
            giveBack();
            delete shape;
        }
        shape = following;
    }
    giveBack();
}

namespace {

// The surface draws a list's drawings in bands of rows at once when the list is done (or as a
// shape's drawing throws), in as many bands as the drawings the list makes are worth.
class HeldDrawings {
public:
    HeldDrawings(HDC dc, std::size_t drawings) : dc_(dc) { BeginDrawingBatch(dc_, drawings); }
    ~HeldDrawings() { EndDrawingBatch(dc_); }
    HeldDrawings(const HeldDrawings&) = delete;
    HeldDrawings& operator=(const HeldDrawings&) = delete;

private:
    HDC dc_;
};

// Drawing one list into CurrentWindow::DC, by one route: the list noted in its rooms (every
// list Molecule2Shape makes) is handed to the surface as one made run, its drawings worked out
// from the rooms as the surface asks for them (by the band threads while it records them, or
// on this thread), their links checked on the way. Two named branches leave it:
// - relinked: a link no longer leads room to room (the list was changed after it was made), or
//   a shape is of another class: the list is no longer noted, and from the first shape of the
//   piece that showed it the shapes are drawn by their links;
// - not noted (a list made otherwise): drawn by its links from the start.
class ListDrawing {
public:
    ListDrawing(const TShape* head, ShapeLists& lists)
        : head_(head), noted_(lists.noted), dc_(CurrentWindow::DC) {}

    void draw() {
        if (!noted_.heads(head_)) {
            // A shape makes one drawing; on one band there is nothing to choose.
            std::size_t drawings = 0;
            if (gdibands::bandCount() > 1)
                for (const TShape* shape = head_; shape; shape = shape->next)
                    ++drawings;
            const HeldDrawings held(dc_, drawings);
            drawByLinks(head_);
            return;
        }
        const HeldDrawings held(dc_, noted_.n);
        const std::size_t shapes = drawNotedRun();
        if (shapes == noted_.n)
            return;
        // The relinked branch.
        const TShape* rest = noted_.at(shapes);
        noted_.held = false;
        drawByLinks(rest);
    }

private:
    // Draws the noted list as one made run: returns how many of its shapes were drawn, all
    // unless a piece showed it relinked. Texts are drawn with a label's settings, which are kept
    // only when a label was drawn: as drawing the list shape by shape leaves them.
    std::size_t drawNotedRun() {
        const int bkMode = SetBkMode(dc_, TRANSPARENT);
        const UINT align = SetTextAlign(dc_, TA_LEFT | TA_BOTTOM);
        std::atomic<bool> labels{false};
        const std::size_t drawn = DrawMadeDrawings(
            dc_, 2 * noted_.n, [&](std::size_t from, std::size_t to, SolidDrawing* out) {
                bool label = false;
                const bool holds = makeDrawings(from, to, out, label);
                if (holds && label)
                    labels.store(true, std::memory_order_relaxed);
                return holds;
            });
        const std::size_t shapes = drawn / 2;
        // A run recorded on the band threads and then refused may have seen labels beyond what
        // was drawn after.
        labelMode_ = labels.load() && (shapes == noted_.n || labelAmong(shapes));
        if (!labelMode_) {
            SetBkMode(dc_, bkMode);
            SetTextAlign(dc_, align);
        }
        return shapes;
    }

    // Whether one of the first shapes of the noted list is a label.
    bool labelAmong(std::size_t shapes) const {
        bool label = false;
        noted_.each(0, shapes, [&](std::size_t, const TShape* shape) {
            label |= kindOf(*shape) == Kind::Label;
        });
        return label;
    }

    // Drawings from .. to - 1 of the noted list (two a shape) into out; false when a link of
    // those shapes does not lead where the rooms do. label: one of them is a label.
    bool makeDrawings(std::size_t from, std::size_t to, SolidDrawing* out, bool& label) const {
        return noted_.linked(from / 2, (to + 1) / 2, [&](std::size_t k, const TShape* shape) {
            const Drawn d = workOut(*shape, mapping_);
            label |= d.kind == Kind::Label;
            if (2 * k >= from && 2 * k + 2 <= to) {
                toSolid(d, out + (2 * k - from));
                return;
            }
            // Drawings 2k and 2k + 1, those of them in from .. to - 1.
            SolidDrawing two[2];
            toSolid(d, two);
            for (std::size_t j = std::max(2 * k, from); j < std::min(2 * k + 2, to); ++j)
                out[j - from] = two[j - 2 * k];
        });
    }

    // The shapes from first on, by their links, one drawing each.
    void drawByLinks(const TShape* first) {
        // List order is not quite memory order: fetch the following shape while this one
        // draws.
        for (const TShape* shape = first; shape;) {
            const TShape* following = shape->next;
            if (following)
                __builtin_prefetch(following);
            put(workOut(*shape, mapping_), *shape, labelMode_);
            shape = following;
        }
    }

    const TShape* head_;
    NotedList& noted_;
    HDC dc_;
    const Mapping mapping_;
    bool labelMode_ = false; // the surface's text settings are a label's already
};

} // namespace

void TShape::draw_list() const {
    ListDrawing(this, shapeLists()).draw();
}

void TSphere::draw() const {
    bool labelMode = false;
    put(workOutSphere(*this, Mapping()), *this, labelMode);
}

void TLabel::draw() const {
    bool labelMode = false;
    put(workOutLabel(*this, Mapping()), *this, labelMode);
}

void TCylinder::draw() const {
    bool labelMode = false;
    put(workOutCylinder(*this, Mapping()), *this, labelMode);
}

void TShadedCylinder::draw() const {
    bool labelMode = false;
    put(workOutShadedCylinder(*this, Mapping()), *this, labelMode);
}

ArrowPixels arrowPixels(double x0, double y0, double x1, double y1, int width) {
    ArrowPixels a;
    const double dx = x1 - x0, dy = y1 - y0;
    const double length =
        std::sqrt(dx * dx + dy * dy); // not hypot: far slower, and no overflow here
    if (!(length >= 0.1) || !std::isfinite(length))
        return a;
    a.shown = true;
    a.width = std::max(width, 1);
    a.tailX = x0;
    a.tailY = y0;
    a.tipX = x1;
    a.tipY = y1;
    const double head = std::min(length, 3.0 * a.width + 3.0);
    const double ux = dx / length, uy = dy / length;
    a.baseX = x1 - ux * head;
    a.baseY = y1 - uy * head;
    return a;
}

void TArrow::draw() const {
    bool labelMode = false;
    put(workOutArrow(*this, Mapping()), *this, labelMode);
}
