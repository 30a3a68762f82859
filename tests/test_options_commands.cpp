// The main window's option commands: each runs its dialog on the main window
// and, only when it ends with OK, repaints the window; the plot options also
// set up the panes' orientation again for a new stereo angle.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "app/kelvane.h"
#include "model/chemistr.h"
#include "model/molecule.h"
#include "platform/gdi.h"
#include "platform/gdi_p.h"
#include "platform/help.h"
#include "platform/msgbox.h"
#include "platform/resource.h"
#include "platform/testhooks.h"
#include "platform/window.h"
#include "platform/window_p.h"
#include "settings/option.h"
#include "settings/voption.h"

namespace {

// Plays the user of the main window's option dialogs: a test sends a menu command and a hook fills
// in and ends the dialog that opens. To see whether the window was repainted, a test first inverts
// a white corner of each pane on the screen, then runs the command and looks whether the black
// marks are gone. The rotation, the radii and the bond factor live in globals that outlast a test,
// so the fixture resets them around a fresh application. The main function must prepare the
// environment and the resources before the first fixture starts.
const std::string kExamples = std::string(KELVANE_SOURCE_DIR) + "/examples/";

// Without XDG_CONFIG_HOME this would name /kelvane/kelvane.ini at the root of the file system, so
// main sets the variable before the tests run.
std::string IniPath() {
    const char* home = std::getenv("XDG_CONFIG_HOME");
    return std::string(home ? home : "") + "/kelvane/kelvane.ini";
}

// Masking with 0xFFFFFF drops the alpha byte, so a palette colour matches whether or not its alpha
// is set. The match is exact: a blended edge pixel of another shade isn't counted.
int CountPixels(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                ++n;
    return n;
}

// The pixels of the 10 x 10 corner of a pane that are black; the picture
// leaves that corner white.
int MarkedPixels(const QImage& image) {
    // An untouched corner gives 0 and a fully inverted one 10 * 10 = 100. The image must be at
    // least 10 pixels wide and high, since the size isn't checked.
    int n = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == 0)
                ++n;
    return n;
}

// Holds one application and its main window per test. GoogleTest builds a new fixture object for
// each test, but the globals it touches stay, hence the resets in SetUp and TearDown.
class OptionCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Goes before the application starts, so that settings saved by an earlier test can't
        // reach this one. If there is no file, remove just returns an error, which is ignored.
        std::remove(IniPath().c_str());
        MainMolecule.release();
        MainRotation = TMatrix(1.0f);
        ClearHelpRequests();
        app = std::make_unique<MApp>("Kelvane Program ", nullptr, nullptr, commandLine,
                                     SW_SHOWNORMAL);
        app->InitInstance();
        // A main window of another type gives null here. A fatal failure in SetUp makes GoogleTest
        // skip the test body, so the tests can use main and its HWindow without checking them.
        main = dynamic_cast<MWindow*>(app->MainWindow);
        ASSERT_NE(main, nullptr);
        ASSERT_NE(main->HWindow, nullptr);
        ProcessPendingMessages();
    }
    // The radii are static and would carry a changed value into the next test. Constructing a
    // ChemistryInfo is what restores them; the object itself isn't needed.
    void TearDown() override {
        app.reset();
        ProcessPendingMessages();
        ChemistryInfo table; // the built-in radii again
        (void)table;
    }

    // SendMessage returns after the command has been handled, its modal dialog included. The
    // pending messages are then run, so a repaint the command asked for is on the screen when this
    // returns.
    void Command(UINT command) {
        SendMessage(main->HWindow, WM_COMMAND, command, 0);
        ProcessPendingMessages();
    }
    // Runs the command with act as the user of its dialog; the owner of the
    // dialog lands in parent.
    void RunCommand(UINT command, const std::function<void(TDialog&)>& act,
                    HWND* parent = nullptr) {
        // The hook is in force only while this function runs, which is enough because Command
        // comes back after the dialog has closed. The parent is read before act, while the dialog
        // is surely still open.
        ScopedModalDialogHook hook([&](TDialog& d) {
            if (parent)
                *parent = d.Parent ? d.Parent->HWindow : nullptr;
            act(d);
        });
        Command(command);
    }
    void Open(const std::string& path) {
        // Returning true stands for a file chosen by the user, with its path in chosen. Returning
        // false, as the input options test does, stands for Cancel.
        ScopedFileDialogHook hook([&](const std::string&, const std::string&, std::string& chosen) {
            chosen = path;
            return true;
        });
        Command(CM_FILEOPEN);
        // A fatal assertion in a helper leaves just the helper; the calling test goes on with its
        // next line.
        ASSERT_EQ(MoleculeLoaded, 1);
    }
    QImage Pane(int i) const { return WindowScreenImage(main->Plot[i]->HWindow); }

    // Inverts a white corner of each pane's screen outside any paint: a
    // repaint of the main window paints the panes again and removes it.
    void MarkPanes() {
        // Paints still waiting must be done first, or they would remove the marks later and look
        // like a repaint made by the command under test.
        ProcessPendingMessages();
        // Stereo also gives the index of the last pane shown: 0 means pane 0 alone, 1 means panes
        // 0 and 1.
        for (int i = 0; i <= main->Stereo; ++i) {
            ASSERT_EQ(MarkedPixels(Pane(i)), 0) << i;
            const RECT corner{0, 0, 10, 10};
            // Draws straight on the pane's screen without invalidating it, so the mark itself
            // causes no paint. White inverted is black, which is what MarkedPixels counts.
            HDC dc = GetDC(main->Plot[i]->HWindow);
            InvertRect(dc, &corner);
            ReleaseDC(main->Plot[i]->HWindow, dc);
        }
        // Messages are run once more before the marks are counted, so marks that a late paint
        // would wipe out fail here and not in the check after the command.
        ProcessPendingMessages();
        for (int i = 0; i <= main->Stereo; ++i)
            ASSERT_EQ(MarkedPixels(Pane(i)), 100) << i;
    }
    // True only when no pane shown has a black pixel left in its corner. One pane still marked is
    // enough for false.
    bool PanesRepainted() const {
        for (int i = 0; i <= main->Stereo; ++i)
            if (MarkedPixels(Pane(i)) != 0)
                return false;
        return true;
    }

    // An empty command line in a writable buffer. It is declared before app, so it outlives the
    // application that was given it.
    char commandLine[1] = {0};
    std::unique_ptr<MApp> app;
    // Points to the window of app, set by SetUp and not freed here. It must not be used after
    // TearDown has reset app.
    MWindow* main = nullptr;
};

// The rotation of a pane as SetAngles gives it for the stereo angle.
TMatrix StereoRotation(float stereoAngle, int pane) {
    // The factor is 3.1415, not a closer value of pi, because the results are compared exactly. 3
    // degrees give about 0.052358 and 10 degrees about 0.174528. Pane 0 turns by a and pane 1 by
    // -a, so at 10 degrees the two views are 20 degrees apart.
    const float a = static_cast<float>(stereoAngle / 180.0 * 3.1415);
    TMatrix m = MainRotation;
    m *= TMatrix(2, pane == 0 ? a : -a);
    return m;
}

// Compares without a tolerance, so the expected matrix must be computed with the same steps and
// rounding as the program's. The checks don't stop at the first difference; each wrong element is
// reported with its row and column.
void ExpectRotation(const TMatrix& actual, const TMatrix& expected, const char* what) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(actual.a[r][c], expected.a[r][c]) << what << " [" << r << "][" << c << "]";
}

TEST_F(OptionCommandTest, PlotOptionsRepaintAndTurnTheStereoPanesByTheNewAngle) {
    Open(kExamples + "water.xyz");
    // With a main rotation that turns the view, a pane that left it out of its own rotation would
    // fail the checks below.
    MainRotation = TMatrix(0, 0.5f);
    Command(CM_STEREO);
    ASSERT_EQ(main->Stereo, 1);
    ExpectRotation(main->Plot[0]->Rotation, StereoRotation(3.0f, 0), "left, 3 degrees");

    const QRgb oxygen = PaletteColor(8);
    // The baseline taken before the options change. A disc's area grows with the square of its
    // radius, so the threefold count asked for at the end is passed by less than a doubled radius.
    const int small = CountPixels(Pane(0), oxygen);
    MarkPanes();
    HWND parent = nullptr;
    RunCommand(
        CM_PLOTOPTIONS,
        [](TDialog& d) {
            TypeText(d, 313, "0.5"); // Sphere Factor
            TypeText(d, 314, "10");  // Stereo Angle
            ClickControl(d, IDOK);
        },
        &parent);
    EXPECT_EQ(parent, main->HWindow);
    EXPECT_EQ(main->PlotStyle.SphereFactor, 0.5f);
    EXPECT_EQ(main->PlotStyle.StereoAngle, 10.0f);
    EXPECT_TRUE(PanesRepainted());
    ExpectRotation(main->Plot[0]->Rotation, StereoRotation(10.0f, 0), "left, 10 degrees");
    ExpectRotation(main->Plot[1]->Rotation, StereoRotation(10.0f, 1), "right, 10 degrees");
    // Larger spheres at the repaint.
    EXPECT_GT(CountPixels(Pane(0), oxygen), small * 3);
}

TEST_F(OptionCommandTest, PlotOptionsInOnePaneGiveItTheMainRotation) {
    Open(kExamples + "water.xyz");
    MainRotation = TMatrix(1, 0.25f);
    // Set to something other than MainRotation, so the final check passes only if OK assigned the
    // rotation. No field is changed: OK alone must do it, and with one pane no stereo angle is
    // added.
    main->Plot[0]->Rotation = TMatrix(1.0f);
    RunCommand(CM_PLOTOPTIONS, [](TDialog& d) { ClickControl(d, IDOK); });
    ExpectRotation(main->Plot[0]->Rotation, MainRotation, "one pane");
}

// Cancel or the close box: no setting changes, nothing is repainted and the
// panes keep their orientation.
TEST_F(OptionCommandTest, CancelledDialogsChangeNothingAndRepaintNothing) {
    Open(kExamples + "water.xyz");
    Command(CM_STEREO);
    main->Plot[0]->Rotation = TMatrix(0, 1.0f); // not what SetAngles gives
    // Copies of the settings before the dialogs, to compare with afterwards. Each dialog below
    // changes something first, so that Cancel has an edit to throw away.
    const MPlotStyle plot = main->PlotStyle;
    const MVibroStyle vibro = main->VibroStyle;
    const float fudge = ChemistryInfo::BondFudge;
    const float oxygen = ChemistryInfo::VanDerWaalsRadius[8];
    // The panes are marked once for all four dialogs. A repaint after any one of them would remove
    // the marks for good and fail the check at the end.
    MarkPanes();
    RunCommand(CM_PLOTOPTIONS, [](TDialog& d) {
        TypeText(d, 310, "1");
        TypeText(d, 314, "9");
        ClickControl(d, 340);
        ClickControl(d, IDCANCEL);
    });
    RunCommand(CM_INPUTOPTIONS, [](TDialog& d) {
        ClickListLine(d, 350, 2);
        ClickCloseBox(d);
    });
    RunCommand(CM_CHEMOPTIONS, [](TDialog& d) {
        TypeText(d, 310, "2");
        TypeText(d, 311, "O");
        ClickControl(d, 10);
        TypeText(d, 313, "3");
        ClickControl(d, IDCANCEL);
    });
    {
        ScopedModalDialogHook hook([](TDialog& d) {
            TypeText(d, 310, "7");
            ClickControl(d, 322);
            ClickControl(d, IDCANCEL);
        });
        TMessage msg(main->HWindow, WM_COMMAND, CM_VIBROOPTIONS, 0);
        // Calls the handler directly with a message built by hand instead of going through
        // Command, so the pending messages have to be run here as well.
        main->CMVibroOptions(msg);
        ProcessPendingMessages();
    }
    EXPECT_FALSE(PanesRepainted());
    EXPECT_EQ(main->PlotStyle.StereoAngle, plot.StereoAngle);
    EXPECT_EQ(main->PlotStyle.BondWidth, plot.BondWidth);
    EXPECT_EQ(main->PlotStyle.ShowAtoms, plot.ShowAtoms);
    EXPECT_EQ(main->FileParams.Type, 0);
    EXPECT_EQ(ChemistryInfo::BondFudge, fudge);
    EXPECT_EQ(ChemistryInfo::VanDerWaalsRadius[8], oxygen);
    EXPECT_EQ(main->VibroStyle.Amplitude, vibro.Amplitude);
    EXPECT_EQ(main->VibroStyle.Mode, vibro.Mode);
    // Still the rotation set by hand above, which shows that the orientation wasn't set up again.
    ExpectRotation(main->Plot[0]->Rotation, TMatrix(0, 1.0f), "untouched");
}

TEST_F(OptionCommandTest, InputOptionsSetTheTypeAndRepaint) {
    Open(kExamples + "water.xyz");
    MarkPanes();
    HWND parent = nullptr;
    RunCommand(
        CM_INPUTOPTIONS,
        [](TDialog& d) {
            ClickListLine(d, 350, 1);
            ClickControl(d, IDOK);
        },
        &parent);
    EXPECT_EQ(parent, main->HWindow);
    EXPECT_EQ(main->FileParams.Type, 1);
    EXPECT_TRUE(PanesRepainted());

    // File Open now starts with the PDB pattern.
    std::string pattern;
    // Notes the pattern the file dialog starts with, then cancels it, so no file is opened.
    ScopedFileDialogHook hook([&](const std::string& start, const std::string&, std::string&) {
        pattern = start;
        return false;
    });
    Command(CM_FILEOPEN);
    EXPECT_EQ(pattern, "*.en*");
}

// A new van der Waals radius shows at the repaint after OK.
TEST_F(OptionCommandTest, ChemistryOptionsStoreRadiiAndRepaint) {
    Open(kExamples + "water.xyz");
    const QRgb oxygen = PaletteColor(8);
    const int small = CountPixels(Pane(0), oxygen);
    MarkPanes();
    RunCommand(CM_CHEMOPTIONS, [](TDialog& d) {
        TypeText(d, 310, "1.3");
        // The order matters: the element is entered and button 10 clicked before the radius is
        // typed, and the 4 then lands in entry 8, oxygen.
        TypeText(d, 311, "O");
        ClickControl(d, 10);
        TypeText(d, 313, "4");
        ClickControl(d, IDOK);
    });
    EXPECT_EQ(ChemistryInfo::BondFudge, 1.3f);
    EXPECT_EQ(ChemistryInfo::VanDerWaalsRadius[8], 4.0f);
    EXPECT_EQ(RadiusChanged[8], 1);
    EXPECT_TRUE(PanesRepainted());
    EXPECT_GT(CountPixels(Pane(0), oxygen), small * 3);

    // Saved by Options, Save only.
    Command(CM_SAVEOPTIONS);
    // Overwrites the radius in memory and clears its mark, so the 4 expected below can only come
    // from the file that getFile reads.
    ChemistryInfo::VanDerWaalsRadius[8] = 1.4f;
    RadiusChanged[8] = 0;
    ChemistryInfo::getFile();
    EXPECT_EQ(ChemistryInfo::VanDerWaalsRadius[8], 4.0f);
    EXPECT_EQ(ChemistryInfo::BondFudge, 1.3f);
    // RadiusChanged outlives the test as well, so its entry is put back to 0 by hand.
    RadiusChanged[8] = 0;
}

TEST_F(OptionCommandTest, VibrationOptionsStoreAndRepaint) {
    Open(kExamples + "water.xyz");
    MarkPanes();
    HWND parent = nullptr;
    {
        ScopedModalDialogHook hook([&](TDialog& d) {
            parent = d.Parent ? d.Parent->HWindow : nullptr;
            TypeText(d, 311, "300");
            // The mode buttons are numbered 320 plus the mode, so 321 stores Mode 1.
            ClickControl(d, 321);
            ClickControl(d, IDOK);
        });
        TMessage msg(main->HWindow, WM_COMMAND, CM_VIBROOPTIONS, 0);
        main->CMVibroOptions(msg);
        ProcessPendingMessages();
    }
    EXPECT_EQ(parent, main->HWindow);
    EXPECT_EQ(main->VibroStyle.Temperature, 300.0f);
    EXPECT_EQ(main->VibroStyle.Mode, 1);
    EXPECT_TRUE(PanesRepainted());
}

// A first start without a settings file, option dialogs left with Cancel, then
// Options, Save: the file holds the stored defaults and nothing else.
TEST_F(OptionCommandTest, SaveAfterAFirstStartWritesTheDefaultsExactly) {
    // SetUp deleted the file, so this also shows that starting the application doesn't write one.
    ASSERT_FALSE(std::ifstream(IniPath()).good());
    for (UINT command : {CM_INPUTOPTIONS, CM_PLOTOPTIONS, CM_CHEMOPTIONS})
        RunCommand(command, [](TDialog& d) { ClickControl(d, IDCANCEL); });
    ASSERT_FALSE(std::ifstream(IniPath()).good()) << "only Save writes the file";
    Command(CM_SAVEOPTIONS);
    std::ifstream in(IniPath(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The whole text is compared, so a key added to a default save, or a changed order, must be
    // entered here too. Angles are stored in hundredths: StereoAngle=300 is the 3 degrees the
    // stereo test starts from. The directory is the one the test runs in.
    EXPECT_EQ(text, "[PLOT]\n"
                    "BondColor=1\n"
                    "BondWidth=6\n"
                    "SphereFactor=20\n"
                    "Angle=100\n"
                    "StereoAngle=300\n"
                    "ShowAtoms=1\n"
                    "ShowHydrogens=1\n"
                    "ShowBonds=1\n"
                    "LabelAtoms=1\n"
                    "OrientOnOpen=1\n"
                    "[FILE]\n"
                    "Type=XYZ\n"
                    "Directory=" +
                        std::filesystem::current_path().string() +
                        "\n"
                        "[CHEMISTRY]\n"
                        "BondFudge=112\n"
                        "AtomRadii=\n");
}

// A refused field keeps the dialog open; the command repaints only after the
// OK that the dialog accepts.
TEST_F(OptionCommandTest, ARefusalKeepsTheDialogOpenUntilTheUserCorrectsIt) {
    Open(kExamples + "water.xyz");
    MarkPanes();
    MessageBoxRecorder boxes;
    // Starts as true, so the check below also fails if the hook never ran.
    bool repaintedWhileOpen = true;
    RunCommand(CM_PLOTOPTIONS, [&](TDialog& d) {
        TypeText(d, 311, "11");
        ClickControl(d, IDOK);
        // Gives a repaint the chance to happen while the dialog is still open; without this, one
        // merely waiting in the queue would go unseen.
        ProcessPendingMessages();
        repaintedWhileOpen = PanesRepainted();
        TypeText(d, 311, "3");
        ClickControl(d, IDOK);
    });
    // Exactly one box: the 11 was refused, and the second OK, with 3, passed without a message.
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, " Wrong Bond Color");
    EXPECT_EQ(boxes.calls[0].caption, "Kelvane::Options");
    EXPECT_FALSE(repaintedWhileOpen);
    EXPECT_EQ(main->PlotStyle.BondColor, 3);
    EXPECT_TRUE(PanesRepainted());
}

} // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform plugin when it is constructed. A
    // platform already chosen in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Options, Save writes the settings file: never the user's own.
    if (!std::getenv("XDG_CONFIG_HOME"))
        setenv("XDG_CONFIG_HOME", (::testing::TempDir() + "kelvane_options_config").c_str(), 1);
    QApplication qt(argc, argv);
    // The dialogs and menus come from these resources, so they are registered before a fixture
    // starts the application.
    RegisterProgramResources();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
