// The spectrum of a mode list, the measured spectra it is compared with, and the spectrum
// window driven through its own widgets on the offscreen platform.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/kelvane.h"
#include "model/molecule.h"
#include "platform/msgbox.h"
#include "platform/testhooks.h"
#include "platform/window.h"
#include "readers/readvibr.h"
#include "ui/spectrum.h"
#include "ui/spectrum_window_p.h"

namespace {

// Two lines, at 1000 and 1010 cm-1, of 100 and 50 km/mol, and an imaginary one.
TVibration TwoLines(bool intensities = true) {
    // A mode is an index into parallel arrays, and a negative frequency marks an imaginary mode.
    // Index 1 is imaginary here, so a spectrum of this list has two sticks, and sticks[1] is the
    // mode at index 2.
    TVibration v;
    v.nModes = 3;
    v.Frequency = {1000.0f, -120.0f, 1010.0f};
    // Without intensities the array stays empty instead of holding zeros; the tests of equal stick
    // heights depend on that.
    if (intensities)
        v.IRIntensity = {100.0f, 7.0f, 50.0f};
    v.ModeName.resize(3);
    return v;
}

// Writes the text to a file in the temporary directory and returns its path. The process id in the
// name keeps test processes running side by side apart. Within one process the same name gives the
// same path, and a second call replaces the contents.
std::string Temporary(const char* name, const std::string& text) {
    const std::string path = std::filesystem::temp_directory_path().string() + "/kelvane-" +
                             std::to_string(::getpid()) + "-" + name;
    // Binary mode keeps the \r\n of the CSV case as written. The unnamed stream is closed at the
    // end of this statement, so the text is on disk before a caller opens the path.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

} // namespace

TEST(Spectrum, LineShapesHaveUnitAreaAndTheirHalfMaximumAtHalfTheWidth) {
    struct Case {
        SpectrumShape shape;
        // x is the distance from the line's centre and width the full width at half the maximum,
        // which is why the half-height cases sit at x = width / 2.
        double x, width, value; // worked by hand
    };
    const Case cases[] = {
        {SpectrumShape::Lorentzian, 0.0, 10.0, 0.0636620}, // 2 / (pi W)
        {SpectrumShape::Lorentzian, 5.0, 10.0, 0.0318310}, // half of it at W / 2
        {SpectrumShape::Lorentzian, 3.0, 4.0, 0.0489708},  // (1/pi) 2 / (9 + 4)
        {SpectrumShape::Gaussian, 0.0, 10.0, 0.0939437},   // sqrt(4 ln 2 / pi) / W
        {SpectrumShape::Gaussian, 5.0, 10.0, 0.0469719},   // half of it at W / 2
        {SpectrumShape::Gaussian, 10.0, 10.0, 0.00587148}, // a sixteenth at W
    };
    // The tolerance is a thousandth of the expected value, so the small Gaussian tail at x = W is
    // checked as strictly as the peaks.
    for (const Case& c : cases)
        EXPECT_NEAR(lineShapeAt(c.shape, c.x, c.width), c.value, 1e-3 * c.value)
            << static_cast<int>(c.shape) << " at " << c.x;
}

TEST(Spectrum, TheCurveSumsTheLinesOverWholeWavenumbersFiveWidthsBeyondTheModes) {
    struct Case {
        const char* what;
        SpectrumShape shape;
        double scale;
        // Both ends are inclusive. The default settings reach 50 beyond the outer lines: 1000 - 50
        // = 950 and 1010 + 50 = 1060. The scale moves the lines but leaves the width alone, so 900
        // and 909 give 850 to 959.
        int first, last, at;
        double value; // at `at`, worked by hand
    };
    const Case cases[] = {
        // 100 L(0) + 50 L(-10) = 6.36620 + 50 (5/pi) / 125
        {"Lorentzian", SpectrumShape::Lorentzian, 1.0, 950, 1060, 1000, 7.00282},
        // 100 G(0) + 50 G(0) / 16
        {"Gaussian", SpectrumShape::Gaussian, 1.0, 950, 1060, 1000, 9.68795},
        // the lines at 900 and 909: 100 L(0) + 50 L(-9) = 6.36620 + 50 (5/pi) / 106
        {"scaled by 0.9", SpectrumShape::Lorentzian, 0.9, 850, 959, 900, 7.11690},
    };
    for (const Case& c : cases) {
        SpectrumSettings s;
        s.shape = c.shape;
        s.scale = c.scale;
        const SpectrumData d = computeSpectrum(TwoLines(), s);
        // This must stop the test, since a refused spectrum has an empty curve and the indexing
        // below would run outside it.
        ASSERT_EQ(d.error, "") << c.what;
        EXPECT_EQ(d.first, c.first) << c.what;
        // curve[i] belongs to the wavenumber first + i, so the last one is first + size - 1: 950
        // with 111 values ends at 1060.
        EXPECT_EQ(d.first + static_cast<int>(d.curve.size()) - 1, c.last) << c.what;
        EXPECT_NEAR(d.curve[static_cast<std::size_t>(c.at - d.first)], c.value, 1e-3 * c.value)
            << c.what;
        // Imaginary modes are reported by their index from zero, so the mode at -120 appears as 1.
        EXPECT_EQ(d.imaginary, std::vector<int>{1}) << c.what;
        ASSERT_EQ(d.sticks.size(), 2u) << c.what;
        // Sticks carry the scaled wavenumber: 1010 becomes 909 at a scale of 0.9. The tolerance
        // leaves room for frequencies stored as floats.
        EXPECT_NEAR(d.sticks[1].wavenumber, 1010.0 * c.scale, 1e-3) << c.what;
        EXPECT_FALSE(d.equalHeights) << c.what;
    }
}

TEST(Spectrum, OneLineAddsUpToItsAreaAndTheRangeStopsAtZero) {
    TVibration v;
    v.nModes = 1;
    v.Frequency = {20.0f};
    v.IRIntensity = {1.0f};
    SpectrumSettings s;
    s.shape = SpectrumShape::Gaussian;
    const SpectrumData low = computeSpectrum(v, s);
    EXPECT_EQ(low.first, 0); // floor(20 - 50) is below 0
    // The upper end is 20 + 50 = 70, and 0 to 70 inclusive makes 71 values.
    EXPECT_EQ(low.curve.size(), 71u);
    // Moved far from zero so that both wings are complete; a range cut off at zero would lose part
    // of the area.
    v.Frequency = {1000.0f};
    for (auto [shape, area] : {std::pair{SpectrumShape::Gaussian, 1.0},
                               // (2/pi) atan(10) = 0.93655 within five widths
                               std::pair{SpectrumShape::Lorentzian, 0.93655}}) {
        s.shape = shape;
        const SpectrumData d = computeSpectrum(v, s);
        // The values are one wavenumber apart, so their plain sum approximates the integral. The
        // intensity is 1, which makes the expected sum the area of the line shape within the
        // range.
        double sum = 0.0;
        for (double y : d.curve)
            sum += y;
        EXPECT_NEAR(sum, area, 1e-3 * area) << static_cast<int>(shape);
    }
}

TEST(Spectrum, ModesWithoutIntensitiesGiveEqualSticksAndNoModesAReason) {
    // A missing intensity array is no error: the sticks get a height of 1 and equalHeights tells
    // the window to say so.
    const SpectrumData equal = computeSpectrum(TwoLines(false), SpectrumSettings());
    EXPECT_TRUE(equal.equalHeights);
    ASSERT_EQ(equal.sticks.size(), 2u);
    EXPECT_EQ(equal.sticks[0].intensity, 1.0);
    EXPECT_EQ(equal.sticks[1].intensity, 1.0);
    // Raman asked of a list without activities: equal sticks as well.
    SpectrumSettings raman;
    // TwoLines fills the IR array alone, so asking for Raman finds nothing to use. IR values must
    // not stand in for activities.
    raman.kind = SpectrumKind::Raman;
    EXPECT_TRUE(computeSpectrum(TwoLines(), raman).equalHeights);

    TVibration imaginary;
    // One mode exists but has no place on the axis, so the reason must differ from the one given
    // for a list without modes.
    imaginary.nModes = 1;
    imaginary.Frequency = {-300.0f};
    const struct {
        const char* what;
        TVibration modes;
        SpectrumSettings settings;
        const char* error;
    } cases[] = {
        {"no modes", TVibration(), SpectrumSettings(), "No vibrational information in the file"},
        {"imaginary only", imaginary, SpectrumSettings(), "The file has no real modes to plot"},
        {"width 0", TwoLines(), SpectrumSettings{SpectrumShape::Lorentzian, 0.0},
         "The width or the scale is out of range"},
    };
    for (const auto& c : cases) {
        const SpectrumData d = computeSpectrum(c.modes, c.settings);
        EXPECT_EQ(d.error, c.error) << c.what;
        // A refusal leaves no partial curve behind, so a caller can tell it by the error or by the
        // empty curve.
        EXPECT_TRUE(d.curve.empty()) << c.what;
    }
    // A frequency far beyond any spectrum is refused, not drawn without end.
    TVibration wide = TwoLines();
    // With one value per whole wavenumber, a range from 950 to 3.0e7 would need about thirty
    // million values.
    wide.Frequency[2] = 3.0e7f;
    EXPECT_EQ(computeSpectrum(wide, SpectrumSettings()).error,
              "The modes span too wide a range to plot");
}

TEST(Spectrum, CsvHoldsAHeaderAndARowPerWholeWavenumber) {
    std::ostringstream out;
    SpectrumSettings s;
    s.fwhm = 1.0;
    TVibration v;
    v.nModes = 1;
    v.Frequency = {100.0f};
    v.IRIntensity = {1.0f};
    writeSpectrumCsv(out, computeSpectrum(v, s));
    // W = 1: rows 95 to 105; 1 km/mol at 100 gives 2 / pi = 0.63662, at 95 (1/pi) 0.5 / 25.25.
    const std::string text = out.str();
    // The header has 20 characters and its newline is at index 20. Searching from 21 therefore
    // finds the end of the first data row, and the substring holds exactly two lines.
    EXPECT_EQ(text.substr(0, text.find('\n', 21) + 1), "wavenumber,intensity\n95,0.00630317\n");
    // The newlines on both sides make this match a whole row, not a part of a longer number.
    EXPECT_NE(text.find("\n100,0.63662\n"), std::string::npos) << text;
    // Starting at size - 2 steps over the final newline, so rfind stops at the one before the last
    // row. The comparison also proves that the file ends with a newline after 105.
    EXPECT_EQ(text.substr(text.rfind("\n", text.size() - 2)), "\n105,0.00630317\n");
}

TEST(Spectrum, MeasuredSpectraAreReadFromTwoColumnsOrJcamp) {
    struct Case {
        const char* what;
        const char* text;
        MeasuredSpectrum points;
        const char* reason; // "" when read
    };
    // In the first JCAMP case the step is (406 - 400) / (4 - 1) = 2, giving x of 400, 402, 404 and
    // 406, while YFACTOR 0.5 turns 2, 4, 6, 8 into 1, 2, 3, 4. In the peak table 1E1 is a plain
    // number in exponent form, 10, and not compressed data.
    const Case cases[] = {
        {"CSV with a header",
         "wavenumber,absorbance\r\n4000,0.1\r\n3999.5,0.25\r\n",
         {{4000.0, 0.1}, {3999.5, 0.25}},
         ""},
        {"semicolons and tabs", "1000;2\n1001\t3\n# end\n", {{1000.0, 2.0}, {1001.0, 3.0}}, ""},
        {"JCAMP X++(Y..Y): x of each y from FIRSTX, LASTX, NPOINTS",
         "##TITLE=test\n##XFACTOR=1\n##YFACTOR=0.5\n##FIRSTX=400\n##LASTX=406\n##NPOINTS=4\n"
         "##XYDATA=(X++(Y..Y))\n400 2 4\n404 6 8\n##END=\n",
         {{400.0, 1.0}, {402.0, 2.0}, {404.0, 3.0}, {406.0, 4.0}},
         ""},
        {"JCAMP peak table",
         "##TITLE=peaks\n##PEAK TABLE=(XY..XY)\n1000,5 1500,1E1\n##END=\n",
         {{1000.0, 5.0}, {1500.0, 10.0}},
         ""},
        {"compressed JCAMP",
         "##TITLE=c\n##XYDATA=(X++(Y..Y))\n400A2J3\n",
         {},
         "The JCAMP-DX data are compressed; only plain numbers are read"},
        {"one point",
         "1000,1\n",
         {},
         "The file holds no spectrum of two columns (wavenumber, value) or JCAMP-DX"},
        {"no numbers",
         "hello\nworld\n",
         {},
         "The file holds no spectrum of two columns (wavenumber, value) or JCAMP-DX"},
    };
    for (const Case& c : cases) {
        // Starts with a point that no case expects, so a reader that appended to the list instead
        // of replacing it would fail the comparison below.
        MeasuredSpectrum points{{1.0, 1.0}};
        std::string reason;
        const bool read = readMeasuredSpectrum(Temporary("measured", c.text), points, reason);
        // An empty reason in the table means that the read must succeed, so one column states both
        // the result and the message.
        EXPECT_EQ(read, *c.reason == 0) << c.what;
        EXPECT_EQ(reason, c.reason) << c.what;
        if (read) {
            EXPECT_EQ(points, c.points) << c.what;
        }
    }
    MeasuredSpectrum points;
    std::string reason;
    EXPECT_FALSE(readMeasuredSpectrum("/nonexistent/kelvane.csv", points, reason));
    // A file that cannot be opened has its own reason, separate from one that opens but holds no
    // spectrum.
    EXPECT_EQ(reason, "The file cannot be opened");
}

// ------------------------------------------------------------------ window

namespace {

// Opaque white with the alpha byte set, because QImage::pixel returns alpha too and the tests
// compare the whole value.
constexpr QRgb kWhite = 0xFFFFFFFFu;

// Gives each window test a fresh main window and a known molecule with modes. These live in
// globals shared by the whole test program, so they are cleared both before and after a test.
class SpectrumWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainMolecule.release();
        Vibro.release();
        Window = new MWindow(nullptr, "Kelvane");
        ASSERT_TRUE(Window->Create());
        ProcessPendingMessages();
        // A bent triatomic and its three modes with IR intensities.
        ASSERT_TRUE(MainMolecule.allocate(3));
        const TPoint at[] = {TPoint(0.0f, 0.0f, 0.119f), TPoint(0.0f, 0.763f, -0.477f),
                             TPoint(0.0f, -0.763f, -0.477f)};
        const int16_t elements[] = {8, 1, 1};
        for (int i = 0; i < 3; ++i) {
            // Assigns the TPoint part of the atom alone; the element is set separately on the next
            // line.
            static_cast<TPoint&>(MainMolecule.Atoms[static_cast<std::size_t>(i)]) = at[i];
            MainMolecule.Atoms[static_cast<std::size_t>(i)].Element = elements[i];
        }
        MoleculeLoaded = 1;
        Vibro.Molecule = &MainMolecule;
        Vibro.nModes = 3;
        // Displacements lie in one flat list, mode after mode with three atoms each: atom a of
        // mode k is at 3 * k + a. The loop below sets index 3 * k + 1, so in all three modes atom
        // 1 moves along x and the others rest.
        Vibro.Displacement.assign(9, TPoint(0.0f, 0.0f, 0.0f));
        for (int k = 0; k < 3; ++k)
            Vibro.Displacement[static_cast<std::size_t>(3 * k + 1)] = TPoint(0.5f, 0.0f, 0.0f);
        // Two fields of ten characters and the terminating zero make 21. The symmetry is
        // right-aligned in the first field and the second is blank; the window is expected to show
        // the name without this padding.
        char line[21];
        for (const char* symmetry : {"A1", "A1", "B2"}) {
            std::array<char, 21> name{};
            std::snprintf(line, sizeof line, "%10s%10s", symmetry, "");
            std::copy(line, line + 21, name.begin());
            Vibro.ModeName.push_back(name);
        }
        Vibro.ForceConstant = {1.6f, 8.3f, 9.0f};
        Vibro.Frequency = {1601.2f, 3651.4f, 3751.4f};
        Vibro.IRIntensity = {70.0f, 5.0f, 50.0f};
        Vibro.CurrentMode = 0;
        // The motion test computes positions from the default amplitude, so the style is set to
        // its defaults here.
        Window->VibroStyle = MVibroStyle();
    }
    void TearDown() override {
        // The window goes first and its pending events are handled while the molecule and the
        // modes still hold their data; releasing those earlier could leave an event handler
        // reading emptied arrays.
        delete Window;
        ProcessPendingMessages();
        MainMolecule.release();
        Vibro.release();
        MoleculeLoaded = 0;
    }
    // Opens the window by the menu command, as a user would, and finds it among the visible
    // top-level widgets. The object name is what justifies the static_cast. Returns null when no
    // such window appears, so callers assert on the result before using it.
    SpectrumWindow* Open() {
        SendMessage(Window->HWindow, WM_COMMAND, CM_SPECTRUM, 0);
        ProcessPendingMessages();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "SpectrumWindow" && w->isVisible())
                return static_cast<SpectrumWindow*>(w);
        return nullptr;
    }
    // findChild needs both the type and the object name to match and returns null otherwise. The
    // tests use the result directly, so a widget renamed in the window must be renamed here as
    // well.
    template <class W> static W* Find(SpectrumWindow* w, const char* name) {
        return w->findChild<W*>(name);
    }
    // The x of a stick in the plot widget.
    static int StickX(SpectrumWindow* w, int stick) {
        // The stick number indexes the plotted sticks, not the modes; the two differ once an
        // imaginary mode is left out. The axes are rebuilt from the widget's own rectangle, so the
        // result is a pixel column in plot coordinates, fit for both mouse events and grabbed
        // images.
        QWidget* plot = Find<QWidget>(w, "plot");
        return static_cast<int>(std::lround(
            axesFor(QRectF(plot->rect()), w->data()).xOf(w->data().sticks[stick].wavenumber)));
    }
    MWindow* Window = nullptr;
};

// Whether a column of the image holds a pixel of about this colour.
bool ColumnHas(const QImage& image, int x, QRgb colour) {
    // The neighbouring columns count too, which absorbs rounding in StickX and antialiased edges.
    // x therefore needs a column on either side of it.
    for (int dx = -1; dx <= 1; ++dx)
        for (int y = 0; y < image.height(); ++y) {
            const QRgb p = image.pixel(x + dx, y);
            // Under 40 per channel is loose enough for blended pixels but still separates the
            // colours looked for: the red and the blue of the sticks differ by 180 in the red
            // channel.
            if (std::abs(qRed(p) - qRed(colour)) < 40 &&
                std::abs(qGreen(p) - qGreen(colour)) < 40 &&
                std::abs(qBlue(p) - qBlue(colour)) < 40)
                return true;
        }
    return false;
}

} // namespace

TEST_F(SpectrumWindowTest, ShowsSticksAndCurveHighToLowAndTheModeList) {
    SpectrumWindow* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isModal());
    QWidget* plot = Find<QWidget>(w, "plot");
    // grab() paints the widget into a pixmap, so the pixels can be read without a real screen.
    const QImage image = plot->grab().toImage();
    // The axis runs high to low: 3751 left of 1601; mode 1 (current) red, the others blue.
    const int x1601 = StickX(w, 0), x3751 = StickX(w, 2);
    EXPECT_LT(x3751, x1601);
    EXPECT_TRUE(ColumnHas(image, x1601, qRgb(220, 30, 30)));
    EXPECT_TRUE(ColumnHas(image, x3751, qRgb(40, 70, 200)));
    // Nothing drawn between the lines far from both.
    const int between = (x1601 + x3751) / 2;
    EXPECT_FALSE(ColumnHas(image, between, qRgb(40, 70, 200)));
    auto* list = Find<QTreeWidget>(w, "modes");
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(2)->text(1), "B2");
    // Frequencies and intensities are shown with two decimals, whatever precision the floats hold.
    EXPECT_EQ(list->topLevelItem(2)->text(2), "3751.40");
    EXPECT_EQ(list->topLevelItem(2)->text(3), "50.00");
    EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
    EXPECT_EQ(Find<QLabel>(w, "note")->text(), "");
    // The range covers every mode with five widths beside: 1551 to 3802.
    EXPECT_EQ(w->data().first, 1551);
    // The upper end rounds up, 3751.4 + 50 = 3801.4 to 3802, as the lower end rounds down, 1601.2
    // - 50 = 1551.2 to 1551.
    EXPECT_EQ(w->data().first + static_cast<int>(w->data().curve.size()) - 1, 3802);
}

TEST_F(SpectrumWindowTest, HoverNamesTheModeAndAClickMakesItCurrentAndMovesIt) {
    SpectrumWindow* w = Open();
    ASSERT_NE(w, nullptr);
    QWidget* plot = Find<QWidget>(w, "plot");
    const int y = plot->height() / 2;
    // Three pixels to one side here and two to the other in the click below: a stick is picked
    // from nearby, without an exact hit.
    QTest::mouseMove(plot, QPoint(StickX(w, 2) + 3, y));
    EXPECT_EQ(Find<QLabel>(w, "info")->text(),
              QString::fromUtf8("Mode 3  B2  3751.40 cm\u207B\u00B9  50.00 km/mol"));
    const float x0 = MainMolecule.Atoms[1].x;
    QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, QPoint(StickX(w, 2) - 2, y));
    EXPECT_EQ(Vibro.CurrentMode, 2);
    // The list numbers modes from 1 while CurrentMode counts from 0, so mode index 2 reads "3".
    EXPECT_EQ(Find<QTreeWidget>(w, "modes")->currentItem()->text(0), "3");
    // The first step moves atom 1 by sin(60 degrees) times the plain amplitude along (0.5, 0, 0).
    EXPECT_NEAR(MainMolecule.Atoms[1].x - x0, 0.5f * 0.8660254f, 1e-5);
    QTest::qWait(120); // steps follow at the palette's pace
    EXPECT_NE(MainMolecule.Atoms[1].x - x0, 0.5f * 0.8660254f);
    // A line of the list: mode 2 at once; the old mode's motion ended at its rest first.
    auto* list = Find<QTreeWidget>(w, "modes");
    // visualItemRect gives viewport coordinates, so the click has to go to the viewport and not to
    // the tree widget around it.
    const QRect line = list->visualItemRect(list->topLevelItem(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, line.center());
    EXPECT_EQ(Vibro.CurrentMode, 1);
    // Measured from the original x0, the offset is again one first step. Had the new motion begun
    // from the displaced position of the old one, the two offsets would have added up.
    EXPECT_NEAR(MainMolecule.Atoms[1].x - x0, 0.5f * 0.8660254f, 1e-5);
    QTest::mouseClick(Find<QPushButton>(w, "stop"), Qt::LeftButton);
    // Compared exactly, without a tolerance: stopping must bring back the very coordinates from
    // before the motion.
    EXPECT_EQ(MainMolecule.Atoms[1].x, x0);
    // Far from every stick a click changes nothing.
    QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier,
                      QPoint((StickX(w, 0) + StickX(w, 1)) / 2, y));
    EXPECT_EQ(Vibro.CurrentMode, 1);
    EXPECT_EQ(MainMolecule.Atoms[1].x, x0);
}

TEST_F(SpectrumWindowTest, SettingsRedrawTheCurveAndTransmittanceHangsFromTheTop) {
    SpectrumWindow* w = Open();
    ASSERT_NE(w, nullptr);
    // The three changes take effect within the setters' signals; the data are read below without
    // processing events in between.
    Find<QDoubleSpinBox>(w, "fwhm")->setValue(20.0);
    Find<QDoubleSpinBox>(w, "scale")->setValue(0.96);
    Find<QComboBox>(w, "shape")->setCurrentIndex(1);
    // floor(0.96 * 1601.2 - 100) = 1437.
    EXPECT_EQ(w->data().first, 1437);
    EXPECT_NEAR(w->data().sticks[0].wavenumber, 0.96 * 1601.2, 1e-3);
    QWidget* plot = Find<QWidget>(w, "plot");
    const SpectrumAxes axes = axesFor(QRectF(plot->rect()), w->data());
    // The stick is 5 / 70, about 0.07 of the full height. At 0.02 the pixel lies on it and at 0.5
    // well above it; hanging from the top, it covers 0.98 and leaves 0.02 free.
    const int x = StickX(w, 1); // the weakest line: 5 of 70 km/mol
    QImage image = plot->grab().toImage();
    // Absorbance: the weak stick rises from the bottom, little above it.
    EXPECT_NE(image.pixel(x, static_cast<int>(axes.yOf(0.02))), kWhite);
    EXPECT_EQ(image.pixel(x, static_cast<int>(axes.yOf(0.5))), kWhite);
    // The axes computed above are used again after this switch, so the mapping from fraction to
    // pixel must stay the same for both ordinates.
    Find<QComboBox>(w, "ordinate")->setCurrentIndex(1);
    image = plot->grab().toImage();
    // Transmittance: it hangs from 100 %, and the bottom is white.
    EXPECT_NE(image.pixel(x, static_cast<int>(axes.yOf(0.98))), kWhite);
    EXPECT_EQ(image.pixel(x, static_cast<int>(axes.yOf(0.02))), kWhite);
}

TEST_F(SpectrumWindowTest, WithoutIntensitiesSticksAreEqualAndImaginaryModesListedApart) {
    // Both changes come before Open, so the window is built from the altered modes.
    Vibro.IRIntensity.clear();
    Vibro.Frequency[1] = -245.5f;
    SpectrumWindow* w = Open();
    ASSERT_NE(w, nullptr);
    // The note counts modes from 1 and writes the stored -245.5 as 245.50i, without the sign.
    EXPECT_EQ(Find<QLabel>(w, "note")->text(),
              QString(kEqualSticksNote) + "\nImaginary modes, not plotted: 2 (245.50i)");
    EXPECT_EQ(Find<QTreeWidget>(w, "modes")->topLevelItem(1)->text(2), "245.50i");
    EXPECT_EQ(Find<QTreeWidget>(w, "modes")->topLevelItem(1)->text(3), "-");
    // The imaginary mode has no stick, so stick 1 now belongs to the third mode, at 3751.4.
    ASSERT_EQ(w->data().sticks.size(), 2u);
    // Both sticks reach the same height.
    QWidget* plot = Find<QWidget>(w, "plot");
    const SpectrumAxes axes = axesFor(QRectF(plot->rect()), w->data());
    const QImage image = plot->grab().toImage();
    for (int stick : {0, 1})
        EXPECT_NE(image.pixel(StickX(w, stick), static_cast<int>(axes.yOf(0.9))), kWhite) << stick;
}

// Export SVG writes the plot drawn on a recording surface through the pictures' SVG writer:
// lines and texts, which rsvg-convert shows as the PNG export shows the plot (at least 99 % of
// the pixels within 24 in each channel).
TEST_F(SpectrumWindowTest, TheSvgExportShowsWhatThePngExportShows) {
    SpectrumWindow* w = Open();
    ASSERT_NE(w, nullptr);
    // Creates an empty file mainly to obtain a path; the export then writes over it.
    const std::string svg = Temporary("export.svg", "");
    const std::string png = Temporary("export.png", "");
    std::vector<std::string> asked;
    std::string next;
    // Answers in place of the file dialog while it is in scope. It captures by reference: the test
    // sets next before a click to choose the file, and asked collects the patterns in the order of
    // the clicks. Returning true stands for a confirmed choice.
    ScopedFileDialogHook files(
        [&](const std::string& pattern, const std::string&, std::string& chosen) {
            asked.push_back(pattern);
            chosen = next;
            return true;
        });
    MessageBoxRecorder boxes;
    next = svg;
    QTest::mouseClick(Find<QPushButton>(w, "exportSvg"), Qt::LeftButton);
    next = png;
    QTest::mouseClick(Find<QPushButton>(w, "exportPng"), Qt::LeftButton);
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_EQ(asked, (std::vector<std::string>{"*.svg", "*.png"}));
    std::ifstream in(svg);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<svg "), std::string::npos);
    EXPECT_NE(text.find("width=\"1200\" height=\"600\""), std::string::npos);
    EXPECT_NE(text.find("Wavenumber (cm-\xC2\xB9)"), std::string::npos);
    EXPECT_NE(text.find("<line "), std::string::npos);
    // The checks of the SVG text come before this point, so they run even where the converter is
    // missing and the pixel comparison is skipped.
    if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "rsvg-convert is not installed";
    const std::string shown = Temporary("shown.png", "");
    ASSERT_EQ(std::system(("rsvg-convert -o " + shown + " " + svg).c_str()), 0);
    // Both pictures are brought to the same format without alpha, so the channel values can be
    // compared directly.
    const QImage drawn = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    const QImage back = QImage(QString::fromStdString(shown)).convertToFormat(QImage::Format_RGB32);
    // The loop takes its bounds from one image and reads both, so the sizes must agree first.
    ASSERT_EQ(back.size(), drawn.size());
    long close = 0, inked = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb a = drawn.pixel(x, y), b = back.pixel(x, y);
            // Counts pixels that are not pure white. The mostly white background matches easily,
            // so the share of close pixels alone would say little about the drawing.
            inked += (a & 0xFFFFFF) != 0xFFFFFF;
            close += std::abs(qRed(a) - qRed(b)) <= 24 && std::abs(qGreen(a) - qGreen(b)) <= 24 &&
                     std::abs(qBlue(a) - qBlue(b)) <= 24;
        }
    const long all = static_cast<long>(drawn.width()) * drawn.height();
    EXPECT_GT(inked, 4000); // the plot is there, not a white page
    // Kept in whole numbers to avoid rounding: of 1200 x 600 = 720000 pixels at least 712800 must
    // be close, so up to 7200 may differ.
    EXPECT_GE(close * 100, all * 99) << close << " of " << all;
}

TEST_F(SpectrumWindowTest, ExportsTheCurveAndSticksAndAnUnreadableOverlayChangesNothing) {
    SpectrumWindow* w = Open();
    ASSERT_NE(w, nullptr);
    const std::string csv = Temporary("export.csv", "");
    const std::string png = Temporary("export.png", "");
    const std::string bad = Temporary("bad.csv", "nothing here\n");
    const std::string good = Temporary("good.csv", "3700,1\n3800,2\n");
    std::vector<std::string> asked;
    std::string next;
    ScopedFileDialogHook files(
        [&](const std::string& pattern, const std::string&, std::string& chosen) {
            asked.push_back(pattern);
            chosen = next;
            return true;
        });
    MessageBoxRecorder boxes;
    next = csv;
    QTest::mouseClick(Find<QPushButton>(w, "exportCsv"), Qt::LeftButton);
    next = png;
    QTest::mouseClick(Find<QPushButton>(w, "exportPng"), Qt::LeftButton);
    QWidget* plot = Find<QWidget>(w, "plot");
    // Taken before the first overlay attempt; it serves as the reference for the failed read and
    // for the absence of green before the good one.
    const QImage before = plot->grab().toImage();
    next = bad;
    QTest::mouseClick(Find<QPushButton>(w, "overlay"), Qt::LeftButton);
    EXPECT_EQ(plot->grab().toImage(), before);
    // Stops the test here if there is no message, since the next checks read the first entry.
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text,
              "The measured spectrum cannot be read\n" + bad +
                  "\nThe file holds no spectrum of two columns (wavenumber, value) or JCAMP-DX");
    EXPECT_EQ(boxes.calls[0].caption, "Kelvane");
    next = good;
    QTest::mouseClick(Find<QPushButton>(w, "overlay"), Qt::LeftButton);
    // The measured line, in green, near 3800 on the left of the plot.
    const QImage overlaid = plot->grab().toImage();
    // 3790 lies between the two measured points, 3700 and 3800, so the line joining them must
    // cross this column.
    const SpectrumAxes axes = axesFor(QRectF(plot->rect()), w->data());
    EXPECT_TRUE(ColumnHas(overlaid, static_cast<int>(axes.xOf(3790)), qRgb(0, 150, 60)));
    EXPECT_FALSE(ColumnHas(before, static_cast<int>(axes.xOf(3790)), qRgb(0, 150, 60)));
    // Still the one message from the unreadable file: a successful overlay reports nothing.
    EXPECT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(asked,
              (std::vector<std::string>{"*.csv", "*.png", "*.csv *.jdx *.dx", "*.csv *.jdx *.dx"}));

    std::ifstream curve(csv);
    std::string header, row;
    std::getline(curve, header);
    std::getline(curve, row);
    EXPECT_EQ(header, "wavenumber,intensity");
    EXPECT_EQ(row.substr(0, 5), "1551,");
    // One click on the CSV export writes two files. The second name drops the four characters of
    // ".csv" and adds "-sticks.csv", so export.csv is joined by export-sticks.csv.
    std::ifstream sticks(csv.substr(0, csv.size() - 4) + "-sticks.csv");
    std::string all((std::istreambuf_iterator<char>(sticks)), std::istreambuf_iterator<char>());
    // Four decimals expose the float storage: 3651.4f is slightly below 3651.4 and prints as
    // 3651.3999, while 1601.2f still rounds to 1601.2000.
    EXPECT_EQ(all, "mode,symmetry,wavenumber,intensity\n1,A1,1601.2000,70\n2,A1,3651.3999,5\n"
                   "3,B2,3751.3999,50\n");
    QImage picture(QString::fromStdString(png));
    // The picture has a fixed size, independent of how large the plot widget is on the screen.
    EXPECT_EQ(picture.size(), QSize(1200, 600));
}
