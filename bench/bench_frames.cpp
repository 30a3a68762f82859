// Playing a trajectory of 1,814 frames of 40 atoms in a pane of 1000 x 800: the cost of one
// step (the play timer's tick, the frame placed with its bonds, the pane's repaint), which must
// stay under the 20 ms between ticks for 50 frames a second, and the pace the real timer gives.
//
// Counters: median_ms and worst_ms of a step, fps_possible (1000 / median_ms) and worst_share
// (the worst step as a share of the 20 ms period); for the timed play, fps, the frames shown a
// second over 250 ticks of the real timer.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/kelvane.h"
#include "model/chemistr.h"
#include "model/frames.h"
#include "model/molecule.h"
#include "molgen.h"
#include "platform/resource.h"
#include "platform/testhooks.h"
#include "platform/window.h"

namespace {

constexpr int kFrames = 1814;
constexpr int kAtoms = 40;
// Only the divisor of worst_share: nothing here passes it to the program, whose own timer sets the
// real pace.
constexpr double kPeriodMs = 20.0;
constexpr int kPaneWidth = 1000;
constexpr int kPaneHeight = 800;

// The molecule as a file to open, and its trajectory: every atom wanders a little.
struct Trajectory {
    std::string path;
    TFrames frames;
};

// The file holds the atoms at rest and the frames hold them displaced, with the same atoms in the
// same order in both.
Trajectory MakeTrajectory(const std::string& folder) {
    TMolecule molecule;
    MakeProtein(molecule, kAtoms);
    Trajectory t;
    t.path = folder + "/protein40.xyz";
    std::ofstream out(t.path);
    out << molecule.nAtoms << "\nbenchmark trajectory\n";
    char line[512];
    for (const TAtom& a : molecule.Atoms) {
        std::snprintf(line, sizeof line, "%-2s %12.6f %12.6f %12.6f\n",
                      ChemistryInfo::symbolOf(a.Element), a.x, a.y, a.z);
        out << line;
    }
    out.close();
    // Each frame is displaced from this copy, not from the frame before, so shifts don't add up
    // over the 1,814 frames.
    const std::vector<TAtom> rest = molecule.Atoms;
    for (int k = 0; k < kFrames; ++k) {
        for (int i = 0; i < kAtoms; ++i) {
            const std::size_t j = static_cast<std::size_t>(i);
            // The atom's number is its phase, so neighbours move differently and bond lengths
            // change from frame to frame. For k = 0 and i = 1, s is 0.2 * sin(1) = 0.168 and the
            // atom moves by (0.168, -0.168, 0.084).
            const float s = static_cast<float>(0.2 * std::sin(0.05 * k + i));
            // Assigning through the TPoint base changes the coordinates alone; the element stays.
            static_cast<TPoint&>(molecule.Atoms[j]) = rest[j] + TPoint(s, -s, 0.5f * s);
        }
        t.frames.add(molecule, -100.0 + 0.001 * std::cos(0.01 * k));
    }
    return t;
}

// The program's main window with the molecule open, the trajectory loaded and the pane brought to
// size. The constructor opens the file before it hands over the frames, which belong to that
// molecule.
struct Player {
    explicit Player(const Trajectory& t) {
        char none[1] = {0};
        // A global that outlives the window: setting it here gives each Player the same starting
        // view.
        MainRotation = TMatrix(1.0f);
        app = std::make_unique<MApp>("Kelvane Program ", nullptr, nullptr, none, SW_SHOWNORMAL);
        app->HAccTable = LoadAccelerators(nullptr, "MenuAccelerator");
        app->InitInstance();
        main = dynamic_cast<MWindow*>(app->MainWindow);
        {
            // Answers the file dialog with the trajectory's path, so that File Open runs through
            // its menu command without a user. The block ends the hook once the command has
            // returned.
            ScopedFileDialogHook hook(
                [&](const std::string&, const std::string&, std::string& chosen) {
                    chosen = t.path;
                    return true;
                });
            SendMessage(main->HWindow, WM_COMMAND, CM_FILEOPEN, 0);
        }
        main->takeFrames(t.frames);
        ProcessPendingMessages(20000);
        RECT outer{}, client{}, pane{};
        GetWindowRect(main->HWindow, &outer);
        GetClientRect(main->HWindow, &client);
        // A first estimate from the window's borders and the tool width. The second move adds what
        // the pane still lacks: if it came out 990 wide, the window grows by 10.
        int width = kPaneWidth + kToolWidth + (outer.right - outer.left) - client.right;
        int height = kPaneHeight + (outer.bottom - outer.top) - client.bottom;
        MoveWindow(main->HWindow, outer.left, outer.top, width, height, TRUE);
        ProcessPendingMessages(20000);
        GetClientRect(main->Plot[0]->HWindow, &pane);
        width += kPaneWidth - pane.right;
        height += kPaneHeight - pane.bottom;
        MoveWindow(main->HWindow, outer.left, outer.top, width, height, TRUE);
        ProcessPendingMessages(20000);
    }
    ~Player() {
        app.reset();
        ProcessPendingMessages();
    }
    // Playing from the first frame, the ticks from the benchmark alone.
    void rewind() {
        main->playFrames(false);
        main->showFrame(0);
        main->playFrames(true);
        // playFrames(true) leaves the window playing; without its timer, no tick of its own can
        // slip in between the measured ones.
        KillTimer(main->HWindow, MWindow::kFrameTimer);
        ProcessPendingMessages(20000);
    }
    // SendMessage returns after the window has handled the tick; the repaint that it asks for is
    // done while the pending messages are processed, so both fall within the measured time.
    void tick() {
        SendMessage(main->HWindow, WM_TIMER, MWindow::kFrameTimer, 0);
        ProcessPendingMessages(20000);
    }
    std::unique_ptr<MApp> app;
    MWindow* main = nullptr;
};

const Trajectory& SharedTrajectory() {
    // Static, so the folder and its file last for every Player, and the trajectory is made only
    // once.
    static QTemporaryDir folder;
    static const Trajectory t = MakeTrajectory(folder.path().toStdString());
    return t;
}

void BM_FrameStep(benchmark::State& state) {
    Player player(SharedTrajectory());
    if (player.main->Frames.count() != kFrames || MainMolecule.nAtoms != kAtoms) {
        state.SkipWithError("the trajectory did not open");
        return;
    }
    player.rewind();
    // One untimed tick must both advance the frame and change the picture; otherwise the loop
    // would time steps that draw nothing.
    const QImage before = WindowScreenImage(player.main->Plot[0]->HWindow);
    player.tick();
    if (player.main->CurrentFrame != 1 ||
        WindowScreenImage(player.main->Plot[0]->HWindow) == before) {
        state.SkipWithError("a tick did not show the next frame");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        // The 2,000 iterations outnumber the frames, so playing may end during the run. The
        // restart is kept out of the benchmark's time and out of ms.
        if (!player.main->Playing) {
            state.PauseTiming();
            player.rewind();
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        player.tick();
        const auto end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
    state.counters["fps_possible"] = 1000.0 / ms[ms.size() / 2];
    // Above 1 the slowest step overran its tick: 25 ms gives 1.25.
    state.counters["worst_share"] = ms.back() / kPeriodMs;
}

// 250 ticks of the real play timer, from the button's press to the 251st frame on show.
void BM_TimedPlay(benchmark::State& state) {
    Player player(SharedTrajectory());
    constexpr int kTicks = 250;
    double fps = 0.0;
    for (auto _ : state) {
        player.main->playFrames(false);
        // The same start as rewind(), but here the timer is left running, since its pace is what
        // is measured.
        player.main->showFrame(0);
        ProcessPendingMessages(20000);
        QElapsedTimer clock;
        clock.start();
        player.main->playFrames(true);
        // Timer ticks arrive through this event processing. At 250 ticks in 5,000 ms, fps is 250 *
        // 1000 / 5000 = 50.
        while (player.main->CurrentFrame < kTicks && player.main->Playing)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        fps = kTicks * 1000.0 / static_cast<double>(clock.elapsed());
        player.main->playFrames(false);
    }
    state.counters["fps"] = fps;
}

} // namespace

int main(int argc, char** argv) {
    // Set before the QApplication, which reads it when it is constructed; a platform chosen by the
    // user is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A temporary settings folder keeps the user's settings out of the run.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    // Each benchmark closes its main window at the end, which must not make Qt quit before the
    // next one.
    QApplication::setQuitOnLastWindowClosed(false);
    RegisterProgramResources();
    benchmark::RegisterBenchmark("FrameStep/protein40/frames:1814", BM_FrameStep)
        ->Iterations(2000)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TimedPlay/protein40/ticks:250", BM_TimedPlay)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
