// Turning the picture with the mouse, in panes of 1000 x 800: one drag step
// (a mouse move with the left button held, through the pane's widget, to the
// end of the repaint it asks for) with the 32,767-atom lattice on 2 drawing
// threads and the 11,000-atom protein on 1 (the budgets are 16 ms and 8 ms);
// finding the atom under the cursor in the lattice's picture (budget 1 ms);
// and a hover move that changes nothing (no picture at all).
//
// Counters: median_ms and worst_ms of the steps; pick_us, the median time of
// one look-up; index_ms, making the index from a later picture (first_index_ms
// the first); pictures, what the
// hover moves drew (0).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/kelvane.h"
#include "model/chemistr.h"
#include "model/molecule.h"
#include "molgen.h"
#include "platform/gdi_bands.h"
#include "platform/resource.h"
#include "platform/testhooks.h"
#include "platform/window.h"
#include "platform/window_p.h"

namespace {

constexpr int kPaneWidth = 1000;
constexpr int kPaneHeight = 800;

std::string WriteXyz(const TMolecule& molecule, const std::string& path) {
    std::ofstream out(path);
    out << molecule.nAtoms << "\nbenchmark molecule\n";
    char line[512];
    for (const TAtom& a : molecule.Atoms) {
        std::snprintf(line, sizeof line, "%-2s %12.6f %12.6f %12.6f\n",
                      ChemistryInfo::symbolOf(a.Element), a.x, a.y, a.z);
        out << line;
    }
    return path;
}

const std::string& Folder() {
    static QTemporaryDir folder;
    static const std::string path = folder.path().toStdString();
    return path;
}

// The program's main window with the file open and its pane 1000 x 800.
struct Viewer {
    explicit Viewer(const std::string& file) {
        char none[1] = {0};
        MainRotation = TMatrix(1.0f);
        app = std::make_unique<MApp>("Kelvane Program ", nullptr, nullptr, none, SW_SHOWNORMAL);
        app->InitInstance();
        main = dynamic_cast<MWindow*>(app->MainWindow);
        main->openFile(file);
        ProcessPendingMessages(20000);
        RECT outer{}, client{}, pane{};
        GetWindowRect(main->HWindow, &outer);
        GetClientRect(main->HWindow, &client);
        GetClientRect(main->Plot[0]->HWindow, &pane);
        const int width = (outer.right - outer.left) + kPaneWidth - pane.right;
        const int height = (outer.bottom - outer.top) + kPaneHeight - pane.bottom;
        MoveWindow(main->HWindow, outer.left, outer.top, width, height, TRUE);
        ProcessPendingMessages(20000);
        widget = ClientWidget(main->Plot[0]->HWindow);
    }
    ~Viewer() {
        app.reset();
        ProcessPendingMessages();
    }
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
        ProcessPendingMessages(20000);
    }
    std::unique_ptr<MApp> app;
    MWindow* main = nullptr;
    QWidget* widget = nullptr;
};

void Report(benchmark::State& state, std::vector<double>& ms) {
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
    state.counters["atoms"] = MainMolecule.nAtoms;
}

void BM_DragStep(benchmark::State& state, const std::string& file, int bands) {
    gdibands::setBandCount(bands);
    Viewer viewer(file);
    RECT pane{};
    GetClientRect(viewer.main->Plot[0]->HWindow, &pane);
    if (pane.right != kPaneWidth || pane.bottom != kPaneHeight) {
        state.SkipWithError("the pane is not 1000 x 800");
        return;
    }
    QPoint at(100, 400);
    viewer.Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
    std::vector<double> ms;
    const unsigned long before = viewer.main->Plot[0]->Pictures;
    for (auto _ : state) {
        at += QPoint(4, 1);
        if (at.x() > 900)
            at = QPoint(100, 400);
        const auto start = std::chrono::steady_clock::now();
        viewer.Mouse(QEvent::MouseMove, at, Qt::LeftButton);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    state.counters["pictures_per_step"] =
        static_cast<double>(viewer.main->Plot[0]->Pictures - before) /
        static_cast<double>(ms.size());
    viewer.Mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    Report(state, ms);
    state.counters["bands"] = gdibands::bandCount();
    gdibands::setBandCount(0);
}

void BM_Pick(benchmark::State& state, const std::string& file) {
    Viewer viewer(file);
    // The index is made from the last picture when first asked for: the first look-up after a
    // paint pays for it.
    const auto made = std::chrono::steady_clock::now();
    const TScreenIndex& index = viewer.main->Plot[0]->Atoms();
    state.counters["first_index_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - made).count();
    // Later pictures make it again in the memory the first one had.
    std::vector<double> builds;
    for (int k = 0; k < 21; ++k) {
        InvalidateRect(viewer.main->Plot[0]->HWindow, nullptr, FALSE);
        ProcessPendingMessages(20000);
        const auto start = std::chrono::steady_clock::now();
        viewer.main->Plot[0]->Atoms();
        builds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(builds.begin(), builds.end());
    state.counters["index_ms"] = builds[builds.size() / 2];
    std::mt19937 random(7u);
    std::uniform_real_distribution<double> x(0, kPaneWidth), y(0, kPaneHeight);
    std::vector<double> us;
    int found = 0;
    for (auto _ : state) {
        const double px = x(random), py = y(random);
        const auto start = std::chrono::steady_clock::now();
        const int atom = index.atomAt(px, py);
        us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
        found += atom >= 0;
        benchmark::DoNotOptimize(atom);
    }
    std::sort(us.begin(), us.end());
    state.counters["pick_us"] = us[us.size() / 2];
    state.counters["found"] = found;
    // Hover moves over the picture that find the same atom, or none, draw nothing.
    const unsigned long before = viewer.main->Plot[0]->Pictures;
    for (int k = 0; k < 50; ++k)
        viewer.Mouse(QEvent::MouseMove, QPoint(2 + k % 2, 2), Qt::NoButton);
    state.counters["pictures"] = static_cast<double>(viewer.main->Plot[0]->Pictures - before);
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings of the user are neither read nor changed.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    RegisterProgramResources();
    TMolecule lattice, protein;
    MakeLattice(lattice, 32767);
    MakeProtein(protein, 11000);
    const std::string latticeFile = WriteXyz(lattice, Folder() + "/lattice32767.xyz");
    const std::string proteinFile = WriteXyz(protein, Folder() + "/protein11000.xyz");
    benchmark::RegisterBenchmark("DragStep/lattice32767/bands:2",
                                 [&](benchmark::State& s) { BM_DragStep(s, latticeFile, 2); })
        ->Iterations(100)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DragStep/protein11000/bands:1",
                                 [&](benchmark::State& s) { BM_DragStep(s, proteinFile, 1); })
        ->Iterations(100)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Pick/lattice32767",
                                 [&](benchmark::State& s) { BM_Pick(s, latticeFile); })
        ->Iterations(10000)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
