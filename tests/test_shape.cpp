#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <gtest/gtest.h>

#include "model/chemistr.h"
#include "model/molecule.h"
#include "platform/gdi.h"
#include "platform/gdi_bands.h"
#include "platform/testhooks.h"
#include "scene/convert.h"
#include "scene/cover.h"
#include "scene/drawarr.h"
#include "scene/shape.h"
#include "scene/windata.h"
#include "settings/style.h"

namespace {

const QRgb White = qRgb(255, 255, 255);

// A white memory surface of w x h pixels that the shapes draw on, covering the pane rectangle
// (left, top, left + w, top + h) of a pane of paneW x paneH pixels. The pane's frame shows the
// user area (0, paneH / scale, paneW / scale, 0), so the user point (x, z) is pane pixel
// (x * scale, paneH - z * scale).
class Surface {
public:
    // A pane size of 0 means the pane is as large as the surface. A larger pane with a left and
    // top offset makes the surface a window onto part of it.
    Surface(int w, int h, float scale, int left = 0, int top = 0, int paneW = 0, int paneH = 0) {
        paneW = paneW ? paneW : w;
        paneH = paneH ? paneH : h;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, w, h);
        // The bitmap selected before is kept because the destructor has to put it back before it
        // can delete this one.
        old = SelectObject(dc, bitmap);
        // WHITENESS fills the target without reading a source, so the null source is fine.
        BitBlt(dc, 0, 0, w, h, nullptr, 0, 0, WHITENESS);
        MFrame frame;
        // The top edge gets the larger z, so z grows upwards while pixel rows grow downwards. With
        // scale 10 and height 100, z = 5 lands on row 100 - 50 = 50. setScale() comes after both
        // rectangles, as it relates one to the other.
        frame.setUCS(0, paneH / scale, paneW / scale, 0);
        frame.setWCS(0, 0, static_cast<int16_t>(paneW), static_cast<int16_t>(paneH));
        frame.setScale();
        CurrentWindow::DC = dc;
        CurrentWindow::Frame = frame;
        CurrentWindow::rc = RECT{left, top, left + w, top + h};
    }
    ~Surface() {
        // Order matters: a bitmap still selected into a device context cannot be deleted, so it is
        // swapped out first and the context goes last.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // A copy would release the same handles a second time.
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // A deep copy, so the picture outlives the surface and later drawing does not change it.
    QImage image() const { return SurfaceImage(dc)->copy(); }
    // The alpha byte is forced to 255 to match colours made by qRgb; otherwise equal colours could
    // compare as different.
    QRgb pixel(int x, int y) const { return SurfaceImage(dc)->pixel(x, y) | 0xFF000000u; }
    bool allWhite() const {
        const QImage img = image();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if ((img.pixel(x, y) | 0xFF000000u) != White)
                    return false;
        return true;
    }

    HDC dc = nullptr;

private:
    HBITMAP bitmap = nullptr;
    HBITMAP old = nullptr;
};

int colorDistance(QRgb a, QRgb b) {
    // Sum of the three channel differences, from 0 for equal colours to 765 between black and
    // white. Tests use it with a limit where smoothed edges blend the colour with its
    // surroundings.
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
           std::abs(qBlue(a) - qBlue(b));
}

// True when c is nearer to want than to other.
bool nearer(QRgb c, QRgb want, QRgb other) {
    return colorDistance(c, want) < colorDistance(c, other);
}

// Draws one shape and destroys it.
void drawOne(TShape* shape) {
    // The pointer is dead after this call, so callers pass a newly created shape and keep no copy.
    shape->draw_list();
    shape->delete_list();
}

// A shape that counts the live instances, for the list operations.
struct Counted : TShape {
    // Goes up in the constructor and down in the virtual destructor, so 0 after delete_list()
    // means every shape was destroyed, derived ones included. Tests that use it leave it at 0 for
    // the next.
    static int alive;
    float d;
    Counted(TShape* next_, float d_) : TShape(next_), d(d_) { ++alive; }
    ~Counted() override { --alive; }
    void draw() const override {}
    float depth() const override { return d; }
};
int Counted::alive = 0;

// Goes through the depths backwards, because each shape is put in front of the list; the finished
// list then has the order of the vector.
TShape* countedList(const std::vector<float>& depths) {
    TShape* head = nullptr;
    for (auto it = depths.rbegin(); it != depths.rend(); ++it)
        head = new Counted(head, *it);
    return head;
}

std::vector<float> depthsOf(const TShape* head) {
    std::vector<float> d;
    for (; head; head = head->next)
        d.push_back(head->depth());
    return d;
}

TEST(ShapeTest, Depths) {
    const TSphere s(nullptr, TPoint(1, 2, 3), 1, 6);
    const TLabel l(nullptr, TPoint(4, -5, 6), "C");
    const TCylinder c(nullptr, TPoint(0, 1, 0), TPoint(0, 4, 0), 1, 1, 0.1f);
    // Depth is the y coordinate; for a cylinder it is the middle of the two ends, (1 + 4) / 2 =
    // 2.5.
    EXPECT_EQ(s.depth(), 2.0f);
    EXPECT_EQ(l.depth(), -5.0f);
    EXPECT_EQ(c.depth(), 2.5f);
    // Adding the two ends first would overflow to infinity in float, so this case demands a
    // midpoint formula that stays in range.
    const float big = std::numeric_limits<float>::max();
    const TCylinder far(nullptr, TPoint(0, big, 0), TPoint(0, big, 0), 1, 1, 0.1f);
    EXPECT_EQ(far.depth(), big);
}

TEST(ShapeListTest, ShapesMadeInReservedRoomsLiveAmongShapesMadeByNew) {
    // Rooms of several blocks reserved between shapes made one at a time, some lists destroyed
    // before others, as paints and tests interleave them; every shape keeps its fields.
    std::vector<TShape*> lists;
    for (const size_t n : {size_t{1}, size_t{3000}, size_t{0}, size_t{70000}, size_t{5}}) {
        TShape* single = new TSphere(nullptr, TPoint(1, 2, 3), 0.5f, 6);
        TShapeRoom room;
        ASSERT_TRUE(room.reserve(n));
        TShape* head = nullptr;
        for (size_t k = n; k-- > 0;) {
            void* at = room.at(k);
            const auto f = static_cast<float>(k);
            if (k % 3 == 0)
                head = ::new (at) TCylinder(head, TPoint(f, f, 0), TPoint(0, f, f), 1, 8, 0.1f);
            else if (k % 3 == 1)
                head = ::new (at) TLabel(head, TPoint(f, f, f), "C");
            else
                head = ::new (at) TSphere(head, TPoint(f, f, f), f, 7);
        }
        size_t k = 0;
        for (const TShape* s = head; s; s = s->next, ++k)
            EXPECT_EQ(s->depth(), static_cast<float>(k));
        EXPECT_EQ(k, n);
        single->next = head;
        lists.push_back(single);
        if (n == 3000) {
            lists.back()->delete_list();
            lists.pop_back();
        }
    }
    for (TShape* list : lists)
        list->delete_list();
}

TEST(ShapeListTest, DeleteListDestroysEveryShapeOfALongList) {
    // Long enough that freeing the list by one nested call per shape could exhaust the stack.
    std::vector<float> depths(200000, 1.0f);
    TShape* head = countedList(depths);
    EXPECT_EQ(Counted::alive, 200000);
    head->delete_list();
    EXPECT_EQ(Counted::alive, 0);
}

// A shape too large for the blocks the lists are usually built from.
struct Large : Counted {
    // Makes the object over 1000 bytes.
    char payload[1000] = {};
    Large(TShape* next_, float d_) : Counted(next_, d_) {}
};

TEST(ShapeListTest, ListsBuiltAndDestroyedInTurnKeepTheirShapes) {
    auto build = [](float base, int n) {
        TShape* head = nullptr;
        for (int i = 0; i < n; ++i)
            head = i % 1000 == 0 ? new Large(head, base + i) : new Counted(head, base + i);
        return head;
    };
    auto intact = [](const TShape* head, float base, int n) {
        for (int i = n - 1; i >= 0; --i, head = head->next)
            if (!head || head->depth() != base + i)
                return false;
        return head == nullptr;
    };
    TShape* a = build(0, 30000);
    TShape* b = build(1e5f, 30000);
    a->delete_list();
    TShape* c = build(2e5f, 40000);
    EXPECT_TRUE(intact(b, 1e5f, 30000));
    EXPECT_TRUE(intact(c, 2e5f, 40000));
    b->delete_list();
    TShape* d = build(3e5f, 50000);
    EXPECT_TRUE(intact(c, 2e5f, 40000));
    EXPECT_TRUE(intact(d, 3e5f, 50000));
    c->delete_list();
    d->delete_list();
    EXPECT_EQ(Counted::alive, 0);
}

#if defined(__SANITIZE_ADDRESS__)
#define SHAPES_POISONED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SHAPES_POISONED 1
#endif
#endif

#ifdef SHAPES_POISONED
// Rooms 0 .. n - 1 of room filled with spheres linked in order; the first of them.
TShape* spheresIn(TShapeRoom& room, size_t n) {
    if (!room.reserve(n))
        return nullptr;
    TShape* head = nullptr;
    for (size_t k = n; k-- > 0;)
        head = ::new (room.at(k)) TSphere(head, TPoint(1, 2, 3), 0.5f, 6);
    return head;
}
#endif

TEST(ShapeListTest, ShapeUsedAfterItsRoomWasGivenBackIsCaught) {
#ifndef SHAPES_POISONED
    GTEST_SKIP() << "only the AddressSanitizer build tells a read of a room given back";
#else
    // Every way a pooled shape dies: the read of a field afterwards stops the program.
    const struct {
        const char* what;
        const TShape* (*destroyed)();
    } cases[] = {
        {"made by new, deleted",
         [] {
             TShape* s = new TSphere(nullptr, TPoint(1, 2, 3), 0.5f, 6);
             delete s;
             return static_cast<const TShape*>(s);
         }},
        {"made in rooms, its list destroyed",
         [] {
             TShapeRoom room;
             spheresIn(room, 3)->delete_list();
             return static_cast<const TShape*>(room.at(1));
         }},
        {"noted list destroyed room by room on the band threads",
         [] {
             constexpr size_t n = 30000;
             TShapeRoom room;
             TShape* head = spheresIn(room, n);
             room.noteList(n);
             gdibands::setBandCount(4);
             head->delete_list();
             return static_cast<const TShape*>(room.at(n / 2));
         }},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DEATH(
            {
                const TShape* s = c.destroyed();
                const volatile float* radius = &static_cast<const TSphere*>(s)->radius;
                std::printf("%f\n", static_cast<double>(*radius));
            },
            "use-after-poison");
    }
#endif
}

TEST(ShapeListTest, SortRunsFarToNear) {
    EXPECT_EQ(sort_list(nullptr), nullptr);

    TShape* one = countedList({7});
    TShape* sorted = sort_list(one);
    // The very same object comes back: sorting relinks shapes and makes no copies.
    EXPECT_EQ(sorted, one);
    EXPECT_EQ(sorted->next, nullptr);
    sorted->delete_list();

    struct Case {
        std::vector<float> in, out;
    };
    const Case cases[] = {
        {{1, 3, 2}, {3, 2, 1}},
        {{-1, 0, -2, 5, 5}, {5, 5, 0, -1, -2}},
        {{1, 2, 3, 4}, {4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        TShape* head = sort_list(countedList(c.in));
        EXPECT_EQ(depthsOf(head), c.out);
        head->delete_list();
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(ShapeListTest, SortIsSafeForAnyDepths) {
    // With NaN a plain "a > b" is false both ways, even against numbers that differ from each
    // other. That is no valid ordering, and a standard sort given it may misbehave, so sort_list
    // needs a fixed place for NaN.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The fixed seed repeats the same input on every run, so a failure can be reproduced.
    std::mt19937 random(12345);
    std::vector<float> depths;
    for (int i = 0; i < 50000; ++i) {
        // About a fifth each of NaN, small whole numbers and infinities; the remaining two fifths
        // are spread between -50 and 50.
        switch (random() % 5) {
        case 0:
            depths.push_back(nan);
            break;
        case 1:
            depths.push_back(static_cast<float>(random() % 4));
            break; // many ties
        case 2:
            depths.push_back(random() % 2 ? inf : -inf);
            break;
        default:
            depths.push_back(std::uniform_real_distribution<float>(-50, 50)(random));
        }
    }
    TShape* head = sort_list(countedList(depths));
    const std::vector<float> out = depthsOf(head);
    ASSERT_EQ(out.size(), depths.size());
    // Not-a-number first, then far to near.
    const auto firstNumber =
        std::find_if(out.begin(), out.end(), [](float d) { return !std::isnan(d); });
    // The NaN count of the whole list equals the length of the leading part, so none can stand
    // behind the first number.
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](float d) { return std::isnan(d); }),
              firstNumber - out.begin());
    EXPECT_TRUE(std::is_sorted(firstNumber, out.end(), [](float a, float b) { return a > b; }));
    // Order alone would not reveal a shape lost or doubled in relinking, so the numbers are also
    // compared with an independently sorted copy of the input.
    std::vector<float> numbers(firstNumber, out.end());
    std::vector<float> expected;
    for (float d : depths)
        if (!std::isnan(d))
            expected.push_back(d);
    std::sort(expected.begin(), expected.end(), [](float a, float b) { return a > b; });
    EXPECT_EQ(numbers, expected);
    head->delete_list();
    EXPECT_EQ(Counted::alive, 0);
}

TEST(ShapeDrawTest, SphereIsFilledWithItsPaletteColourAndOutlinedInBlue) {
    Surface s(100, 100, 10);
    // The count is compared after drawing; a pen or brush created by a shape and not deleted would
    // raise it.
    const int before = LiveGdiObjects();
    drawOne(new TSphere(nullptr, TPoint(5, 0, 5), 1.0f, 6)); // box 40..60 around (50, 50)
    EXPECT_EQ(LiveGdiObjects(), before);
    EXPECT_EQ(s.pixel(50, 50), PaletteColor(6));
    EXPECT_EQ(s.pixel(45, 55), PaletteColor(6));
    const QRgb blue = qRgb(0, 0, 255);
    // The box runs from 40 up to but not including 60, so its last pixels are 59. The outline is
    // smoothed, hence a tolerance and not plain blue.
    for (auto [x, y] : {std::pair{40, 50}, {59, 50}, {50, 40}, {50, 59}}) {
        const QRgb rim = s.pixel(x, y);
        EXPECT_LT(colorDistance(rim, blue), 60) << x << "," << y << " is " << std::hex << rim;
    }
    // One pixel beyond the box on each side, and (41, 41), which is in the box but about 12.7
    // pixels from the centre, outside the radius of 10.
    for (auto [x, y] : {std::pair{39, 50}, {60, 50}, {50, 39}, {50, 60}, {41, 41}})
        EXPECT_EQ(s.pixel(x, y), White) << x << "," << y;
}

// The brightness of a pixel: the sum of its channels.
int brightness(QRgb c) {
    return qRed(c) + qGreen(c) + qBlue(c);
}

TEST(ShapeDrawTest, ShadedSphereIsLitFromTheUpperLeftWithoutOutline) {
    Surface s(100, 100, 10);
    auto* sphere = new TSphere(nullptr, TPoint(5, 0, 5), 1.0f, 8); // box 40..60 around (50, 50)
    sphere->shaded = true;
    drawOne(sphere);
    const QRgb red = PaletteColor(8);
    // The highlight up and left, near white; the lower right darker than the colour.
    EXPECT_GT(brightness(s.pixel(46, 46)), brightness(red) + 150);
    EXPECT_GT(brightness(s.pixel(46, 46)), brightness(s.pixel(50, 50)));
    EXPECT_GT(brightness(s.pixel(50, 50)), brightness(s.pixel(55, 55)));
    EXPECT_LT(brightness(s.pixel(56, 56)), brightness(red));
    for (int x = 40; x < 60; ++x) // no blue outline
        EXPECT_LT(qBlue(s.pixel(x, 50)), qRed(s.pixel(x, 50)) + 1) << x;
    // A pixel on the edge, partly covered, blends with the white beneath; outside the box
    // nothing is drawn.
    const QRgb partial = s.pixel(42, 43);
    EXPECT_NE(partial, White);
    EXPECT_GT(qGreen(partial), qGreen(s.pixel(43, 44)) + 40) << std::hex << partial;
    for (auto [x, y] : {std::pair{39, 50}, {60, 50}, {50, 39}, {50, 60}, {41, 41}})
        EXPECT_EQ(s.pixel(x, y), White) << x << "," << y;
}

TEST(ShapeDrawTest, ShadedBondIsLitAcrossItsWidthAndItsHalvesMeetWithoutASeam) {
    Surface s(100, 100, 10);
    // From (10, 50) to (90, 50), 16 pixels wide, unfaded: oxygen, then carbon and oxygen.
    drawOne(new TShadedCylinder(nullptr, TPoint(1, 0, 5), TPoint(9, 0, 5), 8, 8, 0, 0, 1.6f));
    // Across the width: lit toward the top, dark at the bottom; along the bond alike.
    EXPECT_GT(brightness(s.pixel(30, 46)), brightness(s.pixel(30, 50)));
    EXPECT_GT(brightness(s.pixel(30, 50)), brightness(s.pixel(30, 56)));
    for (int y = 42; y < 58; ++y)
        EXPECT_EQ(s.pixel(30, y), s.pixel(70, y)) << y;
    Surface t(100, 100, 10);
    drawOne(new TShadedCylinder(nullptr, TPoint(1, 0, 5), TPoint(9, 0, 5), 6, 8, 0, 0, 1.6f));
    for (int y = 42; y < 58; ++y) {
        EXPECT_EQ(t.pixel(70, y), s.pixel(70, y)) << y; // the oxygen half
        EXPECT_NE(t.pixel(30, y), s.pixel(30, y)) << y; // the carbon half
    }
    // No seam where they meet: within the rows the width covers whole, the oxygen half's round
    // end over the carbon half is shaded as its length.
    for (int y = 43; y < 57; ++y)
        EXPECT_EQ(t.pixel(50, y), t.pixel(51, y)) << y;
}

TEST(ShapeDrawTest, ShadedAtomsFadeTowardWhiteWithDepth) {
    // Three oxygens in a row going away from the viewer: the nearest keeps its colour, the
    // farthest is faded by the fixed fraction, the middle one between.
    TMolecule m;
    ASSERT_TRUE(m.allocate(3));
    for (int i = 0; i < 3; ++i) {
        m.Atoms[static_cast<size_t>(i)].x = (i - 1) * 4.0f;
        m.Atoms[static_cast<size_t>(i)].y = i * 3.0f;
        m.Atoms[static_cast<size_t>(i)].Element = 8;
    }
    MPlotStyle style;
    style.ShadedSpheres = 1;
    style.LabelAtoms = 0;
    style.ShowBonds = 0;
    TShape* list = Molecule2Shape(m, style, TMatrix(1.0f));
    ASSERT_NE(list, nullptr);
    std::vector<int> fades;
    for (const TShape* shape = list; shape; shape = shape->next) {
        const auto* sphere = dynamic_cast<const TSphere*>(shape);
        ASSERT_NE(sphere, nullptr);
        EXPECT_TRUE(sphere->shaded);
        fades.push_back(sphere->fade);
    }
    list->delete_list();
    // Far to near.
    ASSERT_EQ(fades.size(), 3u);
    EXPECT_GT(fades[0], fades[1]);
    EXPECT_GT(fades[1], fades[2]);
    EXPECT_EQ(fades[2], 0);
    EXPECT_LE(fades[0], 128) << "a modest fraction";
    EXPECT_EQ(fadedRgb(qRgb(0, 100, 255), 0), qRgb(0, 100, 255));
    EXPECT_EQ(fadedRgb(qRgb(0, 100, 255), 255), qRgb(255, 255, 255));
    EXPECT_EQ(fadedRgb(qRgb(0, 100, 255), 51), qRgb(51, 131, 255));
}

TEST(ShapeDrawTest, SphereUnderOnePixelDrawsNothing) {
    Surface s(40, 40, 10);
    drawOne(new TSphere(nullptr, TPoint(2, 0, 2), 0.099f, 8)); // 0.99 pixel
    EXPECT_TRUE(s.allWhite());
    drawOne(new TSphere(nullptr, TPoint(2, 0, 2), 0.1f, 8)); // 1 pixel
    EXPECT_FALSE(s.allWhite());
}

TEST(ShapeDrawTest, BondNarrowerThanAPixelIsStillALine) {
    Surface s(100, 100, 10);
    const int before = LiveGdiObjects();
    // Width 0.05 at 10 pixels per unit is half a pixel, which must not round down to nothing.
    drawOne(new TCylinder(nullptr, TPoint(1, 0, 5), TPoint(9, 0, 5), 8, 8, 0.05f));
    EXPECT_EQ(LiveGdiObjects(), before);
    // The ends are at columns 10 and 90; the samples stay clear of them.
    for (int x = 12; x <= 88; x += 4)
        EXPECT_LT(colorDistance(s.pixel(x, 50), PaletteColor(8)), 30) << x;
    EXPECT_EQ(s.pixel(50, 48), White);
    EXPECT_EQ(s.pixel(50, 52), White);
}

TEST(ShapeDrawTest, TwoColouredBondHalvesMeetAtTheIntegerMidpoint) {
    Surface s(20, 20, 1);
    const int before = LiveGdiObjects();
    // Ends at columns 3 and 8 of row 10: the halves meet at column (3 + 8) / 2 = 5.
    drawOne(new TCylinder(nullptr, TPoint(3, 0, 10), TPoint(8, 0, 10), 6, 8, 0));
    EXPECT_EQ(LiveGdiObjects(), before);
    const QRgb c1 = PaletteColor(6);
    const QRgb c2 = PaletteColor(8);
    for (int x : {3, 4})
        EXPECT_TRUE(nearer(s.pixel(x, 10), c1, c2)) << x;
    // The meeting column 5 takes the second colour, and the end column 8 is painted too. The
    // latter needs care, as a plain GDI LineTo leaves out its last point.
    for (int x : {5, 6, 7, 8})
        EXPECT_TRUE(nearer(s.pixel(x, 10), c2, c1)) << x;
    // The line must not reach past either end.
    EXPECT_EQ(s.pixel(2, 10), White);
    EXPECT_EQ(s.pixel(9, 10), White);

    // Equal colours: one line of that colour.
    drawOne(new TCylinder(nullptr, TPoint(3, 0, 15), TPoint(8, 0, 15), 7, 7, 0));
    for (int x = 3; x <= 8; ++x)
        EXPECT_LT(colorDistance(s.pixel(x, 5), PaletteColor(7)), 30) << x;
}

TEST(ShapeDrawTest, LabelSitsUpAndRightOfItsAnchor) {
    Surface s(60, 60, 1);
    drawOne(new TLabel(nullptr, TPoint(10, 0, 30), nullptr)); // anchor at pixel (10, 30)
    // A null text paints nothing, yet the draw still sets the background mode and alignment
    // checked next.
    EXPECT_TRUE(s.allWhite());
    EXPECT_EQ(GetBkMode(s.dc), TRANSPARENT);
    EXPECT_EQ(GetTextAlign(s.dc), TA_LEFT | TA_BOTTOM);

    // Both are set to something else first, so that the checks after the draw prove that the label
    // sets them itself.
    SetBkMode(s.dc, OPAQUE);
    SetTextAlign(s.dc, TA_TOP);
    drawOne(new TLabel(nullptr, TPoint(10, 0, 30), "NH"));
    EXPECT_EQ(GetBkMode(s.dc), TRANSPARENT);
    EXPECT_EQ(GetTextAlign(s.dc), TA_LEFT | TA_BOTTOM);
    const QImage img = s.image();
    int dark = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // Smoothed glyph edges lighter than mid-grey are ignored, so faint fringes do not
            // decide where the text begins.
            if (qGray(img.pixel(x, y)) > 128)
                continue;
            ++dark;
            // The text starts 2 pixels right of the anchor column 10 and ends 2 pixels above the
            // anchor row 30, so the limits are 12 and 28.
            EXPECT_GE(x, 12) << "left of the text start at " << x << "," << y;
            EXPECT_LT(y, 28) << "below the text bottom at " << x << "," << y;
        }
    // Without enough dark pixels the position checks above would pass on an empty picture.
    EXPECT_GT(dark, 10);
}

TEST(ShapeDrawTest, NearerShapesCoverFartherOnes) {
    // Both creation orders must give the same picture, which shows that sorting decides what
    // covers what and not the order of creation.
    for (bool nearFirst : {false, true}) {
        SCOPED_TRACE(nearFirst ? "near shape created first" : "far shape created first");
        Surface s(100, 100, 10);
        TShape* list = nullptr;
        const TPoint far(5, 3, 5);
        const TPoint near(5, -1, 5);
        if (nearFirst) {
            list = new TSphere(list, near, 1, 8);
            list = new TSphere(list, far, 2, 7);
        } else {
            list = new TSphere(list, far, 2, 7);
            list = new TSphere(list, near, 1, 8);
        }
        list = new TCylinder(list, TPoint(0, 1, 5), TPoint(10, 1, 5), 1, 1, 0.3f);
        // The depths are 3 for the far sphere, 1 for the bond and -1 for the near one, so that is
        // the drawing order.
        list = sort_list(list);
        list->draw_list();
        list->delete_list();
        EXPECT_EQ(s.pixel(50, 50), PaletteColor(8)); // near sphere over bond over far one
        // Column 35 lies 15 pixels from the centre: outside the near sphere's radius of 10 but
        // inside the far one's 20, so just the bond and the far sphere compete there.
        EXPECT_LT(colorDistance(s.pixel(35, 50), PaletteColor(1)), 30); // bond over far sphere
        EXPECT_EQ(s.pixel(50, 35), PaletteColor(7)); // far sphere where nothing covers it
    }
}

TEST(ShapeDrawTest, ArrowRunsFromItsTailToAHeadAtItsTip) {
    // 10 pixels a unit: the tail (2, 0, 5) at pixel (20, 50), the vector 3 units right, the
    // line 0.2 units = 2 pixels wide. The head is 3 x 2 + 3 = 9 pixels long, its base at
    // x = 41; as wide as long, its corners (50, 50), (41, 55) and (41, 45) on whole pixels
    // (half of 9 rounded, the same each way).
    const ArrowPixels a = arrowPixels(20, 50, 50, 50, 2);
    ASSERT_TRUE(a.shown);
    EXPECT_NEAR(a.baseX, 41.0, 0.041);
    EXPECT_NEAR(a.baseY, 50.0, 0.05);
    POINT head[3];
    ArrowHeadCorners({41, 50}, {50, 50}, head);
    EXPECT_EQ(std::vector<int>({head[0].x, head[0].y, head[1].x, head[1].y, head[2].x, head[2].y}),
              std::vector<int>({50, 50, 41, 55, 41, 45}));
    // Along a slant the head keeps its length: 9 pixels back along (0.6, -0.8).
    const ArrowPixels slant = arrowPixels(0, 100, 30, 60, 2);
    EXPECT_NEAR(slant.baseX, 30 - 0.6 * 9, 0.03);
    EXPECT_NEAR(slant.baseY, 60 + 0.8 * 9, 0.07);
    // An arrow shorter than the head is all head; one under a tenth of a pixel is none.
    EXPECT_NEAR(arrowPixels(0, 0, 4, 0, 2).baseX, 0.0, 1e-9);
    EXPECT_FALSE(arrowPixels(0, 0, 0.09, 0, 1).shown);
    EXPECT_TRUE(arrowPixels(0, 0, 0.11, 0, 1).shown);

    const QRgb green = PaletteColor(9);
    {
        Surface s(100, 100, 10);
        drawOne(new TArrow(nullptr, TPoint(2, 0, 5), TPoint(3, 0, 0), 0.2f, 9));
        EXPECT_EQ(s.pixel(30, 50), green); // the line
        EXPECT_EQ(s.pixel(44, 52), green); // the head, wider than the line
        EXPECT_EQ(s.pixel(44, 55), White); // beside it
        EXPECT_EQ(s.pixel(30, 53), White); // beside the line
        EXPECT_EQ(s.pixel(53, 50), White); // past the tip
    }
    {
        Surface s(100, 100, 10);
        drawOne(new TArrow(nullptr, TPoint(2, 0, 5), TPoint(0.009f, 0.5f, 0), 0.2f, 9));
        EXPECT_TRUE(s.allWhite()); // 0.09 pixels seen: no arrow
    }
}

// Shapes partly or wholly outside the surface, and far away.
TShape* scene() {
    // The first shapes lie inside a 10 by 10 user area, one bond crosses its edges, and the rest
    // are far off. At 10 pixels per unit the end at 1e9 becomes 1e10 pixels, more than a 32-bit
    // integer holds, so coordinates have to be limited before conversion.
    TShape* list = nullptr;
    list = new TSphere(list, TPoint(2, 5, 3), 1.5f, 6);
    list = new TLabel(list, TPoint(2.5f, 5, 3.5f), "C");
    list = new TSphere(list, TPoint(6, 2, 7), 1.2f, 8);
    list = new TLabel(list, TPoint(6.5f, 2, 7.5f), "O");
    list = new TCylinder(list, TPoint(2, 4, 3), TPoint(6, 2, 7), 6, 8, 0.3f);
    list = new TCylinder(list, TPoint(-3, 0, 9), TPoint(12, 1, -2), 1, 1, 0.2f);
    list = new TSphere(list, TPoint(1e6f, 0, -1e6f), 1, 5);
    list = new TSphere(list, TPoint(-50, 0, 50), 3, 9);
    list = new TCylinder(list, TPoint(-1e9f, 0, 0), TPoint(1e9f, 0, 9), 2, 3, 0.1f);
    return sort_list(list);
}

TEST(ShapeDrawTest, ShapesOutsideTheCoveredRectangleAreCutOff) {
    // One list is drawn on two surfaces, so it is freed at the end and not through drawOne().
    TShape* list = scene();
    const int before = LiveGdiObjects();
    QImage full;
    {
        Surface s(100, 100, 10);
        list->draw_list();
        full = s.image();
    }
    {
        // The pane rectangle (30, 40)-(80, 90) only: the same pixels as there in the full picture.
        Surface s(50, 50, 10, 30, 40, 100, 100);
        list->draw_list();
        // Exact equality, smoothed edges included: cutting a shape off must not shift or reshade
        // what remains.
        EXPECT_EQ(s.image(), full.copy(30, 40, 50, 50));
    }
    list->delete_list();
    EXPECT_EQ(LiveGdiObjects(), before);
}

// A rotated 5 x 5 x 5 lattice as the program pictures one: spheres, their labels and bonds of
// three widths, single- and two-coloured, some cut by the surface's edges.
TShape* lattice(bool labels) {
    // Sines and cosines of two turns: place() turns by 0.4 about the z axis first, then by 0.6
    // about the x axis.
    const float ca = std::cos(0.4f), sa = std::sin(0.4f), cb = std::cos(0.6f), sb = std::sin(0.6f);
    auto place = [&](int i, int j, int k) {
        // Sites are 1.5 apart and centred on index 2, so indexes 0 to 4 give -3 to 3 before the
        // turn. The shift at the end moves the centre to x = 6.5, z = 6.
        const float x = (i - 2) * 1.5f, y = (j - 2) * 1.5f, z = (k - 2) * 1.5f;
        const float x1 = x * ca - y * sa, y1 = x * sa + y * ca;
        const float y2 = y1 * cb - z * sb, z2 = y1 * sb + z * cb;
        return TPoint(x1 + 6.5f, y2, z2 + 6.0f);
    };
    const float r = 0.34f;
    const float widths[] = {0.06f, 0.3f, 1.2f};
    TShape* list = nullptr;
    int n = 0;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            for (int k = 0; k < 5; ++k, ++n) {
                const TPoint p = place(i, j, k);
                list = new TSphere(list, p, r, static_cast<int16_t>(6 + n % 3));
                if (labels)
                    list = new TLabel(list, p + TPoint(1, 0, 1) * (r * std::sqrt(0.5)), "C");
                // For the last index in a direction the neighbour has no sphere of its own; its
                // bond simply sticks out of the lattice.
                const TPoint next[] = {place(i + 1, j, k), place(i, j + 1, k), place(i, j, k + 1)};
                for (int b = 0; b < 3; ++b) {
                    // Neighbours are 1.5 apart and turning keeps lengths, so this division gives a
                    // unit vector. Each bond then runs from rim to rim, 1.5 - 2 * 0.34 = 0.82
                    // long.
                    const TPoint u = (next[b] - p) * (1.0f / 1.5f);
                    // Odd sites get bonds coloured 1 and 8, even sites 1 and 1, so both the split
                    // and the single-colour drawing are exercised.
                    const auto c2 = static_cast<int16_t>(n % 2 ? 8 : 1);
                    list =
                        new TCylinder(list, p + u * r, next[b] - u * r, 1, c2, widths[(n + b) % 3]);
                }
            }
    return sort_list(list);
}

QImage drawLattice(bool labels) {
    Surface s(100, 90, 8);
    TShape* list = lattice(labels);
    list->draw_list();
    list->delete_list();
    return s.image();
}

uint64_t checksum(const QImage& image) {
    uint64_t h = 14695981039346656037u;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The alpha byte is masked out, so the sum depends on colours alone. The xor followed
            // by a multiplication makes the order of the pixels count as well.
            h ^= image.pixel(x, y) & 0xFFFFFFu;
            h *= 1099511628211u;
        }
    return h;
}

TEST(ShapeDrawTest, LatticePictureIsTheSameOnEveryPath) {
    // The pixel-by-pixel double-precision path gives exactly this picture; the paths that shade
    // several pixels at a time in single precision differ from it by at most a rounding step.
    gdiraster::setVectorShading(false);
    const QImage reference = drawLattice(false);
    const QImage labelled = drawLattice(true);
    EXPECT_EQ(checksum(reference), 0x21717cc72acd874du) << std::hex << checksum(reference);
    EXPECT_NE(labelled, reference);
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "eight at a time" : "four at a time");
        gdiraster::setVectorShading(true, wide);
        for (bool labels : {false, true}) {
            const QImage a = drawLattice(labels);
            const QImage& b = labels ? labelled : reference;
            int worst = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x) {
                    const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                    worst =
                        std::max({worst, std::abs(qRed(p) - qRed(q)),
                                  std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
                }
            EXPECT_LE(worst, 1) << (labels ? "labelled" : "unlabelled");
        }
    }
    gdiraster::setVectorShading(true);
}

TEST(ShapeDrawTest, LatticePictureIsTheSameDrawnInBands) {
    // The stored picture, on the pixel-by-pixel path and on the default one, whatever the
    // number of bands the list is drawn in.
    for (bool vector : {false, true}) {
        gdiraster::setVectorShading(vector);
        gdibands::setBandCount(1);
        const QImage reference = drawLattice(true);
        for (int bands : {2, 5, 16}) {
            SCOPED_TRACE(bands);
            gdibands::setBandCount(bands);
            EXPECT_EQ(drawLattice(true), reference);
            if (!vector) {
                EXPECT_EQ(checksum(drawLattice(false)), 0x21717cc72acd874du);
            }
        }
    }
    gdibands::setBandCount(0);
    gdiraster::setVectorShading(true);
}

// A lattice of 29 x 29 x 29 atoms 1.5 angstrom apart, carbon with every seventh atom an
// oxygen: spheres of two radii, so that the ends of bonds are pulled in unevenly, and enough
// shapes for Molecule2Shape to share its work out to the band threads.
TMolecule mixedLattice() {
    const ChemistryInfo info;
    (void)info;
    ChemistryInfo::BondFudge = 1.12f;
    constexpr int Side = 29;
    TMolecule m;
    EXPECT_TRUE(m.allocate(Side * Side * Side));
    int n = 0;
    for (int i = 0; i < Side; ++i)
        for (int j = 0; j < Side; ++j)
            for (int k = 0; k < Side; ++k, ++n) {
                TAtom& a = m.Atoms[static_cast<size_t>(n)];
                a.x = (i - Side / 2) * 1.5f;
                a.y = (j - Side / 2) * 1.5f;
                a.z = (k - Side / 2) * 1.5f;
                a.Element = n % 7 == 0 ? 8 : 6;
            }
    m.GenerateBonds();
    return m;
}

// The surface's text settings: background mode and alignment.
using TextSettings = std::pair<int, UINT>;

// The frame that shows the lattice whole on a 200 x 160 surface.
MFrame latticeFrame() {
    MFrame frame;
    frame.setUCS(-30, 30, 30, -30);
    frame.setWCS(0, 0, 200, 160);
    frame.setScale();
    return frame;
}

// The picture of list on a surface showing the lattice whole, in bands bands; after, the
// surface's text settings in settings when given.
uint64_t latticeDrawing(const TShape* list, int bands, TextSettings* settings = nullptr) {
    Surface s(200, 160, 1);
    CurrentWindow::Frame = latticeFrame();
    gdibands::setBandCount(bands);
    if (list)
        list->draw_list();
    if (settings)
        *settings = {GetBkMode(s.dc), GetTextAlign(s.dc)};
    return checksum(s.image());
}

// The picture of list drawn shape by shape through each shape's own draw, following its links:
// what draw_list must give whichever way it takes.
uint64_t linkedDrawing(const TShape* list) {
    Surface s(200, 160, 1);
    CurrentWindow::Frame = latticeFrame();
    gdibands::setBandCount(1);
    for (const TShape* shape = list; shape; shape = shape->next)
        shape->draw();
    return checksum(s.image());
}

uint64_t moleculePicture(const TMolecule& m, const TMatrix& rotation, const MPlotStyle& style,
                         TextSettings* settings = nullptr) {
    const int bands = gdibands::bandCount();
    TShape* list = Molecule2Shape(m, style, rotation);
    EXPECT_NE(list, nullptr);
    const uint64_t drawn = latticeDrawing(list, bands, settings);
    if (list)
        list->delete_list();
    return drawn;
}

TEST(ShapeDrawTest, MoleculePictureIsTheStoredOneInAnyNumberOfBands) {
    // Turned square to the pane many shapes lie at one depth: their order is kept as well.
    const TMolecule m = mixedLattice();
    ASSERT_GT(m.nBonds, 65536);
    TMatrix turned(0, 0.4f);
    turned *= TMatrix(2, 0.6f);
    MPlotStyle plain;
    plain.LabelAtoms = 0;
    MPlotStyle bare = plain;
    bare.ShowAtoms = 0;
    MPlotStyle shaded;
    shaded.ShadedSpheres = 1;
    MPlotStyle shadedBonds = bare;
    shadedBonds.ShadedSpheres = 1;
    const struct {
        const char* what;
        TMatrix rotation;
        MPlotStyle style;
        uint64_t stored;
    } cases[] = {{"square, labelled", TMatrix(1.0f), MPlotStyle(), 0x09cb91a2067ee6eau},
                 {"turned, labelled", turned, MPlotStyle(), 0x23be28af30fee91au},
                 {"turned", turned, plain, 0x2cec373f47169d1bu},
                 {"turned, bonds alone", turned, bare, 0xbcccfe2fd0a4b9c8u},
                 {"turned, shaded, labelled", turned, shaded, 0x377c3ce2f4a3a824u},
                 {"square, shaded, labelled", TMatrix(1.0f), shaded, 0x5c6a0089f4c0cfc7u},
                 {"turned, shaded bonds alone", turned, shadedBonds, 0xc11620509236e17bu}};
    gdiraster::setVectorShading(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Labels leave the surface with their text settings; a list without them leaves the
        // surface's own.
        const TextSettings expected = c.style.LabelAtoms
                                          ? TextSettings{TRANSPARENT, TA_LEFT | TA_BOTTOM}
                                          : TextSettings{OPAQUE, TA_LEFT | TA_TOP};
        for (int bands : {1, 3, 16}) {
            SCOPED_TRACE(bands);
            gdibands::setBandCount(bands);
            TextSettings settings;
            EXPECT_EQ(moleculePicture(m, c.rotation, c.style, &settings), c.stored)
                << std::hex << moleculePicture(m, c.rotation, c.style);
            EXPECT_EQ(settings, expected);
        }
    }
    gdibands::setBandCount(0);
    gdiraster::setVectorShading(true);
}

// The rasteriser against the cover mask: for discs of many sizes and places, flat and shaded,
// every pixel the mask marks is the same whether the disc is drawn on white or on black (so
// that the disc alone decides it), and every pixel the disc changes lies in its reach.
TEST(CoverMaskTest, MarksOnlyPixelsADiscPaintsWholeAndItsReachHoldsAllItTouches) {
    constexpr int W = 80;
    constexpr int H = 80;
    for (bool shaded : {false, true})
        for (int r = 1; r <= 24; ++r)
            for (int x = 30; x < 34; ++x) {
                SCOPED_TRACE(testing::Message() << "shaded " << shaded << " r " << r << " x " << x);
                const int y = 70 - x;
                QImage drawn[2];
                for (int back = 0; back < 2; ++back) {
                    Surface s(W, H, 1);
                    BitBlt(s.dc, 0, 0, W, H, nullptr, 0, 0, back ? BLACKNESS : WHITENESS);
                    if (shaded)
                        ShadedSphere(s.dc, x - r, y - r, x + r, y + r, PALETTEINDEX(6), 0);
                    else
                        EllipseSolid(s.dc, x - r, y - r, x + r, y + r, 1, RGB(0, 0, 255),
                                     PALETTEINDEX(8));
                    drawn[back] = s.image();
                }
                CoverMask mask;
                mask.reset(W, H);
                mask.addDisc(x - r, y - r, x + r, y + r);
                // The reach sphereHidden judges by: the box and two pixels around it.
                int marked = 0;
                for (int py = 0; py < H; ++py)
                    for (int px = 0; px < W; ++px) {
                        const bool same = drawn[0].pixel(px, py) == drawn[1].pixel(px, py);
                        if (mask.covered(px, py, px, py)) {
                            ++marked;
                            EXPECT_TRUE(same) << px << ", " << py;
                        }
                        const bool changed = (drawn[0].pixel(px, py) | 0xFF000000u) != White ||
                                             (drawn[1].pixel(px, py) & 0xFFFFFFu) != 0;
                        const bool inReach = px >= x - r - 2 && px <= x + r + 2 &&
                                             py >= y - r - 2 && py <= y + r + 2;
                        EXPECT_TRUE(inReach || !changed) << px << ", " << py;
                    }
                EXPECT_EQ(CoverMask::discMarks(r), marked > 0);
                if (r >= 8) {
                    EXPECT_GT(marked, r * r) << "a wide disc marks most of its inside";
                }
            }
}

// A view of the lattice for the cover cull: a surface of w x h pixels covering the pane
// rectangle from (left, 0) of a pane paneW pixels wide, whose frame shows the user square of
// side 2 * half about the origin.
struct CullView {
    const char* what;
    MPlotStyle style;
    TMatrix rotation;
    int w, h, left, paneW;
    float half;
    const ShapeArrows* arrows;
};

// The picture of m in the view, the cover cull on or off, in bands bands; *shapes is how many
// shapes the list held.
QImage culledPicture(const TMolecule& m, const CullView& v, bool cull, int bands, size_t* shapes) {
    Surface s(v.w, v.h, 1, v.left, 0, v.paneW, v.h);
    MFrame frame;
    frame.setUCS(-v.half, v.half, v.half, -v.half);
    frame.setWCS(0, 0, static_cast<int16_t>(v.paneW), static_cast<int16_t>(v.h));
    frame.setScale();
    CurrentWindow::Frame = frame;
    gdibands::setBandCount(bands);
    setCoverCull(cull);
    const TPictureView view{frame, CurrentWindow::rc};
    TShape* list = Molecule2Shape(m, v.style, v.rotation, nullptr, nullptr, v.arrows, &view);
    setCoverCull(true);
    EXPECT_NE(list, nullptr);
    *shapes = 0;
    for (const TShape* shape = list; shape; shape = shape->next)
        ++*shapes;
    if (list) {
        list->draw_list();
        list->delete_list();
    }
    return s.image();
}

TEST(ShapeDrawTest, PictureWithoutTheShapesNearerSpheresHideHasThePixelsOfTheWholeOne) {
    const TMolecule m = mixedLattice();
    TMatrix turned(0, 0.4f);
    turned *= TMatrix(2, 0.6f);
    // The right picture of a stereo pair: turned by the stereo angle, in the right half of a
    // pane twice as wide.
    TMatrix right = turned;
    right *= TMatrix(2, -0.05f);
    MPlotStyle big;
    big.LabelAtoms = 0;
    big.SphereFactor = 0.8f;
    MPlotStyle labelled = big;
    labelled.LabelAtoms = 1;
    MPlotStyle shaded = big;
    shaded.ShadedSpheres = 1;
    MPlotStyle plain;
    plain.LabelAtoms = 0;
    MPlotStyle twoColours = plain; // bonds in the colours of their atoms
    twoColours.SphereFactor = 0.5f;
    twoColours.BondWidth = 0.3f;
    std::vector<TPoint> vectors; // an arrow for every atom, pointing every way
    for (size_t i = 0; i < m.Atoms.size(); ++i)
        vectors.push_back(TPoint(std::sin(0.37f * i), std::cos(0.11f * i), std::sin(0.23f * i)));
    ShapeArrows arrows;
    arrows.vectors = &vectors;
    arrows.width = 0.4f;
    arrows.color = 13;
    MPlotStyle tiny = plain; // too small to hide anything: only what is off the pane is left out
    tiny.SphereFactor = 0.1f;
    const CullView views[] = {
        {"dense lattice, whole", big, turned, 300, 240, 0, 300, 24.0f, nullptr},
        {"labelled", labelled, turned, 300, 240, 0, 300, 24.0f, nullptr},
        {"shaded spheres", shaded, turned, 300, 240, 0, 300, 24.0f, nullptr},
        {"stereo, the right pane", big, right, 150, 240, 150, 300, 24.0f, nullptr},
        {"zoomed in, atoms partly off the pane", plain, turned, 300, 240, 0, 300, 6.0f, nullptr},
        {"zoomed in, wide bonds", twoColours, TMatrix(1.0f), 300, 240, 0, 300, 9.0f, nullptr},
        {"zoomed in, spheres too small to hide", tiny, turned, 300, 240, 0, 300, 12.0f, nullptr},
        {"arrows", big, turned, 300, 240, 0, 300, 24.0f, &arrows}};
    for (const CullView& v : views) {
        SCOPED_TRACE(v.what);
        size_t all = 0;
        const QImage whole = culledPicture(m, v, false, 1, &all);
        for (int bands : {1, 4, 16}) {
            SCOPED_TRACE(bands);
            size_t kept = 0;
            EXPECT_EQ(culledPicture(m, v, true, bands, &kept), whole);
            EXPECT_LT(kept, all);
        }
    }
    gdibands::setBandCount(0);
}

TEST(ShapeDrawTest, ArrowsOfALargePictureAreTheSameInAnyNumberOfBands) {
    // The lattice with an arrow for every atom, turned so that the arrows point every way and
    // near atoms hide far arrows: drawn as one run in any number of bands, the pixels are those
    // of drawing each shape by itself, and the arrows are there.
    const TMolecule m = mixedLattice();
    std::vector<TPoint> vectors;
    for (size_t i = 0; i < m.Atoms.size(); ++i)
        vectors.push_back(TPoint(std::sin(0.37f * i), std::cos(0.11f * i), std::sin(0.23f * i)));
    ShapeArrows arrows;
    arrows.vectors = &vectors;
    arrows.width = 0.4f;
    arrows.color = 13;
    TMatrix turned(0, 0.4f);
    turned *= TMatrix(2, 0.6f);
    MPlotStyle style;
    style.LabelAtoms = 0;
    gdiraster::setVectorShading(false);
    gdibands::setBandCount(1);
    TShape* plain = Molecule2Shape(m, style, turned);
    const uint64_t without = latticeDrawing(plain, 1);
    plain->delete_list();
    TShape* list = Molecule2Shape(m, style, turned, nullptr, nullptr, &arrows);
    ASSERT_NE(list, nullptr);
    const uint64_t linked = linkedDrawing(list);
    EXPECT_NE(linked, without);
    for (int bands : {1, 3, 16}) {
        SCOPED_TRACE(bands);
        EXPECT_EQ(latticeDrawing(list, bands), linked);
    }
    list->delete_list();
    gdibands::setBandCount(0);
    gdiraster::setVectorShading(true);
}

// The calls a recording stands for, made on dc.
void replayRecording(const std::vector<RecordedDrawing>& drawings, HDC dc) {
    for (const RecordedDrawing& d : drawings) {
        switch (d.kind) {
        case RecordedDrawing::Ellipse:
            EllipseSolid(dc, d.x0, d.y0, d.x1, d.y1, d.width, d.pen, d.brush);
            break;
        case RecordedDrawing::Line:
            MoveTo(dc, d.x0, d.y0);
            LineToSolid(dc, d.x1, d.y1, d.width, d.pen);
            break;
        case RecordedDrawing::Text:
            SetTextColor(dc, d.pen);
            SetBkMode(dc, d.bkMode);
            SetTextAlign(dc, d.align);
            TextOut(dc, d.x0, d.y0, d.text.c_str(), static_cast<int>(d.text.size()));
            break;
        case RecordedDrawing::Fill:
            BitBlt(dc, d.x0, d.y0, d.x1 - d.x0, d.y1 - d.y0, nullptr, 0, 0,
                   d.brush == RGB(255, 255, 255) ? WHITENESS : BLACKNESS);
            break;
        case RecordedDrawing::ShadedSphere: // faded already
            ShadedSphere(dc, d.x0, d.y0, d.x1, d.y1, d.brush, 0);
            break;
        case RecordedDrawing::ShadedLine:
            MoveTo(dc, d.x0, d.y0);
            ShadedLineTo(dc, d.x1, d.y1, d.width, d.pen, 0);
            break;
        case RecordedDrawing::Triangle: {
            const POINT corners[3] = {{d.x0, d.y0}, {d.x1, d.y1}, {d.x2, d.y2}};
            TriangleSolid(dc, corners, d.brush);
            break;
        }
        }
    }
}

TEST(ShapeDrawTest, AListDrawnOnARecordingSurfaceRecordsThePictureItDraws) {
    // The same list recorded in any number of bands gives the same operations, and those,
    // drawn again, give the stored picture of the list, flat and shaded.
    const TMolecule m = mixedLattice();
    TMatrix turned(0, 0.4f);
    turned *= TMatrix(2, 0.6f);
    MPlotStyle shaded;
    shaded.ShadedSpheres = 1;
    const struct {
        MPlotStyle style;
        uint64_t stored;
    } cases[] = {{MPlotStyle(), 0x23be28af30fee91au}, {shaded, 0x377c3ce2f4a3a824u}};
    gdiraster::setVectorShading(false);
    for (const auto& c : cases) {
        const MPlotStyle& style = c.style;
        std::vector<RecordedDrawing> first;
        for (int bands : {1, 3, 16}) {
            SCOPED_TRACE(bands);
            gdibands::setBandCount(bands);
            TShape* list = Molecule2Shape(m, style, turned);
            ASSERT_NE(list, nullptr);
            HDC recording = CreateRecordingSurface(200, 160);
            CurrentWindow::DC = recording;
            CurrentWindow::Frame = latticeFrame();
            CurrentWindow::rc = RECT{0, 0, 200, 160};
            list->draw_list();
            list->delete_list();
            const std::vector<RecordedDrawing> got = *RecordedDrawings(recording);
            DeleteDC(recording);
            ASSERT_GT(got.size(), static_cast<size_t>(m.nAtoms));
            if (first.empty()) {
                first = got;
                Surface s(200, 160, 1);
                replayRecording(got, s.dc);
                EXPECT_EQ(checksum(s.image()), c.stored) << std::hex << checksum(s.image());
                continue;
            }
            ASSERT_EQ(got.size(), first.size());
            for (size_t i = 0; i < got.size(); ++i) {
                ASSERT_EQ(std::vector<int>({got[i].kind, got[i].x0, got[i].y0, got[i].x1, got[i].y1,
                                            got[i].width}),
                          std::vector<int>({first[i].kind, first[i].x0, first[i].y0, first[i].x1,
                                            first[i].y1, first[i].width}))
                    << i;
                ASSERT_EQ(got[i].pen, first[i].pen) << i;
                ASSERT_EQ(got[i].brush, first[i].brush) << i;
                ASSERT_EQ(got[i].text, first[i].text) << i;
            }
        }
    }
    gdibands::setBandCount(0);
    gdiraster::setVectorShading(true);
}

TEST(ShapeDrawTest, PictureListChangedAfterItWasMadeDrawsAndDiesByItsLinks) {
    // Molecule2Shape's list, changed before it is drawn: drawn in bands it is the picture its
    // links give on one thread, and every shape is destroyed once (the sanitizers' build
    // tells a leak or a double free).
    const TMolecule m = mixedLattice();
    const MPlotStyle style;
    const TMatrix rotation(1.0f);
    struct Changed {
        TShape* list;
        std::vector<TShape*> more; // other lists to destroy after it
    };
    auto shapesOf = [](TShape* list) {
        std::vector<TShape*> all;
        for (; list; list = list->next)
            all.push_back(list);
        return all;
    };
    const struct {
        const char* what;
        Changed (*change)(std::vector<TShape*>);
    } cases[] = {
        {"as made",
         [](std::vector<TShape*> s) {
             return Changed{s[0], {}};
         }},
        {"two swapped",
         [](std::vector<TShape*> s) {
             std::swap(s[100], s[s.size() - 100]);
             for (size_t i = 0; i + 1 < s.size(); ++i)
                 s[i]->next = s[i + 1];
             s.back()->next = nullptr;
             return Changed{s[0], {}};
         }},
        {"cut short",
         [](std::vector<TShape*> s) {
             s[s.size() / 2 - 1]->next = nullptr;
             return Changed{s[0], {s[s.size() / 2]}};
         }},
        {"one appended",
         [](std::vector<TShape*> s) {
             s.back()->next = new TSphere(nullptr, TPoint(0, -50, 0), 3.0f, 4);
             return Changed{s[0], {}};
         }},
        {"one deleted",
         [](std::vector<TShape*> s) {
             s[s.size() / 3 - 1]->next = s[s.size() / 3 + 1];
             delete s[s.size() / 3];
             return Changed{s[0], {}};
         }},
        {"first deleted",
         [](std::vector<TShape*> s) {
             delete s[0];
             return Changed{s[1], {}};
         }},
    };
    gdiraster::setVectorShading(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One band, bands that sleep between passes and bands that do not find the change
        // each their own way: each first, then the others.
        for (const auto& bandsInTurn : {std::array<int, 3>{1, 3, 16}, std::array<int, 3>{3, 16, 1},
                                        std::array<int, 3>{16, 3, 1}}) {
            gdibands::setBandCount(16);
            TShape* made = Molecule2Shape(m, style, rotation);
            ASSERT_NE(made, nullptr);
            const Changed changed = c.change(shapesOf(made));
            const uint64_t alone = linkedDrawing(changed.list);
            for (int bands : bandsInTurn) {
                SCOPED_TRACE(bands);
                EXPECT_EQ(latticeDrawing(changed.list, bands), alone);
            }
            changed.list->delete_list();
            for (TShape* list : changed.more)
                list->delete_list();
        }
    }
    // A list made before another: drawn and destroyed after the other was made.
    gdibands::setBandCount(16);
    TShape* before = Molecule2Shape(m, style, rotation);
    TShape* after = Molecule2Shape(m, style, rotation);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(latticeDrawing(before, 16), 0x09cb91a2067ee6eau);
    before->delete_list();
    EXPECT_EQ(latticeDrawing(after, 16), 0x09cb91a2067ee6eau);
    after->delete_list();
    gdibands::setBandCount(0);
    gdiraster::setVectorShading(true);
}

} // namespace

int main(int argc, char** argv) {
    // Qt needs its application object before fonts and text can be used, so it is created ahead of
    // the tests and lives until they have finished.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
