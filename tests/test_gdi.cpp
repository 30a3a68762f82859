// Drawing surfaces, checked on real pixels of off-screen bitmaps.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi_bands.h"
#include "platform/testhooks.h"

namespace {

// These are QRgb values with full alpha, while pens and brushes take COLORREF, so a pen of RGB(0,
// 0, 255) has to come out as kBlue after conversion.
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kRed = 0xFFFF0000;

// A memory surface with a bitmap of its own, white at first.
class Canvas {
public:
    // The bitmap has to be selected before the whitening, because a fresh memory surface draws on
    // a 1 x 1 default bitmap. WHITENESS needs no source, hence the null surface.
    Canvas(int width, int height) {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateCompatibleBitmap(dc_, width, height);
        old_ = SelectObject(dc_, bitmap_);
        BitBlt(dc_, 0, 0, width, height, nullptr, 0, 0, WHITENESS);
    }
    // Undoes the constructor in reverse: the default bitmap goes back first, because a bitmap
    // deleted while still selected is released only later, and the surface goes last.
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    // A copy would hold the same handles, and both destructors would then delete them.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    QImage image() const { return BitmapImage(bitmap_); }
    // Fetches the image again on each call, so the tests that scan many pixels call image() once
    // and keep the result.
    QRgb at(int x, int y) const { return image().pixel(x, y); }

    // Draws with a pen and a brush made, selected, restored and deleted the
    // way the program's shapes do it.
    void withPenAndBrush(int penWidth, COLORREF pen, COLORREF brush,
                         const std::function<void(HDC)>& draw) const {
        HPEN p = CreatePen(PS_SOLID, penWidth, pen);
        HPEN oldPen = SelectObject(dc_, p);
        HBRUSH b = CreateSolidBrush(brush);
        HBRUSH oldBrush = SelectObject(dc_, b);
        draw(dc_);
        // The earlier pen and brush go back before the deletes, so neither object is still
        // selected when it is deleted and both are released at once. The surface leaves with the
        // pen and brush it came with.
        SelectObject(dc_, oldPen);
        SelectObject(dc_, oldBrush);
        DeleteObject(b);
        DeleteObject(p);
    }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    // The default bitmap that SelectObject handed back, kept only so that the destructor can
    // restore it.
    HBITMAP old_ = nullptr;
};

// Sum of the channel differences.
int distance(QRgb a, QRgb b) {
    // Alpha is left out. The result runs from 0 to 765: kRed against kBlue gives 255 + 0 + 255 =
    // 510, so a limit of 6 allows about 2 steps in each channel.
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
           std::abs(qBlue(a) - qBlue(b));
}

// Pixels of image that differ from colour, as a predicate over (x, y).
int countChanged(const QImage& image, QRgb background, const std::function<bool(int, int)>& where) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The comparison is exact, so a faintly tinted edge pixel counts too. The predicate is
            // asked only about pixels that differ.
            if (image.pixel(x, y) != background && where(x, y)) {
                ++n;
            }
        }
    }
    return n;
}

std::string at(int x, int y) {
    return "at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// ---------------------------------------------------------------------------

TEST(Ellipse, FilledWithBrushOutlinedWithPenInsideItsBox) {
    struct Case {
        int left, top, right, bottom, penWidth;
    };
    const Case cases[] = {
        {10, 10, 50, 50, 1}, // a circle as the atoms are drawn
        {20, 20, 26, 26, 1}, // radius 3, mostly edge pixels
        {5, 8, 75, 40, 1},   // wider than high
        {10, 10, 60, 60, 6}, // wide pen
        {10, 10, 40, 40, 0}, // width 0 draws 1 pixel
        {50, 50, 10, 10, 1}, // corners given the other way round
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("box " + std::to_string(c.left) + "," + std::to_string(c.top) + "," +
                     std::to_string(c.right) + "," + std::to_string(c.bottom) + " pen " +
                     std::to_string(c.penWidth));
        // Larger than the largest right and bottom edge in the table, 75 and 60, so paint that
        // strays past a box lands on the canvas and is counted.
        Canvas canvas(80, 70);
        canvas.withPenAndBrush(c.penWidth, RGB(0, 0, 255), RGB(255, 0, 0), [&](HDC dc) {
            EXPECT_TRUE(Ellipse(dc, c.left, c.top, c.right, c.bottom));
        });
        // Puts the corners in order for the checks below: the box 50,50 to 10,10 becomes l = 10
        // and r = 50 and has to look like any other box.
        const int l = std::min(c.left, c.right), r = std::max(c.left, c.right);
        const int t = std::min(c.top, c.bottom), b = std::max(c.top, c.bottom);
        const QImage image = canvas.image();
        // Right and bottom are exclusive: a box from 10 to 50 may touch pixels 10 to 49.
        EXPECT_EQ(countChanged(image, kWhite,
                               [&](int x, int y) { return x < l || x >= r || y < t || y >= b; }),
                  0)
            << "drawn outside the box";
        // Centre: the brush.
        EXPECT_LE(distance(image.pixel((l + r) / 2, (t + b) / 2), kRed), 6);
        // Rim: the leftmost pixel of the middle row and the top pixel of the
        // middle column are the pen's; the box's corners stay white.
        const int w = std::max(c.penWidth, 1);
        // Samples the middle of the pen's stroke. A 6-pixel pen in a box starting at 10 covers
        // about 10 to 15 and is read at 13; widths 0 and 1 are read at the box edge itself, where
        // antialiasing needs the wider limit of 40.
        EXPECT_LE(distance(image.pixel(l + w / 2, (t + b) / 2), kBlue), 40);
        EXPECT_LE(distance(image.pixel((l + r) / 2, t + w / 2), kBlue), 40);
        EXPECT_EQ(image.pixel(l, t), kWhite);
        EXPECT_EQ(image.pixel(r - 1, b - 1), kWhite);
        // The edge is antialiased: some pixel mixes pen and background.
        int mixed = 0;
        for (int x = l; x < r; ++x) {
            for (int y = t; y < b; ++y) {
                const QRgb p = image.pixel(x, y);
                // Both channels have to be in between, which singles out pen over background: blue
                // mixed with white raises red and green together, while blue mixed with the red
                // fill leaves green near 0.
                mixed += qRed(p) > 20 && qRed(p) < 235 && qGreen(p) > 20 && qGreen(p) < 235;
            }
        }
        EXPECT_GT(mixed, 0);
    }
}

TEST(Ellipse, OutlineIsOnlyPenWideAndSymmetric) {
    Canvas canvas(60, 60);
    canvas.withPenAndBrush(1, RGB(0, 0, 255), RGB(255, 0, 0),
                           [](HDC dc) { Ellipse(dc, 10, 10, 50, 50); });
    const QImage image = canvas.image();
    // Two pixels in from the rim the fill has taken over.
    EXPECT_LE(distance(image.pixel(12, 29), kRed), 6);
    // A circle in a square box is symmetric about both middle lines.
    for (int y = 10; y < 50; ++y) {
        for (int x = 10; x < 50; ++x) {
            // The box covers pixels 10 to 49, so x mirrors to 59 - x: 10 pairs with 49, and 29
            // with 30. Equality is exact, so the edge shading has to be the same on both sides,
            // not just close.
            ASSERT_EQ(image.pixel(x, y), image.pixel(59 - x, y)) << at(x, y);
            ASSERT_EQ(image.pixel(x, y), image.pixel(x, 59 - y)) << at(x, y);
        }
    }
}

// A box without width or height gives no outline either, although the pen is 1 pixel wide. The
// last box also has its left and right swapped, so ordering the corners must not turn it into
// something drawable.
TEST(Ellipse, BoxSmallerThanAPixelDrawsNothing) {
    const RECT boxes[] = {{10, 10, 10, 10}, {10, 10, 11, 10}, {5, 5, 5, 30}, {30, 8, 0, 8}};
    for (const RECT& box : boxes) {
        Canvas canvas(40, 40);
        canvas.withPenAndBrush(1, RGB(0, 0, 255), RGB(255, 0, 0), [&](HDC dc) {
            Ellipse(dc, box.left, box.top, box.right, box.bottom);
        });
        EXPECT_EQ(countChanged(canvas.image(), kWhite, [](int, int) { return true; }), 0)
            << box.left << "," << box.top << "," << box.right << "," << box.bottom;
    }
}

// ---------------------------------------------------------------------------

TEST(LineTo, ThinAndWideLinesCoverTheirPixelsWithRoundCaps) {
    struct Case {
        int penWidth;
        int onLine;      // pixels within this distance of the line are pen colour
        int clearBeyond; // pixels this far and farther are untouched
    };
    // The distance between the two limits is left unchecked, because the stroke's edge falls
    // there. A 6-pixel pen reaches 3 to each side: distance 2 must be solid, 4 must be clean, and
    // 3 may be a mixture.
    const Case cases[] = {{0, 0, 1}, {1, 0, 1}, {6, 2, 4}, {11, 5, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.penWidth));
        Canvas canvas(80, 60);
        canvas.withPenAndBrush(c.penWidth, RGB(255, 0, 0), RGB(255, 255, 255), [](HDC dc) {
            MoveTo(dc, 20, 30);
            LineTo(dc, 60, 30);
        });
        const QImage image = canvas.image();
        // Column 60 is included: the pixel of the end point is painted too.
        for (int x = 20; x <= 60; ++x) {
            for (int d = -c.onLine; d <= c.onLine; ++d) {
                ASSERT_EQ(image.pixel(x, 30 + d), kRed) << at(x, 30 + d);
            }
            ASSERT_EQ(image.pixel(x, 30 - c.clearBeyond), kWhite);
            ASSERT_EQ(image.pixel(x, 30 + c.clearBeyond), kWhite);
        }
        // Round caps: past the ends by the half width on the axis, but not
        // at the corners a square cap would have.
        EXPECT_EQ(image.pixel(60 + c.onLine, 30), kRed);
        EXPECT_EQ(image.pixel(20 - c.onLine, 30), kRed);
        EXPECT_EQ(image.pixel(60 + c.clearBeyond, 30), kWhite);
        // For width 6 this is pixel (63, 33), about 4.2 from the end point and so outside a round
        // cap of radius 3, while a square cap would reach into it. The thin lines have no cap
        // shape to tell apart.
        if (c.onLine > 0) {
            EXPECT_EQ(image.pixel(60 + c.onLine + 1, 30 + c.onLine + 1), kWhite);
        }
    }
}

TEST(LineTo, DiagonalLineIsContinuousAndAntialiased) {
    Canvas canvas(60, 60);
    canvas.withPenAndBrush(0, RGB(255, 0, 0), RGB(255, 255, 255), [](HDC dc) {
        MoveTo(dc, 5, 10);
        LineTo(dc, 50, 40);
    });
    const QImage image = canvas.image();
    int mixed = 0;
    // The line falls 30 rows over 45 columns, and adding 22, half of 45 rounded down, makes the
    // integer division round to the nearest row. At x = 6 that is (30 + 22) / 45 = 1, so row 11
    // for an exact height of 10.67.
    for (int x = 5; x <= 50; ++x) {
        // The row nearest to the line at this column is clearly red.
        const int y = 10 + ((x - 5) * 30 + 22) / 45;
        // Green tells how much of the pixel is covered: 255 on white and 0 on pure red. Below 140
        // the pen covers roughly half or more, so the line has no gap at this column.
        EXPECT_LT(qGreen(image.pixel(x, y)), 140) << at(x, y);
        // Far from the line nothing is drawn.
        EXPECT_EQ(image.pixel(x, y + 3), kWhite) << at(x, y + 3);
        EXPECT_EQ(image.pixel(x, y - 3), kWhite) << at(x, y - 3);
        // Counts partly covered pixels in the nearest row and its two neighbours. A line drawn in
        // hard steps would have none.
        for (int d = -1; d <= 1; ++d) {
            const int g = qGreen(image.pixel(x, y + d));
            mixed += g > 10 && g < 245;
        }
    }
    EXPECT_GT(mixed, 20);
}

TEST(LineTo, EndBecomesTheCurrentPosition) {
    Canvas canvas(60, 60);
    // MoveTo returns the previous position packed into one number, x in the low word and y in the
    // high word. A new surface starts at (0, 0), which packs to 0.
    EXPECT_EQ(MoveTo(canvas.dc(), 10, 12), 0u);
    EXPECT_EQ(MoveTo(canvas.dc(), 10, 20), static_cast<DWORD>(MAKELONG(10, 12)));
    // There is no MoveTo inside: the first line starts at (10, 20), because the position belongs
    // to the surface and outlives a change of pen, and the second starts where the first ended.
    canvas.withPenAndBrush(1, RGB(255, 0, 0), RGB(255, 255, 255), [](HDC dc) {
        LineTo(dc, 30, 20);
        LineTo(dc, 30, 50);
    });
    POINT p{};
    EXPECT_TRUE(GetCurrentPositionEx(canvas.dc(), &p));
    EXPECT_EQ(p.x, 30);
    EXPECT_EQ(p.y, 50);
    EXPECT_EQ(canvas.at(20, 20), kRed);
    EXPECT_EQ(canvas.at(30, 35), kRed);
    // This is the midpoint between (10, 20) and (30, 50), so it would be red if the second line
    // had started from the old position instead of (30, 20).
    EXPECT_EQ(canvas.at(20, 35), kWhite);
}

TEST(LineTo, ZeroLengthWidePenDrawsADotAndNullPenNothing) {
    Canvas canvas(40, 40);
    // With no length only the two round caps remain, which form a dot of radius 3: a pixel 2 away
    // from the centre is solid and one 5 away is untouched.
    canvas.withPenAndBrush(6, RGB(255, 0, 0), RGB(255, 255, 255), [](HDC dc) {
        MoveTo(dc, 20, 20);
        LineTo(dc, 20, 20);
    });
    EXPECT_EQ(canvas.at(20, 20), kRed);
    EXPECT_EQ(canvas.at(22, 20), kRed);
    EXPECT_EQ(canvas.at(25, 20), kWhite);

    Canvas blank(40, 40);
    // The width and the colour are given on purpose: PS_NULL has to win over both, even for a line
    // that crosses the whole canvas.
    HPEN none = CreatePen(PS_NULL, 5, RGB(255, 0, 0));
    HPEN old = SelectObject(blank.dc(), none);
    MoveTo(blank.dc(), 0, 0);
    LineTo(blank.dc(), 39, 39);
    SelectObject(blank.dc(), old);
    DeleteObject(none);
    EXPECT_EQ(countChanged(blank.image(), kWhite, [](int, int) { return true; }), 0);
}

TEST(Raster, ShadingSeveralPixelsAtATimeMatchesThePixelByPixelPath) {
    // Shapes of every kind, some cut by the right and bottom edges, where the
    // four-pixel path has to stop short of the end of the row.
    auto draw = [](const Canvas& canvas) {
        // The multipliers and remainders scatter the shapes in a fixed, repeatable way. Radii run
        // from 1 to 13, pen widths from 0 to 4, and i % 3 stretches two of three ellipses by 4 or
        // 8 pixels.
        for (int i = 0; i < 40; ++i) {
            const int x = (i * 37) % 130, y = (i * 23) % 90, r = 1 + i % 13;
            canvas.withPenAndBrush(i % 5, PALETTEINDEX(i % 9), PALETTEINDEX(i), [&](HDC dc) {
                Ellipse(dc, x - r, y - r, x + r + (i % 3) * 4, y + r);
                MoveTo(dc, x, y);
                LineTo(dc, 135 - x / 2, (y * 7) % 100);
            });
        }
    };
    // A row of 133 pixels leaves one over after groups of four and five after groups of eight, so
    // both grouped paths have to deal with a remainder.
    Canvas reference(133, 97), four(133, 97), eight(133, 97);
    // The setting is global and not tied to a canvas, so each call has to come before the drawing
    // it is meant for. The second argument, when false, holds the shading to four pixels at a
    // time.
    gdiraster::setVectorShading(false);
    draw(reference);
    gdiraster::setVectorShading(true, false);
    draw(four);
    gdiraster::setVectorShading(true);
    draw(eight); // eight at a time where the processor can
    const QImage r = reference.image();
    // Guards against an empty success: three blank canvases would agree as well.
    EXPECT_GT(countChanged(r, kWhite, [](int, int) { return true; }), 3000);
    for (const Canvas* canvas : {&four, &eight}) {
        const QImage a = canvas->image();
        int worst = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = r.pixel(x, y);
                // Keeps the largest difference in any single channel. Up to 4 of 255 is accepted
                // between the grouped paths and the pixel-by-pixel one, while the next test
                // demands equality between the two grouped paths.
                worst = std::max({worst, std::abs(qRed(p) - qRed(q)),
                                  std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            }
        }
        EXPECT_LE(worst, 4) << (canvas == &four ? "four" : "eight") << " at a time";
    }
}

TEST(Raster, NarrowLinesAndSmallCirclesEightAtATimeMatchFourAtATimeExactly) {
    // Both shade in single precision with the same steps, so they agree to the bit: small
    // outlined circles and short and long narrow lines at many angles (level and upright ones
    // too), cut by every edge, some ending beyond the image or lying wholly outside it.
    auto draw = [](const Canvas& canvas) {
        for (int i = 0; i < 60; ++i) {
            // Centres run from -4 to 80 across and from -4 to 64 down on a 77 x 61 canvas, so
            // circles are cut at all four sides.
            const int x = (i * 41) % 85 - 4, y = (i * 29) % 69 - 4, r = 1 + i % 6;
            canvas.withPenAndBrush(i % 4, RGB(0, 0, 255), PALETTEINDEX(i % 10), [&](HDC dc) {
                // Adding i % 2 alternates even and odd box sizes, which puts the centre on a pixel
                // border in one case and in the middle of a pixel in the other.
                Ellipse(dc, x - r, y - r, x + r + i % 2, y + r + i % 2);
            });
        }
        for (int i = 0; i < 120; ++i) {
            const int x = (i * 37) % 90 - 10, y = (i * 23) % 80 - 10;
            // Every seventh line is upright and every eleventh level. At i = 0 and i = 77 both
            // apply, so the line has no length and shrinks to a dot.
            const int dx = i % 7 == 0 ? 0 : (i * 13) % 41 - 20;
            const int dy = i % 11 == 0 ? 0 : (i * 7) % 33 - 16;
            canvas.withPenAndBrush(1 + i % 8, PALETTEINDEX(i % 12), RGB(255, 255, 255),
                                   [&](HDC dc) {
                                       MoveTo(dc, x, y);
                                       LineTo(dc, x + dx / (1 + i % 3), y + dy / (1 + i % 2));
                                   });
        }
        // Short lines beyond the ends of the int range once the surface's origin is added,
        // level with the image's rows.
        for (const int shift : {100, -100}) {
            // A second surface on the canvas's own image with its origin moved sideways, so what
            // is drawn through it would land on the canvas under comparison.
            HDC shifted = CreateImageSurface(SurfaceImage(canvas.dc()), QPoint(shift, 0));
            HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
            HPEN old = SelectObject(shifted, pen);
            // With an origin of 100, even the near end at INT_MAX - 40 lies 60 past the int range
            // once the origin is added; a sum that wrapped round would give a position on the
            // opposite side. The shift of -100 does the same at the lower end.
            const int x = shift > 0 ? INT_MAX - 40 : INT_MIN + 40;
            MoveTo(shifted, x, 20);
            LineTo(shifted, shift > 0 ? INT_MAX : INT_MIN, 26);
            SelectObject(shifted, old);
            DeleteObject(pen);
            ReleaseImageSurface(shifted);
        }
    };
    Canvas four(77, 61), eight(77, 61);
    gdiraster::setVectorShading(true, false);
    draw(four);
    gdiraster::setVectorShading(true);
    draw(eight);
    EXPECT_GT(countChanged(four.image(), kWhite, [](int, int) { return true; }), 1500);
    // Compares whole images to the bit. On a processor without the eight-pixel path this still has
    // to hold.
    EXPECT_EQ(eight.image(), four.image());
}

TEST(Raster, RepeatedSmallShapesEightAtATimeMatchFourAtATimeExactly) {
    // Eight at a time, a small circle or narrow line drawn again at another place is blended
    // from what its first drawing worked out: every circle size, pen and half-pixel centre,
    // and lines of every short extent and narrow width, each drawn at several places over
    // the image, near every edge and past them, must give the pixels shading them anew does.
    auto draw = [](const Canvas& canvas) {
        const int places[][2] = {{30, 25}, {3, 2},   {57, 44}, {-3, 20},
                                 {20, -4}, {64, 30}, {40, 50}};
        int n = 0;
        for (int d = 1; d <= 10; ++d) {
            for (int pen = 0; pen <= 3; ++pen) {
                for (const auto& at : places) {
                    const int x = at[0] + n % 3, y = at[1] + n % 5;
                    ++n;
                    canvas.withPenAndBrush(pen, PALETTEINDEX(n % 7), PALETTEINDEX(n % 11),
                                           [&](HDC dc) { Ellipse(dc, x, y, x + d, y + d); });
                }
            }
        }
        for (int width = 1; width <= 8; width += 1 + width / 3) {
            for (int dx = -33; dx <= 33; dx += 3) {
                for (int dy = -33; dy <= 33; dy += 4) {
                    const auto& at = places[static_cast<size_t>(n % 7)];
                    ++n;
                    canvas.withPenAndBrush(width, PALETTEINDEX(n % 13), RGB(255, 255, 255),
                                           [&](HDC dc) {
                                               MoveTo(dc, at[0] + n % 4, at[1]);
                                               LineTo(dc, at[0] + n % 4 + dx, at[1] + dy);
                                           });
                }
            }
        }
    };
    Canvas four(67, 53), eight(67, 53);
    gdiraster::setVectorShading(true, false);
    draw(four);
    draw(four);
    gdiraster::setVectorShading(true);
    draw(eight);
    draw(eight);
    EXPECT_GT(countChanged(four.image(), kWhite, [](int, int) { return true; }), 3000);
    EXPECT_EQ(eight.image(), four.image());
}

// Ellipses, circles, lines and texts of every kind, overlapping, some cut by the
// image's edges, as a mixed drawing pass.
void drawMixed(const Canvas& canvas) {
    for (int i = 0; i < 150; ++i) {
        const int x = (i * 41) % 130 - 8, y = (i * 29) % 110 - 8, r = 1 + i % 13;
        canvas.withPenAndBrush(i % 5, PALETTEINDEX(i % 7), PALETTEINDEX(i % 10), [&](HDC dc) {
            Ellipse(dc, x - r, y - r, x + r + i % 2, y + r + (i % 3 == 0 ? 4 : 0));
            MoveTo(dc, x, y);
            LineTo(dc, x + (i * 13) % 41 - 20, y + (i * 7) % 33 - 16);
            SetBkMode(dc, i % 2 ? TRANSPARENT : OPAQUE);
            SetTextAlign(dc, TA_LEFT | TA_BOTTOM);
            if (i % 6 == 0)
                TextOut(dc, x + 2, y - 2, i % 12 ? "C12" : "Hg", -1);
        });
    }
}

TEST(Bands, HeldDrawingsGiveThePixelsOfDrawingEachCallAtOnce) {
    // Each band draws every shape that reaches it, clipped to its rows: the pixels must not
    // depend on where the bands part, on any shading path.
    for (bool vector : {false, true}) {
        SCOPED_TRACE(vector ? "several pixels at a time" : "pixel by pixel");
        gdiraster::setVectorShading(vector);
        Canvas reference(120, 100);
        drawMixed(reference);
        ASSERT_GT(countChanged(reference.image(), kWhite, [](int, int) { return true; }), 5000);
        for (int bands : {1, 2, 3, 7, 16}) {
            SCOPED_TRACE(bands);
            gdibands::setBandCount(bands);
            Canvas banded(120, 100);
            BeginDrawingBatch(banded.dc());
            drawMixed(banded);
            EndDrawingBatch(banded.dc());
            EXPECT_EQ(banded.image(), reference.image());
        }
    }
    gdibands::setBandCount(0);
    gdiraster::setVectorShading(true);
}

// A crowded pass, far to near as a picture is drawn: discs of many sizes and pens over each
// other, lines of every width, a few ellipses, texts on opaque cells and without, many copies
// of the same drawings at one place (alone and in short sequences), some cut by the edges.
void drawCrowd(HDC dc) {
    std::mt19937 random(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    // First triangles of every size and turn, some cut by the edges, most hidden by what
    // follows, and copies of one arrow (its line and head) at one place: drawn from a random
    // sequence of their own.
    std::mt19937 turns(11);
    auto pickTurn = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(turns);
    };
    for (int i = 0; i < 200; ++i) {
        const int x = pickTurn(-20, 170), y = pickTurn(-20, 140);
        const POINT corners[3] = {{x, y},
                                  {x + pickTurn(-30, 30), y + pickTurn(-30, 30)},
                                  {x + pickTurn(-30, 30), y + pickTurn(-30, 30)}};
        TriangleSolid(dc, corners, PALETTEINDEX(pickTurn(0, 20)));
        if (i % 4 == 0)
            EllipseSolid(dc, x - 15, y - 15, x + 15, y + 15, 1, RGB(0, 0, 255), PALETTEINDEX(6));
    }
    for (int i = 0; i < 300; ++i) {
        MoveTo(dc, 100, 100);
        LineToSolid(dc, 120, 110, 2, PALETTEINDEX(9));
        const POINT head[3] = {{128, 114}, {117, 115}, {121, 106}};
        TriangleSolid(dc, head, PALETTEINDEX(9));
    }
    for (int i = 0; i < 900; ++i) {
        const int x = pick(-20, 170), y = pick(-20, 140);
        const COLORREF pen = PALETTEINDEX(pick(0, 12)), brush = PALETTEINDEX(pick(1, 20));
        switch (pick(0, 9)) {
        case 0:
        case 1:
        case 2:
        case 3: {
            const int r = pick(1, 30);
            EllipseSolid(dc, x - r, y - r, x + r + pick(0, 1), y + r + pick(0, 1), pick(1, 5), pen,
                         brush);
            break;
        }
        case 4:
            EllipseSolid(dc, x, y, x + pick(1, 40), y + pick(1, 40), pick(1, 4), pen, brush);
            break;
        case 5:
        case 6:
        case 7:
            MoveTo(dc, x, y);
            LineToSolid(dc, x + pick(-40, 40), y + pick(-40, 40), pick(0, 14), pen);
            break;
        case 8:
            MoveTo(dc, x, y);
            LineToSolid(dc, x + pick(-1, 1), y + pick(-1, 1), pick(1, 20), pen); // dots
            break;
        default:
            SetBkMode(dc, pick(0, 1) ? TRANSPARENT : OPAQUE);
            SetTextColor(dc, pen);
            TextOut(dc, x, y, pick(0, 1) ? "C12" : "Hg", -1);
            break;
        }
    }
    // Copies at one place: one disc; a disc and its label; a disc, a line and a smaller disc.
    for (int i = 0; i < 700; ++i)
        EllipseSolid(dc, 20, 20, 60, 60, 1, RGB(0, 0, 255), PALETTEINDEX(6));
    SetBkMode(dc, TRANSPARENT);
    for (int i = 0; i < 600; ++i) {
        EllipseSolid(dc, 90, 10, 130, 50, 2, RGB(0, 0, 255), PALETTEINDEX(8));
        TextOut(dc, 120, 20, "C", -1);
    }
    for (int i = 0; i < 300; ++i) {
        EllipseSolid(dc, 60, 70, 90, 100, 1, RGB(0, 0, 255), PALETTEINDEX(7));
        MoveTo(dc, 50, 85);
        LineToSolid(dc, 110, 95, 1 + i % 2, PALETTEINDEX(1));
        EllipseSolid(dc, 70, 80, 80, 90, 1, RGB(0, 0, 255), PALETTEINDEX(9));
    }
}

TEST(Bands, CrowdedDrawingsHeldGiveThePixelsOfDrawingEachCallAtOnce) {
    // The bands leave out drawings that later ones hide and copies that change nothing more:
    // the pixels must still be those of every call drawn at once, on every shading path.
    const struct {
        bool vector, wide;
        const char* name;
    } paths[] = {{false, false, "pixel by pixel"},
                 {true, false, "four at a time"},
                 {true, true, "eight at a time"}};
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        gdiraster::setVectorShading(path.vector, path.wide);
        Canvas reference(150, 120);
        drawCrowd(reference.dc());
        ASSERT_GT(countChanged(reference.image(), kWhite, [](int, int) { return true; }), 12000);
        for (int bands : {1, 2, 5, 16}) {
            SCOPED_TRACE(bands);
            gdibands::setBandCount(bands);
            Canvas banded(150, 120);
            const long long before = HeldDrawingsLeftOut();
            BeginDrawingBatch(banded.dc());
            drawCrowd(banded.dc());
            EndDrawingBatch(banded.dc());
            EXPECT_EQ(banded.image(), reference.image());
            EXPECT_GT(HeldDrawingsLeftOut() - before, 2000);
        }
    }
    gdibands::setBandCount(0);
    gdiraster::setVectorShading(true);
}

TEST(Bands, CrowdedDrawingsHeldOnAClippedImageSurfaceGiveThePixelsOfDrawingAtOnce) {
    // The same on a surface over an image, with an origin and a clip rectangle inside it.
    QImage white(170, 140, QImage::Format_RGB32);
    white.fill(kWhite);
    auto draw = [&](bool held) {
        QImage image = white;
        HDC dc = CreateImageSurface(&image, QPoint(7, -5), QRect(9, 6, 150, 120));
        if (held)
            BeginDrawingBatch(dc);
        drawCrowd(dc);
        if (held)
            EndDrawingBatch(dc);
        ReleaseImageSurface(dc);
        return image;
    };
    const QImage reference = draw(false);
    for (int bands : {1, 3, 16}) {
        SCOPED_TRACE(bands);
        gdibands::setBandCount(bands);
        EXPECT_EQ(draw(true), reference);
    }
    gdibands::setBandCount(0);
}

// Drawings of a run: discs, ellipses, lines of all widths (from the end of the one before or
// not), texts and gaps, some cut by the edges or wholly outside; shaded, the discs, ellipses and
// lines are shaded ones of any fade.
std::vector<SolidDrawing> solidRun(size_t n, bool farLine, bool shaded = false) {
    std::mt19937 random(11);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    std::vector<SolidDrawing> run;
    for (size_t i = 0; i < n; ++i) {
        const int x = pick(-30, 180), y = pick(-30, 150);
        const COLORREF a = PALETTEINDEX(pick(0, 20)), b = PALETTEINDEX(pick(0, 20));
        SolidDrawing d{SolidDrawing::Nothing, a, b, x, y, 0, 0, 0, nullptr};
        switch (pick(0, 9)) {
        case 0:
        case 1:
        case 2: {
            const int r = pick(0, 12);
            d = {SolidDrawing::Ellipse, a, b, x - r, y - r, x + r + pick(-1, 1), y + r, 1, nullptr};
            break;
        }
        case 3:
        case 4:
        case 5:
        case 6:
            d = {SolidDrawing::Line, a,           0,      x, y, x + pick(-30, 30),
                 y + pick(-30, 30),  pick(-1, 8), nullptr};
            break;
        case 7:
        case 8:
            d = {SolidDrawing::Text, 0, 0, x, y, 0, 0, pick(-1, 3), pick(0, 1) ? "C12" : "Hg"};
            break;
        default:
            break;
        }
        if (shaded && (d.kind == SolidDrawing::Ellipse || d.kind == SolidDrawing::Line)) {
            d.kind = d.kind == SolidDrawing::Ellipse ? SolidDrawing::ShadedSphere
                                                     : SolidDrawing::ShadedLine;
            d.fade = static_cast<unsigned char>(pick(0, 255));
        }
        run.push_back(d);
    }
    if (farLine) // beyond the int range once the origin is added
        run[n / 2] = {
            SolidDrawing::Line, PALETTEINDEX(3), 0, INT_MAX - 40, 20, INT_MAX, 26, 3, nullptr};
    return run;
}

// The calls that the drawings of a run stand for, one at a time.
void drawOneByOne(HDC dc, const std::vector<SolidDrawing>& run) {
    for (const SolidDrawing& d : run) {
        if (d.kind == SolidDrawing::Ellipse) {
            EllipseSolid(dc, d.x0, d.y0, d.x1, d.y1, 1, d.pen, d.color);
        } else if (d.kind == SolidDrawing::Line) {
            MoveTo(dc, d.x0, d.y0);
            LineToSolid(dc, d.x1, d.y1, d.width, d.color);
        } else if (d.kind == SolidDrawing::Text) {
            TextOut(dc, d.x0, d.y0, d.text, d.width);
        } else if (d.kind == SolidDrawing::ShadedSphere) {
            ShadedSphere(dc, d.x0, d.y0, d.x1, d.y1, d.color, d.fade);
        } else if (d.kind == SolidDrawing::ShadedLine) {
            MoveTo(dc, d.x0, d.y0);
            ShadedLineTo(dc, d.x1, d.y1, d.width, d.color, d.fade);
        }
    }
}

TEST(Bands, ARunOfSolidDrawingsDrawsWhatItsCallsDraw) {
    // Long enough to be recorded on the band threads; the calls one by one as reference, on a
    // surface with an origin and a clip rectangle, leaving the same current position.
    QImage white(190, 160, QImage::Format_RGB32);
    white.fill(kWhite);
    for (const int form : {0, 1, 2}) {
        const bool opaque = form == 1, shaded = form == 2;
        for (const bool farLine : {false, true}) {
            SCOPED_TRACE(std::string(opaque ? "opaque" : "transparent") +
                         (shaded ? ", shaded" : "") + (farLine ? ", a line far outside" : ""));
            const std::vector<SolidDrawing> run = solidRun(20000, farLine, shaded);
            auto draw = [&](bool whole, bool held, POINT& at) {
                QImage image = white;
                HDC dc = CreateImageSurface(&image, QPoint(7, -5), QRect(9, 6, 170, 140));
                SetBkMode(dc, opaque ? OPAQUE : TRANSPARENT);
                SetTextAlign(dc, TA_LEFT | TA_BOTTOM);
                SetTextColor(dc, PALETTEINDEX(2));
                if (held)
                    BeginDrawingBatch(dc);
                MoveTo(dc, 5, 5);
                if (whole) {
                    DrawSolidRun(dc, run.data(), run.size());
                } else {
                    drawOneByOne(dc, run);
                }
                if (held)
                    EndDrawingBatch(dc);
                GetCurrentPositionEx(dc, &at);
                ReleaseImageSurface(dc);
                return image;
            };
            POINT expected{0, 0};
            const QImage reference = draw(false, false, expected);
            ASSERT_GT(countChanged(reference, kWhite, [](int, int) { return true; }), 15000);
            for (int bands : {1, 2, 16}) {
                SCOPED_TRACE(bands);
                gdibands::setBandCount(bands);
                for (const bool held : {false, true}) {
                    POINT at{0, 0};
                    EXPECT_EQ(draw(true, held, at), reference) << (held ? "held" : "at once");
                    EXPECT_EQ(at.x, expected.x);
                    EXPECT_EQ(at.y, expected.y);
                }
            }
        }
    }
    gdibands::setBandCount(0);
}

TEST(Bands, ARunWhoseTextsAreNewDrawsWhatItsCallsDraw) {
    // Texts drawn for the first time in a run recorded on the band threads: their masks are
    // made during the run, among texts drawn before. Then the calls one by one as reference.
    QImage white(190, 160, QImage::Format_RGB32);
    white.fill(kWhite);
    std::vector<SolidDrawing> run = solidRun(20000, false);
    std::vector<std::string> fresh;
    for (int i = 0; i < 40; ++i)
        fresh.push_back("Nw" + std::to_string(i));
    for (size_t i = 0, k = 0; i < run.size(); ++i)
        if (run[i].kind == SolidDrawing::Text && i % 3 == 0)
            run[i].text = fresh[k++ % fresh.size()].c_str();
    auto draw = [&](bool held) {
        QImage image = white;
        HDC dc = CreateImageSurface(&image, QPoint(7, -5), QRect(9, 6, 170, 140));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, PALETTEINDEX(5));
        if (held) {
            BeginDrawingBatch(dc);
            DrawSolidRun(dc, run.data(), run.size());
            EndDrawingBatch(dc);
        } else {
            drawOneByOne(dc, run);
        }
        ReleaseImageSurface(dc);
        return image;
    };
    gdibands::setBandCount(16);
    const QImage ran = draw(true);
    gdibands::setBandCount(1);
    const QImage reference = draw(false);
    gdibands::setBandCount(0);
    EXPECT_EQ(ran, reference);
}

TEST(Bands, RunsMadeOrGivenAmongSingleDrawingsDrawWhatTheirCallsDraw) {
    // A batch holding, in turn: a run made on the band threads (the batch's first drawings),
    // single calls, a run given whole, single calls and a second made run. Then the calls one
    // by one as reference, with the same current position.
    QImage white(760, 640, QImage::Format_RGB32);
    white.fill(kWhite);
    // Spread four times as far, so that later drawings do not hide all those before.
    std::vector<SolidDrawing> run = solidRun(30000, false);
    for (SolidDrawing& d : run) {
        const int dx = 3 * d.x0, dy = 3 * d.y0;
        d.x0 += dx;
        d.y0 += dy;
        if (d.kind != SolidDrawing::Text) {
            d.x1 += dx;
            d.y1 += dy;
        }
    }
    auto maker = [&](size_t offset) {
        return [&run, offset](size_t from, size_t to, SolidDrawing* out) {
            std::copy(run.begin() + static_cast<long>(offset + from),
                      run.begin() + static_cast<long>(offset + to), out);
            return true;
        };
    };
    auto singles = [&](HDC dc, size_t from, size_t to) {
        drawOneByOne(dc, std::vector<SolidDrawing>(run.begin() + static_cast<long>(from),
                                                   run.begin() + static_cast<long>(to)));
    };
    auto surface = [&](QImage& image) {
        HDC dc = CreateImageSurface(&image, QPoint(7, -5), QRect(9, 6, 740, 610));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, PALETTEINDEX(2));
        return dc;
    };
    QImage reference = white;
    POINT expected{0, 0};
    {
        HDC dc = surface(reference);
        drawOneByOne(dc, run);
        GetCurrentPositionEx(dc, &expected);
        ReleaseImageSurface(dc);
    }
    gdibands::setBandCount(16);
    QImage image = white;
    HDC dc = surface(image);
    BeginDrawingBatch(dc);
    EXPECT_TRUE(DrawMadeRun(dc, 9000, maker(0)));
    singles(dc, 9000, 9100);
    DrawSolidRun(dc, run.data() + 9100, 9900);
    singles(dc, 19000, 19100);
    EXPECT_TRUE(DrawMadeRun(dc, 10900, maker(19100)));
    EndDrawingBatch(dc);
    POINT at{0, 0};
    GetCurrentPositionEx(dc, &at);
    ReleaseImageSurface(dc);
    EXPECT_EQ(image, reference);
    EXPECT_EQ(at.x, expected.x);
    EXPECT_EQ(at.y, expected.y);

    // Refused, with nothing drawn: no batch, one band, a short run, a piece make refuses, a
    // drawing that cannot be held.
    const std::vector<SolidDrawing> far = solidRun(20000, true);
    const struct {
        const char* what;
        int bands;
        bool batch;
        size_t count;
        SolidRunMaker make;
    } refused[] = {
        {"no batch", 16, false, 20000, maker(0)},
        {"one band", 1, true, 20000, maker(0)},
        {"short", 16, true, 1000, maker(0)},
        {"a piece refused", 16, true, 20000,
         [&](size_t from, size_t to, SolidDrawing* out) {
             std::copy(run.begin() + static_cast<long>(from), run.begin() + static_cast<long>(to),
                       out);
             return !(from <= 15000 && 15000 < to);
         }},
        {"far outside", 16, true, 20000,
         [&](size_t from, size_t to, SolidDrawing* out) {
             std::copy(far.begin() + static_cast<long>(from), far.begin() + static_cast<long>(to),
                       out);
             return true;
         }},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        gdibands::setBandCount(c.bands);
        QImage untouched = white;
        HDC dc = surface(untouched);
        if (c.batch)
            BeginDrawingBatch(dc);
        EXPECT_FALSE(DrawMadeRun(dc, c.count, c.make));
        if (c.batch)
            EndDrawingBatch(dc);
        ReleaseImageSurface(dc);
        EXPECT_EQ(untouched, white);
    }
    gdibands::setBandCount(0);
}

TEST(Bands, OnOneCoreAPassThatHidesLittleIsDrawnAtOnceAfterItsFirstDrawings) {
    // One-pixel lines cover nothing solidly: the first drawings held are drawn, the rest at
    // once, with the pixels of drawing every call at once and nothing left out.
    auto draw = [](HDC dc) {
        for (int i = 0; i < 900; ++i) {
            MoveTo(dc, (i * 37) % 150, (i * 23) % 120);
            LineToSolid(dc, (i * 11) % 150, (i * 7) % 120, 1, PALETTEINDEX(i % 12));
            if (i % 100 == 99) // drawings after the first ones, solid or not
                EllipseSolid(dc, i % 90, i % 70, i % 90 + 30, i % 70 + 30, 1, RGB(0, 0, 255),
                             PALETTEINDEX(i % 9));
        }
    };
    Canvas reference(150, 120);
    draw(reference.dc());
    gdibands::setBandCount(1);
    Canvas held(150, 120);
    const long long before = HeldDrawingsLeftOut();
    BeginDrawingBatch(held.dc());
    draw(held.dc());
    EndDrawingBatch(held.dc());
    EXPECT_EQ(held.image(), reference.image());
    EXPECT_EQ(HeldDrawingsLeftOut(), before);
    gdibands::setBandCount(0);
}

TEST(Bands, HeadsDoNotThinTheProbeOfOneBand) {
    // On one band, a disc at each place with five arrows' heads on it and a disc over them:
    // counted with the heads, the first drawings would hold too few discs to show that they
    // hide one another, and the batch would draw everything. The discs alone show it: the heads
    // and discs that later discs cover are left out, and the pixels are those of drawing at once.
    auto draw = [](HDC dc) {
        for (int y = -2; y < 120; y += 8)
            for (int x = -2; x < 150; x += 8) {
                EllipseSolid(dc, x, y, x + 10, y + 10, 1, RGB(0, 0, 255), PALETTEINDEX(x % 9));
                for (int k = 0; k < 5; ++k) {
                    const POINT head[3] = {
                        {x + 3 + k % 2, y + 3}, {x + 6, y + 4 + k % 3}, {x + 4, y + 6}};
                    TriangleSolid(dc, head, PALETTEINDEX(k + 9));
                }
                EllipseSolid(dc, x, y, x + 10, y + 10, 1, RGB(0, 0, 255), PALETTEINDEX(y % 9));
            }
    };
    Canvas reference(150, 120);
    draw(reference.dc());
    gdibands::setBandCount(1);
    Canvas held(150, 120);
    const long long before = HeldDrawingsLeftOut();
    BeginDrawingBatch(held.dc());
    draw(held.dc());
    EndDrawingBatch(held.dc());
    EXPECT_EQ(held.image(), reference.image());
    EXPECT_GT(HeldDrawingsLeftOut() - before, 1000);
    gdibands::setBandCount(0);
}

TEST(Bands, SolidCallsDrawWhatSelectingAPenAndBrushDraws) {
    // EllipseSolid and LineToSolid against the same shapes drawn with created and selected
    // objects, at once and held: the same pixels, the same current position, and the
    // surface's own pen and brush still in place afterwards.
    for (int bands : {1, 4}) {
        SCOPED_TRACE(bands);
        gdibands::setBandCount(bands);
        Canvas selected(120, 100), solid(120, 100);
        BeginDrawingBatch(selected.dc());
        BeginDrawingBatch(solid.dc());
        for (int i = 0; i < 120; ++i) {
            const int x = (i * 37) % 140 - 10, y = (i * 23) % 120 - 10, r = 1 + i % 9;
            const int width = i % 5 - 1; // -1 and 0 draw one pixel wide
            const COLORREF pen = PALETTEINDEX(i % 7), brush = PALETTEINDEX(i % 10);
            selected.withPenAndBrush(width, pen, brush, [&](HDC dc) {
                Ellipse(dc, x - r, y - r, x + r, y + r + i % 2);
                MoveTo(dc, x, y);
                LineTo(dc, x + (i * 11) % 37 - 18, y + (i * 5) % 29 - 14);
            });
            EllipseSolid(solid.dc(), x - r, y - r, x + r, y + r + i % 2, width, pen, brush);
            MoveTo(solid.dc(), x, y);
            LineToSolid(solid.dc(), x + (i * 11) % 37 - 18, y + (i * 5) % 29 - 14, width, pen);
            POINT a{}, b{};
            GetCurrentPositionEx(selected.dc(), &a);
            GetCurrentPositionEx(solid.dc(), &b);
            ASSERT_EQ(a.x, b.x);
            ASSERT_EQ(a.y, b.y);
        }
        for (const Canvas* c : {&selected, &solid}) {
            Ellipse(c->dc(), 50, 40, 70, 60); // the surface's black pen and white brush
            LineTo(c->dc(), 5, 95);
        }
        EndDrawingBatch(selected.dc());
        EndDrawingBatch(solid.dc());
        EXPECT_EQ(solid.image(), selected.image());
    }
    gdibands::setBandCount(0);
}

TEST(Bands, EveryEntryThatUsesThePixelsComesAfterTheHeldDrawings) {
    // A red disc held over (10..30, 10..30), then the entry; after the batch ends the pixel at
    // (20, 20) shows what the entry did after the disc, and read shows what it saw.
    QImage blue(32, 32, QImage::Format_ARGB32);
    blue.fill(0xFF0000FF);
    HICON icon = CreateIconFromImage(blue);
    const struct {
        const char* entry;
        std::function<QRgb(HDC dc)> read; // what the entry gave, or 0
        QRgb after;
    } cases[] = {
        {"GetPixel", [](HDC dc) { return colorRefToRgb(GetPixel(dc, 20, 20)); }, kRed},
        {"BitBlt from it",
         [](HDC dc) {
             Canvas copy(60, 40);
             BitBlt(copy.dc(), 0, 0, 60, 40, dc, 0, 0, SRCCOPY);
             return copy.at(20, 20);
         },
         kRed},
        {"BitBlt onto it",
         [](HDC dc) {
             BitBlt(dc, 15, 15, 10, 10, nullptr, 0, 0, WHITENESS);
             return QRgb(0);
         },
         kWhite},
        {"InvertRect",
         [](HDC dc) {
             const RECT r{15, 15, 25, 25};
             InvertRect(dc, &r);
             return QRgb(0);
         },
         0xFF00FFFF},
        {"DrawIcon",
         [icon](HDC dc) {
             DrawIcon(dc, 4, 4, icon);
             return QRgb(0);
         },
         kBlue},
        {"SurfaceImage", [](HDC dc) { return SurfaceImage(dc)->pixel(20, 20); }, kRed},
    };
    for (int bands : {1, 4}) {
        gdibands::setBandCount(bands);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.entry) + " in bands " + std::to_string(bands));
            Canvas canvas(60, 40);
            BeginDrawingBatch(canvas.dc(), 100000); // held, also on one core
            canvas.withPenAndBrush(1, RGB(255, 0, 0), RGB(255, 0, 0),
                                   [](HDC dc) { Ellipse(dc, 10, 10, 30, 30); });
            const QRgb read = c.read(canvas.dc());
            if (read != 0) {
                EXPECT_EQ(read, kRed);
            }
            EndDrawingBatch(canvas.dc());
            EXPECT_EQ(canvas.at(20, 20), c.after);
        }
    }
    gdibands::setBandCount(0);
    DestroyIconHandle(icon);
}

TEST(Bands, HeldDrawingsAreDrawnBeforeAnythingReadsOrCopiesThePixels) {
    gdibands::setBandCount(4);
    const GdiCounts before = LiveGdiCounts();
    {
        Canvas canvas(60, 40), copy(60, 40);
        BeginDrawingBatch(canvas.dc());
        canvas.withPenAndBrush(1, RGB(0, 0, 255), RGB(255, 0, 0),
                               [](HDC dc) { Ellipse(dc, 10, 10, 30, 30); });
        EXPECT_EQ(GetPixel(canvas.dc(), 20, 20), RGB(255, 0, 0));
        canvas.withPenAndBrush(1, RGB(0, 0, 255), RGB(255, 0, 0),
                               [](HDC dc) { Ellipse(dc, 40, 10, 50, 20); });
        BitBlt(copy.dc(), 0, 0, 60, 40, canvas.dc(), 0, 0, SRCCOPY);
        EXPECT_EQ(copy.at(45, 15), kRed);
        canvas.withPenAndBrush(1, RGB(0, 0, 255), RGB(255, 0, 0),
                               [](HDC dc) { Ellipse(dc, 0, 30, 8, 38); });
        EXPECT_EQ(canvas.at(4, 34), kRed); // the bitmap's image
        canvas.withPenAndBrush(1, RGB(0, 0, 255), RGB(255, 0, 0),
                               [](HDC dc) { Ellipse(dc, 50, 30, 58, 38); });
        // Another bitmap selected while the surface holds a drawing: drawn into the first.
        HBITMAP other = CreateCompatibleBitmap(canvas.dc(), 60, 40);
        HBITMAP first = SelectObject(canvas.dc(), other);
        EXPECT_EQ(BitmapImage(first).pixel(54, 34), kRed);
        canvas.withPenAndBrush(1, RGB(0, 0, 255), RGB(255, 0, 0),
                               [](HDC dc) { Ellipse(dc, 50, 30, 58, 38); });
        SelectObject(canvas.dc(), first);
        EXPECT_EQ(BitmapImage(other).pixel(54, 34), kRed);
        DeleteObject(other);
        // The surface is deleted while it holds a drawing (the canvas ends).
        canvas.withPenAndBrush(1, RGB(0, 0, 255), RGB(255, 0, 0),
                               [](HDC dc) { Ellipse(dc, 20, 30, 28, 38); });
    }
    const GdiCounts after = LiveGdiCounts();
    EXPECT_EQ(after.pens, before.pens);
    EXPECT_EQ(after.brushes, before.brushes);
    EXPECT_EQ(after.bitmaps, before.bitmaps);
    EXPECT_EQ(after.memorySurfaces, before.memorySurfaces);
    gdibands::setBandCount(0);
}

// ---------------------------------------------------------------------------

TEST(BitBlt, CopiesPixelsAndWhitensRectangles) {
    Canvas source(30, 20);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) {
            QImage* image = SurfaceImage(source.dc());
            // Written straight into the surface's image. The largest values are 29 * 8 = 232 and
            // 19 * 12 = 228, so nothing overflows a channel and each pixel has a colour of its own
            // that betrays a shifted copy.
            image->setPixel(x, y, qRgb(x * 8, y * 12, 100));
        }
    }
    Canvas target(50, 40);
    EXPECT_TRUE(BitBlt(target.dc(), 10, 5, 20, 10, source.dc(), 4, 3, SRCCOPY));
    const QImage image = target.image();
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 50; ++x) {
            const bool inside = x >= 10 && x < 30 && y >= 5 && y < 15;
            // Target column 10 takes source column 4 and target row 5 takes source row 3, so the
            // way back is x - 6 and y - 2.
            const QRgb expected = inside ? qRgb((x - 6) * 8, (y - 2) * 12, 100) : kWhite;
            ASSERT_EQ(image.pixel(x, y), expected) << at(x, y);
        }
    }
    // Source pixels beyond the source leave the target as it was.
    EXPECT_TRUE(BitBlt(target.dc(), 0, 20, 40, 10, source.dc(), 20, 15, SRCCOPY));
    // The source is 30 x 20 and is read from (20, 15), so only 10 x 5 of the requested 40 x 10
    // pixels exist. The last of them, (29, 19), lands on (9, 24); the next column and the next row
    // stay white.
    EXPECT_EQ(target.at(9, 24), qRgb(29 * 8, 19 * 12, 100));
    EXPECT_EQ(target.at(10, 24), kWhite);
    EXPECT_EQ(target.at(5, 25), kWhite);

    // Whitens columns 12 to 16 and rows 6 to 9. The checks take two opposite corners inside, then
    // the first pixel to the right and the first below, which still show the earlier copy.
    EXPECT_TRUE(BitBlt(target.dc(), 12, 6, 5, 4, nullptr, 0, 0, WHITENESS));
    EXPECT_EQ(target.at(12, 6), kWhite);
    EXPECT_EQ(target.at(16, 9), kWhite);
    EXPECT_EQ(target.at(17, 9), qRgb(11 * 8, 7 * 12, 100));
    EXPECT_EQ(target.at(12, 10), qRgb(6 * 8, 8 * 12, 100));

    // A null source is accepted for WHITENESS only because that operation reads none; a copy
    // without a source has to fail.
    EXPECT_FALSE(BitBlt(target.dc(), 0, 0, 5, 5, nullptr, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(nullptr, 0, 0, 5, 5, source.dc(), 0, 0, SRCCOPY));
}

TEST(BitBlt, LargeAreasGiveThePixelsOfOneBandInAnyNumber) {
    // Areas large enough to be shared out to the band threads: whitened, blackened, inverted
    // and copied from another surface with an offset, part of them outside either surface.
    auto paint = [](int bands) {
        gdibands::setBandCount(bands);
        Canvas source(700, 600), target(900, 700);
        QImage* from = SurfaceImage(source.dc());
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 700; ++x)
                from->setPixel(x, y, qRgb(x % 251, y % 241, (x * y) % 239));
        BitBlt(target.dc(), -20, 30, 880, 650, nullptr, 0, 0, BLACKNESS);
        BitBlt(target.dc(), 100, -10, 820, 400, nullptr, 0, 0, WHITENESS);
        BitBlt(target.dc(), 50, 50, 600, 640, source.dc(), 30, -20, SRCCOPY);
        BitBlt(target.dc(), 0, 100, 900, 500, nullptr, 0, 0, DSTINVERT);
        gdibands::setBandCount(0);
        return target.image();
    };
    const QImage one = paint(1);
    EXPECT_EQ(one.pixel(200, 200), qRgb(255 - 180, 255 - 130, 255 - 180 * 130 % 239));
    EXPECT_EQ(one.pixel(60, 60), qRgb(0, 0, 0));
    for (int bands : {4, 16}) {
        SCOPED_TRACE(bands);
        EXPECT_EQ(paint(bands), one);
    }
}

TEST(BitBlt, OverlappingCopyWithinOneSurface) {
    Canvas canvas(20, 20);
    QImage* image = SurfaceImage(canvas.dc());
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            image->setPixel(x, y, qRgb(x * 10, y * 10, 0));
        }
    }
    // The pointer leads to the surface's live pixels, so the expected values need a deep copy that
    // the blits cannot change.
    const QImage before = image->copy();
    // Both directions are needed, since a copy in one fixed order passes only one of them. With
    // shift 3, going from the top left would overwrite pixel (8, 8) before it is read as a source.
    for (int shift : {3, -3}) {
        *image = before.copy();
        BitBlt(canvas.dc(), 5 + shift, 5 + shift, 10, 10, canvas.dc(), 5, 5, SRCCOPY);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                ASSERT_EQ(image->pixel(5 + shift + x, 5 + shift + y), before.pixel(5 + x, 5 + y))
                    << "shift " << shift << " " << at(x, y);
            }
        }
    }
}

TEST(InvertRect, InvertsTheRectangleAndTwiceRestores) {
    Canvas canvas(30, 30);
    canvas.withPenAndBrush(3, RGB(0, 0, 255), RGB(255, 0, 0),
                           [](HDC dc) { Ellipse(dc, 2, 2, 28, 28); });
    const QImage before = canvas.image().copy();
    const RECT rect{5, 6, 20, 25};
    InvertRect(canvas.dc(), &rect);
    const QImage once = canvas.image();
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            const bool inside = x >= 5 && x < 20 && y >= 6 && y < 25;
            // The mask flips the three colour channels and leaves alpha alone: blue 0xFF0000FF
            // becomes yellow 0xFFFFFF00. Doing it twice cancels out, which the second call below
            // relies on.
            const QRgb expected = inside ? (before.pixel(x, y) ^ 0x00FFFFFF) : before.pixel(x, y);
            ASSERT_EQ(once.pixel(x, y), expected) << at(x, y);
        }
    }
    InvertRect(canvas.dc(), &rect);
    EXPECT_EQ(canvas.image(), before);
    EXPECT_EQ(InvertRect(canvas.dc(), nullptr), 0);
}

// ---------------------------------------------------------------------------

TEST(TextOut, LeftBottomReferencePointAndTransparentBackground) {
    // A ground that is neither white nor red keeps the text's opaque cell and its letters apart
    // from what was there before.
    const QRgb green = qRgb(0, 200, 0);
    const int x = 20, y = 40;
    struct Case {
        int bkMode;
        bool whiteAppears;
    };
    for (const Case& c : {Case{TRANSPARENT, false}, Case{OPAQUE, true}}) {
        SCOPED_TRACE(c.bkMode == TRANSPARENT ? "transparent" : "opaque");
        Canvas canvas(120, 60);
        SurfaceImage(canvas.dc())->fill(green);
        EXPECT_EQ(GetTextColor(canvas.dc()), RGB(0, 0, 0));
        SetTextColor(canvas.dc(), RGB(255, 0, 0));
        SetBkMode(canvas.dc(), c.bkMode);
        SetTextAlign(canvas.dc(), TA_LEFT | TA_BOTTOM);
        EXPECT_EQ(GetBkMode(canvas.dc()), c.bkMode);
        EXPECT_EQ(GetTextAlign(canvas.dc()), TA_LEFT | TA_BOTTOM);
        // The count of 4 limits the output to "Hg(1", although the string goes on.
        EXPECT_TRUE(TextOut(canvas.dc(), x, y, "Hg(1)xyz", 4));
        const QImage image = canvas.image();
        const int drawn = countChanged(image, green, [](int, int) { return true; });
        EXPECT_GT(drawn, 20);
        // Everything lies right of and above the reference point.
        EXPECT_EQ(countChanged(image, green, [&](int px, int py) { return px < x || py >= y; }), 0);
        // Text of a 12-pixel font stays near the point.
        EXPECT_EQ(countChanged(image, green, [&](int, int py) { return py < y - 20; }), 0);
        // Transparent text mixes red into the green only; an opaque
        // background paints the text's cell white.
        const int white = countChanged(image, green, [&](int px, int py) {
            // Mixtures of the red text and the green ground have no blue, so they are at least 255
            // away from white and cannot be taken for the opaque cell.
            return distance(image.pixel(px, py), kWhite) < 30;
        });
        EXPECT_EQ(white > 0, c.whiteAppears);
    }
}

TEST(TextOut, TopAlignmentAndCountRules) {
    Canvas a(120, 60), b(120, 60);
    // A count of -1 means up to the terminating NUL. The other call counts 6 characters, but the
    // third is a NUL, so both have to draw just "Xy".
    TextOut(a.dc(), 10, 10, "Xy", -1);
    TextOut(b.dc(), 10, 10, "Xy\0zzz", 6);
    EXPECT_EQ(a.image(), b.image()) << "text stops at a NUL";
    // TA_TOP (the default): the text hangs below the point.
    EXPECT_EQ(countChanged(a.image(), kWhite, [](int, int y) { return y < 10; }), 0);
    EXPECT_GT(countChanged(a.image(), kWhite, [](int, int y) { return y >= 10; }), 10);
    // Missing text with a count is an error, while an empty string succeeds and draws nothing.
    EXPECT_FALSE(TextOut(a.dc(), 0, 0, nullptr, 3));
    EXPECT_TRUE(TextOut(a.dc(), 0, 0, "", 0));
}

TEST(TextOut, SameTextLooksTheSameWhereverItIsAndWhereverItIsCut) {
    Canvas whole(120, 60), moved(120, 60), cut(120, 60);
    // The same text at three places: the second is offset by (47, 21) from the first, and the
    // third by (-17, -15), which pushes its beginning off the canvas.
    TextOut(whole.dc(), 10, 10, "O(2)", 4);
    TextOut(moved.dc(), 57, 31, "O(2)", 4);
    TextOut(cut.dc(), -7, -5, "O(2)", 4);
    const QImage a = whole.image(), b = moved.image(), c = cut.image();
    int inked = 0;
    for (int y = 10; y < 30; ++y) {
        for (int x = 10; x < 60; ++x) {
            ASSERT_EQ(a.pixel(x, y), b.pixel(x + 47, y + 21)) << at(x, y);
            // Only pixels that are still on the canvas after the shift can be compared, that is
            // from column 17 and row 15 of the first image on.
            if (x - 17 >= 0 && y - 15 >= 0) {
                ASSERT_EQ(a.pixel(x, y), c.pixel(x - 17, y - 15)) << at(x, y);
            }
            inked += a.pixel(x, y) != kWhite;
        }
    }
    EXPECT_GT(inked, 20);
}

TEST(TextOut, BlendingSeveralPixelsAtATimeMatchesThePixelByPixelPath) {
    // Texts of several widths on a coloured ground, some cut by the right and bottom edges where
    // the last group of a row has to stop short.
    auto draw = [](Canvas& canvas) {
        // Ground and text differ in all three channels, so an error in blending any one of them
        // shows.
        SurfaceImage(canvas.dc())->fill(qRgb(30, 140, 220));
        SetBkMode(canvas.dc(), TRANSPARENT);
        SetTextColor(canvas.dc(), RGB(250, 20, 90));
        const char* texts[] = {"C", "Hg", "N(12)", "Wolfram", "i"};
        for (int i = 0; i < 30; ++i) {
            const char* text = texts[i % 5];
            // Starting points run from -5 to 91 and from -4 to 56 on a 93 x 57 canvas, so texts
            // are cut at the left and top as well.
            TextOut(canvas.dc(), (i * 29) % 97 - 5, (i * 17) % 61 - 4, text, -1);
        }
    };
    Canvas reference(93, 57), four(93, 57), eight(93, 57);
    gdiraster::setVectorShading(false);
    draw(reference);
    gdiraster::setVectorShading(true, false);
    draw(four);
    gdiraster::setVectorShading(true);
    draw(eight); // eight at a time where the processor can
    // Text has to match exactly, without the tolerance the shapes are given above.
    EXPECT_EQ(four.image(), reference.image());
    EXPECT_EQ(eight.image(), reference.image());
    EXPECT_GT(countChanged(reference.image(), qRgb(30, 140, 220), [](int, int) { return true; }),
              300);
}

// ---------------------------------------------------------------------------

TEST(Palette, IndicesGiveBlackElementColoursAndOneUnknownColour) {
    EXPECT_EQ(PaletteColor(0), 0xFF000000u);
    // Hydrogen: a light grey that shows on white.
    const QRgb h = PaletteColor(1);
    EXPECT_EQ(qRed(h), qGreen(h));
    EXPECT_EQ(qGreen(h), qBlue(h));
    EXPECT_GT(qRed(h), 120);
    EXPECT_LT(qRed(h), 220);
    struct Case {
        int index;
        const char* what;
        std::function<bool(QRgb)> looks;
    };
    const Case cases[] = {
        {6, "carbon grey",
         [](QRgb c) { return qRed(c) == qGreen(c) && qRed(c) < qRed(PaletteColor(1)); }},
        {7, "nitrogen blue", [](QRgb c) { return qBlue(c) > 200 && qRed(c) < 100; }},
        {8, "oxygen red", [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }},
        {16, "sulphur yellow",
         [](QRgb c) { return qRed(c) > 180 && qGreen(c) > 150 && qBlue(c) < 80; }},
        {17, "chlorine green", [](QRgb c) { return qGreen(c) > 150 && qRed(c) < 80; }},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.looks(PaletteColor(c.index))) << c.what;
    }
    // Every element colour differs from white, and from the unknown colour.
    for (int i = 0; i <= 103; ++i) {
        EXPECT_GT(distance(PaletteColor(i), kWhite), 60) << i;
        EXPECT_NE(PaletteColor(i), UnknownPaletteColor) << i;
    }
    for (int i : {104, 255, 1000, 32767, -1, -32768}) {
        EXPECT_EQ(PaletteColor(i), UnknownPaletteColor) << i;
    }
    EXPECT_EQ(colorRefToRgb(PALETTEINDEX(8)), PaletteColor(8));
    EXPECT_EQ(colorRefToRgb(PALETTEINDEX(static_cast<WORD>(-1))), UnknownPaletteColor);
    EXPECT_EQ(colorRefToRgb(RGB(0, 0, 255)), kBlue);
    EXPECT_EQ(colorRefToRgb(RGB(1, 2, 3)), qRgb(1, 2, 3));
}

TEST(Palette, BrushAndPenTakePaletteIndices) {
    Canvas canvas(40, 40);
    canvas.withPenAndBrush(3, PALETTEINDEX(7), PALETTEINDEX(8),
                           [](HDC dc) { Ellipse(dc, 0, 0, 40, 40); });
    EXPECT_EQ(canvas.at(20, 20), PaletteColor(8));
    EXPECT_EQ(canvas.at(1, 20), PaletteColor(7));
    EXPECT_EQ(GetPixel(canvas.dc(), 20, 20), rgbToColorRef(PaletteColor(8)));
}

// ---------------------------------------------------------------------------

TEST(Objects, DrawingPassReleasesEverythingItCreates) {
    // Later counts are taken relative to this one, so objects that already exist do not matter.
    const int start = LiveGdiObjects();
    {
        Canvas canvas(200, 150);
        // One surface and one bitmap. The default objects that a new surface starts with are not
        // counted.
        EXPECT_EQ(LiveGdiObjects(), start + 2);
        for (int i = 0; i < 300; ++i) {
            // Indices run to 109, past the last element at 103, so the unknown colour is used as a
            // brush too.
            canvas.withPenAndBrush(1, RGB(0, 0, 255), PALETTEINDEX(i % 110), [i](HDC dc) {
                Ellipse(dc, i % 190, i % 140, i % 190 + 9, i % 140 + 9);
            });
            HPEN first = CreatePen(PS_SOLID, i % 7, PALETTEINDEX(1));
            HPEN kept = SelectObject(canvas.dc(), first);
            MoveTo(canvas.dc(), i % 200, 10);
            LineTo(canvas.dc(), 100, 75);
            HPEN second = CreatePen(PS_SOLID, i % 7, PALETTEINDEX(6));
            SelectObject(canvas.dc(), second);
            LineTo(canvas.dc(), 150, 140);
            // The first pen goes back in before the second is deleted, and the original before the
            // first, so no pen is selected at the moment it is deleted.
            SelectObject(canvas.dc(), first);
            DeleteObject(second);
            SelectObject(canvas.dc(), kept);
            DeleteObject(first);
        }
        EXPECT_EQ(LiveGdiObjects(), start + 2);
    }
    EXPECT_EQ(LiveGdiObjects(), start);
    // The total covers these four kinds. Image surfaces and icons have counters of their own and
    // are not part of it.
    const GdiCounts counts = LiveGdiCounts();
    EXPECT_EQ(counts.pens + counts.brushes + counts.bitmaps + counts.memorySurfaces,
              LiveGdiObjects());
}

TEST(Objects, MemorySurfaceStartsWithBlackPenWhiteBrushAndBlackText) {
    Canvas canvas(40, 40);
    // On the white ground of a new canvas the default white brush could not be seen.
    SurfaceImage(canvas.dc())->fill(qRgb(0, 200, 0));
    Ellipse(canvas.dc(), 0, 0, 40, 40);
    EXPECT_EQ(canvas.at(20, 20), kWhite);
    EXPECT_LE(distance(canvas.at(0, 20), 0xFF000000u), 6) << "a 1-pixel black rim";
    EXPECT_EQ(canvas.at(2, 20), kWhite);
    MoveTo(canvas.dc(), 5, 35);
    LineTo(canvas.dc(), 35, 35);
    EXPECT_EQ(canvas.at(20, 35), 0xFF000000u);
    EXPECT_EQ(GetTextColor(canvas.dc()), RGB(0, 0, 0));
    EXPECT_EQ(GetBkMode(canvas.dc()), OPAQUE);
    EXPECT_EQ(GetTextAlign(canvas.dc()), TA_LEFT | TA_TOP);
}

TEST(Objects, MisuseIsRefusedOrDeferredNeverUnsafe) {
    const int start = LiveGdiObjects();
    HDC dc = CreateCompatibleDC(nullptr);

    // Nothing happens for null handles.
    EXPECT_EQ(SelectObject(dc, static_cast<HGDIOBJ>(nullptr)), nullptr);
    EXPECT_EQ(SelectObject(nullptr, static_cast<HGDIOBJ>(nullptr)), nullptr);
    EXPECT_FALSE(DeleteObject(nullptr));
    EXPECT_FALSE(DeleteDC(nullptr));
    EXPECT_FALSE(Ellipse(nullptr, 0, 0, 5, 5));
    EXPECT_FALSE(LineTo(nullptr, 5, 5));
    EXPECT_FALSE(TextOut(nullptr, 0, 0, "a", 1));
    EXPECT_EQ(InvertRect(nullptr, nullptr), 0);
    EXPECT_FALSE(DrawIcon(dc, 0, 0, nullptr));

    // Before a bitmap is selected, drawing goes to the 1 x 1 default.
    EXPECT_TRUE(Ellipse(dc, -5, -5, 50, 50));
    MoveTo(dc, -10, -10);
    EXPECT_TRUE(LineTo(dc, 10, 10));

    // A pen deleted while selected keeps drawing until it is replaced.
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
    // Selecting returns the surface's default pen, which is needed further down to replace the
    // deleted one.
    HGDIOBJ stockPen = SelectObject(dc, static_cast<HGDIOBJ>(pen));
    EXPECT_NE(stockPen, nullptr);
    EXPECT_TRUE(DeleteObject(pen));
    // The deletion was accepted but put off: the surface and the pen still count, which makes two.
    EXPECT_EQ(LiveGdiObjects(), start + 2);
    EXPECT_EQ(SelectObject(dc, pen), nullptr) << "a deleted pen cannot be selected again";
    EXPECT_TRUE(LineTo(dc, 0, 0));
    // The replaced pen's handle is still returned, and with this call the pen is finally released,
    // so only the surface remains in the count.
    EXPECT_EQ(static_cast<HPEN>(SelectObject(dc, stockPen)), pen);
    EXPECT_EQ(LiveGdiObjects(), start + 1);
    EXPECT_FALSE(DeleteObject(stockPen)) << "stock objects stay";

    // A bitmap is the drawing area of one memory surface at a time.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 10, 10);
    HBITMAP stockBitmap = SelectObject(dc, bitmap);
    HDC other = CreateCompatibleDC(dc);
    EXPECT_EQ(SelectObject(other, bitmap), nullptr);
    // A memory surface deleted with a deleted bitmap still selected releases both.
    EXPECT_TRUE(DeleteObject(bitmap));
    // This surface never got the bitmap, so its current one is still the default; selecting that
    // again returns the same handle.
    EXPECT_EQ(SelectObject(other, stockBitmap), stockBitmap);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteDC(other));
    EXPECT_EQ(LiveGdiObjects(), start);

    // A released handle is refused rather than used.
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_TRUE(BitmapImage(bitmap).isNull());

    // An empty bitmap clips everything away.
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP empty = CreateCompatibleBitmap(mem, 0, 0);
    // A bitmap of zero size is a real object with a handle. Drawing on it reports success and
    // simply reaches no pixel.
    ASSERT_NE(empty, nullptr);
    HBITMAP kept = SelectObject(mem, empty);
    EXPECT_TRUE(Ellipse(mem, 0, 0, 10, 10));
    EXPECT_TRUE(BitBlt(mem, 0, 0, 10, 10, nullptr, 0, 0, WHITENESS));
    EXPECT_TRUE(TextOut(mem, 0, 0, "x", 1));
    SelectObject(mem, kept);
    DeleteObject(empty);
    DeleteDC(mem);
    EXPECT_EQ(LiveGdiObjects(), start);
}

// ---------------------------------------------------------------------------

TEST(Clipping, ShapesAtTheEdgesAndFarOutside) {
    Canvas canvas(50, 40);
    canvas.withPenAndBrush(4, RGB(0, 0, 255), RGB(255, 0, 0), [](HDC dc) {
        Ellipse(dc, -20, -20, 20, 20); // a quarter inside at the top left
        Ellipse(dc, 40, 30, 70, 60);   // beyond the bottom right edge
    });
    EXPECT_EQ(canvas.at(0, 0), kRed);
    // The centre of this pixel, (42.5, 39.5), is about 13.7 from the circle's centre (55, 45).
    // With radius 15 and a 4-pixel pen the rim spans 11 to 15, so it is blue, while (49, 39) at
    // about 7.8 is filled.
    EXPECT_EQ(canvas.at(42, 39), kBlue);
    EXPECT_EQ(canvas.at(49, 39), kRed);
    EXPECT_EQ(canvas.at(25, 20), kWhite);
    const QImage before = canvas.image().copy();

    // Shapes entirely outside, at the ends of the coordinate range and beyond,
    // change nothing.
    const int far[] = {-32768, 32767, 100000, -100000, INT_MAX, INT_MIN};
    canvas.withPenAndBrush(9, RGB(0, 0, 255), RGB(255, 0, 0), [&](HDC dc) {
        for (int a : far) {
            Ellipse(dc, a, a, a / 2, a / 2);
            Ellipse(dc, a, 0, a / 2, 30);
            // Both ends are above the surface, and the 9-pixel pen reaches only 4.5 down from row
            // -5, so the line stays outside at whatever angle it runs.
            MoveTo(dc, a, -5);
            LineTo(dc, a / 3, -60);
            MoveTo(dc, 60, a);
            // Halved before the sign is turned, because -INT_MIN does not fit in an int.
            LineTo(dc, 70, -(a / 2));
            const RECT r{a / 2, a / 2, a / 2 + 10, a / 2 + 10};
            InvertRect(dc, &r);
            BitBlt(dc, a, 0, 10, 10, nullptr, 0, 0, WHITENESS);
            // The target lies on the surface but the source does not, so there is nothing to copy
            // and the pixels have to stay.
            BitBlt(dc, 0, 0, 10, 10, dc, a, a, SRCCOPY);
            TextOut(dc, a, a, "far", 3);
        }
    });
    EXPECT_EQ(canvas.image(), before);
    EXPECT_EQ(GetPixel(canvas.dc(), -1, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(canvas.dc(), 50, 0), CLR_INVALID);

    // A huge circle covers the whole surface; a long line crosses it.
    canvas.withPenAndBrush(1, RGB(0, 0, 255), RGB(255, 0, 0), [](HDC dc) {
        // The surface is a tiny patch near the centre of this circle, so the fill covers it all.
        // The line runs along x = y, which is why (20, 20) is blue and the other two points keep
        // the fill.
        Ellipse(dc, -30000, -30000, 30000, 30000);
        MoveTo(dc, -30000, -30000);
        LineTo(dc, 30000, 30000);
    });
    EXPECT_EQ(canvas.at(40, 3), kRed);
    EXPECT_EQ(canvas.at(20, 20), kBlue);
    EXPECT_EQ(canvas.at(3, 30), kRed);
}

// A box that ends at an edge of the surface holds no pixel of it: the
// ellipse draws nothing there, not even its outline's antialiased fringe.
// A sphere saturated to 16 bits far outside has such a box (centre -32768,
// radius 32767), as has a line whose pen does not reach the edge.
TEST(Clipping, ABoxEndingAtAnEdgeDrawsNothingInside) {
    Canvas canvas(50, 40);
    const QImage before = canvas.image().copy();
    struct Box {
        int left, top, right, bottom;
    };
    const Box boxes[] = {
        {-65535, -32767, -1, 32767},                             // left of column 0
        {-65535, -32767, 0, 32767},  {50, -32767, 65534, 32767}, // right of the last column
        {-32767, -65535, 32767, 0},                              // above row 0
        {-32767, 40, 32767, 65534},                              // below the last row
    };
    canvas.withPenAndBrush(1, RGB(0, 0, 255), RGB(255, 0, 0), [&](HDC dc) {
        for (const Box& b : boxes)
            Ellipse(dc, b.left, b.top, b.right, b.bottom);
    });
    EXPECT_EQ(canvas.image(), before);
    canvas.withPenAndBrush(4, RGB(0, 0, 255), RGB(255, 0, 0), [](HDC dc) {
        MoveTo(dc, -4, -20); // two pixels either side of x = -4
        LineTo(dc, -4, 60);
        MoveTo(dc, -20, 43);
        LineTo(dc, 70, 43);
    });
    EXPECT_EQ(canvas.image(), before);
}

TEST(ImageSurface, DrawsAtItsOriginInsideItsClip) {
    QImage window(60, 50, QImage::Format_RGB32);
    window.fill(kWhite);
    // A child at (10, 5) of 30 x 20 pixels.
    HDC dc = CreateImageSurface(&window, QPoint(10, 5), QRect(10, 5, 30, 20));
    ASSERT_NE(dc, nullptr);
    // Compared with a plain 1, so a surface left open by an earlier test would fail here.
    EXPECT_EQ(LiveGdiCounts().imageSurfaces, 1);
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH old = SelectObject(dc, brush);
    // Far larger than the child, so the clip alone decides where the red ends, and the default
    // pen's rim falls outside it.
    Ellipse(dc, -100, -100, 200, 200);
    SelectObject(dc, old);
    DeleteObject(brush);
    EXPECT_EQ(countChanged(window, kWhite,
                           [](int x, int y) { return x < 10 || x >= 40 || y < 5 || y >= 25; }),
              0);
    EXPECT_EQ(window.pixel(10, 5), kRed);
    EXPECT_EQ(window.pixel(39, 24), kRed);
    // Coordinates are counted from the origin: (0, 0) here is pixel (10, 5) of the window.
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));

    // Copying from it reads what it shows.
    Canvas copy(30, 20);
    BitBlt(copy.dc(), 0, 0, 30, 20, dc, 0, 0, SRCCOPY);
    EXPECT_EQ(copy.image(), window.copy(10, 5, 30, 20));
    ReleaseImageSurface(dc);
    EXPECT_EQ(LiveGdiCounts().imageSurfaces, 0);

    // An image with an indexed format is refused, just like a missing one.
    QImage indexed(8, 8, QImage::Format_Indexed8);
    EXPECT_EQ(CreateImageSurface(&indexed), nullptr);
    EXPECT_EQ(CreateImageSurface(nullptr), nullptr);
}

TEST(DrawIcon, DrawsThe32PixelImageAtItsTopLeftCornerThroughItsAlpha) {
    QImage picture(32, 32, QImage::Format_ARGB32);
    // The right half stays fully transparent, so the white of the canvas has to show through
    // there.
    picture.fill(Qt::transparent);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 16; ++x) {
            picture.setPixel(x, y, kBlue);
        }
    }
    HICON icon = CreateIconFromImage(picture);
    ASSERT_NE(icon, nullptr);
    Canvas canvas(60, 60);
    EXPECT_TRUE(DrawIcon(canvas.dc(), 10, 20, icon));
    const QImage image = canvas.image();
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 60; ++x) {
            // The blue half is 16 wide and 32 high, which puts it on columns 10 to 25 and rows 20
            // to 51 when drawn at (10, 20).
            const bool blue = x >= 10 && x < 26 && y >= 20 && y < 52;
            ASSERT_EQ(image.pixel(x, y), blue ? kBlue : kWhite) << at(x, y);
        }
    }
    DestroyIconHandle(icon);
    EXPECT_EQ(LiveGdiCounts().icons, 0);
    // The handle is already destroyed, so drawing with it has to be refused.
    EXPECT_FALSE(DrawIcon(canvas.dc(), 0, 0, icon));
}

// ------------------------------------------------------------ the recording surface

TEST(Triangle, CoversEachPixelByTheAreaOfItInside) {
    // Corners at pixel centres (0, 0), (10, 0), (0, 10): black on white, each pixel darkened by
    // the share of its square (about its centre) that the triangle covers.
    Canvas canvas(16, 16);
    const POINT corners[3] = {{0, 0}, {10, 0}, {0, 10}};
    EXPECT_TRUE(TriangleSolid(canvas.dc(), corners, RGB(0, 0, 0)));
    const struct {
        int x, y;
        double covered;
    } cases[] = {
        {2, 2, 1.0},    // inside
        {0, 0, 0.25},   // the corner's quarter
        {4, 0, 0.5},    // an edge through the centres
        {0, 4, 0.5},    //
        {5, 5, 0.5},    // the long edge through the centre
        {4, 5, 1.0},    // the long edge through the far corner only
        {6, 5, 0.0},    // and through the near one
        {10, 0, 0.125}, // the sharp corner: the half square's triangle, 1/2 x 1/2 x 1/2
        {8, 8, 0.0},    // outside
        {11, 0, 0.0},
    };
    const QImage image = canvas.image();
    for (const auto& c : cases) {
        SCOPED_TRACE(at(c.x, c.y));
        const double expected = 255.0 * (1.0 - c.covered);
        EXPECT_NEAR(qRed(image.pixel(c.x, c.y)), expected, 1.5);
        EXPECT_EQ(qRed(image.pixel(c.x, c.y)), qBlue(image.pixel(c.x, c.y)));
    }
    // The whole ink is the triangle's area, 50 pixels.
    double ink = 0.0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += (255 - qRed(image.pixel(x, y))) / 255.0;
    EXPECT_NEAR(ink, 50.0, 0.3);
    // Corners in either turn give the same pixels; a flat triangle draws nothing.
    Canvas turned(16, 16);
    const POINT reversed[3] = {{0, 10}, {10, 0}, {0, 0}};
    TriangleSolid(turned.dc(), reversed, RGB(0, 0, 0));
    EXPECT_EQ(turned.image(), image);
    Canvas flat(16, 16);
    const POINT line[3] = {{1, 1}, {5, 5}, {9, 9}};
    TriangleSolid(flat.dc(), line, RGB(0, 0, 0));
    EXPECT_EQ(countChanged(flat.image(), kWhite, [](int, int) { return true; }), 0);
}

// The area of the unit square at (px, py) inside the triangle: the square clipped by each of
// its edges in turn.
double squareInTriangle(const POINT (&corners)[3], int px, int py) {
    struct P {
        double x, y;
    };
    std::vector<P> poly = {
        {px - 0.5, py - 0.5}, {px + 0.5, py - 0.5}, {px + 0.5, py + 0.5}, {px - 0.5, py + 0.5}};
    const double turn = (corners[1].x - corners[0].x) * double(corners[2].y - corners[0].y) -
                        (corners[1].y - corners[0].y) * double(corners[2].x - corners[0].x);
    for (int i = 0; i < 3 && !poly.empty(); ++i) {
        const POINT a = corners[i], b = corners[(i + 1) % 3];
        // Inside: on the side the triangle turns to.
        auto side = [&](const P& q) {
            return ((b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x)) * (turn > 0 ? 1 : -1);
        };
        std::vector<P> out;
        for (size_t k = 0; k < poly.size(); ++k) {
            const P& u = poly[k];
            const P& v = poly[(k + 1) % poly.size()];
            const double su = side(u), sv = side(v);
            if (su >= 0)
                out.push_back(u);
            if ((su > 0 && sv < 0) || (su < 0 && sv > 0))
                out.push_back(
                    {u.x + (v.x - u.x) * su / (su - sv), u.y + (v.y - u.y) * su / (su - sv)});
        }
        poly = out;
    }
    double twice = 0.0;
    for (size_t k = 0; k < poly.size(); ++k)
        twice +=
            poly[k].x * poly[(k + 1) % poly.size()].y - poly[(k + 1) % poly.size()].x * poly[k].y;
    return std::fabs(twice) / 2.0;
}

TEST(Triangle, EveryPixelIsItsAreaWhereverTheTriangleLiesAndHoweverItIsCut) {
    // Arrows' heads and other small triangles (whose weights are kept by shape and moved to
    // where they are drawn), slivers, and large triangles (filled by rows), many cut by the
    // image's sides: black on white, each pixel the share of it inside, against a clip of the
    // pixel's square worked out here; the same shape elsewhere gives the same pixels.
    std::mt19937 random(5);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        const int size = trial % 3 == 0 ? 60 : trial % 3 == 1 ? 12 : 5;
        const int x = pick(-15, 50), y = pick(-15, 40);
        const POINT corners[3] = {{x, y},
                                  {x + pick(-size, size), y + pick(-size, size)},
                                  {x + pick(-size, size), y + pick(-size, size)}};
        Canvas canvas(48, 40);
        TriangleSolid(canvas.dc(), corners, RGB(0, 0, 0));
        const QImage image = canvas.image();
        int worst = 0;
        for (int py = 0; py < image.height(); ++py)
            for (int px = 0; px < image.width(); ++px) {
                const double expected = 255.0 * (1.0 - squareInTriangle(corners, px, py));
                worst = std::max(worst,
                                 static_cast<int>(std::fabs(qRed(image.pixel(px, py)) - expected)));
            }
        EXPECT_LE(worst, 1);
        // Moved by whole pixels, wholly inside a larger image.
        Canvas moved(200, 160);
        const POINT shifted[3] = {{corners[0].x + 70, corners[0].y + 60},
                                  {corners[1].x + 70, corners[1].y + 60},
                                  {corners[2].x + 70, corners[2].y + 60}};
        TriangleSolid(moved.dc(), shifted, RGB(0, 0, 0));
        EXPECT_EQ(moved.image().copy(70, 60, 48, 40), image);
    }
}

TEST(Recording, KeepsEachOperationInOrderWithWhatItUsed) {
    HDC dc = CreateRecordingSurface(100, 80);
    ASSERT_NE(dc, nullptr);
    HPEN pen = CreatePen(PS_SOLID, 3, PALETTEINDEX(8)); // oxygen red
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HPEN oldPen = SelectObject(dc, pen);
    HBRUSH oldBrush = SelectObject(dc, brush);
    BeginDrawingBatch(dc, 100000); // changes nothing
    Ellipse(dc, 30, 20, 10, 5);    // sides in any order
    Ellipse(dc, 5, 5, 5, 9);       // narrower than a pixel: nothing
    EllipseSolid(dc, 1, 2, 11, 12, 0, RGB(0, 0, 255), PALETTEINDEX(6));
    MoveTo(dc, 4, 5);
    LineTo(dc, 40, 50);
    LineToSolid(dc, -7, 60, 0, RGB(9, 8, 7));
    SetTextColor(dc, RGB(0, 128, 0));
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_LEFT | TA_BOTTOM);
    TextOut(dc, 12, 34, "C12\0x", -1);
    TextOut(dc, 12, 34, "", 0); // empty: nothing
    BitBlt(dc, 0, 0, 100, 80, nullptr, 0, 0, WHITENESS);
    const SolidDrawing run[] = {
        {SolidDrawing::Ellipse, RGB(5, 5, 5), RGB(6, 6, 6), 0, 0, 4, 4, 1, nullptr},
        {SolidDrawing::Line, RGB(7, 7, 7), 0, 1, 1, 9, 9, 5, nullptr},
    };
    DrawSolidRun(dc, run, 2);
    const POINT corners[3] = {{1, 2}, {30, 4}, {5, 6}};
    TriangleSolid(dc, corners, PALETTEINDEX(8));
    EndDrawingBatch(dc);
    const std::vector<RecordedDrawing>* got = RecordedDrawings(dc);
    ASSERT_NE(got, nullptr);
    using K = RecordedDrawing;
    const struct {
        K::Kind kind;
        int x0, y0, x1, y1, width;
        COLORREF pen, brush;
        std::string text;
    } expected[] = {
        {K::Ellipse, 10, 5, 30, 20, 3, RGB(0xFF, 0x0D, 0x0D), RGB(1, 2, 3), ""},
        {K::Ellipse, 1, 2, 11, 12, 1, RGB(0, 0, 255), RGB(0x78, 0x78, 0x78), ""},
        {K::Line, 4, 5, 40, 50, 3, RGB(0xFF, 0x0D, 0x0D), 0, ""},
        {K::Line, 40, 50, -7, 60, 1, RGB(9, 8, 7), 0, ""},
        {K::Text, 12, 34, 0, 0, 0, RGB(0, 128, 0), RGB(255, 255, 255), "C12"},
        {K::Fill, 0, 0, 100, 80, 0, 0, RGB(255, 255, 255), ""},
        {K::Ellipse, 0, 0, 4, 4, 1, RGB(6, 6, 6), RGB(5, 5, 5), ""},
        {K::Line, 1, 1, 9, 9, 5, RGB(7, 7, 7), 0, ""},
        {K::Triangle, 1, 2, 30, 4, 0, 0, RGB(0xFF, 0x0D, 0x0D), ""},
    };
    ASSERT_EQ(got->size(), std::size(expected));
    for (size_t i = 0; i < got->size(); ++i) {
        SCOPED_TRACE(i);
        const RecordedDrawing& d = (*got)[i];
        const auto& e = expected[i];
        EXPECT_EQ(d.kind, e.kind);
        EXPECT_EQ(std::vector<int>({d.x0, d.y0, d.x1, d.y1, d.width}),
                  std::vector<int>({e.x0, e.y0, e.x1, e.y1, e.width}));
        EXPECT_EQ(d.pen, e.pen);
        EXPECT_EQ(d.brush, e.brush);
        EXPECT_EQ(d.text, e.text);
    }
    EXPECT_EQ(std::vector<int>({got->back().x2, got->back().y2}), std::vector<int>({5, 6}));
    EXPECT_EQ((*got)[4].bkMode, TRANSPARENT);
    EXPECT_EQ((*got)[4].align, TA_LEFT | TA_BOTTOM);
    // What needs pixels fails, and leaves the recording as it was.
    RECT r{0, 0, 5, 5};
    Canvas canvas(10, 10);
    EXPECT_EQ(GetPixel(dc, 1, 1), CLR_INVALID);
    EXPECT_EQ(SurfaceImage(dc), nullptr);
    EXPECT_FALSE(BitBlt(dc, 0, 0, 5, 5, nullptr, 0, 0, DSTINVERT));
    EXPECT_FALSE(BitBlt(dc, 0, 0, 5, 5, canvas.dc(), 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(canvas.dc(), 0, 0, 5, 5, dc, 0, 0, SRCCOPY));
    EXPECT_EQ(InvertRect(dc, &r), 0);
    EXPECT_FALSE(DrawMadeRun(dc, 100000, [](size_t, size_t, SolidDrawing*) { return true; }));
    EXPECT_EQ(RecordedDrawings(dc)->size(), std::size(expected));
    EXPECT_EQ(RecordedDrawings(canvas.dc()), nullptr);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
    const int live = LiveGdiObjects();
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(LiveGdiObjects(), live - 1);
    EXPECT_EQ(RecordedDrawings(dc), nullptr);
}

// ------------------------------------------------------------ the worker pool

TEST(WorkerPool, WhatABandThrowsReachesTheCallerOnceEveryOtherBandIsDone) {
    gdibands::setBandCount(4);
    // Which bands throw: the caller's own, workers', all.
    const std::vector<std::vector<int>> throwing = {{0}, {1}, {3}, {1, 2}, {0, 1, 2, 3}};
    for (const std::vector<int>& thrown : throwing) {
        std::atomic<int> finished{0};
        auto band = [&](int k) {
            if (std::find(thrown.begin(), thrown.end(), k) != thrown.end())
                throw std::runtime_error("band " + std::to_string(k));
            finished.fetch_add(1);
        };
        std::string caught;
        try {
            gdibands::run(4, band);
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
        EXPECT_EQ(caught.rfind("band ", 0), 0u) << thrown.size();
        EXPECT_EQ(finished.load(), 4 - static_cast<int>(thrown.size()));
        // The pool is whole: the next pass runs every band.
        std::atomic<int> next{0};
        gdibands::run(4, [&](int) { next.fetch_add(1); });
        EXPECT_EQ(next.load(), 4);
    }
    gdibands::setBandCount(0);
}

TEST(WorkerPool, APieceThatThrowsEndsTheStepsOnEveryThread) {
    gdibands::setBandCount(4);
    for (bool parallel : {false, true}) {
        SCOPED_TRACE(parallel);
        gdibands::Steps steps;
        std::atomic<int> first{0}, last{0};
        steps.add(16, [&](size_t) { first.fetch_add(1); });
        steps.add(16, [&](size_t c) {
            if (c == 5)
                throw std::bad_alloc();
        });
        steps.add(16, [&](size_t) { last.fetch_add(1); });
        EXPECT_THROW(steps.run(parallel), std::bad_alloc);
        EXPECT_EQ(first.load(), 16); // a step is whole before the next begins
        EXPECT_EQ(last.load(), 0);
    }
    gdibands::setBandCount(0);
}

TEST(WorkerPool, StepsSeeWhatTheStepsBeforeThemWrote) {
    gdibands::setBandCount(4);
    for (bool parallel : {false, true}) {
        std::vector<int> a(64, 0), b(64, 0);
        gdibands::Steps steps;
        steps.add(64, [&](size_t c) { a[c] = static_cast<int>(c) + 1; });
        steps.add(64, [&](size_t c) { b[c] = a[63 - c] * 2; });
        steps.run(parallel);
        for (size_t c = 0; c < 64; ++c)
            ASSERT_EQ(b[c], static_cast<int>(64 - c) * 2) << parallel << " " << c;
    }
    gdibands::setBandCount(0);
}

TEST(WorkerPool, BandsHandedOutFromABandAreAFault) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    gdibands::setBandCount(2);
    std::atomic<int> inner{0};
    // With assertions on the program stops; without, the inner pass runs on its band's thread.
    EXPECT_DEBUG_DEATH(
        gdibands::run(2, [&](int) { gdibands::run(2, [&](int) { inner.fetch_add(1); }); }),
        "inside a band");
#ifdef NDEBUG
    EXPECT_EQ(inner.load(), 4);
#endif
    EXPECT_FALSE(gdibands::inBand());
    gdibands::setBandCount(0);
}

TEST(WorkerPool, TwoCallersAtOnceEachGetEveryBandDone) {
    gdibands::setBandCount(4);
    std::atomic<bool> wrong{false};
    auto caller = [&] {
        for (int pass = 0; pass < 200; ++pass) {
            std::array<std::atomic<int>, 4> done{};
            gdibands::run(4, [&](int k) { done[static_cast<size_t>(k)].fetch_add(1); });
            for (const std::atomic<int>& d : done)
                if (d.load() != 1)
                    wrong.store(true);
        }
    };
    std::thread other(caller);
    caller();
    other.join();
    EXPECT_FALSE(wrong.load());
    gdibands::setBandCount(0);
}

} // namespace

int main(int argc, char** argv) {
    // Must exist before the tests run, because Qt needs it for fonts and so for drawing text. It
    // takes its own options out of argv first and leaves the rest to the test framework.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
