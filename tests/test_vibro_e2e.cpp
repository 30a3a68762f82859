// A new user opens a Gaussian frequency output, reads its modes, picks one
// and holds the palette's fourth button to watch it vibrate.

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/kelvane.h"
#include "app/tools.h"
#include "app/vibrodia.h"
#include "model/molecule.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/testhooks.h"
#include "platform/window.h"
#include "readers/readvibr.h"
#include "readers/results.h"

namespace {

// The main window, with a record of the WM_VIBRATE words it is sent.
class WatchedWindow : public MWindow {
public:
    WatchedWindow() : MWindow(nullptr, "Kelvane") { OnMessage(WM_VIBRATE, &WatchedWindow::Watch); }
    void Watch(TMessage& msg) {
        Words.push_back(msg.WParam);
        IDVibrate(msg);
    }
    std::vector<WPARAM> Words;
};

double LargestShift(const std::vector<TPoint>& rest) {
    double largest = 0.0;
    for (size_t i = 0; i < rest.size() && i < MainMolecule.Atoms.size(); ++i)
        largest = std::max(largest, distance(MainMolecule.Atoms[i], rest[i]));
    return largest;
}

TEST(VibroEndToEnd, WaterFromTheExamplesVibratesWhileTheFourthButtonIsHeld) {
    MainMolecule.release();
    Vibro.release();
    auto* window = new WatchedWindow;
    ASSERT_TRUE(window->Create());
    ProcessPendingMessages();
    const HWND main = window->HWindow;
    window->FileParams.Type = 2; // GaussianOutput, as Options, Inputs sets it
    MessageBoxRecorder boxes;

    {
        ScopedFileDialogHook files(
            [](const std::string& pattern, const std::string&, std::string& chosen) {
                EXPECT_EQ(pattern, "*.out");
                chosen = std::string(KELVANE_SOURCE_DIR) + "/examples/water-freq.out";
                return true;
            });
        PostMessage(main, WM_COMMAND, CM_FILEOPEN, 0);
        ProcessPendingMessages();
    }
    ASSERT_EQ(MainMolecule.nAtoms, 3);

    // Vibration, Read opens the selection; the user picks the third mode.
    std::vector<std::string> lines;
    {
        ScopedModalDialogHook modal([&](TDialog& dialog) {
            EXPECT_EQ(ControlText(dialog, IDOK), "OK");
            ClickListLine(dialog, 350, 2);
            ClickControl(dialog, IDOK);
        });
        PostMessage(main, WM_COMMAND, CM_READVIBRATION, 0);
        ProcessPendingMessages();
    }
    ASSERT_TRUE(boxes.calls.empty()) << boxes.calls[0].text;
    ASSERT_EQ(Vibro.nModes, 3);
    EXPECT_EQ(Vibro.CurrentMode, 2);
    ASSERT_EQ(window->Tools->ButtonCount, 4);

    std::vector<TPoint> rest;
    for (const TAtom& a : MainMolecule.Atoms)
        rest.push_back(a);
    const QImage before = WindowScreenImage(main);

    // Hold the left mouse button on the fourth cell for about half a second:
    // the palette's 50 ms timer repeats the step about ten times meanwhile.
    const HWND palette = window->Tools->HWindow;
    SendMessage(palette, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(16, 3 * kToolWidth + 16));
    double largest = 0.0;
    QImage moving;
    for (int i = 0; i < 20; ++i) {
        RunMessageLoop(25);
        ProcessPendingMessages();
        const double shift = LargestShift(rest);
        if (shift > largest) {
            largest = shift;
            moving = WindowScreenImage(main);
        }
        EXPECT_EQ(window->PlotStyle.LabelAtoms, 0) << "labels while the atoms move";
    }
    SendMessage(palette, WM_LBUTTONUP, 0, MAKELONG(16, 3 * kToolWidth + 16));
    ProcessPendingMessages();

    // The palette sent one step per tick and one release at the end.
    ASSERT_GE(window->Words.size(), 4u);
    for (size_t i = 0; i + 1 < window->Words.size(); ++i)
        EXPECT_EQ(window->Words[i], 256u) << i;
    EXPECT_EQ(window->Words.back(), 0u);

    // With the default amplitude of 1 A the hydrogens swing by about half an
    // angstrom, and the picture with them; the release puts everything back.
    EXPECT_GT(largest, 0.3);
    EXPECT_LT(largest, 1.0);
    EXPECT_NE(moving, before);
    for (size_t i = 0; i < rest.size(); ++i) {
        EXPECT_EQ(MainMolecule.Atoms[i].x, rest[i].x) << i;
        EXPECT_EQ(MainMolecule.Atoms[i].y, rest[i].y) << i;
        EXPECT_EQ(MainMolecule.Atoms[i].z, rest[i].z) << i;
    }
    EXPECT_EQ(window->PlotStyle.LabelAtoms, 1);
    const QImage after = WindowScreenImage(main);
    EXPECT_EQ(after, before) << "the picture after the release differs from the one before";

    if (const char* shot = std::getenv("KELVANE_VIBRO_SHOT")) {
        moving.save(QString::fromLocal8Bit(shot) + "-moving.png");
        before.save(QString::fromLocal8Bit(shot) + "-rest.png");
    }
    delete window;
    ProcessPendingMessages();
    MainMolecule.release();
    Vibro.release();
    MoleculeLoaded = 0;
}

// Every other program's frequency job opens with its type from its content, and Vibration,
// Read lists its modes: an imaginary one with "i".
TEST(VibroEndToEnd, OtherProgramsFrequencyJobsOpenAndReadTheirModes) {
    struct Case {
        const char* file;
        int type;
        const char* firstLine;
    };
    const Case cases[] = {
        {"orca6_water_freq.out", InputOrcaOutput, "      1-A1   1601.20"},
        {"orca5_water_ts.out", InputOrcaOutput, "            1601.20i"},
        {"orca_water.hess", InputOrcaHessian, "             1601.20"},
        {"g16_water.fchk", InputGaussianFchk, "           1601.2000"},
        {"water.molden", InputMolden, "           1601.2000"},
        {"qchem_water_freq.out", InputQChemOutput, "             1601.20"},
        {"psi4_water_ts.out", InputPsi4Output, "        A1 512.3000i"},
        {"gamess_water_ts.out", InputGamessOutput, "        A1   512.30i"},
        {"firefly_water_raman.out", InputGamessOutput, "             512.30i"},
        {"nwchem_water_freq.out", InputNWChemOutput, "             1601.20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        MainMolecule.release();
        Vibro.release();
        auto* window = new WatchedWindow;
        ASSERT_TRUE(window->Create());
        ProcessPendingMessages();
        const HWND main = window->HWindow;
        window->FileParams.Type = InputXYZ;
        MessageBoxRecorder boxes;
        {
            ScopedFileDialogHook files(
                [&](const std::string&, const std::string&, std::string& chosen) {
                    chosen = std::string(KELVANE_TEST_DATA) + "/" + c.file;
                    return true;
                });
            PostMessage(main, WM_COMMAND, CM_FILEOPEN, 0);
            ProcessPendingMessages();
        }
        ASSERT_EQ(MainMolecule.nAtoms, 3);
        EXPECT_EQ(window->FileParams.Type, c.type);
        std::vector<std::string> lines;
        {
            ScopedModalDialogHook modal([&](TDialog& dialog) {
                auto* d = dynamic_cast<MVibroDialog*>(&dialog);
                ASSERT_NE(d, nullptr);
                for (int i = 0; i < d->ModeList->GetCount(); ++i)
                    lines.push_back(d->ModeList->GetString(i));
                ClickControl(dialog, IDOK);
            });
            PostMessage(main, WM_COMMAND, CM_READVIBRATION, 0);
            ProcessPendingMessages();
        }
        EXPECT_TRUE(boxes.calls.empty()) << (boxes.calls.empty() ? "" : boxes.calls[0].text);
        EXPECT_EQ(Vibro.nModes, 3);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], c.firstLine);
        EXPECT_EQ(window->Tools->ButtonCount, 4);
        delete window;
        ProcessPendingMessages();
    }
    MainMolecule.release();
    Vibro.release();
    MoleculeLoaded = 0;
}

} // namespace
