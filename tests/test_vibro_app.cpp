// The Vibration menu's commands, the animation of a mode and the mode
// selection dialog, driven through the main window headless.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeWidget>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/kelvane.h"
#include "app/tools.h"
#include "app/vibphys.h"
#include "app/vibrodia.h"
#include "model/frames.h"
#include "model/molecule.h"
#include "platform/dialog.h"
#include "platform/help.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/resource.h"
#include "platform/testhooks.h"
#include "platform/window.h"
#include "readers/readvibr.h"
#include "ui/spectrum_window_p.h"
#include "ui/statusbar.h"

namespace {

// Word parameters of WM_VIBRATE: high byte 1 while held, 0 at the release;
// the low byte is the mouse button.
constexpr WPARAM kStepLeft = 256;
constexpr WPARAM kStepRight = 257;
constexpr WPARAM kRelease = 0;

// Sine of 60 and also of 120 degrees, so with a Phase of 60 the frames run through +, +, 0, -, -,
// 0 times this value.
constexpr float kSin60 = 0.8660254f;

std::string ExamplePath(const char* name) {
    return std::string(KELVANE_SOURCE_DIR) + "/examples/" + name;
}

// Two right-aligned columns of 10 characters plus the terminator make up the 21. For "B2" and
// "3751.3898" the line has 8 blanks before B2 and 1 before the number.
std::array<char, 21> ModeLine(const char* symmetry, const char* frequency) {
    std::array<char, 21> line{};
    std::snprintf(line.data(), line.size(), "%10s%10s", symmetry, frequency);
    return line;
}

struct AtomAt {
    int16_t element;
    TPoint position;
};

void SetMolecule(const std::vector<AtomAt>& atoms) {
    ASSERT_TRUE(MainMolecule.allocate(static_cast<int>(atoms.size())));
    for (size_t i = 0; i < atoms.size(); ++i) {
        static_cast<TPoint&>(MainMolecule.Atoms[i]) = atoms[i].position;
        MainMolecule.Atoms[i].Element = atoms[i].element;
    }
    MoleculeLoaded = 1;
}

// A bent triatomic with three modes of distinct vectors, as the reader
// would leave them.
void LoadTriatomic() {
    SetMolecule({{8, TPoint(0.0f, 0.0f, 0.119262f)},
                 {1, TPoint(0.0f, 0.763239f, -0.477047f)},
                 {1, TPoint(0.0f, -0.763239f, -0.477047f)}});
    Vibro.release();
    Vibro.Molecule = &MainMolecule;
    Vibro.nModes = 3;
    // Vectors are stored mode after mode, one per atom, so atom i of mode m has the index 3 m + i.
    // Mode 1 owns entries 3 to 5.
    Vibro.Displacement = {TPoint(0.0f, 0.0f, -0.07005f),      TPoint(0.0f, 0.55039f, 0.55584f),
                          TPoint(0.0f, -0.55039f, 0.55584f),  TPoint(0.0f, 0.05572f, 0.0f),
                          TPoint(0.0f, -0.44217f, -0.43427f), TPoint(0.0f, -0.44217f, 0.43427f),
                          TPoint(-0.06594f, 0.0f, 0.0f),      TPoint(0.52324f, 0.0f, 0.1f),
                          TPoint(0.52324f, 0.0f, -0.1f)};
    Vibro.ModeName = {ModeLine("A1", "1601.2044"), ModeLine("A1", "3651.3932"),
                      ModeLine("B2", "3751.3898")};
    Vibro.ForceConstant = {1.6207f, 8.2820f, 8.9657f};
    Vibro.Frequency = {1601.2044f, 3651.3932f, 3751.3898f};
    Vibro.CurrentMode = 0;
}

// A molecule of 4 atoms and its 6 modes "M1" ... "M6".
void LoadSixModes() {
    SetMolecule({{6, TPoint(0.0f, 0.0f, 0.0f)},
                 {8, TPoint(1.2f, 0.0f, 0.0f)},
                 {1, TPoint(-0.6f, 0.9f, 0.0f)},
                 {1, TPoint(-0.6f, -0.9f, 0.0f)}});
    // The loop below appends to the tables, so whatever an earlier case left in them has to go
    // first.
    Vibro.release();
    Vibro.Molecule = &MainMolecule;
    Vibro.nModes = 6;
    // 6 modes times 4 atoms. The vectors are all alike because the tests that use them look at the
    // list and the chosen mode, not at the motion.
    Vibro.Displacement.assign(24, TPoint(0.1f, 0.0f, 0.0f));
    for (int k = 0; k < 6; ++k) {
        const std::string symmetry = "M" + std::to_string(k + 1);
        const std::string frequency = std::to_string(1000 + 100 * k) + ".0000";
        Vibro.ModeName.push_back(ModeLine(symmetry.c_str(), frequency.c_str()));
        Vibro.ForceConstant.push_back(1.0f + k);
        Vibro.Frequency.push_back(1000.0f + 100.0f * k);
    }
}

std::string LineText(const std::array<char, 21>& line) {
    return std::string(line.data());
}

// Copies the coordinates, so the result stays a picture of this moment while the animation moves
// the atoms.
std::vector<TPoint> Positions() {
    std::vector<TPoint> p;
    for (const TAtom& a : MainMolecule.Atoms)
        p.push_back(a);
    return p;
}

// Compares without a tolerance: the release has to bring back the very same floats, which
// subtracting the displacement again would not ensure because of rounding. The size check is
// fatal, since the loop indexes by the expected count.
void ExpectSamePositions(const std::vector<TPoint>& expected, const char* what) {
    ASSERT_EQ(MainMolecule.Atoms.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(MainMolecule.Atoms[i].x, expected[i].x) << what << ", atom " << i;
        EXPECT_EQ(MainMolecule.Atoms[i].y, expected[i].y) << what << ", atom " << i;
        EXPECT_EQ(MainMolecule.Atoms[i].z, expected[i].z) << what << ", atom " << i;
    }
}

class VibroTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainMolecule.release();
        Vibro.release();
        MainRotation = TMatrix(1.0f);
        Window = new MWindow(nullptr, "Kelvane");
        ASSERT_TRUE(Window->Create());
        ProcessPendingMessages();
        Window->VibroStyle = MVibroStyle();
    }
    void TearDown() override {
        // The window goes first and its pending messages are worked off, before the data it draws
        // is released.
        delete Window;
        ProcessPendingMessages();
        MainMolecule.release();
        Vibro.release();
        MoleculeLoaded = 0;
    }

    void Vibrate(WPARAM word) { SendMessage(Window->HWindow, WM_VIBRATE, word, 0); }
    void Command(UINT command) { SendMessage(Window->HWindow, WM_COMMAND, command, 0); }
    bool Grayed(UINT command) {
        return (GetMenuState(GetMenu(Window->HWindow), command, MF_BYCOMMAND) & MF_GRAYED) != 0;
    }
    // File Open with the input type GaussianOutput, choosing path (Cancel
    // when empty).
    void openFile(const std::string& path) {
        Window->FileParams.Type = 2;
        ScopedFileDialogHook files(
            [&](const std::string&, const std::string&, std::string& chosen) {
                chosen = path;
                return !path.empty();
            });
        MessageBoxRecorder boxes;
        Command(CM_FILEOPEN);
        ProcessPendingMessages();
        EXPECT_TRUE(boxes.calls.empty()) << path;
    }
    // Vibration Read; the selection dialog that follows a successful read
    // ends with OK. The message boxes shown are returned.
    std::vector<MessageBoxCall> ReadModes() {
        ScopedModalDialogHook modal([](TDialog& dialog) { ClickControl(dialog, IDOK); });
        MessageBoxRecorder boxes;
        Command(CM_READVIBRATION);
        ProcessPendingMessages();
        return boxes.calls;
    }
    // The pixels of the palette's fourth cell.
    QImage OmegaCell() {
        const QImage* image = WindowBackingImage(Window->Tools->HWindow);
        return image ? image->copy(0, 3 * kToolWidth, kToolWidth, kToolWidth) : QImage();
    }
    // Blackens pixel (2, 2) of the left pane, to see whether it is painted again.
    void MarkPane() {
        HDC dc = GetDC(Window->Plot[0]->HWindow);
        BitBlt(dc, 0, 0, 8, 8, nullptr, 0, 0, BLACKNESS);
        ReleaseDC(Window->Plot[0]->HWindow, dc);
        ASSERT_EQ(PanePixel(), 0xFF000000u);
    }
    QRgb PanePixel() {
        const QImage* image = WindowBackingImage(Window->Plot[0]->HWindow);
        return image ? image->pixel(2, 2) | 0xFF000000u : 0;
    }

    MWindow* Window = nullptr;
};

// ------------------------------------------------------------ animation

TEST_F(VibroTest, FramesFollowTheSineOfThePhaseAndTheReleaseRestoresExactly) {
    LoadTriatomic();
    Vibro.CurrentMode = 1; // vectors 3 to 5
    // Mode 0 uses Amplitude as it stands; at 1 the factor in the table is the bare sine.
    Window->VibroStyle.Mode = 0;
    Window->VibroStyle.Amplitude = 1.0f;
    Window->VibroStyle.Phase = 60.0f;
    const std::vector<TPoint> rest = Positions();
    // Frame t moves each atom by sin(60 t degrees) times its vector; the
    // mouse button in the low byte does not matter.
    const struct {
        WPARAM word;
        float factor;
    } frames[] = {{kStepLeft, kSin60},  {kStepLeft, kSin60},   {kStepRight, 0.0f},
                  {kStepLeft, -kSin60}, {kStepRight, -kSin60}, {kStepLeft, 0.0f},
                  {kStepLeft, kSin60}};
    int t = 0;
    for (const auto& frame : frames) {
        // Counted up before the step, as the first frame is already at 60 degrees, not at 0. Frame
        // 3 is at 180 degrees with factor 0, and frame 7 at 420, which repeats frame 1.
        ++t;
        Vibrate(frame.word);
        for (size_t i = 0; i < rest.size(); ++i) {
            const TPoint d = Vibro.Displacement[3 + i];
            const TAtom& a = MainMolecule.Atoms[i];
            // Every expected position is measured from rest, not from the frame before, so
            // displacements that added up would fail from frame 2 on.
            EXPECT_NEAR(a.x, rest[i].x + frame.factor * d.x, 1e-6)
                << "frame " << t << " atom " << i;
            EXPECT_NEAR(a.y, rest[i].y + frame.factor * d.y, 1e-6)
                << "frame " << t << " atom " << i;
            EXPECT_NEAR(a.z, rest[i].z + frame.factor * d.z, 1e-6)
                << "frame " << t << " atom " << i;
        }
    }
    Vibrate(kRelease);
    ExpectSamePositions(rest, "after the release");
    EXPECT_EQ(MainMolecule.Atoms[0].Element, 8);

    // A new press starts again at frame 1.
    Vibrate(kStepLeft);
    EXPECT_NEAR(MainMolecule.Atoms[1].y, rest[1].y + kSin60 * Vibro.Displacement[4].y, 1e-6);
    Vibrate(kRelease);
    ExpectSamePositions(rest, "after the second release");
}

TEST_F(VibroTest, LabelsAreHiddenFromTheFirstFrameToTheRelease) {
    // Starting with 0 as well shows that the release restores the earlier setting instead of
    // switching the labels on.
    for (int16_t labels : {1, 0}) {
        LoadTriatomic();
        Window->PlotStyle.LabelAtoms = labels;
        Vibrate(kStepLeft);
        EXPECT_EQ(Window->PlotStyle.LabelAtoms, 0) << "first frame, labels " << labels;
        Vibrate(kStepLeft);
        EXPECT_EQ(Window->PlotStyle.LabelAtoms, 0) << "second frame, labels " << labels;
        Vibrate(kRelease);
        EXPECT_EQ(Window->PlotStyle.LabelAtoms, labels) << "after the release";
    }
}

// A measured bond follows the moving atoms, and the status bar gives its
// range over the whole cycle from the mode and the amplitude: the O-H
// distance of the triatomic in its third mode, p = rest + s d for s from -1
// to 1, is |dr + s dd| with dr = (0, 0.763239, -0.596309) and
// dd = (0.58918, 0, 0.1): 0.968565 at rest, 1.050088 at s = sin 60 degrees,
// least 0.963411 at s = 0.166970 (within the cycle), most 1.189333 at s = -1.
TEST_F(VibroTest, AMeasuredValueFollowsTheVibrationWithItsRangeOverTheCycle) {
    LoadTriatomic();
    Vibro.CurrentMode = 2;
    Window->VibroStyle.Mode = 0;
    Window->VibroStyle.Amplitude = 1.0f;
    Window->Selection = {0, 1};
    Window->showStatus();
    ASSERT_NE(Window->Status, nullptr);
    // After the measured value, the largest displacement of the modes shown: mode 2's longest
    // vector |(0.52324, 0, 0.1)| = 0.532710 times the amplitude 1.
    const std::string largest = "   Largest displacement 0.5327 \u00C5";
    EXPECT_EQ(Window->Status->text(), "Distance 0.969 \u00C5" + largest);
    Vibrate(kStepLeft);
    EXPECT_EQ(Window->Status->text(),
              "Distance 1.050 \u00C5, 0.963 \u00C5 to 1.189 \u00C5 over the cycle" + largest);
    Vibrate(kStepLeft);
    EXPECT_EQ(Window->Status->text(),
              "Distance 1.050 \u00C5, 0.963 \u00C5 to 1.189 \u00C5 over the cycle" + largest);
    Vibrate(kRelease);
    EXPECT_EQ(Window->Status->text(), "Distance 0.969 \u00C5" + largest);
}

// The status bar shows the largest displacement for the amplitude chosen while modes are
// read, follows the options and the mode chosen, and shows none without modes.
TEST_F(VibroTest, TheStatusBarShowsTheLargestDisplacementOfTheChosenAmplitude) {
    LoadTriatomic();
    Window->showStatus();
    ASSERT_NE(Window->Status, nullptr);
    EXPECT_EQ(Window->Status->text(), "Largest displacement 0.7822 \u00C5");
    {
        ScopedModalDialogHook modal([&](TDialog& d) {
            TypeText(d, 310, "2");
            ClickControl(d, IDOK);
        });
        Command(CM_VIBROOPTIONS);
        ProcessPendingMessages();
    }
    EXPECT_EQ(Window->Status->text(), "Largest displacement 1.564 \u00C5");
    Window->VibroStyle.Thermal = 1;
    Window->showStatus();
    EXPECT_EQ(Window->Status->text().rfind("Largest r.m.s. displacement ", 0), 0u);
    Vibro.release();
    Window->showStatus();
    EXPECT_EQ(Window->Status->text(), "");
}

TEST_F(VibroTest, AmplitudeComesFromTheSettingsModeAndFallsBackWhenItHasNone) {
    struct Case {
        const char* what;
        int16_t mode;
        float temperature;
        float quants;
        float force;     // mDyne/A
        float frequency; // cm**-1
        float amplitude; // expected, angstrom
    };
    const Case cases[] = {
        {"plain amplitude", 0, 279.15f, 0.0f, 5.0f, 1000.0f, 0.5f},
        {"classical at 279.15 K", 1, 279.15f, 0.0f, 5.0f, 1000.0f, 0.019632f},
        {"quantum number 0", 2, 279.15f, 0.0f, 5.0f, 1000.0f, 0.044488f},
        {"quantum number 1", 2, 279.15f, 1.0f, 5.0f, 1000.0f, 0.044488f * std::sqrt(3.0f)},
        // No force, or an imaginary mode: the plain amplitude instead.
        {"temperature, force constant 0", 1, 279.15f, 0.0f, 0.0f, 1000.0f, 0.5f},
        {"temperature, negative force constant", 1, 279.15f, 0.0f, -2.0f, 1000.0f, 0.5f},
        {"quantum, force constant 0", 2, 279.15f, 0.0f, 0.0f, 0.0f, 0.5f},
        {"quantum, imaginary frequency", 2, 279.15f, 0.0f, 2.0f, -450.0f, 0.5f},
        {"temperature, imaginary frequency", 1, 279.15f, 0.0f, 2.0f, -450.0f, 0.5f},
        {"temperature below 0 K", 1, -10.0f, 0.0f, 5.0f, 1000.0f, 0.5f},
        {"mode outside 0 to 2", 7, 279.15f, 0.0f, 5.0f, 1000.0f, 0.5f},
    };
    for (const Case& c : cases) {
        LoadTriatomic();
        Vibro.Displacement[0] = TPoint(1.0f, 0.0f, 0.0f);
        Vibro.ForceConstant[0] = c.force;
        Vibro.Frequency[0] = c.frequency;
        Window->VibroStyle.Mode = c.mode;
        Window->VibroStyle.Amplitude = 0.5f;
        Window->VibroStyle.Temperature = c.temperature;
        Window->VibroStyle.Quants = c.quants;
        const float x0 = MainMolecule.Atoms[0].x;
        Vibrate(kStepLeft);
        const float moved = MainMolecule.Atoms[0].x - x0;
        EXPECT_NEAR(moved / kSin60, c.amplitude, 1e-6) << c.what;
        for (const TAtom& a : MainMolecule.Atoms)
            EXPECT_TRUE(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z)) << c.what;
        Vibrate(kRelease);
        EXPECT_EQ(MainMolecule.Atoms[0].x, x0) << c.what;
    }
}

// <x^2> = hbar / (2 mu omega) coth(hbar omega / 2 kT), mu omega^2 = 100 F, omega = 2 pi c 100 nu,
// worked by hand: the zero-point value at 0 K, the classical kT / F at high T.
TEST(VibroPhysics, QuantumThermalAmplitudeIsTheRmsOfTheQuantumOscillator) {
    struct Case {
        const char* what;
        float temperature, force, frequency;
        double amplitude; // angstrom
    };
    const Case cases[] = {
        {"0 K: zero-point, as quantum number 0", 0.0f, 5.0f, 1000.0f, 0.0444882},
        {"300 K: coth(2.38921) = 1.01696", 300.0f, 5.0f, 1000.0f, 0.0448639},
        {"3000 K: coth(0.238921) = 4.26464", 3000.0f, 5.0f, 1000.0f, 0.0918748},
        {"100 cm-1 at 3000 K", 3000.0f, 0.05f, 100.0f, 0.910249},
        {"1e6 K: sqrt(kT / 100 F)", 1.0e6f, 5.0f, 1000.0f, 1.661722},
        {"imaginary: the plain amplitude", 300.0f, 5.0f, -450.0f, 0.5},
        {"force constant 0: the plain amplitude", 300.0f, 0.0f, 1000.0f, 0.5},
    };
    for (const Case& c : cases) {
        MVibroStyle style;
        style.Mode = 3;
        style.Amplitude = 0.5f;
        style.Temperature = c.temperature;
        EXPECT_NEAR(modeAmplitude(style, c.force, c.frequency), c.amplitude, 1e-3 * c.amplitude)
            << c.what;
    }
    // The classical amplitude of Mode 1 is that of kT / 2: at high T the quantum one is
    // sqrt(2) times it.
    MVibroStyle classical;
    classical.Mode = 1;
    classical.Temperature = 1.0e6f;
    EXPECT_NEAR(modeAmplitude(classical, 5.0f, 1000.0f), 1.661722 / std::sqrt(2.0), 1e-3);
}

TEST(VibroPhysics, PaceFollowsTheFrequencyOnOneClockUpToWhatAFrameShows) {
    const FrequencySpan span{300.0, 3000.0};
    struct Case {
        const char* what;
        int16_t pace;
        float phase;
        double frequency, fastest; // the mode's and the fastest animated
        double step;               // degrees per frame
    };
    const Case cases[] = {
        {"pace off", 0, 6.0f, 3000.0, 3000.0, 6.0},
        {"slowest mode at Phase", 1, 6.0f, 300.0, 3000.0, 6.0},
        {"1500 at 5 times", 1, 6.0f, 1500.0, 3000.0, 30.0},
        {"3000 at 10 times", 1, 6.0f, 3000.0, 3000.0, 60.0},
        // 3000 would step 600 degrees: the clock slows to 90 for it, 9 for the slowest.
        {"3000 alone, Phase 60", 1, 60.0f, 3000.0, 3000.0, 90.0},
        {"300 of all, Phase 60", 1, 60.0f, 300.0, 3000.0, 9.0},
        {"300 alone, Phase 60", 1, 60.0f, 300.0, 300.0, 60.0},
        {"Phase above 90 is kept for the fastest", 1, 100.0f, 3000.0, 3000.0, 100.0},
        {"imaginary mode at Phase", 1, 6.0f, -450.0, 3000.0, 6.0},
    };
    for (const Case& c : cases) {
        MVibroStyle style;
        style.Pace = c.pace;
        style.Phase = c.phase;
        EXPECT_NEAR(phaseStep(style, c.frequency, span, c.fastest), c.step, 1e-3 * c.step)
            << c.what;
    }
}

TEST_F(VibroTest, PacedModeStepsByPhaseTimesItsFrequencyOverTheSlowest) {
    LoadTriatomic();
    Vibro.CurrentMode = 2; // 3751.3898 over the slowest 1601.2044: 14.05713 degrees a frame
    Window->VibroStyle.Pace = 1;
    Window->VibroStyle.Phase = 6.0f;
    const std::vector<TPoint> rest = Positions();
    for (int t = 1; t <= 3; ++t) {
        Vibrate(kStepLeft);
        const double s = std::sin(14.05713 * t * 3.14159265358979 / 180.0);
        EXPECT_NEAR(MainMolecule.Atoms[1].x - rest[1].x, s * 0.52324, 1e-3 * 0.52324 * s)
            << "frame " << t;
    }
    Vibrate(kRelease);
    ExpectSamePositions(rest, "after the release");
}

// Three modes that move one axis of one atom each, all at 1000 cm-1 and 5 mDyne/A, so each
// has the classical amplitude 0.0196319 A at 279.15 K (quantum 0.0448639 at 300 K). Over the
// six frames of one 60-degree period sin^2 averages to 1/2 whatever the phases: atom 0, moved
// by two modes, has the r.m.s. displacement A, atom 1 A / sqrt(2).
TEST_F(VibroTest, ThermalMotionMovesAllModesWithTheirThermalAmplitudes) {
    struct Case {
        const char* what;
        int16_t mode;
        float temperature;
        double amplitude;
    };
    const Case cases[] = {{"classical", 1, 279.15f, 0.0196319},
                          {"quantum", 3, 300.0f, 0.0448639},
                          {"plain amplitude: classical", 0, 279.15f, 0.0196319}};
    for (const Case& c : cases) {
        LoadTriatomic();
        const TPoint zero(0.0f, 0.0f, 0.0f);
        Vibro.Displacement = {
            TPoint(1.0f, 0.0f, 0.0f), zero, zero, TPoint(0.0f, 1.0f, 0.0f), zero, zero, zero,
            TPoint(0.0f, 0.0f, 1.0f), zero};
        Vibro.ForceConstant = {5.0f, 5.0f, 5.0f};
        Vibro.Frequency = {1000.0f, 1000.0f, 1000.0f};
        Window->VibroStyle.Mode = c.mode;
        Window->VibroStyle.Temperature = c.temperature;
        Window->VibroStyle.Thermal = 1;
        const std::vector<TPoint> rest = Positions();
        std::vector<std::vector<TPoint>> presses;
        for (int press = 0; press < 2; ++press) {
            double squares[3] = {0.0, 0.0, 0.0};
            presses.emplace_back();
            for (int t = 1; t <= 6; ++t) {
                Vibrate(kStepLeft);
                for (int i = 0; i < 3; ++i) {
                    const TPoint d = MainMolecule.Atoms[i] - rest[i];
                    squares[i] += double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z;
                    presses.back().push_back(MainMolecule.Atoms[i]);
                }
            }
            EXPECT_NEAR(std::sqrt(squares[0] / 6), c.amplitude, 1e-3 * c.amplitude) << c.what;
            EXPECT_NEAR(std::sqrt(squares[1] / 6), c.amplitude / std::sqrt(2.0), 1e-3 * c.amplitude)
                << c.what;
            EXPECT_EQ(squares[2], 0.0) << c.what;
            Vibrate(kRelease);
            ExpectSamePositions(rest, c.what);
        }
        // The phases are fixed: a second press moves the same way.
        for (size_t j = 0; j < presses[0].size(); ++j)
            EXPECT_EQ(presses[0][j].x, presses[1][j].x) << c.what << " " << j;
        // Not all in step: the two modes of atom 0 have different phases.
        bool apart = false;
        for (size_t j = 0; j < presses[0].size(); j += 3)
            apart = apart || std::fabs(std::fabs(presses[0][j].x - rest[0].x) -
                                       std::fabs(presses[0][j].y - rest[0].y)) > 1e-4;
        EXPECT_TRUE(apart) << c.what;
        EXPECT_NEAR(largestDisplacement(Window->VibroStyle, Vibro, 3), c.amplitude,
                    1e-3 * c.amplitude)
            << c.what;
    }
}

TEST_F(VibroTest, LargestDisplacementIsTheAmplitudeTimesTheLongestVector) {
    LoadTriatomic();
    // Mode 0's longest vector is |(0, 0.55039, 0.55584)| = 0.782232; at quantum number 0 its
    // amplitude is sqrt(hbar omega / 2 / 100 F) = 0.0988786 A at 1601.2044 cm-1 and
    // 1.6207 mDyne/A.
    struct Case {
        const char* what;
        int16_t mode, thermal;
        double largest;
        const char* text;
    };
    const Case cases[] = {
        {"plain amplitude 1", 0, 0, 0.782232, "Largest displacement 0.7822 \xC5"},
        {"quantum number 0", 2, 0, 0.0773460, "Largest displacement 0.07735 \xC5"},
    };
    for (const Case& c : cases) {
        MVibroStyle style;
        style.Mode = c.mode;
        style.Thermal = c.thermal;
        EXPECT_NEAR(largestDisplacement(style, Vibro, 3), c.largest, 1e-3 * c.largest) << c.what;
        EXPECT_EQ(largestDisplacementText(style, Vibro, 3), c.text) << c.what;
    }
    EXPECT_EQ(largestDisplacementText(MVibroStyle(), Vibro, 4), "No modes read");
}

TEST_F(VibroTest, ArrowsAreTheVectorsTimesTheAmplitudeTimesTheScale) {
    LoadTriatomic();
    // Mode 0, atom 1: (0, 0.55039, 0.55584); quantum number 0 gives 0.0988786 A (above), the
    // scale 2.5: (0, 0.136053, 0.137400) A.
    MVibroStyle style;
    style.Mode = 2;
    style.ArrowScale = 2.5f;
    std::vector<TPoint> arrows;
    ASSERT_TRUE(arrowVectors(style, Vibro, 3, arrows));
    ASSERT_EQ(arrows.size(), 3u);
    EXPECT_NEAR(arrows[1].y, 0.136053, 1e-3 * 0.136053);
    EXPECT_NEAR(arrows[1].z, 0.137400, 1e-3 * 0.137400);
    EXPECT_EQ(arrows[1].x, 0.0f);
    // The plain amplitude 1.5 on mode 2, atom 2: (0.52324, 0, -0.1) x 1.5 x 2.5.
    style.Mode = 0;
    style.Amplitude = 1.5f;
    Vibro.CurrentMode = 2;
    ASSERT_TRUE(arrowVectors(style, Vibro, 3, arrows));
    EXPECT_NEAR(arrows[2].x, 1.962150, 1e-3 * 1.962150);
    EXPECT_NEAR(arrows[2].z, -0.375, 1e-3 * 0.375);
    EXPECT_FALSE(arrowVectors(style, Vibro, 4, arrows));
    EXPECT_TRUE(arrows.empty());
}

// With arrows on, the pane draws them in their colour, moving with the atoms while the mode
// is animated; off, or without modes, there are none.
TEST_F(VibroTest, ThePaneDrawsTheCurrentModeAsArrowsWhenTheOptionIsOn) {
    LoadTriatomic();
    Vibro.CurrentMode = 2; // the hydrogens move along x, across the pane
    Window->PlotStyle.ShowBonds = 0;
    auto arrowPixels = [&] {
        Window->repaintWindow();
        ProcessPendingMessages();
        const QImage* image = WindowBackingImage(Window->Plot[0]->HWindow);
        int n = 0;
        long long sumX = 0;
        for (int y = 0; image && y < image->height(); ++y)
            for (int x = 0; x < image->width(); ++x)
                if ((image->pixel(x, y) | 0xFF000000u) == PaletteColor(13)) {
                    ++n;
                    sumX += x;
                }
        return std::pair<int, double>(n, n ? static_cast<double>(sumX) / n : 0.0);
    };
    Window->VibroStyle.ArrowColor = 13;
    EXPECT_EQ(arrowPixels().first, 0);
    Window->VibroStyle.Arrows = 1;
    const auto still = arrowPixels();
    EXPECT_GT(still.first, 20);
    // A frame of the animation moves the atoms along x, and their arrows with them.
    Vibrate(kStepLeft);
    const auto moved = arrowPixels();
    Vibrate(kRelease);
    EXPECT_GT(moved.first, 20);
    EXPECT_GT(std::fabs(moved.second - still.second), 1.0);
    EXPECT_NEAR(arrowPixels().second, still.second, 1e-9);
}

// Vibration, Option shows the largest displacement of the values in its fields as they are
// changed, and stores the quantum mode, the pace and the thermal motion on OK.
TEST_F(VibroTest, OptionsShowTheLargestDisplacementAndStoreTheNewChoices) {
    LoadTriatomic();
    std::vector<std::string> lines;
    ScopedModalDialogHook modal([&](TDialog& d) {
        lines.push_back(ControlText(d, 326));
        ClickControl(d, 322); // quantum number 0
        lines.push_back(ControlText(d, 326));
        TypeText(d, 310, "2");
        ClickControl(d, 320); // the plain amplitude, now 2
        lines.push_back(ControlText(d, 326));
        ClickControl(d, 323);
        ClickControl(d, 324);
        ClickControl(d, 325);
        ClickControl(d, 327);
        TypeText(d, 314, "3.5");
        TypeText(d, 315, "0.1");
        TypeText(d, 316, "7");
        ClickControl(d, IDOK);
    });
    Command(CM_VIBROOPTIONS);
    ProcessPendingMessages();
    EXPECT_EQ(lines, (std::vector<std::string>{"Largest displacement 0.7822 \xC5",
                                               "Largest displacement 0.07735 \xC5",
                                               "Largest displacement 1.564 \xC5"}));
    EXPECT_EQ(Window->VibroStyle.Mode, 3);
    EXPECT_EQ(Window->VibroStyle.Pace, 1);
    EXPECT_EQ(Window->VibroStyle.Thermal, 1);
    EXPECT_FLOAT_EQ(Window->VibroStyle.Amplitude, 2.0f);
    EXPECT_EQ(Window->VibroStyle.Arrows, 1);
    EXPECT_FLOAT_EQ(Window->VibroStyle.ArrowScale, 3.5f);
    EXPECT_FLOAT_EQ(Window->VibroStyle.ArrowWidth, 0.1f);
    EXPECT_EQ(Window->VibroStyle.ArrowColor, 7);
}

TEST_F(VibroTest, EachFrameTakesRootAndSineInDoubleAndRoundsAmplitudeAndProductToFloat) {
    // The amplitude's radicand is taken in extended precision, its root in double and the
    // amplitude stored as a float; the sine of Phase t / 180 pi is taken in double and the
    // product stored as a float. Expected positions of an atom at x = 0 with the vector
    // (1, 0, 0), frames 1 to 5; a float-only evaluation differs in the last digits.
    struct Case {
        const char* what;
        int16_t mode;
        float temperature, quants, force, frequency, phase;
        float x[5];
    };
    const Case cases[] = {
        {"amplitude, 45 degrees",
         0,
         279.15f,
         0.0f,
         5.0f,
         1000.0f,
         45.0f,
         {0.353553385f, 0.5f, 0.353553355f, -4.37113883e-08f, -0.353553414f}},
        {"amplitude, 17.5 degrees",
         0,
         279.15f,
         0.0f,
         5.0f,
         1000.0f,
         17.5f,
         {0.15035291f, 0.286788225f, 0.396676689f, 0.469846308f, 0.499524117f}},
        {"300 K",
         1,
         300.0f,
         0.0f,
         5.0f,
         1000.0f,
         60.0f,
         {0.0176252238f, 0.0176252238f, -1.77921577e-09f, -0.0176252238f, -0.017625222f}},
        {"77 K",
         1,
         77.0f,
         0.0f,
         5.0f,
         1000.0f,
         60.0f,
         {0.00892934017f, 0.00892933924f, -9.01391239e-10f, -0.00892934017f, -0.00892933924f}},
        {"v = 0 at 1601.2044",
         2,
         279.15f,
         0.0f,
         1.6207f,
         1601.2044f,
         60.0f,
         {0.0856313705f, 0.0856313705f, -8.64424177e-09f, -0.085631378f, -0.0856313631f}},
        {"v = 2 at 1000",
         2,
         279.15f,
         2.0f,
         1.6207f,
         1000.0f,
         60.0f,
         {0.15131937f, 0.15131937f, -1.52752566e-08f, -0.151319385f, -0.151319355f}},
    };
    for (const Case& c : cases) {
        LoadTriatomic();
        static_cast<TPoint&>(MainMolecule.Atoms[0]) = TPoint(0.0f, 0.0f, 0.0f);
        Vibro.Displacement[0] = TPoint(1.0f, 0.0f, 0.0f);
        Vibro.ForceConstant[0] = c.force;
        Vibro.Frequency[0] = c.frequency;
        Window->VibroStyle.Mode = c.mode;
        Window->VibroStyle.Amplitude = 0.5f;
        Window->VibroStyle.Temperature = c.temperature;
        Window->VibroStyle.Quants = c.quants;
        Window->VibroStyle.Phase = c.phase;
        for (int t = 0; t < 5; ++t) {
            Vibrate(kStepLeft);
            EXPECT_EQ(MainMolecule.Atoms[0].x, c.x[t]) << c.what << ", frame " << t + 1;
        }
        Vibrate(kRelease);
        EXPECT_EQ(MainMolecule.Atoms[0].x, 0.0f) << c.what;
    }
}

TEST_F(VibroTest, CenterWhileTheButtonIsHeldIsUndoneByTheRelease) {
    LoadTriatomic();
    const std::vector<TPoint> rest = Positions();
    Vibrate(kStepLeft);
    // Moves the atoms between two frames. The positions kept for the release are those from before
    // the first frame, so neither Center nor the frame after it may replace them.
    Command(CM_CENTER);
    Vibrate(kStepLeft);
    Vibrate(kRelease);
    ExpectSamePositions(rest, "after the release");
}

TEST_F(VibroTest, AMoleculeReplacedDuringAPressEndsTheAnimationSafely) {
    struct Case {
        const char* what;
        std::vector<AtomAt> atoms;
    };
    // The last case keeps the atom count, so comparing counts alone would not reveal the
    // replacement.
    const Case cases[] = {
        {"fewer atoms", {{6, TPoint(1, 2, 3)}, {8, TPoint(4, 5, 6)}}},
        {"more atoms",
         {{6, TPoint(1, 0, 0)},
          {6, TPoint(2, 0, 0)},
          {6, TPoint(3, 0, 0)},
          {6, TPoint(4, 0, 0)},
          {1, TPoint(5, 0, 0)},
          {1, TPoint(6, 0, 0)}}},
        {"no atoms", {}},
        {"as many atoms, other elements",
         {{6, TPoint(1, 1, 1)}, {8, TPoint(2, 2, 2)}, {8, TPoint(3, 3, 3)}}},
    };
    for (const Case& c : cases) {
        LoadTriatomic();
        Window->PlotStyle.LabelAtoms = 1;
        Vibrate(kStepLeft);
        // Two frames leave the atoms away from rest and the labels hidden, so both still have to
        // be settled when the molecule changes.
        Vibrate(kStepLeft);
        if (c.atoms.empty())
            MainMolecule.release();
        else
            SetMolecule(c.atoms);
        const std::vector<TPoint> read = Positions();
        // The step after the change must neither move the new atoms nor write the kept triatomic
        // positions over them; with fewer atoms that would also run past the end of the list.
        Vibrate(kStepLeft);
        ExpectSamePositions(read, c.what);
        Vibrate(kStepLeft);
        Vibrate(kRelease);
        ExpectSamePositions(read, c.what);
        EXPECT_EQ(Window->PlotStyle.LabelAtoms, 1) << c.what;

        // The next press animates the new molecule only where the modes fit it.
        Vibrate(kStepLeft);
        // Modes for 3 atoms fit the last case by count, so its atoms may move here and only the
        // other sizes are held to standing still. The release must bring back all of them.
        if (read.size() != 3)
            ExpectSamePositions(read, c.what);
        Vibrate(kRelease);
        ExpectSamePositions(read, c.what);
    }
}

// A file with the same elements, opened while the button is held, keeps
// the geometry it was read with: the positions saved at the press belong to
// the molecule that is gone.
TEST_F(VibroTest, AFileOfTheSameElementsOpenedDuringAPressStaysAsRead) {
    const std::string path = ::testing::TempDir() + "kelvane_vibro_same.xyz";
    std::ofstream(path) << "3\nsame elements, other geometry\n"
                           "O 0.5 0.5 0.5\nH 1.5 0.5 0.5\nH 0.5 1.5 0.5\n";
    LoadTriatomic();
    Vibrate(kStepLeft);
    Vibrate(kStepLeft);
    Window->FileParams.Type = 0;
    {
        ScopedFileDialogHook files(
            [&](const std::string&, const std::string&, std::string& chosen) {
                chosen = path;
                return true;
            });
        MessageBoxRecorder boxes;
        Command(CM_FILEOPEN);
        ASSERT_TRUE(boxes.calls.empty());
    }
    const std::vector<TPoint> read = Positions();
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[1].x, 1.5f);
    Vibrate(kStepLeft);
    ExpectSamePositions(read, "a step after the open");
    Vibrate(kRelease);
    ExpectSamePositions(read, "after the release");
}

TEST_F(VibroTest, ModesThatDoNotFitTheMoleculeLeaveTheAtomsStill) {
    struct Case {
        const char* what;
        void (*spoil)();
    };
    // The entries break what the animation indexes by. With 3 modes of 3 atoms the table holds 9
    // vectors; 12 would fit 4 atoms, and CurrentMode 3 points just past modes 0 to 2.
    const Case cases[] = {
        {"current mode past the list", [] { Vibro.CurrentMode = 3; }},
        {"negative current mode", [] { Vibro.CurrentMode = -1; }},
        {"tables emptied", [] { Vibro.Displacement.clear(); }},
        {"modes read for 4 atoms", [] { Vibro.Displacement.resize(12); }},
        {"no force constants", [] { Vibro.ForceConstant.clear(); }},
        {"no modes", [] { Vibro.release(); }},
    };
    for (const Case& c : cases) {
        LoadTriatomic();
        c.spoil();
        const std::vector<TPoint> rest = Positions();
        Vibrate(kStepLeft);
        ExpectSamePositions(rest, c.what);
        Vibrate(kRelease);
        ExpectSamePositions(rest, c.what);
    }
}

// ------------------------------------------------------------- commands

TEST_F(VibroTest, ReadShowsTheFourthButtonEnablesSelectAndOptionAndRunsTheSelection) {
    openFile(ExamplePath("water-freq.out"));
    ASSERT_EQ(MainMolecule.nAtoms, 3);
    EXPECT_FALSE(Grayed(CM_READVIBRATION));
    EXPECT_TRUE(Grayed(CM_SELECTVIBRATION));
    EXPECT_TRUE(Grayed(CM_VIBROOPTIONS));
    EXPECT_TRUE(Grayed(CM_SAVEANIMATION));
    EXPECT_TRUE(Grayed(CM_SPECTRUM));
    EXPECT_EQ(Window->Tools->ButtonCount, 3);
    const QImage emptyCell = OmegaCell();

    std::vector<std::string> listed;
    std::string templateName;
    {
        ScopedModalDialogHook modal([&](TDialog& dialog) {
            templateName = dialog.TemplateName;
            if (auto* d = dynamic_cast<MVibroDialog*>(&dialog))
                for (int i = 0; i < d->ModeList->GetCount(); ++i)
                    listed.push_back(d->ModeList->GetString(i));
            ClickListLine(dialog, ID_MODELIST, 2);
            ClickControl(dialog, IDOK);
        });
        MessageBoxRecorder boxes;
        Command(CM_READVIBRATION);
        ProcessPendingMessages();
        EXPECT_TRUE(boxes.calls.empty());
    }
    EXPECT_EQ(templateName, "SELECTMODE");
    ASSERT_EQ(Vibro.nModes, 3);
    ASSERT_EQ(listed.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(listed[i], LineText(Vibro.ModeName[i])) << i;
    EXPECT_EQ(listed[2], "        B2 3751.3898");
    EXPECT_EQ(Vibro.CurrentMode, 2);
    EXPECT_EQ(Window->Tools->ButtonCount, 4);
    EXPECT_FALSE(Grayed(CM_SELECTVIBRATION));
    EXPECT_FALSE(Grayed(CM_VIBROOPTIONS));
    EXPECT_FALSE(Grayed(CM_SAVEANIMATION));
    EXPECT_FALSE(Grayed(CM_SPECTRUM));
    EXPECT_NE(OmegaCell(), emptyCell) << "the fourth button is not drawn";

    // Opening a file again hides the button; Select still shows the modes read.
    openFile(ExamplePath("water-freq.out"));
    EXPECT_EQ(Window->Tools->ButtonCount, 3);
    ProcessPendingMessages();
    EXPECT_EQ(OmegaCell(), emptyCell);
    EXPECT_FALSE(Grayed(CM_SELECTVIBRATION));
    int lines = -1;
    {
        ScopedModalDialogHook modal([&](TDialog& dialog) {
            if (auto* d = dynamic_cast<MVibroDialog*>(&dialog))
                lines = d->ModeList->GetCount();
        });
        Command(CM_SELECTVIBRATION);
    }
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(Vibro.CurrentMode, 2);
}

// The modes belong to the frame the file computed them for: read on another frame they are
// read for that frame, which comes back on show; the animation moves the atoms only there,
// moving to another frame stops it, and coming back shows the button and the modes again.
TEST_F(VibroTest, ModesBelongToTheirFrameAndComeBackWithIt) {
    openFile(ExamplePath("water-freq.out"));
    ASSERT_EQ(MainMolecule.nAtoms, 3);
    const std::vector<TPoint> rest = Positions();
    TMolecule moved;
    ASSERT_TRUE(moved.allocate(3));
    moved.Atoms = MainMolecule.Atoms;
    static_cast<TPoint&>(moved.Atoms[0]) = rest[0] + TPoint(0.0f, 0.0f, 0.2f);
    TFrames frames;
    ASSERT_TRUE(frames.add(moved));
    ASSERT_TRUE(frames.add(MainMolecule));
    frames.Opening = 1;
    frames.ModesFrame = 1;
    Window->takeFrames(std::move(frames));
    ASSERT_EQ(Window->CurrentFrame, 1);
    const std::vector<TPoint> other = {rest[0] + TPoint(0.0f, 0.0f, 0.2f), rest[1], rest[2]};
    const QImage emptyCell = OmegaCell();
    auto movedFromRest = [&] {
        for (std::size_t i = 0; i < rest.size(); ++i)
            if (MainMolecule.Atoms[i].x != rest[i].x || MainMolecule.Atoms[i].y != rest[i].y ||
                MainMolecule.Atoms[i].z != rest[i].z)
                return true;
        return false;
    };

    // Read on the first frame: the modes are the second frame's, which is shown.
    Command(CM_FIRSTFRAME);
    ExpectSamePositions(other, "the first frame");
    ASSERT_TRUE(ReadModes().empty());
    ASSERT_EQ(Vibro.nModes, 3);
    EXPECT_EQ(Window->VibroFrame, 1);
    EXPECT_EQ(Window->CurrentFrame, 1);
    ExpectSamePositions(rest, "back on the modes' frame");
    EXPECT_EQ(Window->Tools->ButtonCount, 4);

    Window->PlotStyle.LabelAtoms = 1;
    Vibrate(kStepLeft);
    EXPECT_TRUE(movedFromRest());
    // Another frame while the button is held: the animation stops there, the modes stay.
    Command(CM_FIRSTFRAME);
    ExpectSamePositions(other, "the other frame, held");
    EXPECT_EQ(Window->Tools->ButtonCount, 3);
    EXPECT_TRUE(Grayed(CM_SAVEANIMATION));
    EXPECT_FALSE(Grayed(CM_SELECTVIBRATION));
    ProcessPendingMessages();
    EXPECT_EQ(OmegaCell(), emptyCell);
    Vibrate(kStepLeft);
    ExpectSamePositions(other, "a step on the other frame");
    Vibrate(kRelease);
    ExpectSamePositions(other, "the release on the other frame");
    EXPECT_EQ(Window->PlotStyle.LabelAtoms, 1);
    // A new press there moves nothing.
    Vibrate(kStepLeft);
    ExpectSamePositions(other, "a press on the other frame");
    EXPECT_EQ(Window->PlotStyle.LabelAtoms, 1);
    Vibrate(kRelease);
    EXPECT_EQ(Vibro.nModes, 3);

    // Back on the modes' frame: the button, Save Animation and the motion again.
    Command(CM_LASTFRAME);
    ExpectSamePositions(rest, "the modes' frame again");
    EXPECT_EQ(Window->Tools->ButtonCount, 4);
    EXPECT_FALSE(Grayed(CM_SAVEANIMATION));
    ProcessPendingMessages();
    EXPECT_NE(OmegaCell(), emptyCell);
    Vibrate(kStepLeft);
    EXPECT_TRUE(movedFromRest());
    Vibrate(kRelease);
    ExpectSamePositions(rest, "after the press on the modes' frame");

    // A file that names no frame for its modes: they belong to the frame shown at the read.
    TFrames unnamed;
    ASSERT_TRUE(unnamed.add(MainMolecule));
    ASSERT_TRUE(unnamed.add(moved));
    Window->takeFrames(std::move(unnamed));
    EXPECT_EQ(Window->VibroFrame, -1);
    Command(CM_NEXTFRAME);
    ASSERT_TRUE(ReadModes().empty());
    EXPECT_EQ(Window->VibroFrame, 1);
    EXPECT_EQ(Window->CurrentFrame, 1);
    Command(CM_PREVIOUSFRAME);
    EXPECT_EQ(Window->Tools->ButtonCount, 3);
}

TEST_F(VibroTest, ReadWithoutModesSaysSoAndKeepsPaletteAndMenu) {
    const std::string message = "No vibrational information in the file";
    openFile(ExamplePath("water-freq.out"));

    // After a cancelled File Open the name is the pattern "*.out".
    openFile("");
    EXPECT_EQ(FileName, "*.out");
    std::vector<MessageBoxCall> boxes = ReadModes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, message + "\n*.out\nNo such file or directory");
    EXPECT_EQ(boxes[0].caption, "Kelvane");
    EXPECT_EQ(boxes[0].style, MB_OK);
    EXPECT_EQ(boxes[0].owner, Window->HWindow);
    EXPECT_EQ(Window->Tools->ButtonCount, 3);
    EXPECT_TRUE(Grayed(CM_SELECTVIBRATION));
    EXPECT_TRUE(Grayed(CM_VIBROOPTIONS));

    // Once modes are read, failures that never reach them keep them and the
    // fourth button.
    openFile(ExamplePath("water-freq.out"));
    ASSERT_TRUE(ReadModes().empty());
    ASSERT_EQ(Window->Tools->ButtonCount, 4);
    struct Case {
        const char* what;
        std::string file;
        int16_t type;
        const char* reason;
    };
    const Case cases[] = {
        {"wildcard pattern", "*.out", 2, "No such file or directory"},
        {"missing file", ExamplePath("no-such-file.out"), 2, "No such file or directory"},
        {"a folder", ExamplePath(""), 2, "Is a directory"},
        {"input type XYZ", ExamplePath("water-freq.out"), 0,
         "XYZ and PDB files hold no normal modes"},
        {"output without frequencies", ExamplePath("formaldehyde-opt.out"), 2,
         "No frequency section that fits the 3 atoms shown"},
    };
    for (const Case& c : cases) {
        FileName = c.file;
        Window->FileParams.Type = c.type;
        boxes = ReadModes();
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes[0].text, message + "\n" + c.file + "\n" + c.reason) << c.what;
        EXPECT_EQ(boxes[0].caption, "Kelvane") << c.what;
        EXPECT_EQ(Vibro.nModes, 3) << c.what;
        EXPECT_EQ(Window->Tools->ButtonCount, 4) << c.what;
        EXPECT_FALSE(Grayed(CM_SELECTVIBRATION)) << c.what;
    }
}

TEST_F(VibroTest, ReadThatFailsInsideTheSectionTakesTheModesAndTheButton) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kelvane-vibro-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "water.out";
    std::filesystem::copy_file(ExamplePath("water-freq.out"), file,
                               std::filesystem::copy_options::overwrite_existing);
    openFile(file.string());
    ASSERT_TRUE(ReadModes().empty());
    ASSERT_EQ(Window->Tools->ButtonCount, 4);

    // The output is rewritten, cut inside its frequency section.
    std::string text;
    {
        std::ifstream in(ExamplePath("water-freq.out"));
        std::string line;
        for (int i = 0; i < 27 && std::getline(in, line); ++i)
            text += line + "\n";
    }
    std::ofstream(file, std::ios::trunc) << text;
    const std::vector<MessageBoxCall> boxes = ReadModes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No vibrational information in the file\n" + file.string() +
                                 "\nNo frequency section that fits the 3 atoms shown");
    EXPECT_EQ(Vibro.nModes, 0);
    EXPECT_EQ(Window->Tools->ButtonCount, 3);

    // Select still opens, on an empty list that OK cannot close.
    int lines = -1;
    BOOL okEnabled = TRUE;
    BOOL endedByOk = TRUE;
    {
        ScopedModalDialogHook modal([&](TDialog& dialog) {
            if (auto* d = dynamic_cast<MVibroDialog*>(&dialog))
                lines = d->ModeList->GetCount();
            okEnabled = ControlEnabled(dialog, IDOK);
            ClickControl(dialog, IDOK);
            PressKey(dialog, VK_RETURN);
            endedByOk = dialog.HasEnded();
        });
        Command(CM_SELECTVIBRATION);
    }
    EXPECT_EQ(lines, 0);
    EXPECT_FALSE(okEnabled);
    EXPECT_FALSE(endedByOk);
    EXPECT_EQ(Vibro.CurrentMode, 0);

    // A press that was already going on finds no modes to move the atoms by.
    const std::vector<TPoint> rest = Positions();
    Vibrate(kStepLeft);
    Vibrate(kRelease);
    ExpectSamePositions(rest, "without modes");
    std::filesystem::remove_all(dir);
}

// --------------------------------------------------------------- dialog

TEST_F(VibroTest, SelectModeTemplateHoldsTheListAndThreeButtons) {
    const DialogTemplate* t = FindDialogTemplate("SELECTMODE");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->caption, "Mode selection");
    EXPECT_EQ(t->style, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
    EXPECT_EQ(std::vector<int>({t->x, t->y, t->cx, t->cy}), std::vector<int>({44, 41, 143, 100}));
    struct Row {
        ControlKind kind;
        int id;
        const char* text;
        int x, y, cx, cy;
        DWORD style;
    };
    const Row rows[] = {
        {ControlKind::ListBox, 350, "", 10, 20, 76, 75,
         WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_HASSTRINGS},
        {ControlKind::StaticText, -1, "&Symmetry, Frequency", 10, 5, 75, 8, SS_LEFT | WS_GROUP},
        {ControlKind::PushButton, 1, "&OK", 105, 5, 25, 14, WS_TABSTOP},
        {ControlKind::PushButton, 2, "&Cancel", 105, 25, 25, 14, WS_TABSTOP},
        {ControlKind::PushButton, 11, "&Help", 105, 45, 25, 14, WS_TABSTOP},
    };
    ASSERT_EQ(t->controls.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const DialogControlTemplate& c = t->controls[i];
        const Row& r = rows[i];
        EXPECT_EQ(c.kind, r.kind) << i;
        EXPECT_EQ(c.id, r.id) << i;
        EXPECT_EQ(c.text, r.text) << i;
        EXPECT_EQ(std::vector<int>({c.x, c.y, c.cx, c.cy}),
                  std::vector<int>({r.x, r.y, r.cx, r.cy}))
            << i;
        EXPECT_EQ(c.style, r.style) << i;
    }
}

TEST_F(VibroTest, DialogPreselectsTheCurrentModeAndOkAloneStoresTheChoice) {
    struct Case {
        const char* what;
        void (*act)(TDialog&);
        int16_t mode; // CurrentMode afterwards
        int result;
    };
    const Case cases[] = {
        {"fifth line, OK",
         [](TDialog& d) {
             ClickListLine(d, ID_MODELIST, 4);
             ClickControl(d, IDOK);
         },
         4, IDOK},
        {"fifth line, Enter",
         [](TDialog& d) {
             ClickListLine(d, ID_MODELIST, 4);
             PressKey(d, VK_RETURN);
         },
         4, IDOK},
        {"fifth line, Cancel",
         [](TDialog& d) {
             ClickListLine(d, ID_MODELIST, 4);
             ClickControl(d, IDCANCEL);
         },
         2, IDCANCEL},
        {"fifth line, Escape",
         [](TDialog& d) {
             ClickListLine(d, ID_MODELIST, 4);
             PressKey(d, VK_ESCAPE);
         },
         2, IDCANCEL},
        {"fifth line, close box",
         [](TDialog& d) {
             ClickListLine(d, ID_MODELIST, 4);
             ClickCloseBox(d);
         },
         2, IDCANCEL},
        {"OK at once", [](TDialog& d) { ClickControl(d, IDOK); }, 2, IDOK},
    };
    for (const Case& c : cases) {
        LoadSixModes();
        Vibro.CurrentMode = 2;
        std::vector<std::string> lines;
        // A list box answers -1 when nothing is selected, so -2 marks the case that the hook did
        // not get as far as asking.
        int selectedAtOpen = -2;
        int result = 0;
        // Blackened before the dialog opens; the mark disappears only when the pane is painted
        // again.
        MarkPane();
        {
            ScopedModalDialogHook modal([&](TDialog& dialog) {
                auto* d = dynamic_cast<MVibroDialog*>(&dialog);
                // Leaves only the lambda; the fatal check on the number of lines after the command
                // then stops the test.
                ASSERT_NE(d, nullptr);
                for (int i = 0; i < d->ModeList->GetCount(); ++i)
                    lines.push_back(d->ModeList->GetString(i));
                selectedAtOpen = d->ModeList->GetSelIndex();
                EXPECT_TRUE(ControlEnabled(dialog, IDOK));
                c.act(dialog);
                result = dialog.GetResult();
            });
            Command(CM_SELECTVIBRATION);
        }
        ASSERT_EQ(lines.size(), 6u) << c.what;
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(lines[i], LineText(Vibro.ModeName[i])) << c.what;
        EXPECT_EQ(selectedAtOpen, 2) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(Vibro.CurrentMode, c.mode) << c.what;
        // OK repaints the main window, and the pane with it.
        ProcessPendingMessages();
        if (c.result == IDOK)
            EXPECT_NE(PanePixel(), 0xFF000000u) << c.what;
        else
            EXPECT_EQ(PanePixel(), 0xFF000000u) << c.what;
    }
}

TEST_F(VibroTest, ImaginaryModesAreListedWithAnI) {
    struct Case {
        const char* frequencyText;
        float frequency;
        const char* line;
    };
    const Case cases[] = {
        {" -488.7536", -488.7536f, "        A2 488.7536i"},
        {"-1234.5678", -1234.5678f, "        A21234.5678i"},
        {"   -43.87", -43.87f, "        A2    43.87i"},
        {"  488.7536", 488.7536f, "        A2  488.7536"},
    };
    for (const Case& c : cases) {
        LoadSixModes();
        Vibro.ModeName[1] = ModeLine("A2", c.frequencyText);
        Vibro.Frequency[1] = c.frequency;
        std::string listed;
        {
            ScopedModalDialogHook modal([&](TDialog& dialog) {
                auto* d = dynamic_cast<MVibroDialog*>(&dialog);
                ASSERT_NE(d, nullptr);
                listed = d->ModeList->GetString(1);
                EXPECT_EQ(d->ModeList->GetString(0), LineText(Vibro.ModeName[0]));
                ClickControl(dialog, IDCANCEL);
            });
            Command(CM_SELECTVIBRATION);
        }
        EXPECT_EQ(listed, c.line) << c.frequencyText;
    }
}

TEST_F(VibroTest, DialogSelectsLineZeroWhenTheCurrentModeHasNoLine) {
    // Lines run from 0 to 5, so 6 is the first index without one; 40 lies far above and -1 just
    // below.
    for (int16_t stored : {6, 40, -1}) {
        LoadSixModes();
        Vibro.CurrentMode = stored;
        int selectedAtOpen = -2;
        {
            ScopedModalDialogHook modal([&](TDialog& dialog) {
                if (auto* d = dynamic_cast<MVibroDialog*>(&dialog))
                    selectedAtOpen = d->ModeList->GetSelIndex();
                ClickControl(dialog, IDOK);
            });
            Command(CM_SELECTVIBRATION);
        }
        EXPECT_EQ(selectedAtOpen, 0) << stored;
        // OK stores the line selected at opening, which replaces the unusable index by 0.
        EXPECT_EQ(Vibro.CurrentMode, 0) << stored;
    }
}

TEST_F(VibroTest, DoubleClickAndHelpLeaveTheDialogOpen) {
    LoadSixModes();
    Vibro.CurrentMode = 2;
    ClearHelpRequests();
    BOOL endedByDoubleClick = TRUE;
    BOOL endedByHelp = TRUE;
    HWND dialogWindow = nullptr;
    {
        ScopedModalDialogHook modal([&](TDialog& dialog) {
            dialogWindow = dialog.HWindow;
            ClickListLine(dialog, ID_MODELIST, 1, true);
            endedByDoubleClick = dialog.HasEnded();
            ClickControl(dialog, ID_MODEHELP);
            endedByHelp = dialog.HasEnded();
            ClickControl(dialog, IDOK);
        });
        Command(CM_SELECTVIBRATION);
    }
    EXPECT_FALSE(endedByDoubleClick);
    EXPECT_FALSE(endedByHelp);
    EXPECT_EQ(Vibro.CurrentMode, 1);
    ASSERT_EQ(HelpRequests().size(), 1u);
    const HelpRequest& h = HelpRequests().back();
    EXPECT_EQ(h.window, dialogWindow);
    EXPECT_EQ(h.file, "kelvane.hlp");
    EXPECT_EQ(h.command, HELP_CONTEXT);
    EXPECT_EQ(h.data, 501u);
    EXPECT_EQ(HelpViewerPage(), "501"); // the dialog's own topic
    WinHelp(nullptr, nullptr, HELP_QUIT, 0);
}

} // namespace

// Vibration, Spectrum... on a Gaussian output with Raman activities: the window follows the
// modes read, the mode Vibration, Select chooses, and a read that fails after it began.
TEST_F(VibroTest, TheSpectrumWindowFollowsTheModesReadAndTheModeSelected) {
    openFile(std::string(KELVANE_TEST_DATA) + "/g16_water_raman.log");
    ASSERT_TRUE(ReadModes().empty());
    Command(CM_SPECTRUM);
    ProcessPendingMessages();
    SpectrumWindow* w = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "SpectrumWindow" && widget->isVisible())
            w = static_cast<SpectrumWindow*>(widget);
    ASSERT_NE(w, nullptr);
    auto* list = w->findChild<QTreeWidget*>("modes");
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->headerItem()->text(4), QString::fromUtf8("Raman (\u00C5\u2074/amu)"));
    EXPECT_EQ(list->topLevelItem(1)->text(4), "3.00");
    EXPECT_EQ(list->topLevelItem(1)->text(3), "17.00");
    // Raman: the sticks are the activities.
    auto* kind = w->findChild<QComboBox*>("kind");
    auto* model = qobject_cast<QStandardItemModel*>(kind->model());
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->item(1)->isEnabled());
    kind->setCurrentIndex(1);
    ASSERT_EQ(w->data().sticks.size(), 3u);
    EXPECT_EQ(w->data().sticks[2].intensity, 4.0);

    {
        ScopedModalDialogHook modal([](TDialog& dialog) {
            ClickListLine(dialog, ID_MODELIST, 1);
            ClickControl(dialog, IDOK);
        });
        Command(CM_SELECTVIBRATION);
    }
    EXPECT_EQ(list->currentItem(), list->topLevelItem(1));

    // The modes gone while a mode moves (as a read that fails after it began leaves them),
    // then a failed read: the window lists none, draws nothing and names nothing, and the
    // steps that follow move nothing.
    w->choose(0);
    Vibro.release();
    {
        MessageBoxRecorder boxes;
        Window->FileParams.Type = 0; // XYZ has no modes
        Command(CM_READVIBRATION);
        ProcessPendingMessages();
        EXPECT_EQ(boxes.calls.size(), 1u);
    }
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_TRUE(w->data().sticks.empty());
    EXPECT_EQ(w->describe(0), "");
    EXPECT_FALSE(w->findChild<QWidget*>("plot")->grab().isNull());
    QTest::qWait(120);
    // A second Spectrum command shows the same window.
    Command(CM_SPECTRUM);
    int windows = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        windows += widget->objectName() == "SpectrumWindow";
    EXPECT_EQ(windows, 1);
    w->stopAnimation();
}
