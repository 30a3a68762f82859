/*
 * Checks how a frame maps floating-point user points to 16-bit window pixels. The mapping tests
 * build a frame from a user area and a window area, then pass points to expectMaps, which calls
 * UCS2WCS and compares column and row. The expected pixels follow from one scale for both axes,
 * the centre of the user area on the centre of the window, and y growing upwards in user units but
 * downwards in pixels.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "scene/frame.h"
#include "support/scene.h"

namespace {

using support::makeFrame;

struct MapCase {
    float x, y;
    int16_t X, Y;
};

void expectMaps(const MFrame& f, const MapCase& c) {
    int16_t X = 0;
    int16_t Y = 0;
    f.UCS2WCS(c.x, c.y, X, Y);
    EXPECT_EQ(X, c.X) << "user point (" << c.x << ", " << c.y << ")";
    EXPECT_EQ(Y, c.Y) << "user point (" << c.x << ", " << c.y << ")";
}

// The four values differ within each call, so two swapped sides would show. Both the four-number
// setters and those taking a whole area are covered.
TEST(FrameTest, SettersStoreLeftTopRightBottom) {
    MFrame f;
    f.setUCS(-1.5f, 2.5f, 3.5f, -4.5f);
    EXPECT_FLOAT_EQ(f.UCS.left, -1.5f);
    EXPECT_FLOAT_EQ(f.UCS.top, 2.5f);
    EXPECT_FLOAT_EQ(f.UCS.right, 3.5f);
    EXPECT_FLOAT_EQ(f.UCS.bottom, -4.5f);
    f.setWCS(1, 2, 3, 4);
    EXPECT_EQ(f.WCS.left, 1);
    EXPECT_EQ(f.WCS.top, 2);
    EXPECT_EQ(f.WCS.right, 3);
    EXPECT_EQ(f.WCS.bottom, 4);

    realArea u;
    u.left = -7;
    u.top = 8;
    u.right = 9;
    u.bottom = -10;
    intArea w;
    w.left = 5;
    w.top = 6;
    w.right = 700;
    w.bottom = 800;
    f.setUCS(u);
    f.setWCS(w);
    EXPECT_FLOAT_EQ(f.UCS.left, -7);
    EXPECT_FLOAT_EQ(f.UCS.top, 8);
    EXPECT_FLOAT_EQ(f.UCS.right, 9);
    EXPECT_FLOAT_EQ(f.UCS.bottom, -10);
    EXPECT_EQ(f.WCS.left, 5);
    EXPECT_EQ(f.WCS.top, 6);
    EXPECT_EQ(f.WCS.right, 700);
    EXPECT_EQ(f.WCS.bottom, 800);

    MFrame copy;
    copy = f;
    EXPECT_EQ(copy.WCS.right, 700);
    EXPECT_FLOAT_EQ(copy.UCS.bottom, -10);
}

// The smaller ratio wins: 300 / 4 = 75 across and 200 / 4 = 50 down give 50. User point (1, 1)
// then lands at 150 + 50 = 200 and 100 - 50 = 50.
TEST(FrameTest, WiderWindowTakesScaleFromHeightAndCentresHorizontally) {
    const MFrame f = makeFrame({-2, 2, 2, -2}, {0, 0, 300, 200});
    EXPECT_FLOAT_EQ(f.Scale, 50.0f);
    const MapCase cases[] = {
        {0, 0, 150, 100},         {1, 1, 200, 50},
        {2, 2, 250, 0},           {-2, -2, 50, 200},
        {-0.01f, 0, 150, 100},    {0, -0.01f, 150, 101},
        {0.01f, 0.01f, 150, 100}, {-0.011f, 0, 149, 100},
        {0.011f, 0, 151, 100}, // across: the nearest pixel
    };
    for (const MapCase& c : cases)
        expectMaps(f, c);
}

// Here 200 / 4 = 50 is the smaller ratio, and the user area's top edge lands on row 150 - 2 * 50 =
// 50, leaving 50 rows free above it.
TEST(FrameTest, HigherWindowTakesScaleFromWidthAndCentresVertically) {
    const MFrame f = makeFrame({-2, 2, 2, -2}, {0, 0, 200, 300});
    EXPECT_FLOAT_EQ(f.Scale, 50.0f);
    expectMaps(f, {0, 0, 100, 150});
    expectMaps(f, {-2, 2, 0, 50});
    expectMaps(f, {2, -2, 200, 250});
}

TEST(FrameTest, TieAndOffsetWindow) {
    const MFrame square = makeFrame({-2, 2, 2, -2}, {0, 0, 400, 400});
    EXPECT_FLOAT_EQ(square.Scale, 100.0f);

    // A window area not starting at 0 and a user area not centred on the origin.
    const MFrame f = makeFrame({10, 25, 30, 15}, {100, 50, 300, 150});
    EXPECT_FLOAT_EQ(f.Scale, 10.0f);
    expectMaps(f, {20, 20, 200, 100});
    expectMaps(f, {10, 25, 100, 50});
}

TEST(FrameTest, OddWindowSizeGivesHalfPixelCentreAndTruncatesTowardZero) {
    const MFrame f = makeFrame({-2, 2, 2, -2}, {0, 0, 301, 201});
    EXPECT_FLOAT_EQ(f.Scale, 50.25f);
    const MapCase cases[] = {
        {0, 0, 150, 100}, // column (301 - 1) / 2, row (201 - 1) / 2
        {-10, 0, -352, 100},
        {0, 10, 150, -401}, // 100.5 - 502 = -401.5
        {1, -1, 201, 151},  // 150.5 + 50.25 = 200.75: the nearest pixel across
    };
    for (const MapCase& c : cases)
        expectMaps(f, c);
}

// A scale of 0 cancels the offset from the centre, so even (5, -7) falls on it.
TEST(FrameTest, EmptyWindowAreaMapsEverythingToItsCentre) {
    const MFrame f = makeFrame({-2, 2, 2, -2}, {0, 0, 0, 0});
    EXPECT_EQ(f.Scale, 0.0f);
    expectMaps(f, {0, 0, 0, 0});
    expectMaps(f, {5, -7, 0, 0});
}

TEST(FrameTest, EmptyUserAreaCountsAsTwoUnitsSquare) {
    // A single atom at the origin gives the user area (0, 0, 0, 0).
    const MFrame f = makeFrame({0, 0, 0, 0}, {0, 0, 300, 200});
    EXPECT_FLOAT_EQ(f.Scale, 100.0f);
    expectMaps(f, {0, 0, 150, 100});
    expectMaps(f, {1, 1, 250, 0});

    // Zero width alone, about a centre away from the origin.
    const MFrame g = makeFrame({3, 5, 3, 1}, {0, 0, 200, 200});
    EXPECT_FLOAT_EQ(g.Scale, 100.0f);
    expectMaps(g, {3, 3, 100, 100});
}

// Rows run against y, so a large negative y ends at the upper limit. NaN has no order, yet it must
// give a fixed result, the lower limit.
TEST(FrameTest, FarAndInvalidPointsStayWithinSixteenBits) {
    const MFrame f = makeFrame({-2, 2, 2, -2}, {0, 0, 300, 200});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const MapCase cases[] = {
        {1e9f, -1e9f, 32767, 32767},
        {-1e9f, 1e9f, -32768, -32768},
        {inf, -inf, 32767, 32767},
        {nan, nan, -32768, -32768},
    };
    for (const MapCase& c : cases)
        expectMaps(f, c);
}

} // namespace
