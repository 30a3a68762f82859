#include "scene/shape.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/gdi.h"
#include "scene/windata.h"

// Under AddressSanitizer every shape is its own heap allocation, so misuse of a shape is caught.
#if defined(__SANITIZE_ADDRESS__)
#define KELVANE_PLAIN_SHAPES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVANE_PLAIN_SHAPES 1
#endif
#endif

namespace {

const COLORREF OutlineColor = RGB(0, 0, 255);

// A picture point's position on the current surface: mapped through the frame, then shifted
// by the corner of the covered rectangle.
void screenPosition(const TPoint& p, int& X, int& Y) {
    int16_t wx = 0;
    int16_t wy = 0;
    CurrentWindow::Frame.UCS2WCS(p.x, p.z, wx, wy);
    X = wx - CurrentWindow::rc.left;
    Y = wy - CurrentWindow::rc.top;
}

// Whether the sphere lies wholly outside the covered rectangle, judged before
// its pixel centre and radius are cut to 16 bits: cut, the centre of a sphere
// far outside moves towards the rectangle and its edge could come into view.
bool outsideCovered(const TPoint& centre, float radius) {
    double x = 0.0;
    double y = 0.0;
    CurrentWindow::Frame.UCS2WCSExact(centre.x, centre.z, x, y);
    const double r = std::fabs(static_cast<double>(radius) * CurrentWindow::Frame.Scale);
    const RECT& rc = CurrentWindow::rc;
    return x + r <= rc.left || x - r >= rc.right || y + r <= rc.top || y - r >= rc.bottom;
}

// A length in user units as whole pixels, truncated toward zero and kept within 16 bits.
int pixels(float length) {
    const double v = static_cast<double>(length) * CurrentWindow::Frame.Scale;
    if (std::isnan(v))
        return 0;
    if (v <= -32768.0)
        return -32768;
    if (v >= 32767.0)
        return 32767;
    return static_cast<int>(v);
}

#ifndef KELVANE_PLAIN_SHAPES

// Shapes are bump-allocated from aligned blocks; each block counts its live shapes, so the
// block of a shape is found by masking its address. A paint builds its list into the same warm
// blocks the previous paint released, in creation order.
constexpr std::size_t BlockSize = std::size_t{1} << 16;
constexpr std::size_t Granule = alignof(std::max_align_t);
constexpr std::size_t MaxPooled = 256;  // larger objects go to the global heap
constexpr std::size_t KeptBlocks = 512; // empty blocks kept for reuse (32 MB)

struct Block {
    std::size_t live;
    Block* nextFree;
};
constexpr std::size_t HeaderSize = (sizeof(Block) + Granule - 1) / Granule * Granule;

std::size_t roundUp(std::size_t size) {
    return (size + Granule - 1) / Granule * Granule;
}

class ShapePool {
public:
    void* allocate(std::size_t size) noexcept {
        size = roundUp(size);
        if (!current || used + size > BlockSize) {
            if (!nextBlock())
                return nullptr;
        }
        void* p = reinterpret_cast<char*>(current) + used;
        used += size;
        ++current->live;
        return p;
    }

    void release(void* p) noexcept {
        Block* block = reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(p) &
                                                ~std::uintptr_t{BlockSize - 1});
        if (--block->live != 0)
            return;
        if (block == current)
            used = HeaderSize;
        else
            keep(block);
    }

private:
    bool nextBlock() noexcept {
        Block* block = freeBlocks;
        if (block) {
            freeBlocks = block->nextFree;
            --kept;
        } else {
            void* raw = ::operator new (BlockSize, std::align_val_t{BlockSize}, std::nothrow);
            if (!raw)
                return false;
            block = new (raw) Block{0, nullptr};
        }
        // A full block stays in use until its last shape is gone.
        if (current && current->live == 0)
            keep(current);
        block->live = 0;
        block->nextFree = nullptr;
        current = block;
        used = HeaderSize;
        return true;
    }

    void keep(Block* block) noexcept {
        if (kept < KeptBlocks) {
            block->nextFree = freeBlocks;
            freeBlocks = block;
            ++kept;
        } else {
            ::operator delete (block, std::align_val_t{BlockSize});
        }
    }

    Block* current = nullptr;
    std::size_t used = 0;
    Block* freeBlocks = nullptr;
    std::size_t kept = 0;
};

ShapePool pool;

#endif

} // namespace

#ifdef KELVANE_PLAIN_SHAPES

void* TShape::operator new(std::size_t size) {
    return ::operator new(size);
}
void* TShape::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return ::operator new(size, std::nothrow);
}
void TShape::operator delete(void* p, std::size_t) noexcept {
    ::operator delete(p);
}

#else

void* TShape::operator new(std::size_t size) {
    void* p = size <= MaxPooled ? pool.allocate(size) : ::operator new(size, std::nothrow);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void* TShape::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return size <= MaxPooled ? pool.allocate(size) : ::operator new(size, std::nothrow);
}

void TShape::operator delete(void* p, std::size_t size) noexcept {
    if (!p)
        return;
    if (size <= MaxPooled)
        pool.release(p);
    else
        ::operator delete(p);
}

#endif

void TShape::delete_list() {
    // Iterative: a list holds one shape per atom, label and bond.
    TShape* shape = this;
    while (shape) {
        TShape* following = shape->next;
        delete shape;
        shape = following;
    }
}

void TShape::draw_list() const {
    // The surface draws the whole list in bands of rows at once, at the end (or as a shape's
    // drawing throws).
    struct Batch {
        HDC dc;
        explicit Batch(HDC dc_) : dc(dc_) { BeginDrawingBatch(dc); }
        ~Batch() { EndDrawingBatch(dc); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    } batch(CurrentWindow::DC);
    // List order is not quite memory order: fetch the following shape while this one draws.
    for (const TShape* shape = this; shape;) {
        const TShape* following = shape->next;
        if (following)
            __builtin_prefetch(following);
        shape->draw();
        shape = following;
    }
}

void TSphere::draw() const {
    const int R = pixels(radius);
    if (R == 0 || outsideCovered(center, radius))
        return;
    int X = 0;
    int Y = 0;
    screenPosition(center, X, Y);
    EllipseSolid(CurrentWindow::DC, X - R, Y - R, X + R, Y + R, 1, OutlineColor,
                 PALETTEINDEX(static_cast<WORD>(color)));
}

void TLabel::draw() const {
    HDC dc = CurrentWindow::DC;
    int X = 0;
    int Y = 0;
    screenPosition(position, X, Y);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_LEFT | TA_BOTTOM);
    if (!text)
        return;
    TextOut(dc, X + 2, Y - 2, text, static_cast<int>(std::strlen(text)));
}

void TCylinder::draw() const {
    HDC dc = CurrentWindow::DC;
    const int W = pixels(width);
    int X1 = 0;
    int Y1 = 0;
    int X2 = 0;
    int Y2 = 0;
    screenPosition(end[0], X1, Y1);
    screenPosition(end[1], X2, Y2);
    MoveTo(dc, X1, Y1);
    const COLORREF first = PALETTEINDEX(static_cast<WORD>(color1));
    if (color1 == color2) {
        LineToSolid(dc, X2, Y2, W, first);
    } else {
        // Integer division truncates toward zero: ends at -3 and -8 meet at -5.
        LineToSolid(dc, (X1 + X2) / 2, (Y1 + Y2) / 2, W, first);
        LineToSolid(dc, X2, Y2, W, PALETTEINDEX(static_cast<WORD>(color2)));
    }
}
