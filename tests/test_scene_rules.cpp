// The rounding and arithmetic rules of the viewing frame, the shapes, the depth sort and the
// conversion of a molecule into shapes, checked case by case; and the off-screen composition.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <gtest/gtest.h>

#include "app/kelvane.h"
#include "model/chemistr.h"
#include "model/molecule.h"
#include "platform/gdi.h"
#include "platform/testhooks.h"
#include "scene/convert.h"
#include "scene/drawarr.h"
#include "scene/frame.h"
#include "scene/shape.h"
#include "scene/windata.h"
#include "settings/style.h"
#include "support/scene.h"

// Allocation failure on demand: while armed, the nothrow allocation numbered failAt (1 is the
// next one) returns null once. Only the nothrow forms are replaced; they take their memory from
// the ordinary forms, so every block is released by the delete it is paired with.
namespace {
int nothrowCount = 0;
int failAt = 0; // 0: never fail
bool failedOnce = false;

bool failNow() {
    if (failAt == 0)
        return false;
    if (++nothrowCount != failAt)
        return false;
    failedOnce = true;
    return true;
}

void arm(int n) {
    nothrowCount = 0;
    failAt = n;
    failedOnce = false;
}

void disarm() {
    failAt = 0;
}
} // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (failNow())
        return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (failNow())
        return nullptr;
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    if (failNow())
        return nullptr;
    try {
        return ::operator new(size, align);
    } catch (...) {
        return nullptr;
    }
}

namespace {

const QRgb White = qRgb(255, 255, 255);

int colorDistance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
           std::abs(qBlue(a) - qBlue(b));
}

bool nearer(QRgb c, QRgb want, QRgb other) {
    return colorDistance(c, want) < colorDistance(c, other);
}

using support::makeFrame;

// ---------------------------------------------------------------- frame

TEST(SceneRulesFrame, ScaleTakesTheSmallerRatioFromSixteenBitDifferences) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        realArea ucs;
        intArea wcs;
        float scale; // NaN: not a number
    };
    const Case cases[] = {
        {"height from the window", {-2, 2, 2, -2}, {0, 0, 300, 200}, 50},
        {"zero window width", {-2, 2, 2, -2}, {0, 0, 0, 200}, 0},
        {"zero window height", {-2, 2, 2, -2}, {0, 0, 300, 0}, 0},
        {"unequal user sides", {-1, 3, 1, -3}, {0, 0, 100, 600}, 50},
        // The comparison fails on a vertical ratio that is not a number: the horizontal wins.
        {"user height not a number", {-2, nan, 2, -2}, {0, 0, 300, 200}, 75},
        {"user width not a number", {nan, 2, 2, -2}, {0, 0, 300, 200}, nan},
        {"infinite user area", {-inf, inf, inf, -inf}, {0, 0, 300, 200}, 0},
        // Window differences are 16-bit, like the window coordinates: 40000 wraps to -25536.
        {"16-bit width", {-2, 2, 2, -2}, {-20000, 0, 20000, 400}, -6384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MFrame f = makeFrame(c.ucs, c.wcs);
        if (std::isnan(c.scale))
            EXPECT_TRUE(std::isnan(f.Scale)) << f.Scale;
        else
            EXPECT_EQ(f.Scale, c.scale);
    }
}

TEST(SceneRulesFrame, FloorFirstThenTruncationTowardZero) {
    // Scale 50.25, window centre (150.5, 100.5). Across, the nearest pixel of the offset plus the
    // centre (a half rounding left); down, near the top edge the floored offset from the
    // half-pixel centre is negative and is truncated toward zero.
    const MFrame f = makeFrame({-2, 2, 2, -2}, {0, 0, 301, 201});
    ASSERT_EQ(f.Scale, 50.25f);
    struct Case {
        float x, y;
        int16_t X, Y;
    };
    const Case cases[] = {
        {-3.0f, 0, 0, 100},        // -150.75 + 150.5 = -0.25 -> 0
        {-2.99f, 0, 0, 100},       // -150.2475 + 150.5 -> 0
        {-3.01f, 0, -1, 100},      // -151.25 + 150.5 = -0.75 -> -1
        {0, 2.0f, 150, 0},         // 100.5 - floor(100.5) = 0.5 -> 0
        {0, 2.01f, 150, 0},        // 100.5 - 101 = -0.5 -> 0
        {0, 2.04f, 150, -1},       // 100.5 - floor(102.51) = -1.5 -> -1
        {2.99f, -1.99f, 301, 200}, // 150.25 + 150.5 = 300.75 -> 301; 100.5 - floor(-100) = 200.5
    };
    for (const Case& c : cases) {
        int16_t X = 7;
        int16_t Y = 7;
        f.UCS2WCS(c.x, c.y, X, Y);
        EXPECT_EQ(X, c.X) << "x " << c.x;
        EXPECT_EQ(Y, c.Y) << "y " << c.y;
    }

    // The window centre comes from a 16-bit sum: 20000 + 30000 wraps to -15536.
    const MFrame g = makeFrame({-2, 2, 2, -2}, {20000, 0, 30000, 100});
    int16_t X = 0;
    int16_t Y = 0;
    g.UCS2WCS(0, 0, X, Y);
    EXPECT_EQ(X, -7768);
    EXPECT_EQ(Y, 50);
}

// ---------------------------------------------------------------- shapes

// A white surface over an image whose pixel (ox, oy) is surface point (0, 0), so that points
// left of and above the surface origin can be seen. The frame maps user (x, z) to surface
// (x, h - z) for whole numbers, with scale s pixels per unit when given.
class OffsetSurface {
public:
    OffsetSurface(int w, int h, int ox, int oy, float s = 1.0f)
        : image(w, h, QImage::Format_RGB32) {
        image.fill(White);
        dc = CreateImageSurface(&image, QPoint(ox, oy));
        MFrame frame;
        frame.setUCS(0, h / s, w / s, 0);
        frame.setWCS(0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h));
        frame.setScale();
        CurrentWindow::DC = dc;
        CurrentWindow::Frame = frame;
        CurrentWindow::rc = RECT{0, 0, w, h};
        originX = ox;
        originY = oy;
    }
    ~OffsetSurface() { ReleaseImageSurface(dc); }
    OffsetSurface(const OffsetSurface&) = delete;
    OffsetSurface& operator=(const OffsetSurface&) = delete;

    // The pixel at surface point (x, y).
    QRgb at(int x, int y) const { return image.pixel(x + originX, y + originY) | 0xFF000000u; }

    QImage image;
    HDC dc = nullptr;

private:
    int originX = 0;
    int originY = 0;
};

void drawOne(TShape* shape) {
    shape->draw_list();
    shape->delete_list();
}

TEST(SceneRulesShape, BondHalvesMeetAtTheMidpointTruncatedTowardZero) {
    struct Case {
        int x1, y1, x2, y2; // surface points of the ends
        int mx, my;         // the midpoint, where the second half starts
        int fx, fy;         // a neighbour of the midpoint on the first half
    };
    const Case cases[] = {
        {3, 5, 8, 5, 5, 5, 4, 5},     {-3, 5, -8, 5, -5, 5, -4, 5}, // -5.5 -> -5, not -6
        {-8, 5, -3, 5, -5, 5, -6, 5}, {-3, 5, 2, 5, 0, 5, -1, 5},   // -0.5 -> 0
        {5, -3, 5, -8, 5, -5, 5, -4},
    };
    const QRgb c1 = PaletteColor(6);
    const QRgb c2 = PaletteColor(8);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "ends " << c.x1 << "," << c.y1 << " and " << c.x2 << "," << c.y2);
        OffsetSurface s(40, 40, 20, 20);
        const int before = LiveGdiObjects();
        // Surface point (x, y) is user point (x, 40 - y).
        drawOne(new TCylinder(nullptr, TPoint(static_cast<float>(c.x1), 0, 40.0f - c.y1),
                              TPoint(static_cast<float>(c.x2), 0, 40.0f - c.y2), 6, 8, 0));
        EXPECT_EQ(LiveGdiObjects(), before);
        EXPECT_TRUE(nearer(s.at(c.mx, c.my), c2, c1)) << "midpoint";
        EXPECT_TRUE(nearer(s.at(c.fx, c.fy), c1, c2)) << "first half";
        EXPECT_TRUE(nearer(s.at(c.x2, c.y2), c2, c1)) << "second end";
        EXPECT_TRUE(nearer(s.at(c.x1, c.y1), c1, c2)) << "first end";
    }
}

TEST(SceneRulesShape, SphereRadiusAndBondWidthAreTruncatedTowardZero) {
    // Sphere at surface (50, 50); the disc covers pixels 50 - R .. 50 + R - 1 of its row.
    struct SphereCase {
        float pixels; // radius times scale
        int R;        // 0: nothing drawn
    };
    const SphereCase spheres[] = {{0.99f, 0}, {-0.99f, 0}, {1.0f, 1}, {2.7f, 2}, {5.99f, 5}};
    for (const SphereCase& c : spheres) {
        SCOPED_TRACE(testing::Message() << "radius " << c.pixels << " pixels");
        OffsetSurface s(100, 100, 0, 0, 10);
        drawOne(new TSphere(nullptr, TPoint(5, 0, 5), c.pixels / 10, 8));
        int left = 100;
        int right = -1;
        for (int x = 0; x < 100; ++x)
            if (s.at(x, 50) != White) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        if (c.R == 0) {
            EXPECT_EQ(right, -1) << "something drawn";
        } else {
            EXPECT_EQ(left, 50 - c.R);
            EXPECT_EQ(right, 50 + c.R - 1);
        }
    }

    // A horizontal bond along row 50: a pen of width W covers the rows within W / 2 of the
    // row's centre, so 3 pixels fill rows 49 to 51 and leave 48 and 52 white; 4 reach them.
    struct BondCase {
        float pixels;
        bool reachesRow48;
    };
    const BondCase bonds[] = {{3.0f, false}, {3.99f, false}, {4.0f, true}};
    for (const BondCase& c : bonds) {
        SCOPED_TRACE(testing::Message() << "width " << c.pixels << " pixels");
        OffsetSurface s(100, 100, 0, 0, 10);
        drawOne(new TCylinder(nullptr, TPoint(2, 0, 5), TPoint(8, 0, 5), 7, 7, c.pixels / 10));
        for (int row : {49, 50, 51})
            EXPECT_LT(colorDistance(s.at(50, row), PaletteColor(7)), 30) << row;
        EXPECT_EQ(s.at(50, 48) != White, c.reachesRow48);
        EXPECT_EQ(s.at(50, 52) != White, c.reachesRow48);
    }
}

TEST(SceneRulesShape, SizesBeyondSixteenBitsAreHeldAtItsEnds) {
    // Radii and widths that map to more pixels than 16 bits hold draw as the largest size;
    // sizes that are not a number draw as 0 (nothing for a sphere, the thinnest bond).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        bool sphere;
        float size;
        bool fillsSurface;
    };
    const Case cases[] = {
        {"huge sphere", true, 1e30f, true},
        {"infinite sphere", true, inf, true},
        {"sphere of no size", true, nan, false},
        {"huge bond", false, 1e30f, true},
        {"bond of no width", false, nan, false},
        {"bond of minus infinite width", false, -inf, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OffsetSurface s(100, 100, 0, 0, 10);
        const int before = LiveGdiObjects();
        if (c.sphere)
            drawOne(new TSphere(nullptr, TPoint(5, 0, 5), c.size, 8));
        else
            drawOne(new TCylinder(nullptr, TPoint(2, 0, 5), TPoint(8, 0, 5), 8, 8, c.size));
        EXPECT_EQ(LiveGdiObjects(), before);
        const QRgb red = PaletteColor(8);
        EXPECT_EQ(s.at(1, 1) == red && s.at(98, 98) == red, c.fillsSurface);
        if (!c.sphere) { // a bond is at least the thinnest line
            EXPECT_LT(colorDistance(s.at(50, 50), red), 30);
        }
    }
}

TEST(SceneRulesShape, EveryColourNumberGivesAColour) {
    // Element numbers outside the table keep their number as colour, negative ones included.
    struct Case {
        int16_t color;
        QRgb rgb;
    };
    const Case cases[] = {
        {0, qRgb(0, 0, 0)},
        {6, PaletteColor(6)},
        {103, PaletteColor(103)},
        {104, UnknownPaletteColor},
        {-3, UnknownPaletteColor},
        {32767, UnknownPaletteColor},
        {-32768, UnknownPaletteColor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        OffsetSurface s(100, 100, 0, 0, 10);
        drawOne(new TSphere(nullptr, TPoint(5, 0, 5), 2, c.color));
        EXPECT_EQ(s.at(50, 50), c.rgb | 0xFF000000u);
        drawOne(new TCylinder(nullptr, TPoint(1, 0, 1), TPoint(9, 0, 1), c.color, c.color, 0.3f));
        EXPECT_EQ(s.at(50, 90), c.rgb | 0xFF000000u);
    }
}

TEST(SceneRulesShape, DrawingLeavesTheSurfacesOwnPenAndBrushSelected) {
    OffsetSurface s(60, 60, 0, 0);
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    HPEN oldPen = SelectObject(s.dc, pen);
    HBRUSH oldBrush = SelectObject(s.dc, brush);
    const int before = LiveGdiObjects();
    TShape* list = nullptr;
    list = new TSphere(list, TPoint(20, 0, 20), 5, 6);
    list = new TCylinder(list, TPoint(5, 0, 5), TPoint(50, 0, 40), 6, 8, 2);
    list = new TCylinder(list, TPoint(5, 0, 50), TPoint(50, 0, 50), 7, 7, 2);
    list = new TLabel(list, TPoint(30, 0, 30), "O");
    list->draw_list();
    list->delete_list();
    EXPECT_EQ(LiveGdiObjects(), before);
    EXPECT_EQ(SelectObject(s.dc, oldPen), pen);
    EXPECT_EQ(SelectObject(s.dc, oldBrush), brush);
    DeleteObject(pen);
    DeleteObject(brush);
}

// ---------------------------------------------------------------- sort

struct Fixed : TShape {
    float d;
    Fixed(TShape* next_, float d_) : TShape(next_), d(d_) {}
    void draw() const override {}
    float depth() const override { return d; }
};

TEST(SceneRulesSort, NoMemoryForTheSortLeavesTheListAsItWas) {
    // The sort takes its working memory in one or two allocations; each may fail.
    for (int failing : {1, 2}) {
        SCOPED_TRACE(failing);
        std::vector<TShape*> order;
        TShape* head = nullptr;
        for (float d : {1.0f, 3.0f, 2.0f, 5.0f})
            head = new Fixed(head, d);
        for (TShape* s = head; s; s = s->next)
            order.push_back(s);
        arm(failing);
        TShape* sorted = sort_list(head);
        const bool failed = failedOnce;
        disarm();
        if (failed) {
            EXPECT_EQ(sorted, nullptr);
            std::vector<TShape*> now;
            for (TShape* s = head; s; s = s->next)
                now.push_back(s);
            EXPECT_EQ(now, order);
            head->delete_list();
        } else {
            ASSERT_NE(sorted, nullptr);
            sorted->delete_list();
        }
    }
}

// ---------------------------------------------------------------- molecule to shapes

using support::AtomSpec;

TMolecule makeMolecule(const std::vector<AtomSpec>& atoms, const std::vector<TBond>& bonds) {
    TMolecule m = support::MoleculeOfAtoms(atoms);
    m.Bonds = bonds;
    m.nBonds = static_cast<int32_t>(bonds.size());
    return m;
}

struct Shapes {
    std::vector<const TSphere*> spheres;
    std::vector<const TLabel*> labels;
    std::vector<const TCylinder*> cylinders;
    TShape* list = nullptr;

    explicit Shapes(TShape* l) : list(l) {
        for (const TShape* s = l; s; s = s->next) {
            if (auto sphere = dynamic_cast<const TSphere*>(s))
                spheres.push_back(sphere);
            else if (auto label = dynamic_cast<const TLabel*>(s))
                labels.push_back(label);
            else if (auto c = dynamic_cast<const TCylinder*>(s))
                cylinders.push_back(c);
        }
    }
    ~Shapes() {
        if (list)
            list->delete_list();
    }
    Shapes(const Shapes&) = delete;
    Shapes& operator=(const Shapes&) = delete;
};

class SceneRulesConvert : public ::testing::Test {
protected:
    void SetUp() override { ChemistryInfo info; }
};

TEST_F(SceneRulesConvert, BondEndsFollowTheBondsAtomOrderAndBadIndicesAreSkipped) {
    // Atoms hidden: each end at its atom's centre in that atom's colour.
    const TMolecule m = makeMolecule(
        {{6, 0, 0, 0, ""}, {8, 1.2f, 0, 0, ""}, {7, 0, 1.3f, 0, ""}},
        {TBond(1, 0), TBond(0, 2), TBond(-1, 0), TBond(0, 3), TBond(2, 32767), TBond(1, 1)});
    MPlotStyle style;
    style.ShowAtoms = 0;
    const Shapes p(Molecule2Shape(m, style, TMatrix(1.0f)));
    ASSERT_EQ(p.cylinders.size(), 2u); // indices outside the atoms and the self-bond left out
    for (const TCylinder* c : p.cylinders) {
        if (c->color1 == 8) { // the bond from atom 1 to atom 0
            EXPECT_EQ(c->end[0].x, 1.2f);
            EXPECT_EQ(c->end[1].x, 0.0f);
            EXPECT_EQ(c->color2, 6);
        } else {
            EXPECT_EQ(c->color1, 6);
            EXPECT_EQ(c->color2, 7);
            EXPECT_EQ(c->end[0].y, 0.0f);
            EXPECT_EQ(c->end[1].y, 1.3f);
        }
    }
}

TEST_F(SceneRulesConvert, LabelAnchorsLieOnTheOutlineAtFortyFiveDegrees) {
    const TMolecule m =
        makeMolecule({{6, 0, 0, 0, ""}, {1, 1.09f, 0, 0, ""}, {17, -3, 2, 4, "Cl1"}}, {});
    const Shapes p(Molecule2Shape(m, MPlotStyle(), TMatrix(1.0f)));
    ASSERT_EQ(p.labels.size(), 3u);
    struct Expect {
        const char* text;
        float x, y, z;
    };
    // k = r / sqrt(2) with r = van der Waals radius x 0.20.
    const Expect want[] = {
        {"C", 0.2616295f, 0, 0.2616295f},
        {"H", 1.09f + 0.1697056f, 0, 0.1697056f},
        {"Cl1", -3 + ChemistryInfo::VanDerWaalsRadius[17] * 0.2f / std::sqrt(2.0f), 2,
         4 + ChemistryInfo::VanDerWaalsRadius[17] * 0.2f / std::sqrt(2.0f)},
    };
    for (const Expect& w : want) {
        SCOPED_TRACE(w.text);
        const TLabel* found = nullptr;
        for (const TLabel* l : p.labels)
            if (std::strcmp(l->text, w.text) == 0)
                found = l;
        ASSERT_NE(found, nullptr);
        EXPECT_NEAR(found->position.x, w.x, 2e-6);
        EXPECT_EQ(found->position.y, w.y);
        EXPECT_NEAR(found->position.z, w.z, 2e-6);
    }
}

TEST_F(SceneRulesConvert, ElementsOutsideTheTableHaveNoSizeAnEmptyLabelAndTheirNumber) {
    const TMolecule m = makeMolecule({{104, 0, 0, 0, ""}, {-3, 1.5f, 0, 0, ""}, {6, 3, 0, 0, ""}},
                                     {TBond(0, 1), TBond(1, 2)});
    {
        const Shapes p(Molecule2Shape(m, MPlotStyle(), TMatrix(1.0f)));
        ASSERT_EQ(p.spheres.size(), 3u);
        for (const TSphere* s : p.spheres)
            EXPECT_EQ(s->radius == 0.0f, s->color != 6) << s->color;
        for (const TLabel* l : p.labels)
            ASSERT_NE(l->text, nullptr);
        // Shown atoms without size do not pull the bond ends in.
        ASSERT_EQ(p.cylinders.size(), 2u);
        for (const TCylinder* c : p.cylinders) {
            EXPECT_EQ(c->color1, 1);
            if (c->end[0].x == 0.0f) {
                EXPECT_EQ(c->end[1].x, 1.5f);
            }
        }
    }
    MPlotStyle hidden;
    hidden.ShowAtoms = 0;
    const Shapes p(Molecule2Shape(m, hidden, TMatrix(1.0f)));
    ASSERT_EQ(p.cylinders.size(), 2u);
    for (const TCylinder* c : p.cylinders) {
        const bool first = c->end[0].x == 0.0f;
        EXPECT_EQ(c->color1, first ? 104 : -3);
        EXPECT_EQ(c->color2, first ? -3 : 6);
    }
}

TEST_F(SceneRulesConvert, SpheresMeetByTheBondLengthHeldAsAFloat) {
    // A bond whose length in double precision lies just below its float value, and a sphere
    // factor that makes the two carbon radii add up to exactly that float: equal, so kept.
    const float vdw = ChemistryInfo::VanDerWaalsRadius[6];
    float x = 0;
    float factor = 0;
    for (int i = 1; i < 200000 && factor == 0; ++i) {
        const float a = 1.0f + static_cast<float>(i) * 1e-5f;
        const double d = distance(TPoint(0, 0, 0), TPoint(a, 0, 0.7f));
        const float df = static_cast<float>(d);
        if (!(d < df))
            continue;
        const float half = df / 2; // exact
        float s = half / vdw;
        for (int step = 0; step < 8 && vdw * s != half; ++step)
            s = std::nextafter(s, vdw * s < half ? 1.0f : 0.0f);
        if (vdw * s == half) {
            x = a;
            factor = s;
        }
    }
    ASSERT_NE(factor, 0.0f);
    const TMolecule m = makeMolecule({{6, 0, 0, 0, ""}, {6, x, 0, 0.7f, ""}}, {TBond(0, 1)});
    MPlotStyle style;
    style.LabelAtoms = 0;
    style.SphereFactor = factor;
    {
        const Shapes p(Molecule2Shape(m, style, TMatrix(1.0f)));
        EXPECT_EQ(p.cylinders.size(), 1u);
    }
    float larger = factor;
    while (vdw * larger == vdw * factor)
        larger = std::nextafter(larger, 1.0f);
    style.SphereFactor = larger;
    const Shapes p(Molecule2Shape(m, style, TMatrix(1.0f)));
    EXPECT_EQ(p.cylinders.size(), 0u);
}

TEST_F(SceneRulesConvert, AnAllocationThatFailsGivesNullAndLosesNothing) {
    // Every allocation of the conversion fails in turn; a leak shows under the leak checker.
    const TMolecule m = makeMolecule(
        {{6, 0, 0, 0, ""}, {8, 1.2f, 0.3f, 0, "O1"}, {1, -1, 0.5f, 0, ""}, {7, 0, -1.3f, 1, ""}},
        {TBond(0, 1), TBond(0, 2), TBond(0, 3)});
    size_t full = 0;
    {
        const Shapes p(Molecule2Shape(m, MPlotStyle(), TMatrix(1.0f)));
        full = p.spheres.size() + p.labels.size() + p.cylinders.size();
    }
    ASSERT_EQ(full, 11u);
    for (int failing = 1; failing < 64; ++failing) {
        SCOPED_TRACE(failing);
        arm(failing);
        TShape* list = Molecule2Shape(m, MPlotStyle(), TMatrix(1.0f));
        const bool failed = failedOnce;
        disarm();
        if (failed) {
            EXPECT_EQ(list, nullptr);
            if (list)
                list->delete_list();
            continue;
        }
        const Shapes p(list);
        EXPECT_EQ(p.spheres.size() + p.labels.size() + p.cylinders.size(), full);
        break; // no allocation left to fail
    }
}

// ---------------------------------------------------------------- composition

TEST(SceneRulesCompose, PartOfThePaneComposesTheSamePixelsAndUpdatesTheScale) {
    TShape* list = nullptr;
    list = new TSphere(list, TPoint(0, 1, 0), 1.2f, 6);
    list = new TSphere(list, TPoint(1.3f, -1, 0.6f), 0.8f, 8);
    list = new TCylinder(list, TPoint(0, 0, 0), TPoint(1.3f, 0, 0.6f), 6, 8, 0.2f);
    list = new TLabel(list, TPoint(-1.5f, 0, -1.2f), "Ab");
    list = sort_list(list);
    ASSERT_NE(list, nullptr);

    auto compose = [&](const RECT& rc, MFrame& frame) {
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, 120, 80); // black
        HBITMAP old = SelectObject(dc, bitmap);
        Shape2Screen(dc, rc, frame, list);
        QImage image = BitmapImage(bitmap);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        return image;
    };
    MFrame frame;
    frame.setUCS(-2, 2, 2, -2);
    frame.setWCS(0, 0, 120, 80);
    frame.Scale = 1; // stale until the paint
    const int before = LiveGdiObjects();
    const QImage full = compose(RECT{0, 0, 120, 80}, frame);
    EXPECT_EQ(frame.Scale, 20.0f);
    EXPECT_EQ(LiveGdiObjects(), before);
    EXPECT_EQ(full.pixel(60, 40) | 0xFF000000u, PaletteColor(6) | 0xFF000000u);

    const RECT part{37, 21, 101, 66};
    const QImage piece = compose(part, frame);
    EXPECT_EQ(LiveGdiObjects(), before);
    EXPECT_EQ(CurrentWindow::rc.left, 37);
    EXPECT_EQ(CurrentWindow::rc.bottom, 66);
    EXPECT_EQ(CurrentWindow::Frame.Scale, 20.0f);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) {
            const bool inside =
                x >= part.left && x < part.right && y >= part.top && y < part.bottom;
            const QRgb want = inside ? full.pixel(x, y) : qRgb(0, 0, 0);
            ASSERT_EQ(piece.pixel(x, y) | 0xFF000000u, want | 0xFF000000u) << x << "," << y;
        }
    list->delete_list();
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
