#include "model/geometry.h"
#include "model/measure.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The tolerance is absolute and suits coordinates near 1; at 1000 neighbouring floats are already
// about 6e-5 apart, so there just an exact result passes.
void expectNear(const TPoint& p, float x, float y, float z) {
    EXPECT_NEAR(p.x, x, 1e-6f);
    EXPECT_NEAR(p.y, y, 1e-6f);
    EXPECT_NEAR(p.z, z, 1e-6f);
}

// TPoint::rotate changes the point in place, so p is taken by value and the caller's point stays
// as it was.
TPoint rotated(TPoint p, const TMatrix& m) {
    p.rotate(m);
    return p;
}

TEST(Point, DefaultIsOriginAndArithmeticIsComponentWise) {
    const TPoint o;
    EXPECT_EQ(o.x, 0.0f);
    EXPECT_EQ(o.y, 0.0f);
    EXPECT_EQ(o.z, 0.0f);

    const TPoint p(1.0f, 2.0f, 3.0f), q(0.5f, -1.0f, 4.0f);
    expectNear(p + q, 1.5f, 1.0f, 7.0f);
    expectNear(p - q, 0.5f, 3.0f, -1.0f);
    expectNear(p * 2.0, 2.0f, 4.0f, 6.0f);
    expectNear(2.0 * p, 2.0f, 4.0f, 6.0f);
    expectNear(p / 4.0, 0.25f, 0.5f, 0.75f);

    TPoint r = p;
    r += q;
    expectNear(r, 1.5f, 1.0f, 7.0f);
    // Binding the result to a reference shows that -= returns r itself and not a copy.
    TPoint& same = (r -= q);
    EXPECT_EQ(&same, &r);
    expectNear(r, 1.0f, 2.0f, 3.0f);
}

TEST(Point, DistanceIsSymmetricAndUnrounded) {
    const TPoint p(1.0f, -2.0f, 0.5f), q(-3.0f, 1.0f, 2.5f);
    EXPECT_EQ(distance(p, p), 0.0);
    EXPECT_EQ(distance(p, q), distance(q, p));
    EXPECT_EQ(distance(TPoint(), TPoint(3.0f, 4.0f, 0.0f)), 5.0);
    // Double precision: a float result would differ from sqrt(2) in the eighth digit.
    EXPECT_EQ(distance(TPoint(), TPoint(1.0f, 1.0f, 0.0f)), std::sqrt(2.0));
    // The squares are near 1e60, far over the float limit of about 3.4e38, so they have to be
    // summed in double.
    EXPECT_EQ(distance(TPoint(), TPoint(0.0f, 1e30f, 1e30f)), std::sqrt(2.0) * 1e30f);
}

TEST(Matrix, ScaledIdentity) {
    const TPoint points[] = {{0.0f, 0.0f, 0.0f}, {1.0f, -2.0f, 3.5f}, {-1e3f, 7.0f, 0.25f}};
    for (const TPoint& p : points) {
        const TPoint same = rotated(p, TMatrix(1.0));
        EXPECT_EQ(same.x, p.x);
        EXPECT_EQ(same.y, p.y);
        EXPECT_EQ(same.z, p.z);
        expectNear(rotated(p, TMatrix(0.0)), 0.0f, 0.0f, 0.0f);
        expectNear(rotated(p, TMatrix(2.0f)), 2 * p.x, 2 * p.y, 2 * p.z);
    }
    const TMatrix identity;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(identity.a[i][j], i == j ? 1.0f : 0.0f);
}

TEST(Point, RotationAddsExactProductsAndRoundsEachPartialSum) {
    // (1 + 2^-12)^2 = 1 + 2^-11 + 2^-24 is not a float; added to -1 in double precision it
    // leaves 2^-11 + 2^-24, which is. A product rounded to a float first would lose the 2^-24.
    const float e = 1.0f + std::ldexp(1.0f, -12);
    // With the other elements zero, x comes out as -1 * 1 + e * e.
    TMatrix m(0.0f);
    m.a[0][0] = -1.0f;
    m.a[0][1] = e;
    EXPECT_EQ(rotated(TPoint(1.0f, e, 0.0f), m).x, std::ldexp(1.0f, -11) + std::ldexp(1.0f, -24));
    // Each partial sum is a float: 1 + 2^-30 is stored as 1, so the row sums to 0.
    TMatrix ones(0.0f);
    // A sum held in double up to the end would give 2^-30 here instead of 0.
    ones.a[0][0] = ones.a[0][1] = ones.a[0][2] = 1.0f;
    EXPECT_EQ(rotated(TPoint(1.0f, std::ldexp(1.0f, -30), -1.0f), ones).x, 0.0f);
}

TEST(Matrix, ElementaryRotationsFollowTheTable) {
    const float angle = 0.3f;
    const float c = static_cast<float>(std::cos(0.3f)), s = static_cast<float>(std::sin(0.3f));
    struct Case {
        int axis;
        float rows[3][3];
    };
    // The signs need care: +s stands above the diagonal for axes 0 and 2 but below it for axis 1.
    const Case cases[] = {
        {0, {{1, 0, 0}, {0, c, s}, {0, -s, c}}},
        {1, {{c, 0, -s}, {0, 1, 0}, {s, 0, c}}},
        {2, {{c, s, 0}, {-s, c, 0}, {0, 0, 1}}},
        {3, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},  // no such axis: the identity
        {-1, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, // no such axis: the identity
    };
    for (const Case& k : cases) {
        const TMatrix m(k.axis, angle);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_FLOAT_EQ(m.a[i][j], k.rows[i][j])
                    << "axis " << k.axis << " [" << i << "][" << j << "]";
    }
}

TEST(Matrix, PositiveAngleTurnsClockwiseSeenFromTheAxis) {
    const float a = 0.5f;
    const float c = std::cos(a), s = std::sin(a);
    expectNear(rotated(TPoint(1, 0, 0), TMatrix(2, a)), c, -s, 0);
    expectNear(rotated(TPoint(0, 0, 1), TMatrix(2, a)), 0, 0, 1);
    expectNear(rotated(TPoint(0, 1, 0), TMatrix(0, a)), 0, c, -s);
    expectNear(rotated(TPoint(0, 0, 1), TMatrix(1, a)), -s, 0, c);
    // A quarter turn about axis 2 carries +x to -y, which shows the direction without any sines.
    expectNear(rotated(TPoint(1, 0, 0), TMatrix(2, static_cast<float>(M_PI / 2))), 0, -1, 0);
}

TEST(Matrix, ProductAppliesItsArgumentAfterTheCurrentRotation) {
    const TMatrix rx(0, 0.4f), rz(2, 1.1f);
    TMatrix m(1.0);
    // Each *= puts its argument on the left: the identity becomes rx, then rz x rx.
    m *= rx;
    m *= rz;
    // m == rz x rx, element by element.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += double(rz.a[i][k]) * rx.a[k][j];
            EXPECT_FLOAT_EQ(m.a[i][j], static_cast<float>(sum));
        }
    // On a point: the x step acts first.
    const TPoint p(0.3f, -1.2f, 2.0f);
    const TPoint stepwise = rotated(rotated(p, rx), rz);
    expectNear(rotated(p, m), stepwise.x, stepwise.y, stepwise.z);
    const TPoint reversed = rotated(rotated(p, rz), rx);
    // Guards the check above: the two orders must land clearly apart, or a product in the wrong
    // order could pass as well.
    EXPECT_GT(std::fabs(reversed.x - stepwise.x) + std::fabs(reversed.z - stepwise.z), 0.1f);
}

TEST(Areas, FieldsInOrder) {
    const realArea r{-1.0f, 2.0f, 3.0f, -4.0f};
    EXPECT_EQ(r.left, -1.0f);
    EXPECT_EQ(r.top, 2.0f);
    EXPECT_EQ(r.right, 3.0f);
    EXPECT_EQ(r.bottom, -4.0f);
    const intArea i{1, 2, 640, 480};
    EXPECT_EQ(i.left, 1);
    EXPECT_EQ(i.top, 2);
    EXPECT_EQ(i.right, 640);
    EXPECT_EQ(i.bottom, 480);
    EXPECT_EQ(sizeof(intArea), 4 * sizeof(int16_t));
    const realArea zero;
    EXPECT_EQ(zero.left + zero.top + zero.right + zero.bottom, 0.0f);
}

// ------------------------------------------------------------- measuring

// Values worked by hand: O (1.2, 0, 0.9), C at the origin, N (0, 0, -2),
// S (1, 1, -2) give |OC| = 1.5, the angle OCN with cosine -0.6 (126.8699
// degrees) and the dihedral OCNS of -45 degrees.
TEST(Measure, DistanceAngleAndDihedralOfHandWorkedPoints) {
    const TPoint o(1.2f, 0, 0.9f), c(0, 0, 0), n(0, 0, -2), s(1, 1, -2);
    const struct {
        std::vector<TPoint> points;
        double value;
        const char* text;
    } cases[] = {
        {{o, c}, 1.5, "1.500 \u00C5"},
        {{o, c, n}, 126.8698976, "126.87\u00B0"},
        {{o, c, n, s}, -45.0, "-45.00\u00B0"},
        {{s, n, c, o}, -45.0, "-45.00\u00B0"}, // the same dihedral read backwards
        {{TPoint(1, 0, 0), c, TPoint(0, 0, 1), TPoint(0, 1, 1)}, 90.0, "90.00\u00B0"},
        {{TPoint(1, 0, 0), c, TPoint(0, 0, 1), TPoint(-1, 0, 1)}, 180.0, "180.00\u00B0"},
        {{TPoint(1, 0, 0), c, TPoint(0, 0, 1), TPoint(1, 0, 1)}, 0.0, "0.00\u00B0"},
        {{c, TPoint(0, 3, 4)}, 5.0, "5.000 \u00C5"},
    };
    for (const auto& k : cases) {
        const double v = measureValue(k.points);
        EXPECT_NEAR(v, k.value, 1e-5) << k.text;
        EXPECT_EQ(measureText(k.points.size(), v), k.text);
    }
    // Undefined: an angle with two atoms at one place, a dihedral with three
    // on a line, one point or five.
    for (const std::vector<TPoint>& p :
         {std::vector<TPoint>{c, c, n}, {o, c, TPoint(2.4f, 0, 1.8f), n}, {c}, {o, c, n, s, o}})
        EXPECT_TRUE(std::isnan(measureValue(p)));
    EXPECT_EQ(measureText(1, 0.0), "");
}

// Over a vibration's cycle, p = rest + s d for s from -a to a.
TEST(Measure, RangeOverTheCycleFromTheModeAndTheAmplitude) {
    const TPoint zero(0, 0, 0);
    const struct {
        const char* what;
        std::vector<TPoint> rest, shift;
        double amplitude, low, high;
    } cases[] = {
        // A bond stretching along itself: 1 +- 0.1.
        {"stretch", {zero, TPoint(1, 0, 0)}, {zero, TPoint(1, 0, 0)}, 0.1, 0.9, 1.1},
        // Sideways: shortest at rest, sqrt(1 + 0.25) at either end.
        {"sideways", {zero, TPoint(1, 0, 0)}, {zero, TPoint(0, 0, 1)}, 0.5, 1.0, std::sqrt(1.25)},
        // C moving across the right angle ABC: 90 + atan(s) degrees.
        {"bend",
         {TPoint(1, 0, 0), zero, TPoint(0, 1, 0)},
         {zero, zero, TPoint(-1, 0, 0)},
         1.0,
         45.0,
         135.0},
        // A twist about the z axis: D at angle s (radians) from A's side.
        {"twist",
         {TPoint(1, 0, 0), zero, TPoint(0, 0, 1), TPoint(1, 0, 1)},
         {zero, zero, zero, TPoint(0, 1, 0)},
         0.5,
         -std::atan(0.5) * 57.29577951308232,
         std::atan(0.5) * 57.29577951308232},
    };
    for (const auto& c : cases) {
        const MeasureRange r = measureOverCycle(c.rest, c.shift, c.amplitude);
        EXPECT_NEAR(r.low, c.low, 1e-4) << c.what;
        EXPECT_NEAR(r.high, c.high, 1e-4) << c.what;
    }
    // The wrong number of points: no range.
    EXPECT_TRUE(std::isnan(measureOverCycle({zero}, {zero}, 1.0).low));
}

} // namespace
