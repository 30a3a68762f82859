// The spectrum window's redraw and a frame of thermal motion, the two things that happen at
// every change of a setting or every 50 ms tick:
// - BM_SpectrumRedraw: 600 modes between 100 and 4000 cm-1 at 1 cm-1 (about 4,000 points):
//   the curve summed and the plot drawn into an image of the window's plot size; once for each
//   line shape;
// - BM_ThermalFrame: a 200-atom molecule with its 594 modes all moving at once: one frame of
//   positions, on the calling thread alone.
// Counter: median_ms, the median over the iterations.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "app/vibphys.h"
#include "readers/modes.h"
#include "readers/readvibr.h"
#include "settings/style.h"
#include "ui/spectrum.h"
#include "ui/spectrum_plot.h"

namespace {

constexpr int kPlotWidth = 720, kPlotHeight = 320;

// Modes of n atoms: 3n - 6 of them, frequencies spread over 100 to 4000 cm-1, unit vectors.
TVibration MakeModes(int atoms) {
    std::mt19937 random(9);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    TVibration v;
    const int modes = 3 * atoms - 6;
    v.nModes = static_cast<int32_t>(modes);
    for (int k = 0; k < modes; ++k) {
        const float nu = 100.0f + 3900.0f * static_cast<float>(k) / static_cast<float>(modes);
        v.Frequency.push_back(nu);
        v.ForceConstant.push_back(forceConstantOf(nu, 1.5f));
        v.IRIntensity.push_back(100.0f * (unit(random) + 1.0f));
        v.ModeName.push_back({});
        double length = 0.0;
        std::vector<TPoint> d;
        for (int i = 0; i < atoms; ++i) {
            d.emplace_back(unit(random), unit(random), unit(random));
            length += d.back().x * d.back().x + d.back().y * d.back().y + d.back().z * d.back().z;
        }
        for (TPoint& p : d)
            v.Displacement.push_back(p * static_cast<float>(1.0 / std::sqrt(length)));
    }
    return v;
}

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times.empty() ? 0.0 : times[times.size() / 2];
}

void BM_SpectrumRedraw(benchmark::State& state) {
    const TVibration modes = MakeModes(202); // 600 modes
    SpectrumSettings settings;
    settings.shape = state.range(0) ? SpectrumShape::Gaussian : SpectrumShape::Lorentzian;
    QImage image(kPlotWidth, kPlotHeight, QImage::Format_RGB32);
    SpectrumLook look;
    look.current = 10;
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const SpectrumData data = computeSpectrum(modes, settings);
        QPainter painter(&image);
        drawSpectrum(painter, QRectF(0, 0, kPlotWidth, kPlotHeight), data, look);
        painter.end();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["median_ms"] = Median(times);
    state.SetLabel(state.range(0) ? "Gaussian" : "Lorentzian");
}
BENCHMARK(BM_SpectrumRedraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ThermalFrame(benchmark::State& state) {
    const int atoms = 200;
    const TVibration modes = MakeModes(atoms); // 594 modes
    MVibroStyle style;
    style.Mode = 3;
    style.Temperature = 300.0f;
    style.Thermal = 1;
    style.Pace = 1;
    const ThermalMotion motion(style, modes, atoms);
    std::vector<TPoint> rest(atoms, TPoint(0.0f, 0.0f, 0.0f)), out(atoms);
    std::vector<double> times;
    double t = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        motion.place(rest.data(), out.data(), t += 1.0);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["median_ms"] = Median(times);
    state.counters["modes"] = static_cast<double>(motion.modeCount());
}
BENCHMARK(BM_ThermalFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // text needs fonts
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
