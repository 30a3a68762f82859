// Start-up and Options, Save with a large kelvane.ini: the program's main
// window is created (which loads every setting) and, for Save, a setting is
// changed and the Save command writes the file. Each settings file is 10 MB with the program's own
// keys last, so every key is looked up past all of it.
//
// Counters: median_ms over the iterations, and vs_small, the median as a
// multiple of the same step with a settings file of the program's keys alone.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/kelvane.h"
#include "platform/menu.h"
#include "platform/resource.h"
#include "platform/testhooks.h"
#include "platform/window.h"

namespace {

constexpr std::size_t kLargeBytes = 10 * 1000 * 1000;

const char* const kProgramKeys = "[PLOT]\nBondColor=2\nBondWidth=8\nSphereFactor=25\nAngle=150\n"
                                 "StereoAngle=400\nShowAtoms=1\nShowHydrogens=0\nShowBonds=1\n"
                                 "LabelAtoms=0\n[VIBRO]\nMode=1\nAmplitude=200\n"
                                 "Temperature=30000\nQuants=100\nPhase=4000\n[FILE]\nType=PDB\n"
                                 "[CHEMISTRY]\nBondFudge=120\nAtomRadii=6,80,190;\n";

// The padding that comes before the program's keys.
std::string Padding(const std::string& shape) {
    std::string text;
    text.reserve(kLargeBytes + 100);
    if (shape == "keys") { // one foreign section of ordinary keys
        text += "[Other]\n";
        for (int i = 0; text.size() < kLargeBytes; ++i)
            text += "SomeKey" + std::to_string(i) + "=a value of an ordinary length\n";
    } else if (shape == "short") { // the shortest key lines
        text += "[PLOT]\n";
        while (text.size() < kLargeBytes)
            text += "a=1\n";
    } else if (shape == "sections") { // a section a line
        while (text.size() < kLargeBytes)
            text += "[s]\n";
    } else if (shape == "line") { // one line
        text += "; " + std::string(kLargeBytes, 'x') + "\n";
    }
    return text;
}

std::string ConfigFolder() {
    static QTemporaryDir folder;
    return folder.path().toStdString();
}

std::string IniPath() {
    return ConfigFolder() + "/kelvane/kelvane.ini";
}

void WriteIni(const std::string& shape) {
    QDir().mkpath(QString::fromStdString(ConfigFolder() + "/kelvane"));
    std::ofstream(IniPath(), std::ios::binary | std::ios::trunc) << Padding(shape) << kProgramKeys;
}

struct Program {
    Program() {
        char none[1] = {0};
        app = std::make_unique<MApp>("Kelvane Program ", nullptr, nullptr, none, SW_SHOWNORMAL);
        app->InitInstance();
        main = dynamic_cast<MWindow*>(app->MainWindow);
    }
    ~Program() {
        app.reset();
        ProcessPendingMessages();
    }
    std::unique_ptr<MApp> app;
    MWindow* main = nullptr;
};

double Milliseconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Medians of the small file, by step, for the vs_small ratio.
std::map<std::string, double>& SmallMedians() {
    static std::map<std::string, double> medians;
    return medians;
}

void Report(benchmark::State& state, const std::string& step, const std::string& shape,
            std::vector<double>& ms) {
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    state.counters["median_ms"] = median;
    if (shape == "small")
        SmallMedians()[step] = median;
    else if (SmallMedians().count(step) != 0)
        state.counters["vs_small"] = median / SmallMedians()[step];
}

void BM_Start(benchmark::State& state, std::string shape) {
    WriteIni(shape);
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Program program;
        ms.push_back(Milliseconds(start));
        if (program.main == nullptr || program.main->FileParams.Type != 1) {
            state.SkipWithError("the settings were not read");
            return;
        }
    }
    Report(state, "start", shape, ms);
}

void BM_Save(benchmark::State& state, std::string shape) {
    WriteIni(shape);
    Program program;
    std::vector<double> ms;
    for (auto _ : state) {
        program.main->PlotStyle.BondColor ^= 1; // so that every Save writes
        const auto start = std::chrono::steady_clock::now();
        SendMessage(program.main->HWindow, WM_COMMAND, CM_SAVEOPTIONS, 0);
        ms.push_back(Milliseconds(start));
    }
    Report(state, "save", shape, ms);
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings of the user are neither read nor changed.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(ConfigFolder()));
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    RegisterProgramResources();
    for (const char* shape : {"small", "keys", "short", "sections", "line"}) {
        benchmark::RegisterBenchmark((std::string("Start/") + shape).c_str(), BM_Start, shape)
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Save/") + shape).c_str(), BM_Save, shape)
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
