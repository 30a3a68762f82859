// One tick of a held rotation button with an 11,000-atom molecule (and the
// 32,767-atom and million-atom lattices) on show in panes of 1000 x 800:
// the time from the palette's step message to the end of the panes' repaint,
// which must stay well under the 50 ms between ticks. The molecule is opened
// through File Open like a user's file; each iteration is one tick.
//
// Counters: median_ms and worst_ms over the ticks, and worst_share, the worst
// tick as a share of the 50 ms period (below 1: every tick answered before the
// next one); bands, the threads that draw a pane's picture (the machine's cores,
// and one for comparison).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/kelvane.h"
#include "app/tools.h"
#include "model/chemistr.h"
#include "model/molecule.h"
#include "molgen.h"
#include "platform/gdi_bands.h"
#include "platform/menu.h"
#include "platform/resource.h"
#include "platform/testhooks.h"
#include "platform/window.h"

namespace {

constexpr double kTickMs = 50.0;
// Each pane is drawn at the size of the other benchmarks' pictures.
constexpr int kPaneWidth = 1000;
constexpr int kPaneHeight = 800;

enum Kind { Protein, Lattice };

// The molecules ticked: an 11,000-atom protein and the largest lattice.
struct Molecule {
    const char* name;
    Kind kind;
    int atoms;
};
constexpr Molecule Molecules[] = {{"protein11000", Protein, 11000},
                                  {"lattice32767", Lattice, 32767},
                                  {"lattice1000000", Lattice, 1000000}};
constexpr int kLargeAtoms = 100000; // ticked fewer times, and not in stereo

std::string WriteMolecule(const std::string& folder, const Molecule& m) {
    TMolecule molecule;
    if (m.kind == Protein)
        MakeProtein(molecule, m.atoms);
    else
        MakeLattice(molecule, m.atoms);
    const std::string path = folder + "/" + m.name + ".xyz";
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

// The program's main window with the molecule open and the X button held
// with the left mouse button; ticks come from the benchmark alone.
struct Viewer {
    explicit Viewer(const std::string& file, bool stereo) {
        char none[1] = {0};
        MainRotation = TMatrix(1.0f);
        app = std::make_unique<MApp>("Kelvane Program ", nullptr, nullptr, none, SW_SHOWNORMAL);
        app->HAccTable = LoadAccelerators(nullptr, "MenuAccelerator");
        app->InitInstance();
        main = dynamic_cast<MWindow*>(app->MainWindow);
        {
            ScopedFileDialogHook hook(
                [&](const std::string&, const std::string&, std::string& chosen) {
                    chosen = file;
                    return true;
                });
            SendMessage(main->HWindow, WM_COMMAND, CM_FILEOPEN, 0);
        }
        if (stereo)
            SendMessage(main->HWindow, WM_COMMAND, CM_STEREO, 0);
        ProcessPendingMessages(20000);
        RECT outer{}, client{};
        GetWindowRect(main->HWindow, &outer);
        GetClientRect(main->HWindow, &client);
        const int frameWidth = (outer.right - outer.left) - (client.right - client.left);
        const int frameHeight = (outer.bottom - outer.top) - (client.bottom - client.top);
        const int panes = stereo ? 2 : 1;
        int width = panes * kPaneWidth + kToolWidth + frameWidth;
        int height = kPaneHeight + frameHeight;
        MoveWindow(main->HWindow, outer.left, outer.top, width, height, TRUE);
        ProcessPendingMessages(20000);
        // The panes' own edges take a little of the window's area: grow it by what is missing.
        RECT pane{};
        GetClientRect(main->Plot[0]->HWindow, &pane);
        width += panes * (kPaneWidth - (pane.right - pane.left));
        height += kPaneHeight - (pane.bottom - pane.top);
        MoveWindow(main->HWindow, outer.left, outer.top, width, height, TRUE);
        ProcessPendingMessages(20000);
        KillTimer(main->Tools->HWindow, 0);
        SendMessage(main->Tools->HWindow, WM_LBUTTONDOWN, 0, MAKELONG(10, 10));
        ProcessPendingMessages(20000);
    }
    ~Viewer() {
        SendMessage(main->Tools->HWindow, WM_LBUTTONUP, 0, MAKELONG(10, 10));
        ProcessPendingMessages(20000);
        app.reset();
        ProcessPendingMessages();
    }
    // One tick: the palette posts its step, the main window turns the
    // picture and the panes repaint.
    void Tick() {
        SendMessage(main->Tools->HWindow, WM_TIMER, 0, 0);
        ProcessPendingMessages(20000);
    }
    std::unique_ptr<MApp> app;
    MWindow* main = nullptr;
};

std::string FileOf(const Molecule& m) {
    static QTemporaryDir folder;
    return WriteMolecule(folder.path().toStdString(), m);
}

void BM_HeldRotationTick(benchmark::State& state, const Molecule& m, bool stereo) {
    Viewer viewer(FileOf(m), stereo);
    if (MainMolecule.nAtoms != m.atoms) {
        state.SkipWithError("the benchmark molecule did not open");
        return;
    }
    RECT pane{};
    GetClientRect(viewer.main->Plot[0]->HWindow, &pane);
    if (pane.right - pane.left != kPaneWidth || pane.bottom - pane.top != kPaneHeight) {
        state.SkipWithError("the pane is not 1000 x 800");
        return;
    }
    // A tick must really repaint: the picture turns.
    const QImage before = WindowScreenImage(viewer.main->Plot[0]->HWindow);
    viewer.Tick();
    if (WindowScreenImage(viewer.main->Plot[0]->HWindow) == before) {
        state.SkipWithError("a tick did not change the picture");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        viewer.Tick();
        const auto end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
    state.counters["worst_share"] = ms.back() / kTickMs;
    state.counters["atoms"] = MainMolecule.nAtoms;
    state.counters["bonds"] = MainMolecule.nBonds;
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
    const int cores = gdibands::bandCount();
    std::vector<int> counts{cores};
    if (cores > 1)
        counts.push_back(1);
    for (const Molecule& m : Molecules)
        for (bool stereo : {false, true})
            for (int bands : counts) {
                if (m.atoms >= kLargeAtoms && stereo)
                    continue;
                const std::string name = std::string("HeldRotationTick/") + m.name +
                                         (stereo ? "/stereo" : "") +
                                         "/bands:" + std::to_string(bands);
                benchmark::RegisterBenchmark(name.c_str(),
                                             [&m, stereo, bands](benchmark::State& state) {
                                                 gdibands::setBandCount(bands);
                                                 BM_HeldRotationTick(state, m, stereo);
                                                 state.counters["bands"] = gdibands::bandCount();
                                                 gdibands::setBandCount(0);
                                             })
                    ->Iterations(m.atoms >= kLargeAtoms ? 30 : 100)
                    ->Unit(benchmark::kMillisecond);
            }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
