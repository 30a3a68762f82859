// One drawing pass of a large picture: 11,000 outlined circles and 11,000
// short lines, 6 pixels wide or 1 pixel as bonds are in pictures of 11,000
// atoms and more, into a 1000 x 800 memory surface, every shape with its own
// pen and brush created, selected, used, reselected and deleted, as the
// program's shapes do. The same picture through QPainter, without and with
// antialiasing, gives the ratio. The pass is drawn at once and, held as a
// shape list's drawing is, in bands by the machine's cores (counter bands).
// Figure: the time per pass; the program's goal is under 8 ms at a 3-pixel
// radius. Build Release to measure.

#include <benchmark/benchmark.h>

#include <QBrush>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <random>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi_bands.h"
#include "platform/testhooks.h"

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 800;
constexpr int kShapes = 11000;

struct Picture {
    struct Circle {
        int x, y, color;
    };
    struct Line {
        int x0, y0, x1, y1, color;
    };
    std::vector<Circle> circles;
    std::vector<Line> lines;
};

// Built on the first call and shared, so GDI and QPainter draw identical shapes. All values come
// from one seeded generator, so adding or reordering a draw changes the whole picture.
const Picture& picture() {
    static const Picture p = [] {
        Picture pic;
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> x(0, kWidth - 1), y(0, kHeight - 1), element(1, 103);
        // Angles cover a full turn, and lengths are 10 to 20 pixels.
        std::uniform_real_distribution<double> angle(0.0, 6.283185307179586), length(10.0, 20.0);
        for (int i = 0; i < kShapes; ++i) {
            pic.circles.push_back({x(random), y(random), element(random)});
            const int x0 = x(random), y0 = y(random);
            const double a = angle(random), l = length(random);
            // The end point is not limited to the surface: from x0 = 995 a line of length 15 at
            // angle 0 ends at 1010, past the last column 999, so clipping is part of the load.
            pic.lines.push_back({x0, y0, x0 + static_cast<int>(l * std::cos(a)),
                                 y0 + static_cast<int>(l * std::sin(a)), element(random)});
        }
        return pic;
    }();
    return p;
}

// Passed as the second benchmark argument, so the numbers appear in the run names.
enum Shapes { Both = 0, CirclesOnly = 1, LinesOnly = 2 };

// Creating and deleting the pen and brush for each circle is part of what is measured. Both old
// objects are selected again before the deletes, because GDI does not delete a pen or brush that
// is in use.
void drawCircles(HDC dc, int radius) {
    for (const Picture::Circle& c : picture().circles) {
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
        HPEN oldPen = SelectObject(dc, pen);
        HBRUSH brush = CreateSolidBrush(PALETTEINDEX(static_cast<WORD>(c.color)));
        HBRUSH oldBrush = SelectObject(dc, brush);
        // The box is 2 * radius wide and high, 6 pixels at radius 3, the same size as the QRect in
        // BM_QPainterPass.
        Ellipse(dc, c.x - radius, c.y - radius, c.x + radius, c.y + radius);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(brush);
        DeleteObject(pen);
    }
}

void drawLines(HDC dc, int width) {
    for (const Picture::Line& l : picture().lines) {
        HPEN pen = CreatePen(PS_SOLID, width, PALETTEINDEX(static_cast<WORD>(l.color)));
        HPEN oldPen = SelectObject(dc, pen);
        MoveTo(dc, l.x0, l.y0);
        LineTo(dc, l.x1, l.y1);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
}

// Args: radius, shapes, line width, bands (0: drawn at once, else held and drawn in the
// machine's cores' bands).
void BM_SurfacePass(benchmark::State& state) {
    const int radius = static_cast<int>(state.range(0));
    const auto shapes = static_cast<Shapes>(state.range(1));
    const int width = static_cast<int>(state.range(2));
    const bool held = state.range(3) != 0;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, kWidth, kHeight);
    HBITMAP old = SelectObject(dc, bitmap);
    for (auto _ : state) {
        BitBlt(dc, 0, 0, kWidth, kHeight, nullptr, 0, 0, WHITENESS);
        if (held) {
            BeginDrawingBatch(dc);
        }
        if (shapes != LinesOnly) {
            drawCircles(dc, radius);
        }
        if (shapes != CirclesOnly) {
            drawLines(dc, width);
        }
        if (held) {
            EndDrawingBatch(dc);
        }
        benchmark::DoNotOptimize(SurfaceImage(dc)->constBits());
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    state.counters["bands"] = held ? gdibands::bandCount() : 1;
}

// Args: radius, antialiasing, line width.
void BM_QPainterPass(benchmark::State& state) {
    const int radius = static_cast<int>(state.range(0));
    const int width = static_cast<int>(state.range(2));
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(0xFFFFFFFF);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, state.range(1) != 0);
        for (const Picture::Circle& c : picture().circles) {
            painter.setPen(QPen(QColor(0, 0, 255), 1));
            painter.setBrush(QBrush(QColor(PaletteColor(c.color))));
            painter.drawEllipse(QRect(c.x - radius, c.y - radius, 2 * radius, 2 * radius));
        }
        painter.setBrush(Qt::NoBrush);
        for (const Picture::Line& l : picture().lines) {
            painter.setPen(QPen(QColor(PaletteColor(l.color)), width, Qt::SolidLine, Qt::RoundCap,
                                Qt::RoundJoin));
            painter.drawLine(l.x0, l.y0, l.x1, l.y1);
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// Labels as the program draws them, transparent and anchored at left +
// bottom: the figure is the time per 1,000 labels.
void BM_Labels(benchmark::State& state) {
    int argc = 1;
    char name[] = "bench_surface";
    char* argv[] = {name, nullptr};
    // Qt needs an application object to draw text, and BENCHMARK_MAIN creates none. The first call
    // makes a static one, and later calls find qGuiApp set. The platform is chosen before
    // construction, when Qt reads it.
    if (qGuiApp == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(argc, argv);
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, kWidth, kHeight);
    HBITMAP old = SelectObject(dc, bitmap);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // Takes the first 1000 of the 11,000 circles as anchors, so the index stays in range
            // as long as kShapes is at least 1000.
            const Picture::Circle& c = picture().circles[static_cast<size_t>(i)];
            // Mode and alignment are set again for each label, so their cost is included.
            SetBkMode(dc, TRANSPARENT);
            SetTextAlign(dc, TA_LEFT | TA_BOTTOM);
            // Two pixels right of the circle's centre and two above it; the 3 is the length of the
            // text.
            TextOut(dc, c.x + 2, c.y - 2, "C12", 3);
        }
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

} // namespace

BENCHMARK(BM_Labels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurfacePass)
    ->ArgNames({"radius", "shapes", "width", "held"})
    ->ArgsProduct({{3}, {Both, CirclesOnly, LinesOnly}, {6, 1}, {0, 1}})
    ->ArgsProduct({{12}, {Both, CirclesOnly}, {6}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPainterPass)
    ->ArgNames({"radius", "aa", "width"})
    ->Args({3, 0, 6})
    ->Args({3, 1, 6})
    ->Args({3, 0, 1})
    ->Args({3, 1, 1})
    ->Args({12, 0, 6})
    ->Args({12, 1, 6})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
