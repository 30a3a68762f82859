#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "model/geometry.h"

// Drawable shapes in picture coordinates (x right, y depth with larger farther, z up), held in
// a singly linked list that owns its nodes. Shapes draw themselves into CurrentWindow.
class TShape {
public:
    TShape* next; // the following shape; null at the end of the list

    explicit TShape(TShape* next_) : next(next_) {}
    TShape(const TShape&) = delete;
    TShape& operator=(const TShape&) = delete;

    virtual void draw() const = 0;
    virtual ~TShape() = default;
    // Larger is farther from the viewer.
    virtual float depth() const = 0;

    // Shapes come from blocks_ kept for the shape lists, which are built and destroyed at every
    // paint; a block is reused once all its shapes are gone. Single-threaded, like the lists.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* p, std::size_t size) noexcept;

    // Destroys this shape and every shape after it.
    void delete_list();
    // Draws this shape and every shape after it, in list order (the surface may hold the
    // drawings and draw them in bands of rows when the list is done).
    void draw_list() const;
};

// An atom: a disc outlined in blue and filled with a palette colour, or, shaded, a lit sphere
// without outline faded toward white by fade / 255 (the depth cue).
class TSphere : public TShape {
public:
    TPoint center;
    float radius;  // user units
    int16_t color; // palette index
    bool shaded = false;
    uint8_t fade = 0;

    TSphere(TShape* next_, const TPoint& center_, float radius_, int16_t color_)
        : TShape(next_), center(center_), radius(radius_), color(color_) {}

    void draw() const override;
    float depth() const override { return center.y; }
};

// An atom label: text drawn up and to the right of its anchor point.
class TLabel : public TShape {
public:
    TPoint position;
    const char* text; // may be null; not owned

    TLabel(TShape* next_, const TPoint& position_, const char* text_)
        : TShape(next_), position(position_), text(text_) {}

    void draw() const override;
    float depth() const override { return position.y; }
};

// A bond: a thick line, its halves in two palette colours.
class TCylinder : public TShape {
public:
    TPoint end[2];
    int16_t color1; // the half at end[0]
    int16_t color2; // the half at end[1]
    float width;    // user units

    TCylinder(TShape* next_, const TPoint& end0, const TPoint& end1, int16_t color1_,
              int16_t color2_, float width_)
        : TShape(next_), end{end0, end1}, color1(color1_), color2(color2_), width(width_) {}

    void draw() const override;
    float depth() const override {
        return static_cast<float>((static_cast<double>(end[0].y) + end[1].y) / 2.0);
    }
};

// A bond drawn as lit cylinders, its halves in two palette colours (indices 0 to 255; any
// other gives the same colour as 255), each faded toward white by its fade / 255.
class TShadedCylinder : public TShape {
public:
    TPoint end[2];
    uint8_t color[2]; // the halves at end[0] and end[1]
    uint8_t fade[2];
    float width; // user units

    TShadedCylinder(TShape* next_, const TPoint& end0, const TPoint& end1, int16_t color1,
                    int16_t color2, uint8_t fade1, uint8_t fade2, float width_)
        : TShape(next_), end{end0, end1}, color{paletteByte(color1), paletteByte(color2)},
          fade{fade1, fade2}, width(width_) {}

    void draw() const override;
    float depth() const override {
        return static_cast<float>((static_cast<double>(end[0].y) + end[1].y) / 2.0);
    }

    // A palette index as a byte: the element colours 0 to 103 as they are, every other index
    // as 255, the "unknown" colour they share.
    static uint8_t paletteByte(int16_t index) {
        return index >= 0 && index <= 103 ? static_cast<uint8_t>(index) : uint8_t{255};
    }
};

// A displacement arrow: a line from tail, on its atom's outline, along the projection of
// vector (user units, the picture's axes), ending in a filled triangular head. Its depth is
// its atom's. An arrow shorter than a tenth of a pixel on the screen is not drawn.
class TArrow : public TShape {
public:
    TPoint tail;
    TPoint vector;
    float width;   // of the line, user units
    int16_t color; // palette index

    TArrow(TShape* next_, const TPoint& tail_, const TPoint& vector_, float width_, int16_t color_)
        : TShape(next_), tail(tail_), vector(vector_), width(width_), color(color_) {}

    void draw() const override;
    float depth() const override { return tail.y; }
};

// An arrow on the screen, in pixels: the line runs from (tailX, tailY) to (baseX, baseY), the
// head from there to the tip (drawn rounded to whole pixels, by HeadSolid: as wide as it is
// long). Empty (shown false) for an arrow shorter than a tenth of a pixel.
struct ArrowPixels {
    bool shown = false;
    double tailX = 0, tailY = 0, tipX = 0, tipY = 0, baseX = 0, baseY = 0;
    int width = 1; // of the line
};
// The arrow from (x0, y0) to (x1, y1) in pixels with a line width pixels wide: its head is
// 3 widths + 3 pixels long (the whole arrow when shorter).
ArrowPixels arrowPixels(double x0, double y0, double x1, double y1, int width);

// Room for n shapes made at once, by several threads if need be: at(k) is where the k-th is
// made, by placement new of a TSphere, TLabel, TCylinder, TShadedCylinder or TArrow; each is then
// owned as if made by new, and destroyed by delete_list (or delete). Every room reserved must be
// filled. The reserving itself is single-threaded, like the lists.
class TShapeRoom {
public:
    // False, with nothing reserved, when memory ran out.
    bool reserve(std::size_t n) noexcept;
    void* at(std::size_t k) const {
        if (k < inFirst_)
            return first_ + k * kRoom;
        k -= inFirst_;
        return blocks_[k / perBlock_] + start_ + k % perBlock_ * kRoom;
    }

    // Calls run(k, p, count) for rooms lo .. hi - 1, a row of them at a time: rooms k ..
    // k + count - 1 lie at p, p + kRoom, ... in one block.
    template <class Run> void eachRow(std::size_t lo, std::size_t hi, Run&& run) const {
        std::size_t k = lo;
        if (k < inFirst_ && k < hi) {
            const std::size_t end = hi < inFirst_ ? hi : inFirst_;
            run(k, first_ + k * kRoom, end - k);
            k = end;
        }
        while (k < hi) {
            const std::size_t j = k - inFirst_;
            const std::size_t in = j % perBlock_;
            const std::size_t end = hi - k < perBlock_ - in ? hi : k + (perBlock_ - in);
            run(k, blocks_[j / perBlock_] + start_ + in * kRoom, end - k);
            k = end;
        }
    }

    // Notes that rooms 0 .. n - 1 hold a list made in them, at(k) linked to at(k + 1), so that
    // draw_list and delete_list of at(0) can take its shapes from the rooms rather than follow
    // the links (they still check every link, in parallel). A note replaces the one before and
    // is dropped as soon as any shape is destroyed.
    void noteList(std::size_t n) const noexcept;

    // The room of one shape, in bytes.
    static constexpr std::size_t kRoom = 48;

private:
    char* first_ = nullptr; // rooms 0 .. inFirst_ - 1, in the block then in use
    std::size_t inFirst_ = 0;
    std::vector<char*> blocks_; // the rooms after, perBlock_ to a block from start_
    std::size_t perBlock_ = 1;
    std::size_t start_ = 0;
};
