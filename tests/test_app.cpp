// The main window end to end: start-up, menu states, File Open, the palette's
// messages, rotation, stereo, zoom, centre, copy, save, help and the About
// box, driven through the same calls and test seams the program uses.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMimeDatabase>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/kelvane.h"
#include "app/readprogress.h"
#include "app/tools.h"
#include "model/chemistr.h"
#include "model/molecule.h"
#include "platform/clipboard.h"
#include "platform/dialog.h"
#include "platform/gdi_bands.h"
#include "platform/help.h"
#include "platform/icon.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/resource.h"
#include "platform/testhooks.h"
#include "platform/window.h"
#include "readers/readvibr.h"
#include "readers/readxyz.h"
#include "scene/convert.h"
#include "settings/voption.h"
#include "support/app_fixture.h"
#include "support/help_window.h"
#include "ui/framebar.h"
#include "ui/statusbar.h"

namespace fs = std::filesystem;

namespace {

// Ends in a slash so that a bare file name can be appended. KELVANE_SOURCE_DIR must be defined by
// the build as text.
const std::string kExamples = std::string(KELVANE_SOURCE_DIR) + "/examples/";

using support::IniPath;

// Binary mode keeps the bytes as they are, so two reads can be compared for equality. A file that
// cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A small structure file in the test's temporary folder.
std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + "kelvane_app_" + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file. The path returned below therefore names a complete file that the program can open at
    // once.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Where a child window lies in its parent's client area.
RECT PlaceIn(HWND child, HWND parent) {
    RECT w{};
    GetWindowRect(child, &w);
    // GetWindowRect answers in screen coordinates, so the parent's client origin is carried to the
    // screen as well and subtracted from all four edges. The result still includes the child's own
    // border.
    POINT origin{0, 0};
    ClientToScreen(parent, &origin);
    return RECT{w.left - origin.x, w.top - origin.y, w.right - origin.x, w.bottom - origin.y};
}

// Resizes a top-level window so that its client area is width x height.
void ResizeClient(HWND window, int width, int height) {
    // MoveWindow takes outer sizes, so the frame's share is measured first and added to the wanted
    // client size. If the window is 810 wide with a client area of 800, asking for 333 moves it to
    // 333 + 810 - 800 = 343.
    RECT frame{}, client{};
    GetWindowRect(window, &frame);
    GetClientRect(window, &client);
    MoveWindow(window, frame.left, frame.top, width + (frame.right - frame.left) - client.right,
               height + (frame.bottom - frame.top) - client.bottom, TRUE);
    // Lets the children be laid out and repainted before the caller measures them or takes a
    // picture.
    ProcessPendingMessages();
}

// Visits each pixel once, so a count equal to width times height means that the whole image passed
// the test.
int CountPixels(const QImage& image, const std::function<bool(QRgb)>& test) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(image.pixel(x, y)))
                ++n;
    return n;
}

// A QRgb carries alpha in its top byte; the mask drops it so that the colour alone decides.
bool IsWhite(QRgb c) {
    return (c & 0xFFFFFF) == 0xFFFFFF;
}
// All three channels must be low. Black text and its darker edge pixels count, while pure blue,
// with 255 in one channel, does not.
bool IsDark(QRgb c) {
    return qRed(c) < 70 && qGreen(c) < 70 && qBlue(c) < 70;
}

// Mean position of the pixels that pass the test (by default: not white).
QPointF InkCentre(
    const QImage& image,
    const std::function<bool(QRgb)>& test = [](QRgb c) { return !IsWhite(c); }) {
    // Adds up pixel centres, not pixel corners, so that a mean can be compared with width / 2.
    // Four inked columns 0 to 3 give (0.5 + 1.5 + 2.5 + 3.5) / 4 = 2, the middle of a width of 4;
    // without the halves it would be 1.5.
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(image.pixel(x, y))) {
                sx += x + 0.5;
                sy += y + 0.5;
                ++n;
            }
    // With no matching pixel there is nothing to divide by; (-1, -1) lies outside the image and so
    // cannot pass for a real centre.
    return n ? QPointF(sx / n, sy / n) : QPointF(-1, -1);
}

// Whether the pane shows nothing but the empty pane's text: one line of grey
// ink centred on white.
::testing::AssertionResult ShowsOnlyTheEmptyPaneText(const QImage& pane) {
    QRect ink;
    int n = 0;
    for (int y = 0; y < pane.height(); ++y)
        for (int x = 0; x < pane.width(); ++x) {
            const QRgb c = pane.pixel(x, y);
            if (IsWhite(c))
                continue;
            if (std::abs(qRed(c) - qGreen(c)) > 8 || std::abs(qGreen(c) - qBlue(c)) > 8)
                return ::testing::AssertionFailure() << "a colour at " << x << ", " << y;
            ink |= QRect(x, y, 1, 1);
            ++n;
        }
    const QPoint middle(pane.width() / 2, pane.height() / 2);
    if (n < 300 || ink.width() < 280 || ink.height() > 16 || ink.bottom() < middle.y() - 1 ||
        ink.top() > middle.y() || std::abs(ink.center().x() - middle.x()) > 3)
        return ::testing::AssertionFailure()
               << n << " ink pixels in " << ink.x() << ", " << ink.y() << ", " << ink.width()
               << " x " << ink.height() << " of a pane " << pane.width() << " x " << pane.height();
    return ::testing::AssertionSuccess();
}

// rotate changes the point in place. Taking p by value leaves the caller's point alone and lets a
// temporary be passed.
TPoint Rotated(TPoint p, const TMatrix& m) {
    p.rotate(m);
    return p;
}

class AppTest : public support::AppFixture {
protected:
    HWND Main() const { return main->HWindow; }
    HMENU Menu() const { return GetMenu(main->HWindow); }
    UINT State(UINT command) const { return GetMenuState(Menu(), command, MF_BYCOMMAND); }

    // File Open with the file dialog answering path (or Cancel when empty);
    // the pattern the dialog started with lands in pattern.
    void Open(const std::string& path, std::string* pattern = nullptr) {
        ScopedFileDialogHook hook(
            [&](const std::string& start, const std::string&, std::string& chosen) {
                if (pattern)
                    *pattern = start;
                if (path.empty())
                    return false;
                chosen = path;
                return true;
            });
        Command(CM_FILEOPEN);
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QTest::keyClick(FrameWidget(Main()), key, modifiers);
        ProcessPendingMessages();
    }
    // Steps come only from the test's own ticks.
    void StopPaletteTimer() { KillTimer(main->Tools->HWindow, 0); }
    QImage Screen(HWND window) const { return WindowScreenImage(window); }

    // The palette as the mouse uses it: press and release at (x, y).
    void Mouse(UINT message, int x, int y) {
        // The position travels as one number with x in the low word and y in the high word, as
        // real mouse messages carry it.
        SendMessage(main->Tools->HWindow, message, 0, MAKELONG(x, y));
        ProcessPendingMessages();
    }
};

// ------------------------------------------------------------- start-up

TEST_F(AppTest, StartsEmptyWithDefaultsAndTheMenuOfAnEmptyWindow) {
    EXPECT_EQ(MoleculeLoaded, 0);
    EXPECT_EQ(main->Stereo, 0);
    EXPECT_EQ(main->Plot[1], nullptr);
    EXPECT_EQ(main->FileParams.Type, 0);
    EXPECT_FLOAT_EQ(main->PlotStyle.Angle, 1.0f);
    EXPECT_FLOAT_EQ(main->PlotStyle.StereoAngle, 3.0f);
    EXPECT_EQ(main->Tools->ButtonCount, 3);
    EXPECT_NE(main->Tools->TimerId, 0);
    EXPECT_EQ(main->Title, "Kelvane");

    struct Item {
        UINT command;
        UINT state;
    };
    const Item items[] = {
        {CM_FILEOPEN, MF_ENABLED},       {CM_FILEEXIT, MF_ENABLED},
        {CM_EDITCOPY, MF_GRAYED},        {CM_STEREO, MF_ENABLED},
        {CM_ZOOMIN, MF_GRAYED},          {CM_ZOOMOUT, MF_GRAYED},
        {CM_CENTER, MF_GRAYED},          {CM_READVIBRATION, MF_GRAYED},
        {CM_SELECTVIBRATION, MF_GRAYED}, {CM_VIBROOPTIONS, MF_GRAYED},
        {CM_SAVEPICTURE, MF_GRAYED},     {CM_SAVEANIMATION, MF_GRAYED},
        {CM_SPECTRUM, MF_GRAYED},        {CM_INPUTOPTIONS, MF_ENABLED},
        {CM_PLOTOPTIONS, MF_ENABLED},    {CM_CHEMOPTIONS, MF_ENABLED},
        {CM_SAVEOPTIONS, MF_ENABLED},    {CM_HELPCONTENTS, MF_ENABLED},
        {CM_HELPSEARCH, MF_ENABLED},     {CM_HELPUSE, MF_ENABLED},
        {CM_ABOUT, MF_ENABLED},
    };
    for (const Item& item : items)
        EXPECT_EQ(State(item.command) & (MF_GRAYED | MF_DISABLED | MF_CHECKED), item.state)
            << "command " << item.command;
    EXPECT_EQ(GetMenuItemCount(Menu()), 6);

    // 800 x 600: the pane left of the palette, the palette 32 x 128 at the
    // right edge; before a file is read the pane shows only what to do.
    RECT client{};
    GetClientRect(Main(), &client);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    RECT pane = PlaceIn(main->Plot[0]->HWindow, Main());
    RECT tools = PlaceIn(main->Tools->HWindow, Main());
    EXPECT_EQ(pane.left, 0);
    EXPECT_EQ(pane.right, 768);
    EXPECT_EQ(pane.bottom, 600);
    EXPECT_EQ(tools.left, 768);
    EXPECT_EQ(tools.right, 800);
    EXPECT_EQ(tools.bottom, 128);
    EXPECT_TRUE(ShowsOnlyTheEmptyPaneText(Pane(0)));
}

// Run on several screens (tests/app.cmake): the client area is 800 x 600
// where the window fits the screen's work area with room for a title bar,
// else as large as fits in the same proportions.
TEST_F(AppTest, TheMainWindowIsSizedToFitTheScreenAndLeftWhereTheWindowingSystemPutsIt) {
    EXPECT_FALSE(FrameWidget(Main())->testAttribute(Qt::WA_Moved));
    RECT client{}, frame{}, area{};
    GetClientRect(Main(), &client);
    GetWindowRect(Main(), &frame);
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0));
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    const int roomWidth = area.right - area.left - 2 * GetSystemMetrics(SM_CXFRAME);
    const int roomHeight =
        area.bottom - area.top - GetSystemMetrics(SM_CYCAPTION) - 2 * GetSystemMetrics(SM_CYFRAME);
    struct Screen {
        int width, height; // the work area, in the units windows are placed in
        bool fits;
    };
    const Screen screens[] = {
        {1280, 720, true}, // 1280 x 720 pixels
        {800, 800, false}, // the offscreen platform's own screen
        {853, 480, false}, // 1280 x 720 pixels at a scale of 1.5
        {640, 360, false}, // 1280 x 720 pixels at a scale of 2
    };
    const Screen* screen = nullptr;
    for (const Screen& s : screens)
        if (s.width == area.right - area.left && s.height == area.bottom - area.top)
            screen = &s;
    ASSERT_NE(screen, nullptr) << "work area " << area.right - area.left << " x "
                               << area.bottom - area.top;
    EXPECT_LE(width, roomWidth);
    EXPECT_LE(height, roomHeight);
    if (screen->fits) {
        EXPECT_EQ(client.right, 800);
        EXPECT_EQ(client.bottom, 600);
        return;
    }
    EXPECT_NEAR(client.right * 3, client.bottom * 4, 4) << client.right << " x " << client.bottom;
    EXPECT_TRUE(width >= roomWidth - 2 || height >= roomHeight - 2)
        << width << " x " << height << " in " << roomWidth << " x " << roomHeight;
}

// Run at device pixel ratios 1, 1.5 and 2 (tests/app.cmake): what the
// palette's widget puts on the screen. Magnified, the buttons are drawn at
// the screen's own resolution, not as their 32 x 32 bitmaps made larger; the
// held button is shown inverted as sharply.
TEST_F(AppTest, ThePaletteIconsAreDrawnAtTheScreensPixelRatio) {
    StopPaletteTimer();
    main->Tools->ButtonCount = 4;
    InvalidateRect(main->Tools->HWindow, nullptr, FALSE);
    ProcessPendingMessages();
    QWidget* palette = ClientWidget(main->Tools->HWindow);
    const qreal dpr = palette->devicePixelRatioF();
    auto shown = [&] { return palette->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                   std::abs(qBlue(a) - qBlue(b)) <
               40;
    };
    for (bool held : {false, true}) {
        if (held)
            Mouse(WM_LBUTTONDOWN, 16, 16);
        const QImage screen = shown();
        const QImage bitmap = Screen(main->Tools->HWindow);
        ASSERT_EQ(screen.size(), (QSizeF(bitmap.size()) * dpr).toSize());
        if (dpr == 1.0) {
            EXPECT_EQ(screen, bitmap.convertToFormat(QImage::Format_RGB32));
            continue;
        }
        const QImage magnified =
            bitmap.scaled(screen.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        for (int i = 0; i < 4; ++i) {
            const QRgb invert = held && i == 0 ? 0xFFFFFF : 0;
            auto at = [&](double x, double y) {
                return screen.pixel(static_cast<int>(x * dpr),
                                    static_cast<int>((32 * i + y) * dpr));
            };
            EXPECT_TRUE(near(at(4, 28), 0x00FFFF ^ invert)) << i << " face";
            EXPECT_TRUE(near(at(31, 16), 0x000080 ^ invert)) << i << " shadow";
            EXPECT_TRUE(near(at(0.2, 10), 0xC0FFFF ^ invert)) << i << " light";
            // The sign has the bitmap's shape, drawn with finer edges.
            int sign = 0, signBefore = 0, changed = 0;
            for (int y = static_cast<int>(32 * i * dpr); y < 32 * (i + 1) * dpr; ++y)
                for (int x = 0; x < screen.width(); ++x) {
                    sign += near(screen.pixel(x, y), 0xFF00FF ^ invert);
                    signBefore += near(magnified.pixel(x, y), 0xFF00FF ^ invert);
                    changed += screen.pixel(x, y) != magnified.pixel(x, y);
                }
            EXPECT_GT(signBefore, 0) << i;
            EXPECT_NEAR(sign, signBefore, signBefore / 4) << i;
            EXPECT_GT(changed, signBefore / 10) << i << ": the bitmap made larger";
        }
        if (held)
            Mouse(WM_LBUTTONUP, 16, 16);
    }
}

TEST_F(AppTest, ResizingLaysOutPaletteAndPanes) {
    struct Case {
        int stereo, width, height;
        int paneWidth; // each pane's outer width
    };
    // The 32 pixels of the palette come off first and the rest is shared, rounding down: 500 - 32
    // = 468 for one pane, (333 - 32) / 2 = 150 and (600 - 32) / 2 = 284 for two.
    const Case cases[] = {{0, 500, 300, 468}, {1, 333, 200, 150}, {1, 600, 400, 284}};
    for (const Case& c : cases) {
        // The command toggles the view, so it is sent when the wanted state differs. The second
        // and third cases are both stereo and need one switch between them.
        if (main->Stereo != c.stereo)
            Command(CM_STEREO);
        ResizeClient(Main(), c.width, c.height);
        for (int i = 0; i <= c.stereo; ++i) {
            RECT pane = PlaceIn(main->Plot[i]->HWindow, Main());
            EXPECT_EQ(pane.left, i * c.paneWidth) << c.width;
            EXPECT_EQ(pane.right - pane.left, c.paneWidth) << c.width;
            EXPECT_EQ(pane.top, 0);
            EXPECT_EQ(pane.bottom, c.height);
            // the frame follows the client area (inside the border)
            EXPECT_EQ(main->Plot[i]->Frame.WCS.right, c.paneWidth - 2);
            // One border pixel goes at the top and one at the bottom: a height of 300 leaves 298.
            EXPECT_EQ(main->Plot[i]->Frame.WCS.bottom, c.height - 2);
        }
        RECT tools = PlaceIn(main->Tools->HWindow, Main());
        EXPECT_EQ(tools.left, c.width - 32);
        EXPECT_EQ(tools.right, c.width);
    }
}

TEST_F(AppTest, StereoWithAnOddWidthLeavesOneColumnToNoChild) {
    // Half of 301 is 150, so the two panes cover columns 0 to 299 while the palette starts at 301.
    // Column 300 lies between them.
    Command(CM_STEREO);
    ResizeClient(Main(), 333, 200); // 301 pixels left of the palette
    const QImage shown = Screen(Main());
    RECT right = PlaceIn(main->Plot[1]->HWindow, Main());
    EXPECT_EQ(right.right, 300);
    // Column 300 shows the main window's own background, not a pane border.
    for (int y = 0; y < 200; y += 40)
        EXPECT_TRUE(IsWhite(shown.pixel(300, y))) << y;
    EXPECT_FALSE(IsWhite(shown.pixel(299, 10))); // the right pane's border
}

// ------------------------------------------------------------ File Open

TEST_F(AppTest, OpeningWaterShowsColouredAtomsOnWhite) {
    std::string pattern;
    Open(kExamples + "water.xyz", &pattern);
    EXPECT_EQ(pattern, "*.xyz");
    EXPECT_EQ(FileName, kExamples + "water.xyz");
    EXPECT_EQ(MoleculeLoaded, 1);
    EXPECT_EQ(MainMolecule.nAtoms, 3);
    EXPECT_EQ(MainMolecule.nBonds, 2);

    const QImage pane = Pane(0);
    EXPECT_TRUE(IsWhite(pane.pixel(2, 2)));
    EXPECT_TRUE(IsWhite(pane.pixel(pane.width() - 3, pane.height() - 3)));
    const QRgb oxygen = PaletteColor(8) & 0xFFFFFF;
    const QRgb hydrogen = PaletteColor(1) & 0xFFFFFF;
    EXPECT_GT(CountPixels(pane, [&](QRgb c) { return (c & 0xFFFFFF) == oxygen; }), 100);
    EXPECT_GT(CountPixels(pane, [&](QRgb c) { return (c & 0xFFFFFF) == hydrogen; }), 50);
    EXPECT_GT(CountPixels(pane, [](QRgb c) { return (c & 0xFFFFFF) == 0x0000FF; }), 20);
    // The picture is centred on the molecule's bounding sphere: the
    // hydrogens, the farthest apart, on the pane's middle row, the oxygen
    // above.
    const QPointF o = InkCentre(pane, [&](QRgb c) { return (c & 0xFFFFFF) == oxygen; });
    EXPECT_NEAR(o.x(), pane.width() / 2.0, 1.0);
    EXPECT_LT(o.y(), pane.height() / 2.0 - 50);
    const int middle = pane.height() / 2;
    const double across = 0.75695 * main->Plot[0]->Frame.Scale;
    for (double x : {pane.width() / 2.0 - across, pane.width() / 2.0 + across})
        EXPECT_EQ(pane.pixel(static_cast<int>(x), middle) & 0xFFFFFF, hydrogen) << x;

    // The state a successful open leaves.
    for (UINT command :
         {CM_READVIBRATION, CM_ZOOMIN, CM_ZOOMOUT, CM_CENTER, CM_EDITCOPY, CM_SAVEPICTURE})
        EXPECT_EQ(State(command) & MF_GRAYED, 0u) << command;
    for (UINT command : {CM_SELECTVIBRATION, CM_VIBROOPTIONS, CM_SAVEANIMATION})
        EXPECT_EQ(State(command) & MF_GRAYED, MF_GRAYED) << command;
    // The first view frames the outer spheres too: the oxygen's is the
    // largest. The bounding sphere has the H-H line for its diameter (the
    // angle at the oxygen is obtuse): centre (0, 0, -0.4692), radius 0.75695.
    const float c =
        static_cast<float>((0.75695 + ChemistryInfo::vanDerWaalsRadiusOf(8) * 0.2f) * 1.2);
    const realArea& u = main->Plot[0]->Frame.UCS;
    EXPECT_FLOAT_EQ(u.left, -c);
    EXPECT_FLOAT_EQ(u.top, -0.4692f + c);
    EXPECT_FLOAT_EQ(u.right, c);
    EXPECT_FLOAT_EQ(u.bottom, -0.4692f - c);

    if (const char* dir = std::getenv("KELVANE_SCREENSHOT_DIR"))
        Screen(Main()).save(QString::fromLocal8Bit(dir) + "/kelvane-water.png");
}

// The first view holds the whole spheres of a small molecule, in stereo
// too: no pane's edge cuts into one.
TEST_F(AppTest, TheFirstViewFramesTheOuterSpheres) {
    Command(CM_STEREO);
    Open(WriteFile("c2.xyz", "2\ntwo carbons\nC -0.75 0 0\nC 0.75 0 0\n"));
    main->PlotStyle.LabelAtoms = 0;
    main->repaintWindow();
    ProcessPendingMessages();
    for (int i = 0; i < 2; ++i) {
        const QImage pane = Pane(i);
        for (int y = 0; y < pane.height(); ++y)
            for (int x : {0, pane.width() - 1})
                ASSERT_TRUE(IsWhite(pane.pixel(x, y))) << i << ": " << x << ", " << y;
    }
}

// The planar examples a new user opens first face the viewer: they lie in
// the picture's plane (x across, z up), so no two atoms fall on one spot.
TEST_F(AppTest, ThePlanarExamplesFaceTheViewer) {
    for (const char* name : {"water.xyz", "benzene.xyz"}) {
        Open(kExamples + name);
        ASSERT_GT(MainMolecule.nAtoms, 2) << name;
        for (int i = 0; i < MainMolecule.nAtoms; ++i) {
            const TAtom& a = MainMolecule.Atoms[i];
            EXPECT_EQ(a.y, 0.0f) << name << " atom " << i;
            for (int j = 0; j < i; ++j) {
                const TAtom& b = MainMolecule.Atoms[j];
                EXPECT_GT(std::hypot(a.x - b.x, a.z - b.z), 0.5) << name << " " << i << " " << j;
            }
        }
    }
}

TEST_F(AppTest, FileOpenStartsWithThePatternOfTheInputType) {
    const std::pair<int, const char*> cases[] = {{0, "*.xyz"}, {1, "*.en*"}, {2, "*.out"}};
    for (const auto& c : cases) {
        // Set directly, without the options dialog, so the test covers the link between type and
        // pattern and nothing else.
        main->FileParams.Type = static_cast<int16_t>(c.first);
        std::string pattern;
        MessageBoxRecorder boxes;
        Open("", &pattern); // cancelled
        EXPECT_EQ(pattern, c.second);
        EXPECT_EQ(FileName, c.second); // a cancelled dialog leaves the pattern
        EXPECT_TRUE(boxes.calls.empty());
        EXPECT_EQ(MoleculeLoaded, 0);
    }
}

// The message of a failed File Open: the sentence, the file and the reason.
std::string FileError(const std::string& path, const std::string& reason) {
    return "File does not exist or it has a wrong format\n" + path + "\n" + reason;
}

// The entries the open file dialog lists, as it shows them.
QStringList ListedNames(QWidget* dialog) {
    QStringList names;
    if (auto* list = dialog->findChild<QListWidget*>(QStringLiteral("fileList")))
        for (int row = 0; row < list->count(); ++row)
            names << list->item(row)->text();
    return names;
}

// File Open through its dialog: its type list, the structure files of
// the folder it lists at start whatever their extension, and the content
// (not the input type) choosing the reader of the file chosen.
TEST_F(AppTest, FileOpenListsEveryStructureFileAndTheContentPicksTheReader) {
    const fs::path folder = fs::path(::testing::TempDir()) / "kelvane_app_open";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::pair<const char*, const char*> copies[] = {
        {"water.xyz", "water.xyz"},    {"tripeptide.ent", "chain.pdb"},
        {"tripeptide.ent", "old.ent"}, {"water-freq.out", "run.log"},
        {"water-freq.out", "run.out"}, {"water.xyz", "notes.txt"},
    };
    for (const auto& [from, to] : copies)
        fs::copy_file(kExamples + from, folder / to);
    const fs::path start = fs::current_path();
    fs::current_path(folder);
    main->FileParams.Type = InputXYZ;

    QStringList filters, listed;
    QString selected, field;
    bool overMain = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        overMain = dialog && dialog->windowModality() == Qt::WindowModal &&
                   dialog->parentWidget() == FrameWidget(Main())->window();
        auto* edit =
            dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        auto* types =
            dialog ? dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")) : nullptr;
        if (!edit || !types) {
            if (dialog)
                QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        for (int i = 0; i < types->count(); ++i)
            filters << types->itemText(i);
        selected = types->currentText();
        field = edit->text();
        listed = ListedNames(dialog);
        // The user types the name and presses Enter.
        QTest::keyClicks(edit, QStringLiteral("old.ent"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    MessageBoxRecorder boxes;
    Command(CM_FILEOPEN);
    fs::current_path(start);
    EXPECT_EQ(
        filters,
        QStringList({"All molecule files (*.xyz *.pdb *.ent *.en* *.out *.log *.hess *.fchk "
                     "*.fch *.molden *.mold *.molden_normal_modes *.mol *.sdf *.sd *.mol2 *.ml2 "
                     "*.txyz *.arc *.cif *.mmcif *.mcif *.gz)",
                     "XYZ (*.xyz)", "PDB (*.pdb *.ent *.en*)", "GaussianOutput (*.out *.log)",
                     "ORCAOutput (*.out)", "ORCAHessian (*.hess)", "GaussianFchk (*.fchk *.fch)",
                     "Molden (*.molden *.mold *.molden_normal_modes *.mol)", "QChemOutput (*.out)",
                     "Psi4Output (*.out)", "GAMESSOutput (*.out *.log)", "NWChemOutput (*.out)",
                     "MDLMolfile (*.mol *.sdf *.sd)", "TriposMOL2 (*.mol2 *.ml2)",
                     "TinkerXYZ (*.txyz *.arc)", "mmCIF (*.cif *.mmcif *.mcif)", "All files (*)"}));
    EXPECT_EQ(selected, filters.value(0));
    EXPECT_EQ(field, QString());
    EXPECT_TRUE(overMain) << "window-modal over the main window";
    EXPECT_EQ(listed,
              QStringList({"../", "chain.pdb", "old.ent", "run.log", "run.out", "water.xyz"}));
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_EQ(FileName, (folder / "old.ent").string());
    EXPECT_EQ(MoleculeLoaded, 1);
    EXPECT_EQ(main->FileParams.Type, InputPDB);
    EXPECT_GT(MainMolecule.nAtoms, 3);
    const QImage pane = Pane(0);
    EXPECT_LT(CountPixels(pane, IsWhite), pane.width() * pane.height());
}

// Content that shows no type (here a Gaussian table below a long job script)
// is read as the input type: it opens as Gaussian output, and as XYZ it fails.
TEST_F(AppTest, ContentOfNoKnownTypeIsReadAsTheInputType) {
    std::string text;
    for (int i = 0; i < 250; ++i)
        text += "job script line\n";
    const std::string table = ReadAll(kExamples + "water-freq.out");
    text += table.substr(table.find("                   Standard orientation:"));
    const std::string path = WriteFile("long-script.log", text);
    const std::pair<int, size_t> cases[] = {{InputGaussianOutput, 0}, {InputXYZ, 1}};
    for (const auto& [type, messages] : cases) {
        main->FileParams.Type = static_cast<int16_t>(type);
        MessageBoxRecorder boxes;
        Open(path);
        EXPECT_EQ(boxes.calls.size(), messages) << type;
        EXPECT_EQ(MainMolecule.nAtoms, 3) << type; // the failed read keeps the first one
        EXPECT_EQ(main->FileParams.Type, type);
    }
}

// A name that is not UTF-8 is listed readably and opens with its bytes,
// chosen by double-click, by the list's keys or by typing it as it is shown;
// a folder is entered and left by "..".
TEST_F(AppTest, FileOpenListsANameThatIsNotUtf8AndOpensItsBytes) {
    const fs::path folder = fs::path(::testing::TempDir()) / "kelvane_app_bytes";
    fs::remove_all(folder);
    fs::create_directories(folder / "sub");
    fs::copy_file(kExamples + "water.xyz", folder / "\xFF\xFE.xyz");
    fs::copy_file(kExamples + "water.xyz", folder / "sub" / "inner.xyz");
    const fs::path start = fs::current_path();
    const QString shown = QStringLiteral("\\xFF\\xFE.xyz");
    // A double-click on the entry, as the window system delivers one.
    const auto doubleClick = [](QListWidget* list, const QString& text) {
        const QList<QListWidgetItem*> items = list->findItems(text, Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty()) << text.toStdString();
        const QPoint at =
            list->viewport()->mapTo(list->window(), list->visualItemRect(items.front()).center());
        QTest::mouseDClick(list->window()->windowHandle(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    };
    struct Case {
        const char* how;
        std::function<void(QWidget*, QListWidget*, QLineEdit*)> choose;
    };
    const Case cases[] = {
        {"double-click",
         [&](QWidget* dialog, QListWidget* list, QLineEdit*) {
             doubleClick(list, "sub/");
             EXPECT_EQ(ListedNames(dialog), QStringList({"../", "inner.xyz"}));
             EXPECT_EQ(dialog->findChild<QLabel*>("lookIn")->toolTip(),
                       QString::fromStdString((folder / "sub").string()));
             doubleClick(list, "../");
             doubleClick(list, shown);
         }},
        {"keys",
         [](QWidget* dialog, QListWidget* list, QLineEdit*) {
             QTest::keyClick(dialog->windowHandle(), Qt::Key_I, Qt::AltModifier); // Look in
             EXPECT_TRUE(list->hasFocus());
             QTest::keyClick(list, Qt::Key_Home);
             QTest::keyClick(list, Qt::Key_Down); // sub/
             QTest::keyClick(list, Qt::Key_Return);
             EXPECT_EQ(ListedNames(dialog), QStringList({"../", "inner.xyz"}));
             QTest::keyClick(list, Qt::Key_Home);
             QTest::keyClick(list, Qt::Key_Return);
             QTest::keyClick(list, Qt::Key_End);
             QTest::keyClick(list, Qt::Key_Return);
         }},
        {"typed",
         [&](QWidget*, QListWidget*, QLineEdit* edit) {
             QTest::keyClicks(edit, shown);
             QTest::keyClick(edit, Qt::Key_Return);
         }},
    };
    for (const Case& c : cases) {
        fs::current_path(folder);
        QStringList listed;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            auto* list = dialog ? dialog->findChild<QListWidget*>("fileList") : nullptr;
            auto* edit = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
            if (!list || !edit) {
                if (dialog)
                    QTest::keyClick(dialog, Qt::Key_Escape);
                return;
            }
            listed = ListedNames(dialog);
            dialog->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog->windowHandle(), 1000));
            c.choose(dialog, list, edit);
            if (dialog->isVisible()) { // not chosen: no wait for a user
                ADD_FAILURE() << c.how;
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
        });
        MessageBoxRecorder boxes;
        Command(CM_FILEOPEN);
        fs::current_path(start);
        EXPECT_EQ(listed, QStringList({"../", "sub/", shown})) << c.how;
        EXPECT_EQ(FileName, (folder / "\xFF\xFE.xyz").native()) << c.how;
        EXPECT_EQ(MoleculeLoaded, 1) << c.how;
        EXPECT_EQ(MainMolecule.nAtoms, 3) << c.how;
        EXPECT_TRUE(boxes.calls.empty()) << c.how;
    }
    fs::remove_all(folder);
}

// What the File menu shows after its own items: the texts of its entries.
QStringList FileMenuTexts(HMENU menu) {
    QStringList texts;
    if (QMenuBar* bar = MenuBarWidget(menu))
        if (QMenu* file = bar->actions().value(0) ? bar->actions().value(0)->menu() : nullptr)
            for (QAction* action : file->actions())
                texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

std::string RecentPath() {
    const char* home = std::getenv("XDG_STATE_HOME");
    return std::string(home ? home : "") + "/kelvane/recent";
}

// The File menu lists the last eight files opened, newest first; Alt+digit
// or the entry opens one again; the list lives in the state file, written at
// each successful open, and kelvane.ini stays unwritten. A file gone since
// leaves the list after the File Error box.
TEST_F(AppTest, TheFileMenuListsTheLastEightFilesOpened) {
    std::remove(RecentPath().c_str());
    std::vector<std::string> files;
    for (int i = 0; i < 9; ++i)
        files.push_back(WriteFile("recent-" + std::to_string(i) + (i == 4 ? "&co.xyz" : ".xyz"),
                                  ReadAll(kExamples + "water.xyz")));
    {
        MessageBoxRecorder failed;
        Open(WriteFile("recent-bad.xyz", "not a count\n")); // not opened: not listed
    }
    for (const std::string& file : files)
        Open(file);
    auto expectList = [&](const std::vector<int>& order, const char* step) {
        QStringList texts{"&Open", "Save &Picture...", "-", "E&xit", "-"};
        std::string text;
        for (size_t i = 0; i < order.size(); ++i) {
            std::string shown = files[static_cast<size_t>(order[i])];
            for (size_t at = shown.find('&'); at != std::string::npos; at = shown.find('&', at + 2))
                shown.insert(at, "&");
            texts << QString::fromStdString("&" + std::to_string(i + 1) + " " + shown);
            text += files[static_cast<size_t>(order[i])] + "\n";
        }
        EXPECT_EQ(FileMenuTexts(Menu()), texts) << step;
        EXPECT_EQ(ReadAll(RecentPath()), text) << step;
    };
    expectList({8, 7, 6, 5, 4, 3, 2, 1}, "nine opened");
    EXPECT_FALSE(fs::exists(IniPath()));

    Key(Qt::Key_3, Qt::AltModifier); // the third entry moves to the top
    EXPECT_EQ(FileName, files[6]);
    expectList({6, 8, 7, 5, 4, 3, 2, 1}, "Alt+3");

    // A new window reads the list back.
    app.reset();
    SetUp();
    expectList({6, 8, 7, 5, 4, 3, 2, 1}, "a new window");

    fs::remove(files[8]);
    MessageBoxRecorder boxes;
    MenuBarWidget(Menu())->actions().value(0)->menu()->actions().value(6)->trigger(); // "&2"
    ProcessPendingMessages();
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].caption, "File Error");
    EXPECT_EQ(boxes.calls[0].text, FileError(files[8], "No such file or directory"));
    expectList({6, 7, 5, 4, 3, 2, 1}, "a file gone");
    EXPECT_FALSE(fs::exists(IniPath()));
}

// The file given on the command line is listed a moment after start, once its first picture is
// on the screen, or at once when the window closes first.
TEST_F(AppTest, TheCommandLinesFileIsListedAfterItsFirstPicture) {
    const std::string file = fs::path(kExamples + "water.xyz").lexically_normal().string();
    std::vector<char> words(file.begin(), file.end());
    words.push_back('\0');
    for (const bool closeFirst : {false, true}) {
        app.reset();
        ProcessPendingMessages();
        std::remove(RecentPath().c_str());
        app = std::make_unique<MApp>("Kelvane Program ", nullptr, nullptr, words.data(),
                                     SW_SHOWNORMAL);
        app->InitInstance();
        main = dynamic_cast<MWindow*>(app->MainWindow);
        ASSERT_NE(main, nullptr);
        ASSERT_EQ(MainMolecule.nAtoms, 3);
        EXPECT_FALSE(fs::exists(RecentPath())) << "listed before the first picture";
        if (closeFirst) {
            app.reset();
        } else {
            QElapsedTimer waited;
            waited.start();
            while (!fs::exists(RecentPath()) && waited.elapsed() < 5000)
                ProcessPendingMessages(50);
            EXPECT_EQ(FileMenuTexts(Menu()).value(5).toStdString(), "&1 " + file);
        }
        EXPECT_EQ(ReadAll(RecentPath()), file + "\n") << closeFirst;
    }
    app.reset();
}

TEST_F(AppTest, AFailedOpenShowsOneMessageAndChangesNothingElse) {
    const QImage before = Screen(Main());
    {
        MessageBoxRecorder boxes;
        Open(kExamples + "no-such-file.xyz");
        ASSERT_EQ(boxes.calls.size(), 1u);
        EXPECT_EQ(boxes.calls[0].text,
                  FileError(kExamples + "no-such-file.xyz", "No such file or directory"));
        EXPECT_EQ(boxes.calls[0].caption, "File Error");
        EXPECT_EQ(boxes.calls[0].style, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_EQ(boxes.calls[0].owner, Main());
    }
    EXPECT_EQ(MoleculeLoaded, 0);
    EXPECT_EQ(State(CM_ZOOMIN) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(State(CM_EDITCOPY) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(State(CM_SAVEPICTURE) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(Screen(Main()), before);
}

// A file that is opened but cannot be read, or holds no atoms, leaves the
// molecule shown, its view, the title, the menus and the palette as they were.
TEST_F(AppTest, AFileThatCannotBeReadKeepsTheMoleculeShown) {
    auto title = [&] {
        char text[256] = {};
        GetWindowText(Main(), text, sizeof text);
        return std::string(text);
    };
    Open(kExamples + "water.xyz");
    main->Tools->ButtonCount = 4;
    Command(CM_ZOOMIN);
    const realArea area = main->Plot[0]->Frame.UCS;
    const QImage shown = Screen(Main());
    ASSERT_LT(CountPixels(Pane(0), IsWhite), Pane(0).width() * Pane(0).height());
    const std::string shownTitle = title();
    const uint32_t reads = main->MoleculeReads;

    // Water saved as UTF-16 without a byte-order mark: every other byte NUL.
    std::string utf16;
    for (char c : ReadAll(kExamples + "water.xyz")) {
        utf16 += c;
        utf16 += '\0';
    }
    struct Case {
        std::string path;
        int16_t type;
        std::string reason;
    };
    const Case cases[] = {
        {WriteFile("bad.xyz", "not a count\n\n"), InputXYZ,
         "No atom count on the first line (line 1)"},
        {WriteFile("empty.xyz", "0\nno atoms\n"), InputXYZ, "The file holds no atoms"},
        {WriteFile("utf16.xyz", utf16), InputXYZ,
         "The file is not text: it holds NUL bytes (line 1)"},
        {WriteFile("short.xyz", "3\nwater\nO 0 0 0\n"), InputXYZ,
         "The file ends after 1 of its 3 atoms"},
        {WriteFile("huge.xyz", "40000\nhuge\n"), InputXYZ,
         "The file ends after 0 of its 40000 atoms"},
        {WriteFile("beyond.xyz", "268435456\nbeyond\n"), InputXYZ,
         "More atoms than the limit of 268435455 (line 1)"},
        {WriteFile("header-only.pdb", "HEADER    NO ATOMS\nEND\n"), InputXYZ,
         "No \"ATOM\" or \"HETATM\" records"},
        {kExamples.substr(0, kExamples.size() - 1), InputXYZ, "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        main->FileParams.Type = c.type;
        {
            MessageBoxRecorder boxes;
            Open(c.path);
            ASSERT_EQ(boxes.calls.size(), 1u);
            EXPECT_EQ(boxes.calls[0].text, FileError(c.path, c.reason));
            EXPECT_EQ(boxes.calls[0].caption, "File Error");
        }
        main->repaintWindow();
        ProcessPendingMessages();
        EXPECT_EQ(Screen(Main()), shown);
        EXPECT_EQ(title(), shownTitle);
        EXPECT_EQ(MainMolecule.nAtoms, 3);
        EXPECT_EQ(MainMolecule.nBonds, 2);
        EXPECT_EQ(main->MoleculeReads, reads);
        EXPECT_EQ(MoleculeLoaded, 1);
        EXPECT_EQ(main->Tools->ButtonCount, 4);
        EXPECT_EQ(main->Plot[0]->Frame.UCS.left, area.left);
        EXPECT_EQ(State(CM_ZOOMIN) & MF_GRAYED, 0u);
        EXPECT_EQ(State(CM_READVIBRATION) & MF_GRAYED, 0u);
        // Vibration, Read still reads the file shown, as the type it was read as.
        EXPECT_EQ(FileName, kExamples + "water.xyz");
        EXPECT_EQ(main->FileParams.Type, c.type);
    }
}

TEST_F(AppTest, AtomsTooCrowdedForAllBondsOpenWithOneMessage) {
    {
        MessageBoxRecorder boxes;
        Open(kExamples + "water.xyz");
        EXPECT_TRUE(boxes.calls.empty());
    }
    // 20 carbon atoms at one point: 190 pairs bond, 8 x 20 are kept.
    std::string text = "20\ncrowded\n";
    for (int i = 0; i < 20; ++i)
        text += "C 1.0 2.0 3.0\n";
    const std::string crowded = WriteFile("crowded.xyz", text);
    MessageBoxRecorder boxes;
    Open(crowded);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, "The atoms lie too close together for all bonds to be shown");
    EXPECT_EQ(boxes.calls[0].caption, "Kelvane");
    EXPECT_EQ(boxes.calls[0].style, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(boxes.calls[0].owner, Main());
    EXPECT_EQ(MoleculeLoaded, 1);
    EXPECT_EQ(MainMolecule.nAtoms, 20);
    EXPECT_EQ(MainMolecule.nBonds, 160);
    // The atoms are drawn; repaints say nothing more.
    const QImage pane = Pane(0);
    EXPECT_GT(CountPixels(pane, [](QRgb c) { return !IsWhite(c); }), 100);
    main->repaintPlots();
    ProcessPendingMessages();
    EXPECT_EQ(boxes.calls.size(), 1u);
}

// With the Chemistry option on, a file that lists its bonds gives the molecule those bonds,
// here one the radii would not find (H-H) and without one they would; off, the radii give
// them. A bond to an atom the file does not hold is refused with its line, and the molecule
// shown stays.
TEST_F(AppTest, BondsComeFromTheFileWhenTheOptionIsOn) {
    std::string sdf = ReadAll(std::string(KELVANE_TEST_DATA) + "/sd_water_methanol.sdf");
    sdf = sdf.substr(0, sdf.find("$$$$") + 5);
    sdf.replace(sdf.find("  1  3  1  0"), 12, "  2  3  1  0");
    const std::string path = WriteFile("water-hh.sdf", sdf);
    using Bonds = std::vector<std::pair<int, int>>;
    const std::pair<std::int16_t, Bonds> cases[] = {{1, {{0, 1}, {1, 2}}}, {0, {{0, 1}, {0, 2}}}};
    for (const auto& [option, expected] : cases) {
        ChemistryInfo::BondsFromFile = option;
        MessageBoxRecorder boxes;
        Open(path);
        EXPECT_TRUE(boxes.calls.empty()) << option;
        EXPECT_EQ(MoleculeLoaded, 1);
        Bonds bonds;
        for (const TBond& b : MainMolecule.Bonds)
            bonds.emplace_back(b.Atom1, b.Atom2);
        EXPECT_EQ(bonds, expected) << option;
    }
    ChemistryInfo::BondsFromFile = 1;
    sdf.replace(sdf.find("  2  3  1  0"), 12, "  2  4  1  0");
    const std::string broken = WriteFile("water-broken.sdf", sdf);
    MessageBoxRecorder boxes;
    Open(broken);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text,
              FileError(broken, "A bond to atom 4, which the file does not hold (line 9)"));
    EXPECT_EQ(MainMolecule.nBonds, 2); // the molecule shown before
}

TEST_F(AppTest, TheTitleNamesTheFileShown) {
    auto title = [&] {
        char text[256] = {};
        GetWindowText(Main(), text, sizeof text);
        return std::string(text);
    };
    struct Step {
        std::string path;
        const char* title;
    };
    const std::string water = WriteFile("wasser-\xC3\xBC.xyz", ReadAll(kExamples + "water.xyz"));
    const Step steps[] = {
        {kExamples + "no-such-file.xyz", "Kelvane"},
        {kExamples + "water.xyz", "Kelvane - water.xyz"},
        {kExamples + "no-such-file.xyz", "Kelvane - water.xyz"},          // water is still shown
        {WriteFile("bad.xyz", "not a count\n\n"), "Kelvane - water.xyz"}, // and after this
        {WriteFile("empty.xyz", "0\nno atoms\n"), "Kelvane - water.xyz"},
        {kExamples + "tripeptide.ent", "Kelvane - tripeptide.ent"},
        {water, "Kelvane - kelvane_app_wasser-\xC3\xBC.xyz"},
        // Shown as they are: a "[*]" is no mark of a modified document, and
        // bytes that are not UTF-8 are kept.
        {WriteFile("[*]-[*][*]-water.xyz", ReadAll(kExamples + "water.xyz")),
         "Kelvane - kelvane_app_[*]-[*][*]-water.xyz"},
        {WriteFile("\xFF\xFE.xyz", ReadAll(kExamples + "water.xyz")),
         "Kelvane - kelvane_app_\xFF\xFE.xyz"},
    };
    QWindow* shown = FrameWidget(Main())->windowHandle();
    ASSERT_NE(shown, nullptr);
    for (const Step& step : steps) {
        MessageBoxRecorder boxes;
        main->openFile(step.path);
        ProcessPendingMessages();
        EXPECT_EQ(title(), step.title) << step.path;
        EXPECT_EQ(shown->title(), QString::fromLocal8Bit(step.title)) << step.path;
    }
    EXPECT_EQ(MainMolecule.nAtoms, 3);
}

TEST_F(AppTest, AFileDroppedOnThePaneOpensWithTheTypeItsContentShows) {
    auto dropData = [&](QMimeData& data) {
        QWidget* pane = ClientWidget(main->Plot[0]->HWindow);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(pane, &enter);
        QDropEvent dropped(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pane, &dropped);
        ProcessPendingMessages();
        return enter.isAccepted() && dropped.isAccepted();
    };
    auto drop = [&](const std::string& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        return dropData(data);
    };
    {
        MessageBoxRecorder boxes;
        EXPECT_TRUE(drop(kExamples + "tripeptide.ent"));
        EXPECT_TRUE(boxes.calls.empty());
    }
    EXPECT_EQ(main->FileParams.Type, InputPDB);
    EXPECT_EQ(MoleculeLoaded, 1);
    EXPECT_GT(MainMolecule.nAtoms, 3);
    const QImage pane = Pane(0);
    EXPECT_LT(CountPixels(pane, IsWhite), pane.width() * pane.height());
    {
        MessageBoxRecorder boxes;
        EXPECT_TRUE(drop(kExamples + "no-such-file.xyz"));
        ASSERT_EQ(boxes.calls.size(), 1u);
        EXPECT_EQ(boxes.calls[0].text,
                  FileError(kExamples + "no-such-file.xyz", "No such file or directory"));
    }
    // A name that is not UTF-8 comes percent-encoded in the URL, and opens.
    const std::string odd = WriteFile("\xFF\xFE.xyz", ReadAll(kExamples + "water.xyz"));
    MainMolecule.release();
    {
        MessageBoxRecorder boxes;
        QMimeData data;
        data.setUrls(
            {QUrl::fromEncoded("file://" + QByteArray::fromStdString(odd).toPercentEncoding("/"))});
        EXPECT_TRUE(dropData(data));
        EXPECT_TRUE(boxes.calls.empty());
    }
    EXPECT_EQ(FileName, odd);
    EXPECT_EQ(MainMolecule.nAtoms, 3);
}

// With "Orient on open" off.
TEST_F(AppTest, ASecondFileKeepsTheOrientationAndResetsTheZoom) {
    main->PlotStyle.OrientOnOpen = 0;
    const std::string big = WriteFile("r5.xyz", "2\nradius 5\nC 5 0 0\nC -3 0 0\n");
    Open(big);
    // Centred on (1, 0, 0): radius 4 plus a carbon sphere's, times 1.2.
    const float c = static_cast<float>((4.0 + ChemistryInfo::vanDerWaalsRadiusOf(6) * 0.2f) * 1.2);
    const realArea& u = main->Plot[0]->Frame.UCS;
    EXPECT_FLOAT_EQ(u.left, 1.0f - c);
    EXPECT_FLOAT_EQ(u.top, c);
    Command(CM_ZOOMIN);
    Command(CM_STEREO);
    StopPaletteTimer();
    main->PlotStyle.Angle = 30;
    Mouse(WM_LBUTTONDOWN, 5, 5);
    Mouse(WM_LBUTTONUP, 5, 5);
    const TMatrix turned = MainRotation;
    Open(big);
    // Each pane's user area is centred on (1, 0, 0) as that pane sees it.
    for (int i = 0; i < 2; ++i) {
        const TPoint centre = Rotated(TPoint{1, 0, 0}, main->Plot[i]->Rotation);
        const realArea& area = main->Plot[i]->Frame.UCS;
        EXPECT_FLOAT_EQ(area.right - area.left, 2 * c) << i;
        EXPECT_FLOAT_EQ(area.top - area.bottom, 2 * c) << i;
        EXPECT_NEAR((area.left + area.right) / 2, centre.x, 1e-5) << i;
        EXPECT_NEAR((area.top + area.bottom) / 2, centre.z, 1e-5) << i;
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(MainRotation.a[r][c], turned.a[r][c]);
}

// A file past the size of the progress bar (lowered here from 50 MB) is read on a worker
// thread behind the bar while the window handles its messages: Escape or Cancel on the bar
// stops the read and leaves the molecule, title and pixels shown before, without a box; a read
// left to finish shows the new molecule.
TEST_F(AppTest, ALargeFileReadsBehindAProgressBarThatEscapeCancels) {
    setProgressFileSize(std::uint64_t{1} << 20);
    std::string big = ReadAll(std::string(KELVANE_TEST_DATA) + "/g16_water_freq.log");
    big.reserve(big.size() + (24u << 20));
    while (big.size() < (24u << 20))
        big += " The output goes on with lines that no reader looks at.\n";
    const std::string path = WriteFile("large-water.log", big);
    auto title = [&] {
        char text[256] = {};
        GetWindowText(Main(), text, sizeof text);
        return std::string(text);
    };
    Open(kExamples + "benzene.xyz");
    ASSERT_EQ(MainMolecule.nAtoms, 12);
    const QImage before = Pane(0);
    const std::string shownTitle = title();
    // Escape, the bar's Cancel button, or neither.
    enum class Stop { Escape, Button, None };
    for (const Stop stop : {Stop::Escape, Stop::Button, Stop::None}) {
        const bool cancel = stop != Stop::None;
        QString barText;
        bool moleculeKept = false;
        QTimer::singleShot(0, [&] {
            // The bar is up and the read runs: the window's timers fire meanwhile.
            auto* bar = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (!bar)
                return;
            barText = bar->labelText();
            moleculeKept = MainMolecule.nAtoms == 12;
            if (stop == Stop::Escape)
                QTest::keyClick(bar, Qt::Key_Escape);
            if (stop == Stop::Button)
                for (QPushButton* button : bar->findChildren<QPushButton*>())
                    if (button->text() == QStringLiteral("Cancel"))
                        QTest::mouseClick(button, Qt::LeftButton);
        });
        MessageBoxRecorder boxes;
        EXPECT_EQ(main->openFile(path), !cancel);
        ProcessPendingMessages();
        EXPECT_EQ(barText, QStringLiteral("Reading the file...")) << cancel;
        EXPECT_TRUE(moleculeKept) << cancel;
        EXPECT_TRUE(boxes.calls.empty()) << cancel;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the bar is gone";
        if (cancel) {
            EXPECT_EQ(MainMolecule.nAtoms, 12);
            EXPECT_EQ(title(), shownTitle);
            EXPECT_EQ(Pane(0), before);
        } else {
            EXPECT_EQ(MainMolecule.nAtoms, 3);
            EXPECT_EQ(title(), "Kelvane - kelvane_app_large-water.log");
            EXPECT_NE(Pane(0), before);
        }
    }
    setProgressFileSize(0);
    std::filesystem::remove(path);
}

// -------------------------------------------------------------- palette

// A parent that records the palette's messages.
class Recorder : public TWindow {
public:
    // Both messages share one handler, so words holds them in order of arrival whichever kind they
    // are.
    Recorder() : TWindow(nullptr, "palette host") {
        OnMessage(WM_ROTATE, &Recorder::Got);
        OnMessage(WM_VIBRATE, &Recorder::Got);
    }
    void Got(TMessage& msg) { words.push_back({msg.Message, msg.WParam}); }
    struct Word {
        UINT message;
        WPARAM word;
        // Lets whole lists of words be compared in one EXPECT_EQ.
        bool operator==(const Word& o) const { return message == o.message && word == o.word; }
    };
    std::vector<Word> words;
};

// Tests the palette without the program: a Recorder stands in for the main window and keeps what
// the palette sends. The molecule and the rotation take no part, so the checks are on message
// words alone.
class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = new Recorder;
        // The palette is attached to its parent before Create, which then makes both windows; its
        // handle is used two lines below.
        tools = new MTools(host);
        ASSERT_TRUE(host->Create());
        MoveWindow(tools->HWindow, 0, 0, 32, 128, TRUE);
        KillTimer(tools->HWindow, 0); // ticks come from Tick() alone
        ProcessPendingMessages();
    }
    void TearDown() override {
        // Deletes the palette as well, since a parent owns its children. Deleting tools separately
        // would free it twice.
        delete host;
        ProcessPendingMessages();
    }
    void Send(UINT message, int x, int y) {
        SendMessage(tools->HWindow, message, 0, MAKELONG(x, y));
        ProcessPendingMessages();
    }
    void Tick() {
        SendMessage(tools->HWindow, WM_TIMER, 0, 0);
        ProcessPendingMessages();
    }
    Recorder* host = nullptr;
    MTools* tools = nullptr;
};

TEST_F(PaletteTest, PressTicksAndReleasePostTheirWords) {
    using W = Recorder::Word;
    struct Case {
        const char* what;
        int buttons;
        UINT down, up;
        int x, y;
        std::vector<W> expected; // press, two ticks, release
    };
    // A rotate word is the button's index times 256, plus 1024 while it is held, plus 1 for the
    // right mouse button. Z has index 2, so holding it gives 2 x 256 + 1024 = 1536 and releasing
    // it 512; X with the right button gives 1025 and then 1. OMEGA sends WM_VIBRATE instead, with
    // 256 while held, so the right button gives 257 and then 1. The last two cases miss the
    // buttons: y = 100 falls in the fourth cell while three exist, and x = 32 is one past the last
    // column.
    const std::vector<Case> cases = {
        {"left on Z",
         3,
         WM_LBUTTONDOWN,
         WM_LBUTTONUP,
         10,
         70,
         {{WM_ROTATE, 1536}, {WM_ROTATE, 1536}, {WM_ROTATE, 1536}, {WM_ROTATE, 512}}},
        {"right on X",
         3,
         WM_RBUTTONDOWN,
         WM_RBUTTONUP,
         31,
         0,
         {{WM_ROTATE, 1025}, {WM_ROTATE, 1025}, {WM_ROTATE, 1025}, {WM_ROTATE, 1}}},
        {"left on Y",
         3,
         WM_LBUTTONDOWN,
         WM_LBUTTONUP,
         0,
         40,
         {{WM_ROTATE, 1280}, {WM_ROTATE, 1280}, {WM_ROTATE, 1280}, {WM_ROTATE, 256}}},
        {"left on OMEGA",
         4,
         WM_LBUTTONDOWN,
         WM_LBUTTONUP,
         16,
         100,
         {{WM_VIBRATE, 256}, {WM_VIBRATE, 256}, {WM_VIBRATE, 256}, {WM_VIBRATE, 0}}},
        {"right on OMEGA",
         4,
         WM_RBUTTONDOWN,
         WM_RBUTTONUP,
         16,
         127,
         {{WM_VIBRATE, 257}, {WM_VIBRATE, 257}, {WM_VIBRATE, 257}, {WM_VIBRATE, 1}}},
        {"below three buttons", 3, WM_LBUTTONDOWN, WM_LBUTTONUP, 10, 100, {}},
        {"right of the column", 3, WM_LBUTTONDOWN, WM_LBUTTONUP, 32, 10, {}},
    };
    for (const Case& c : cases) {
        host->words.clear();
        // The palette looks at ButtonCount when it is pressed, so the same window serves all the
        // cases.
        tools->ButtonCount = static_cast<int16_t>(c.buttons);
        Send(c.down, c.x, c.y);
        Tick();
        Tick();
        Send(c.up, c.x, c.y);
        Tick(); // after the release a tick posts nothing
        EXPECT_EQ(host->words, c.expected) << c.what;
        // Each case has to leave the palette idle with the mouse released, or the next one would
        // start in the middle of a press.
        EXPECT_EQ(tools->Pressed, 0) << c.what;
        EXPECT_EQ(tools->CurrentButton, -1) << c.what;
        EXPECT_EQ(GetCapture(), nullptr) << c.what;
    }
}

TEST_F(PaletteTest, TheSecondMouseButtonIsIgnoredDuringAPress) {
    Send(WM_LBUTTONDOWN, 5, 5); // X, left
    EXPECT_EQ(GetCapture(), tools->HWindow);
    Send(WM_RBUTTONDOWN, 5, 70); // Z, right: ignored
    Send(WM_RBUTTONUP, 5, 70);   // its release too
    EXPECT_EQ(tools->Pressed, 1);
    EXPECT_EQ(tools->CurrentButton, 0);
    // The release is taken anywhere, the mouse being captured.
    Send(WM_LBUTTONUP, static_cast<WORD>(-200), 400);
    // X has index 0, so holding it gives 1024 and releasing it 0. The right click over Z adds no
    // word.
    const std::vector<Recorder::Word> expected = {{WM_ROTATE, 1024}, {WM_ROTATE, 0}};
    EXPECT_EQ(host->words, expected);
}

TEST_F(PaletteTest, TheHeldButtonIsShownInvertedUntilTheRelease) {
    // Taken before the press, this picture is the reference for the inverted cell, the untouched
    // cells and the restored state.
    const QImage before = WindowScreenImage(tools->HWindow);
    EXPECT_EQ(before.pixel(4, 28) & 0xFFFFFF, 0x00FFFFu); // cyan face of "X"
    EXPECT_TRUE(IsWhite(before.pixel(16, 110)));          // no fourth button
    Send(WM_LBUTTONDOWN, 16, 40);
    const QImage held = WindowScreenImage(tools->HWindow);
    // Rows 32 to 63 are the cell of Y; every third pixel is enough of a sample. Inverting flips
    // all 24 colour bits, so the cyan face 00FFFF turns into red FF0000.
    for (int y = 32; y < 64; y += 3)
        for (int x = 0; x < 32; x += 3)
            EXPECT_EQ(held.pixel(x, y) & 0xFFFFFF, ~before.pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(held.pixel(4, 28), before.pixel(4, 28)); // other cells untouched
    Send(WM_LBUTTONUP, 16, 40);
    EXPECT_EQ(WindowScreenImage(tools->HWindow), before);

    // A repaint during the press draws the buttons afresh: the highlight is
    // gone, and the release then inverts the cell until the next repaint.
    Send(WM_LBUTTONDOWN, 16, 40);
    InvalidateRect(tools->HWindow, nullptr, FALSE);
    ProcessPendingMessages();
    EXPECT_EQ(WindowScreenImage(tools->HWindow), before);
    Send(WM_LBUTTONUP, 16, 40);
    EXPECT_EQ(WindowScreenImage(tools->HWindow), held);
    InvalidateRect(tools->HWindow, nullptr, FALSE);
    ProcessPendingMessages();
    EXPECT_EQ(WindowScreenImage(tools->HWindow), before);
}

TEST_F(PaletteTest, TheTimerRepeatsTheStepWhileTheButtonIsHeld) {
    ASSERT_NE(tools->TimerId, 0);
    // SetUp stopped this timer, so it is started again here under the same id 0.
    ASSERT_NE(SetTimer(tools->HWindow, 0, 50, nullptr), 0u);
    Send(WM_LBUTTONDOWN, 5, 70);
    RunMessageLoop(330); // about six ticks of 50 ms
    Send(WM_LBUTTONUP, 5, 70);
    // A press, about six ticks and a release make some eight words. The limits are wide because
    // timers run late on a busy machine.
    ASSERT_GE(host->words.size(), 4u);
    EXPECT_LE(host->words.size(), 10u);
    // The last word is the release, so the loop stops one short of it.
    for (size_t i = 0; i + 1 < host->words.size(); ++i)
        EXPECT_EQ(host->words[i].word, 1536);
    EXPECT_EQ(host->words.back().word, 512);
}

TEST(PaletteWithoutTimer, SaysSoOnceAndAPressGivesOneStepAndTheRelease) {
    Recorder host;
    ASSERT_TRUE(host.Create());
    // Take every timer the system has (given back at the end, whatever fails).
    struct Timers {
        HWND window;
        UINT taken = 0;
        // Runs on each way out, including a failed ASSERT, which returns early. The object is
        // declared after host and so is destroyed first, while the window that owns the timers
        // still exists.
        ~Timers() {
            for (UINT id = 1; id <= taken; ++id)
                KillTimer(window, id);
        }
    } timers{host.HWindow};
    // Takes ids 1, 2, 3 and so on until SetTimer refuses. The bound of 1000 ends the loop if it
    // never does, and the assertion below then reports it. With a period of a minute none of these
    // timers is expected to fire during the test.
    while (timers.taken < 1000 && SetTimer(host.HWindow, timers.taken + 1, 60000, nullptr) != 0)
        ++timers.taken;
    ASSERT_LT(timers.taken, 1000u);
    // Has to exist before the palette is created, because the message box comes up during
    // creation.
    MessageBoxRecorder boxes;
    auto* tools = new MTools(&host); // owned by host
    ASSERT_TRUE(tools->Create());
    MoveWindow(tools->HWindow, 0, 0, 32, 128, TRUE);
    ProcessPendingMessages();
    EXPECT_EQ(tools->TimerId, 0);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, "Timer error\n Animation will not work\n");
    EXPECT_EQ(boxes.calls[0].caption, "Error");
    EXPECT_EQ(boxes.calls[0].style, MB_OK);
    EXPECT_EQ(boxes.calls[0].owner, tools->HWindow);

    SendMessage(tools->HWindow, WM_LBUTTONDOWN, 0, MAKELONG(5, 70));
    RunMessageLoop(160); // three periods of a working timer
    SendMessage(tools->HWindow, WM_LBUTTONUP, 0, MAKELONG(5, 70));
    ProcessPendingMessages();
    // The press gives its step at once and does not need the timer. No tick follows in the 160 ms,
    // so the release comes directly after it.
    const std::vector<Recorder::Word> expected = {{WM_ROTATE, 1536}, {WM_ROTATE, 512}};
    EXPECT_EQ(host.words, expected);
}

TEST_F(PaletteTest, ARealMouseClickGoesThroughTheSameSteps) {
    // Here the events enter through the Qt widget, which covers the translation to window messages
    // that Send() skips. The point (8, 72) lies in the third cell, rows 64 to 95, so the right
    // button gives 2 x 256 + 1024 + 1 = 1537 and then 513.
    QWidget* client = ClientWidget(tools->HWindow);
    ASSERT_NE(client, nullptr);
    QTest::mousePress(client, Qt::RightButton, Qt::NoModifier, QPoint(8, 72));
    ProcessPendingMessages();
    QTest::mouseRelease(client, Qt::RightButton, Qt::NoModifier, QPoint(8, 72));
    ProcessPendingMessages();
    ASSERT_GE(host->words.size(), 2u);
    EXPECT_EQ(host->words.front().word, 1537);
    EXPECT_EQ(host->words.back().word, 513);
}

// ------------------------------------------------------------- rotation

TEST_F(AppTest, AHeldButtonTurnsByAnglePerStepAndHidesLabelsUntilRelease) {
    Open(kExamples + "water.xyz");
    ASSERT_EQ(main->PlotStyle.LabelAtoms, 1);
    EXPECT_GT(CountPixels(Pane(0), IsDark), 10); // the labels "O" and "H"
    // Quarter turns carry the x axis onto another axis, which is easy to check. With pi taken as
    // 3.1415 a step falls short of a right angle by about 0.00005 radian, well inside the
    // tolerance of 0.001.
    main->PlotStyle.Angle = 90;
    StopPaletteTimer();

    Mouse(WM_LBUTTONDOWN, 5, 70); // Z, left: the first step at once
    EXPECT_EQ(main->PlotStyle.LabelAtoms, 0);
    TPoint p = Rotated(TPoint{1, 0, 0}, MainRotation);
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
    EXPECT_NEAR(p.y, -1.0f, 1e-3f);
    EXPECT_NEAR(p.z, 0.0f, 1e-6f);
    EXPECT_EQ(CountPixels(Pane(0), IsDark), 0); // no labels while held

    // Sent by hand since the timer is stopped, so exactly one more step is made.
    SendMessage(main->Tools->HWindow, WM_TIMER, 0, 0); // one tick: another 90 degrees
    ProcessPendingMessages();
    p = Rotated(TPoint{1, 0, 0}, MainRotation);
    EXPECT_NEAR(p.x, -1.0f, 1e-3f);
    EXPECT_NEAR(p.y, 0.0f, 1e-3f);

    Mouse(WM_LBUTTONUP, 5, 70); // release: no turn, labels back
    EXPECT_EQ(main->PlotStyle.LabelAtoms, 1);
    p = Rotated(TPoint{1, 0, 0}, MainRotation);
    EXPECT_NEAR(p.x, -1.0f, 1e-3f);
    EXPECT_GT(CountPixels(Pane(0), IsDark), 10);
    // In the single view the pane uses the main rotation unchanged, hence the exact comparison.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(main->Plot[0]->Rotation.a[r][c], MainRotation.a[r][c]);

    // The right button turns the other way: two steps back to the start.
    Mouse(WM_RBUTTONDOWN, 5, 70);
    // The press was the first step back and this tick is the second; the release adds none.
    SendMessage(main->Tools->HWindow, WM_TIMER, 0, 0);
    Mouse(WM_RBUTTONUP, 5, 70);
    p = Rotated(TPoint{1, 0, 0}, MainRotation);
    EXPECT_NEAR(p.x, 1.0f, 1e-3f);
    EXPECT_NEAR(p.y, 0.0f, 1e-3f);
}

TEST_F(AppTest, AStepUsesTheFourDecimalPi) {
    // 360 steps of one degree about the depth axis turn by 359.99 degrees.
    for (int i = 0; i < 360; ++i)
        SendMessage(Main(), WM_ROTATE, 1 * 256 + 1024, 0);
    // Without the 1024 this is a release, which ends the run and turns nothing.
    SendMessage(Main(), WM_ROTATE, 1 * 256, 0);
    const TPoint p = Rotated(TPoint{1, 0, 0}, MainRotation);
    // 360 steps of 3.1415 / 180 add up to 6.283 radians, about 0.0106 degrees short of a full
    // circle. With a more exact pi the rest would be close to 0 and the test would fail. The sign
    // is dropped later, so the direction of the turn does not matter.
    const double turned = std::atan2(-p.z, p.x) * 180.0 / 3.14159265358979;
    EXPECT_NEAR(std::fabs(turned), 0.01, 0.003);
}

TEST_F(AppTest, WithoutLabelsAPressLeavesTheLabelFlagAlone) {
    // A press hides the labels and a release brings them back. When they were off to begin with,
    // the release must not switch them on.
    main->PlotStyle.LabelAtoms = 0;
    SendMessage(Main(), WM_ROTATE, 4 * 256, 0);
    EXPECT_EQ(main->PlotStyle.LabelAtoms, 0);
    SendMessage(Main(), WM_ROTATE, 0, 0);
    EXPECT_EQ(main->PlotStyle.LabelAtoms, 0);
}

// --------------------------------------------------------------- stereo

TEST_F(AppTest, StereoShowsTwoPanesTurnedApartAndBackToOne) {
    Open(kExamples + "water.xyz");
    main->PlotStyle.Angle = 30;
    StopPaletteTimer();
    Mouse(WM_LBUTTONDOWN, 5, 5); // some orientation first
    Mouse(WM_LBUTTONUP, 5, 5);

    Key(Qt::Key_S); // Ctrl+S
    ASSERT_EQ(main->Stereo, 1);
    ASSERT_NE(main->Plot[1], nullptr);
    EXPECT_EQ(State(CM_STEREO) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(PlaceIn(main->Plot[0]->HWindow, Main()).right, 384);
    RECT right = PlaceIn(main->Plot[1]->HWindow, Main());
    EXPECT_EQ(right.left, 384);
    EXPECT_EQ(right.right, 768);
    // The new pane shows the same section: a user area as large, centred on
    // the view's centre as that pane sees it.
    for (const MPlot* pane : {main->Plot[0], main->Plot[1]}) {
        const realArea& area = pane->Frame.UCS;
        const realArea& first = main->Plot[0]->Frame.UCS;
        EXPECT_FLOAT_EQ(area.right - area.left, first.right - first.left);
        EXPECT_FLOAT_EQ(area.top - area.bottom, first.top - first.bottom);
        const TPoint centre = Rotated(main->ViewCentre, pane->Rotation);
        EXPECT_NEAR((area.left + area.right) / 2, centre.x, 1e-5);
        EXPECT_NEAR((area.top + area.bottom) / 2, centre.z, 1e-5);
    }
    EXPECT_EQ(main->Plot[1]->Frame.WCS.right, main->Plot[0]->Frame.WCS.right);

    // Left turned by the stereo angle about the vertical axis, right the
    // other way: a point on the x axis, seen from each pane.
    const double a = 3.0 / 180.0 * 3.1415;
    TMatrix inverse(1.0f); // MainRotation is a rotation: its transpose undoes it
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            inverse.a[r][c] = MainRotation.a[c][r];
    const TPoint base = Rotated(TPoint{1, 0, 0}, inverse);
    const TPoint left = Rotated(base, main->Plot[0]->Rotation);
    const TPoint rightPoint = Rotated(base, main->Plot[1]->Rotation);
    EXPECT_NEAR(left.x, std::cos(a), 1e-5);
    EXPECT_NEAR(left.y, -std::sin(a), 1e-5);
    EXPECT_NEAR(rightPoint.x, std::cos(a), 1e-5);
    EXPECT_NEAR(rightPoint.y, std::sin(a), 1e-5);

    const QImage l = Pane(0), r = Pane(1);
    ASSERT_EQ(l.size(), r.size());
    EXPECT_NE(l, r);
    EXPECT_GT(CountPixels(r, [](QRgb c) { return !IsWhite(c); }), 200);

    Key(Qt::Key_S);
    EXPECT_EQ(main->Stereo, 0);
    EXPECT_EQ(main->Plot[1], nullptr);
    EXPECT_EQ(State(CM_STEREO) & MF_CHECKED, 0u);
    EXPECT_EQ(PlaceIn(main->Plot[0]->HWindow, Main()).right, 768);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(main->Plot[0]->Rotation.a[i][j], MainRotation.a[i][j]);
}

// An atom on the view's centre line, behind the picture's plane, stands as
// far right of the left pane's centre as left of the right pane's: the two
// turns of the stereo pair move it by equal and opposite amounts.
TEST_F(AppTest, StereoPairPlacesACentredAtomSymmetrically) {
    struct Case {
        int width, height; // client area
        float depth;       // the atom at (0, depth, 0)
    };
    const Case cases[] = {{800, 400, 5.0f},  {801, 400, 5.0f}, {834, 461, 3.0f},
                          {835, 333, -4.0f}, {640, 480, 2.5f}, {641, 300, 7.0f}};
    Command(CM_STEREO);
    for (const Case& c : cases) {
        ResizeClient(Main(), c.width, c.height);
        Open(WriteFile("one.xyz", "1\none\nC 0 " + std::to_string(c.depth) + " 0\n"));
        main->PlotStyle.LabelAtoms = 0;
        // The view's centre at the origin, the atom behind it, all in view.
        const float r = static_cast<float>((std::abs(c.depth) + 0.37) * 1.2);
        for (MPlot* pane : main->Plot)
            pane->Frame.setUCS(-r, r, r, -r);
        main->ViewCentre = TPoint();
        main->SetAngles();
        main->repaintWindow();
        ProcessPendingMessages();
        double offset[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            const QImage pane = Pane(i);
            const MFrame& f = main->Plot[i]->Frame;
            ASSERT_EQ(pane.width(), f.WCS.right - f.WCS.left);
            const QPointF ink = InkCentre(pane);
            offset[i] = ink.x() - (f.WCS.right - f.WCS.left) / 2.0;
        }
        // The turn by the stereo angle moves it depth x sin(3 degrees) across.
        const double across =
            c.depth * main->Plot[0]->Frame.Scale * std::sin(3.0 / 180.0 * 3.14159265358979);
        EXPECT_NEAR(offset[0], across, 1.0) << c.width;
        EXPECT_EQ(offset[0], -offset[1]) << c.width << " x " << c.height << ", depth " << c.depth;
    }
}

// The stereo switch lays out and paints both panes before it returns to
// the event loop, so the screen never shows a pane half drawn: what the
// window shows right after the command is what it shows once all is done.
TEST_F(AppTest, SwitchingStereoShowsNoHalfDrawnPane) {
    Open(kExamples + "benzene.xyz");
    for (int stereo : {1, 0}) {
        SendMessage(Main(), WM_COMMAND, CM_STEREO, 0);
        ASSERT_EQ(main->Stereo, stereo);
        const QImage first = Screen(Main());
        ProcessPendingMessages();
        EXPECT_EQ(first, Screen(Main())) << stereo;
    }
}

TEST_F(AppTest, StereoWorksWithoutAMoleculeAndShowsNoPicture) {
    Key(Qt::Key_S);
    ASSERT_EQ(main->Stereo, 1);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(ShowsOnlyTheEmptyPaneText(Pane(i))) << i;
    Key(Qt::Key_S);
    EXPECT_EQ(main->Stereo, 0);
    EXPECT_TRUE(ShowsOnlyTheEmptyPaneText(Pane(0)));
}

TEST_F(AppTest, AnEmptyPaneSaysWhatToDoUntilAMoleculeIsShownAndNeverInACopy) {
    // Centred at any size; a copy is white.
    ResizeClient(Main(), 500, 300);
    EXPECT_TRUE(ShowsOnlyTheEmptyPaneText(Pane(0)));
    Command(CM_EDITCOPY);
    const QImage copy = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(copy.isNull());
    EXPECT_EQ(CountPixels(copy, IsWhite), copy.width() * copy.height());
    {
        MessageBoxRecorder boxes;
        Open(kExamples + "no-such-file.xyz");
        EXPECT_EQ(boxes.calls.size(), 1u);
    }
    EXPECT_TRUE(ShowsOnlyTheEmptyPaneText(Pane(0)));
    // Once a molecule is shown the text is gone, even where nothing is drawn.
    main->PlotStyle.ShowAtoms = 0;
    main->PlotStyle.ShowBonds = 0;
    Open(kExamples + "water.xyz");
    ASSERT_EQ(MoleculeLoaded, 1);
    const QImage pane = Pane(0);
    EXPECT_EQ(CountPixels(pane, IsWhite), pane.width() * pane.height());
}

TEST_F(AppTest, ModesReadAfterAStereoSwitchGetTheirButton) {
    // Switching stereo lays the palette out anew while it has three buttons;
    // a later Vibration Read must still be able to show the fourth.
    main->FileParams.Type = 2;
    // The command toggles, so the first pass switches stereo on and the second off. Each open
    // returns the palette to three buttons, which puts both passes in the same starting state.
    for (const char* view : {"stereo on", "stereo off"}) {
        Open(kExamples + "water-freq.out");
        ASSERT_EQ(main->Tools->ButtonCount, 3) << view;
        Command(CM_STEREO);
        {
            // The modes dialog is modal and would wait for a user. The hook presses OK inside it,
            // so it has to be in place before the command is sent.
            ScopedModalDialogHook modal([](TDialog& dialog) { ClickControl(dialog, IDOK); });
            Command(CM_READVIBRATION);
        }
        ASSERT_EQ(main->Tools->ButtonCount, 4) << view;
        const RECT tools = PlaceIn(main->Tools->HWindow, Main());
        EXPECT_EQ(tools.bottom - tools.top, 128) << view;
        const QImage palette = Screen(main->Tools->HWindow);
        ASSERT_EQ(palette.height(), 128) << view;
        // Row 96 + 28 is in the fourth cell, at the same spot within it as (4, 28) in the cell of
        // X.
        EXPECT_EQ(palette.pixel(4, 96 + 28) & 0xFFFFFF, 0x00FFFFu) << view; // OMEGA's face
    }
}

// ------------------------------------------------------ zoom and centre

TEST_F(AppTest, ZoomScalesTheUserAreaOfEveryPane) {
    Open(WriteFile("r5b.xyz", "2\nradius 5\nO 0 0 5\nO 0 0 -5\n"));
    main->Plot[0]->Frame.setUCS(-6.0f, 6.0f, 6.0f, -6.0f); // round numbers to scale
    main->PlotStyle.LabelAtoms = 0;                        // text does not scale
    Command(CM_STEREO);
    const int before = CountPixels(Pane(0), [](QRgb c) { return !IsWhite(c); });
    Command(CM_ZOOMIN);
    for (int i = 0; i < 2; ++i) {
        const realArea& u = main->Plot[i]->Frame.UCS;
        EXPECT_FLOAT_EQ(u.left, -5.454545f) << i;
        EXPECT_FLOAT_EQ(u.top, 5.454545f) << i;
        EXPECT_FLOAT_EQ(u.right, 5.454545f) << i;
        EXPECT_FLOAT_EQ(u.bottom, -5.454545f) << i;
    }
    const int larger = CountPixels(Pane(0), [](QRgb c) { return !IsWhite(c); });
    EXPECT_NEAR(static_cast<double>(larger) / before, 1.21, 0.08); // 1.1 x 1.1 the area
    Command(CM_ZOOMOUT);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(main->Plot[i]->Frame.UCS.left, -6.0f, 1e-5f);
        EXPECT_NEAR(main->Plot[i]->Frame.UCS.top, 6.0f, 1e-5f);
    }
    Key(Qt::Key_O); // Ctrl+O zooms out once more
    EXPECT_NEAR(main->Plot[0]->Frame.UCS.right, 6.6f, 1e-5f);
    Key(Qt::Key_N); // Ctrl+N in
    EXPECT_NEAR(main->Plot[0]->Frame.UCS.right, 6.0f, 1e-5f);
}

// Zoomed in 70 steps on a water molecule seen edge on, the oxygen covers the
// whole pane and the hydrogens (one behind the other) lie wholly below it.
// Their pixel centres and radii are cut to 16 bits; cut, a hydrogen must not
// come into view over the oxygen, not even as a line at the pane's edge.
TEST_F(AppTest, SpheresFarOutsideThePaneStayOutOfViewWhenZoomedIn) {
    Open(WriteFile("water-yz.xyz", "3\nwater in the yz plane\n"
                                   "O 0.000000 0.000000 0.117300\n"
                                   "H 0.000000 0.756950 -0.469200\n"
                                   "H 0.000000 -0.756950 -0.469200\n"));
    main->PlotStyle.LabelAtoms = 0;
    // Edge on (the file's axes), centred on the oxygen.
    MainRotation = TMatrix(1.0f);
    main->ViewCentre = MainMolecule.Atoms[0];
    main->SetAngles();
    for (int i = 0; i < 70; ++i)
        Command(CM_ZOOMIN);
    const QImage pane = Pane(0);
    const QRgb oxygen = PaletteColor(8) & 0xFFFFFF;
    const int inside = (pane.width() - 2) * (pane.height() - 2);
    EXPECT_EQ(CountPixels(pane.copy(1, 1, pane.width() - 2, pane.height() - 2),
                          [&](QRgb c) { return (c & 0xFFFFFF) == oxygen; }),
              inside);
}

TEST_F(AppTest, CenterMovesTheAtomsNotTheView) {
    Open(WriteFile("pair.xyz", "2\npair\nC 0 0 0\nC 2 0 0\n"));
    const realArea area = main->Plot[0]->Frame.UCS;
    const int32_t bonds = MainMolecule.nBonds;
    main->PlotStyle.LabelAtoms = 0;
    Key(Qt::Key_C); // Ctrl+C
    EXPECT_FLOAT_EQ(MainMolecule.Atoms[0].x, -1.0f);
    EXPECT_FLOAT_EQ(MainMolecule.Atoms[1].x, 1.0f);
    EXPECT_FLOAT_EQ(MainMolecule.Atoms[0].y, 0.0f);
    // The view keeps its size; the origin, where the centre now is, is at
    // the pane's centre.
    EXPECT_FLOAT_EQ(main->Plot[0]->Frame.UCS.right - main->Plot[0]->Frame.UCS.left,
                    area.right - area.left);
    EXPECT_FLOAT_EQ(main->Plot[0]->Frame.UCS.left, -main->Plot[0]->Frame.UCS.right);
    EXPECT_FLOAT_EQ(main->Plot[0]->Frame.UCS.top, area.top);
    EXPECT_EQ(MainMolecule.nBonds, bonds); // not searched again
    // the pair now sits in the middle of the pane
    const QImage pane = Pane(0);
    EXPECT_NEAR(InkCentre(pane).x(), pane.width() / 2.0, 2.0);
}

TEST_F(AppTest, KeysOfGrayedItemsDoNothingBeforeAFileIsRead) {
    MainMolecule.allocate(2); // atoms that a key would move, were it to act
    MainMolecule.Atoms[1].x = 2;
    const QImage before = Screen(Main());
    const realArea area = main->Plot[0]->Frame.UCS;
    // The shortcuts of Zoom In, Zoom Out, Center and Copy. Ctrl+S is left out because Stereo is
    // enabled without a molecule.
    for (Qt::Key key : {Qt::Key_N, Qt::Key_O, Qt::Key_C, Qt::Key_Insert})
        Key(key);
    EXPECT_FLOAT_EQ(MainMolecule.Atoms[1].x, 2.0f);
    EXPECT_EQ(main->Plot[0]->Frame.UCS.left, area.left);
    EXPECT_EQ(main->Plot[0]->Frame.UCS.right, area.right);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_EQ(Screen(Main()), before);
    MainMolecule.release();
}

// While a modal box or dialog is up, keys go to it: none of the main
// window's accelerators acts behind it. Each case opens the box for real and
// presses the keys on it through the event path a user's keys take.
TEST_F(AppTest, KeysPressedInAModalBoxOrDialogGoToItNotToTheMainWindow) {
    Open(kExamples + "water.xyz");
    ASSERT_EQ(MoleculeLoaded, 1);
    const TPoint atom{MainMolecule.Atoms[1].x, MainMolecule.Atoms[1].y, MainMolecule.Atoms[1].z};
    const realArea area = main->Plot[0]->Frame.UCS;
    const UINT commands[] = {CM_ABOUT, CM_FILEOPEN, CM_PLOTOPTIONS};
    for (UINT command : commands) {
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        bool pressed = false;
        auto press = [&pressed, command](QWidget* box) {
            QWidget* focus = box->focusWidget() ? box->focusWidget() : box;
            if (command == CM_FILEOPEN) // its name field starts empty
                QTest::keyClicks(focus, QStringLiteral("no-such-name"));
            QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
            for (Qt::Key key : {Qt::Key_S, Qt::Key_N, Qt::Key_O, Qt::Key_C, Qt::Key_Insert})
                QTest::keyClick(focus, key, Qt::ControlModifier);
            pressed = true;
            QTest::keyClick(box, Qt::Key_Escape);
        };
        if (command == CM_PLOTOPTIONS) {
            ScopedModalDialogHook hook(
                [&](TDialog& dialog) { press(FrameWidget(dialog.HWindow)->window()); });
            Command(command);
        } else {
            QTimer::singleShot(0, [&] {
                if (QWidget* box = QApplication::activeModalWidget())
                    press(box);
            });
            Command(command);
        }
        ASSERT_TRUE(pressed) << command;
        EXPECT_EQ(main->Stereo, 0) << command;
        EXPECT_EQ(main->Plot[0]->Frame.UCS.left, area.left) << command;
        EXPECT_EQ(MainMolecule.Atoms[1].x, atom.x) << command;
        EXPECT_EQ(MainMolecule.Atoms[1].z, atom.z) << command;
        EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP)) << command;
        if (command == CM_FILEOPEN) { // Ctrl+C copies the name field's text
            EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("no-such-name"));
        }
    }
    // Behind no box, the keys act again.
    Key(Qt::Key_S);
    EXPECT_EQ(main->Stereo, 1);
}

// The file dialog keeps no settings of its own (folders visited, sizes):
// beside kelvane/ nothing appears in the configuration folder.
TEST_F(AppTest, TheFileDialogWritesNoSettingsFile) {
    const fs::path config = fs::path(IniPath()).parent_path().parent_path();
    const fs::path qtFile = config / "QtProject.conf";
    fs::create_directories(config); // a fresh checkout has no folder yet
    fs::remove(qtFile);
    bool shown = false;
    QTimer::singleShot(0, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            shown = true;
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
    });
    Command(CM_FILEOPEN);
    ASSERT_TRUE(shown);
    EXPECT_FALSE(fs::exists(qtFile));
    for (const auto& entry : fs::directory_iterator(config))
        EXPECT_EQ(entry.path().filename(), "kelvane") << entry.path();
}

// ------------------------------------------------- mouse and keys in a pane

// A user's hand on pane i: presses, moves and releases reach the pane's
// widget as Qt gives them to it.
class PaneHand {
public:
    explicit PaneHand(HWND pane) : widget(ClientWidget(pane)) {}
    void Drag(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint from, QPoint to,
              int steps = 8) {
        QTest::mousePress(widget, button, modifiers, from);
        for (int k = 1; k <= steps; ++k)
            QTest::mouseMove(widget, from + (to - from) * k / steps);
        ProcessPendingMessages();
        QTest::mouseRelease(widget, button, modifiers, to);
        ProcessPendingMessages();
    }
    void Click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(widget, Qt::LeftButton, modifiers, at);
        ProcessPendingMessages();
    }
    // Press, release, the double click, release: what Qt gives for one.
    void DoubleClick(QPoint at) {
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
        ProcessPendingMessages();
    }
    void Hover(QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
        ProcessPendingMessages();
    }
    void Wheel(int turn) {
        const QPoint at = widget->rect().center();
        QWheelEvent wheel(QPointF(at), QPointF(widget->mapToGlobal(at)), QPoint(), QPoint(0, turn),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &wheel);
        ProcessPendingMessages();
    }
    QWidget* widget;
};

bool SameMatrix(const TMatrix& a, const TMatrix& b, float tolerance = 2e-5f) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (std::abs(a.a[r][c] - b.a[r][c]) > tolerance)
                return false;
    return true;
}

// Where an atom's disc shows in pane i: the mean of the pixels of its
// element's colour.
QPointF AtomInk(const QImage& pane, int element) {
    const QRgb colour = PaletteColor(element) & 0xFFFFFF;
    return InkCentre(pane, [&](QRgb c) { return (c & 0xFFFFFF) == colour; });
}

// An oxygen and a nitrogen 3.6 angstrom apart, across and up the pane: a
// drag turns the picture by half a turn per pane width dragged, about the
// pane's vertical axis for a drag across, its horizontal axis for one up or
// down, the depth axis with Shift or the right button; the front follows the
// cursor.
TEST_F(AppTest, DragsTurnSpinAndMoveThePictureThroughTheMainRotation) {
    main->PlotStyle.OrientOnOpen = 0;
    const std::string pair = WriteFile("on.xyz", "2\npair\nO 1.5 0 1\nN -1.5 0 -1\n");
    struct Case {
        const char* what;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        double across, down; // the drag, in pane widths
        int axis;            // the turn expected, or -1: a move
    };
    const double pi = 3.14159265358979;
    const Case cases[] = {
        {"left, across", Qt::LeftButton, Qt::NoModifier, 0.25, 0, 2},
        {"left, back", Qt::LeftButton, Qt::NoModifier, -0.125, 0, 2},
        {"left, down", Qt::LeftButton, Qt::NoModifier, 0, 0.2, 0},
        {"shift left", Qt::LeftButton, Qt::ShiftModifier, 0.1, 0, 1},
        {"right", Qt::RightButton, Qt::NoModifier, -0.1, 0, 1},
        {"middle", Qt::MiddleButton, Qt::NoModifier, 0.1, -0.05, -1},
        {"ctrl left", Qt::LeftButton, Qt::ControlModifier, -0.05, 0.1, -1},
    };
    for (const Case& c : cases) {
        Open(pair);
        MainRotation = TMatrix(1.0f);
        main->SetAngles();
        main->repaintWindow();
        ProcessPendingMessages();
        const QImage before = Pane(0);
        const int width = before.width();
        const QPoint from(width / 2, before.height() / 2 + 40);
        const QPoint by(static_cast<int>(c.across * width), static_cast<int>(c.down * width));
        PaneHand(main->Plot[0]->HWindow).Drag(c.button, c.modifiers, from, from + by);
        const QImage after = Pane(0);
        EXPECT_NE(after, before) << c.what;
        if (c.axis >= 0) {
            const int pixels = c.axis == 0 ? by.y() : by.x();
            const auto angle = static_cast<float>(-pi * pixels / width);
            EXPECT_TRUE(SameMatrix(MainRotation, TMatrix(c.axis, angle))) << c.what;
            continue;
        }
        // A move carries both atoms with the cursor, pixel for pixel.
        EXPECT_TRUE(SameMatrix(MainRotation, TMatrix(1.0f))) << c.what;
        for (int element : {7, 8}) {
            const QPointF shift = AtomInk(after, element) - AtomInk(before, element);
            EXPECT_NEAR(shift.x(), by.x(), 1.0) << c.what;
            EXPECT_NEAR(shift.y(), by.y(), 1.0) << c.what;
        }
    }
    // A quarter of the width across, as seen: the oxygen right of the
    // middle by 1.5 cos 45 angstrom, the nitrogen as far left.
    Open(pair);
    MainRotation = TMatrix(1.0f);
    main->SetAngles();
    ProcessPendingMessages();
    const QImage before = Pane(0);
    const QPoint from(before.width() / 2, 30);
    PaneHand(main->Plot[0]->HWindow)
        .Drag(Qt::LeftButton, Qt::NoModifier, from, from + QPoint(before.width() / 4, 0));
    const double reach = 1.5 * std::cos(pi / 4) * main->Plot[0]->Frame.Scale;
    const double middle = before.width() / 2.0;
    EXPECT_NEAR(AtomInk(Pane(0), 8).x(), middle + reach, 1.5);
    EXPECT_NEAR(AtomInk(Pane(0), 7).x(), middle - reach, 6.0); // its disc partly covered
}

// A turn by drag keeps the stereo pair its stereo angle apart, and Copy
// takes what is seen.
TEST_F(AppTest, ADragInStereoTurnsBothPanesAndCopyShowsIt) {
    Open(kExamples + "benzene.xyz");
    Command(CM_STEREO);
    const TMatrix start = MainRotation;
    const QImage left = Pane(0);
    PaneHand(main->Plot[1]->HWindow)
        .Drag(Qt::LeftButton, Qt::NoModifier, QPoint(100, 100), QPoint(100, 160));
    EXPECT_FALSE(SameMatrix(MainRotation, start));
    EXPECT_NE(Pane(0), left);
    const double a = 3.0 / 180.0 * 3.1415;
    for (int i = 0; i < 2; ++i) {
        TMatrix expected = MainRotation;
        expected *= TMatrix(2, static_cast<float>(i == 0 ? a : -a));
        EXPECT_TRUE(SameMatrix(main->Plot[i]->Rotation, expected)) << i;
    }
    Command(CM_EDITCOPY);
    RECT client{};
    GetClientRect(Main(), &client);
    const QImage copied =
        QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(copied, Screen(Main()).copy(1, 1, client.right - 34, client.bottom - 2));
}

// Stereo switched off with a drag held in the right pane: the drag ends
// with its pane, labels back; the later moves and the release do nothing.
TEST_F(AppTest, ADragEndsWithThePaneItWasHeldIn) {
    Open(kExamples + "water.xyz");
    Command(CM_STEREO);
    main->Plot[1]->LabelledPictureMs = 20; // slow: labels go during the drag
    QWidget* right = ClientWidget(main->Plot[1]->HWindow);
    QTest::mousePress(right, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    QTest::mouseMove(right, QPoint(80, 40));
    ProcessPendingMessages();
    ASSERT_EQ(main->PlotStyle.LabelAtoms, 0);
    Key(Qt::Key_S); // Ctrl+S: stereo off
    ASSERT_EQ(main->Plot[1], nullptr);
    EXPECT_EQ(main->PlotStyle.LabelAtoms, 1);
    EXPECT_EQ(GetCapture(), nullptr);
    const TMatrix turned = MainRotation;
    QWidget* left = ClientWidget(main->Plot[0]->HWindow);
    QTest::mouseMove(left, QPoint(120, 40));
    QTest::mouseRelease(left, Qt::LeftButton, Qt::NoModifier, QPoint(120, 40));
    ProcessPendingMessages();
    EXPECT_TRUE(SameMatrix(MainRotation, turned, 0.0f));
    EXPECT_TRUE(main->Selection.empty());
}

// The moves of one drag that arrive before the pane paints give one paint.
TEST_F(AppTest, MovesThatArriveTogetherGiveOnePicture) {
    Open(kExamples + "benzene.xyz");
    QWidget* widget = ClientWidget(main->Plot[0]->HWindow);
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    ProcessPendingMessages();
    const unsigned long pictures = main->Plot[0]->Pictures;
    for (int k = 1; k <= 20; ++k) {
        QMouseEvent move(QEvent::MouseMove, QPointF(50 + 5 * k, 50),
                         QPointF(widget->mapToGlobal(QPoint(50 + 5 * k, 50))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
    ProcessPendingMessages();
    EXPECT_EQ(main->Plot[0]->Pictures, pictures + 1);
    // A move with nothing under the cursor and no button changes nothing.
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(150, 50));
    ProcessPendingMessages();
    const unsigned long settled = main->Plot[0]->Pictures;
    PaneHand hand(main->Plot[0]->HWindow);
    hand.Hover(QPoint(2, 2));
    hand.Hover(QPoint(3, 2));
    EXPECT_EQ(main->Plot[0]->Pictures, settled);
}

// Labels stay during a drag while a picture with them is quick, and are left
// out until the release when it took longer than 8 ms.
TEST_F(AppTest, ADragHidesLabelsOnlyWhenTheyAreSlow) {
    Open(kExamples + "water.xyz");
    QWidget* widget = ClientWidget(main->Plot[0]->HWindow);
    for (double ms : {0.5, 20.0}) {
        main->Plot[0]->LabelledPictureMs = ms;
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
        QTest::mouseMove(widget, QPoint(70, 50));
        ProcessPendingMessages();
        EXPECT_EQ(main->PlotStyle.LabelAtoms, ms < 8 ? 1 : 0) << ms;
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(70, 50));
        ProcessPendingMessages();
        EXPECT_EQ(main->PlotStyle.LabelAtoms, 1) << ms;
    }
}

TEST_F(AppTest, TheWheelZoomsAboutThePaneCentreByTheZoomFactorPerNotch) {
    const struct {
        int turn;
        double factor; // of the user area
    } cases[] = {{120, 1 / 1.1}, {-120, 1.1}, {60, 1 / std::sqrt(1.1)}, {-360, 1.331}};
    for (const auto& c : cases) {
        Open(kExamples + "water.xyz");
        const realArea before = main->Plot[0]->Frame.UCS;
        PaneHand(main->Plot[0]->HWindow).Wheel(c.turn);
        const realArea& u = main->Plot[0]->Frame.UCS;
        EXPECT_NEAR(u.right - u.left, (before.right - before.left) * c.factor, 1e-5) << c.turn;
        EXPECT_NEAR(u.left + u.right, before.left + before.right, 1e-5) << c.turn;
        EXPECT_NEAR(u.top + u.bottom, before.top + before.bottom, 1e-5) << c.turn;
    }
    // One notch is one Zoom In, to the bit.
    Open(kExamples + "water.xyz");
    PaneHand(main->Plot[0]->HWindow).Wheel(120);
    const realArea wheel = main->Plot[0]->Frame.UCS;
    Open(kExamples + "water.xyz");
    Command(CM_ZOOMIN);
    EXPECT_EQ(main->Plot[0]->Frame.UCS.left, wheel.left);
    EXPECT_EQ(main->Plot[0]->Frame.UCS.top, wheel.top);
}

TEST_F(AppTest, ArrowsTurnByTheRotationAnglePlusAndMinusZoomHomeFits) {
    Open(kExamples + "benzene.xyz");
    main->PlotStyle.Angle = 10;
    const float a = static_cast<float>(10.0 / 180.0 * 3.1415);
    const struct {
        Qt::Key key;
        int axis;
        float angle;
    } turns[] = {
        {Qt::Key_Left, 2, a}, {Qt::Key_Right, 2, -a}, {Qt::Key_Up, 0, a}, {Qt::Key_Down, 0, -a}};
    for (const auto& t : turns) {
        const TMatrix start = MainRotation;
        const QImage before = Pane(0);
        Key(t.key, Qt::NoModifier);
        TMatrix expected = start;
        expected *= TMatrix(t.axis, t.angle);
        EXPECT_TRUE(SameMatrix(MainRotation, expected)) << t.key;
        EXPECT_NE(Pane(0), before) << t.key;
    }
    const realArea fitted = main->Plot[0]->Frame.UCS;
    const float width = fitted.right - fitted.left;
    Key(Qt::Key_Plus, Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(main->Plot[0]->Frame.UCS.right - main->Plot[0]->Frame.UCS.left, width / 1.1f);
    Key(Qt::Key_Minus, Qt::NoModifier);
    Key(Qt::Key_Minus, Qt::NoModifier);
    EXPECT_NEAR(main->Plot[0]->Frame.UCS.right - main->Plot[0]->Frame.UCS.left, width * 1.1f, 1e-5);
    // Moved and zoomed, Home brings the first view's frame back.
    PaneHand(main->Plot[0]->HWindow)
        .Drag(Qt::MiddleButton, Qt::NoModifier, QPoint(50, 50), QPoint(150, 90));
    Key(Qt::Key_Home, Qt::NoModifier);
    const realArea& u = main->Plot[0]->Frame.UCS;
    EXPECT_NEAR(u.right - u.left, width, 1e-5);
    EXPECT_NEAR(main->ViewCentre.x, 0.0, 1e-5); // benzene.xyz is centred on the origin
    EXPECT_NEAR(main->ViewCentre.z, 0.0, 1e-5);
    // Arrows that the menu bar gets (walking its menus) are the menu bar's.
    const TMatrix kept = MainRotation;
    QMenuBar* bar = FrameWidget(Main())->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QTest::keyClick(FrameWidget(Main()), Qt::Key_Alt); // Alt alone: the menu bar's keys
    ProcessPendingMessages();
    if (QApplication::focusWidget() == bar) { // where the style walks menus with Alt
        QTest::keyClick(bar, Qt::Key_Left);
        ProcessPendingMessages();
        EXPECT_TRUE(SameMatrix(MainRotation, kept, 0.0f));
        QTest::keyClick(bar, Qt::Key_Escape);
        ProcessPendingMessages();
    }
    // The keys of the menus keep their meaning.
    Key(Qt::Key_N);
    EXPECT_FLOAT_EQ(main->Plot[0]->Frame.UCS.right - main->Plot[0]->Frame.UCS.left,
                    (u.right - u.left));
}

TEST_F(AppTest, ADoubleClickOnAnAtomCentresTheViewOnIt) {
    main->PlotStyle.OrientOnOpen = 0;
    Open(WriteFile("on2.xyz", "2\npair\nO 1.5 0 0\nN -1.5 0 0\n"));
    const QImage before = Pane(0);
    const QPointF oxygen = AtomInk(before, 8);
    PaneHand(main->Plot[0]->HWindow).DoubleClick(oxygen.toPoint());
    EXPECT_FLOAT_EQ(main->ViewCentre.x, 1.5f);
    const QImage after = Pane(0);
    EXPECT_NEAR(AtomInk(after, 8).x(), after.width() / 2.0, 1.0);
    EXPECT_NEAR(AtomInk(after, 8).y(), after.height() / 2.0, 1.0);
    // A double click beside the atoms changes nothing.
    PaneHand(main->Plot[0]->HWindow).DoubleClick(QPoint(3, 3));
    EXPECT_FLOAT_EQ(main->ViewCentre.x, 1.5f);
}

// ---------------------------------------------------------------- first view

// 300 atoms of a helix 12 angstrom across and 45 long, far from the origin
// as a PDB entry's coordinates are: the first view shows it whole and in the
// middle of the pane, and the atoms stay where the file has them.
std::string OffCentreHelix() {
    std::ostringstream text;
    text << "300\nhelix about (40, -25, 60)\n";
    for (int i = 0; i < 300; ++i) {
        const double t = i * 0.6;
        text << (i % 3 == 0 ? "N " : "C ") << 40 + 6 * std::cos(t) << ' ' << -25 + 6 * std::sin(t)
             << ' ' << 60 - 22.5 + 0.15 * i << '\n';
    }
    return text.str();
}

TEST_F(AppTest, TheFirstViewOfAnOffCentreMoleculeFillsThePaneAndMovesNoAtom) {
    for (int orient : {0, 1}) {
        main->PlotStyle.OrientOnOpen = static_cast<int16_t>(orient);
        MainRotation = TMatrix(1.0f);
        Open(WriteFile("helix.xyz", OffCentreHelix()));
        ASSERT_EQ(MainMolecule.nAtoms, 300);
        EXPECT_NEAR(MainMolecule.Atoms[0].x, 46.0f, 1e-4);
        EXPECT_NEAR(MainMolecule.Atoms[0].z, 37.5f, 1e-4);
        const QImage pane = Pane(0);
        QRect ink;
        for (int y = 0; y < pane.height(); ++y)
            for (int x = 0; x < pane.width(); ++x)
                if (!IsWhite(pane.pixel(x, y)))
                    ink |= QRect(x, y, 1, 1);
        // In the middle, and the long axis (45 of the 45.8 angstrom across the
        // bounding sphere) filling the pane's height less the margin.
        EXPECT_NEAR(ink.center().x(), pane.width() / 2.0, 3.0) << orient;
        EXPECT_NEAR(ink.center().y(), pane.height() / 2.0, 3.0) << orient;
        const int longest = orient ? ink.width() : ink.height();
        EXPECT_GT(longest, 0.75 * pane.height()) << orient;
        EXPECT_LT(longest, pane.height() / 1.2 + 2) << orient;
    }
    // Oriented, the long axis lies across the pane.
    EXPECT_NEAR(std::abs(MainRotation.a[0][2]), 1.0, 0.05);
}

// Benzene as Gaussian writes it, in the xy plane: oriented it faces the
// viewer, its six carbons on a circle of 1.39 angstrom about the pane's
// centre; with "Orient on open" off it shows edge on as the file's axes
// give it, a row of atoms.
std::string BenzeneXy() {
    std::ostringstream text;
    text << "12\nbenzene in the xy plane\n";
    for (int k = 0; k < 6; ++k)
        text << "C " << 1.39 * std::cos(k * 3.14159265358979 / 3) << ' '
             << 1.39 * std::sin(k * 3.14159265358979 / 3) << " 0\n";
    for (int k = 0; k < 6; ++k)
        text << "H " << 2.47 * std::cos(k * 3.14159265358979 / 3) << ' '
             << 2.47 * std::sin(k * 3.14159265358979 / 3) << " 0\n";
    return text.str();
}

TEST_F(AppTest, BenzeneInTheXyPlaneOpensFacingTheViewer) {
    const std::string benzene = WriteFile("benzene-xy.xyz", BenzeneXy());
    const QRgb carbon = PaletteColor(6) & 0xFFFFFF;
    for (int orient : {1, 0}) {
        main->PlotStyle.OrientOnOpen = static_cast<int16_t>(orient);
        MainRotation = TMatrix(1.0f);
        Open(benzene);
        main->PlotStyle.LabelAtoms = 0;
        main->repaintWindow();
        ProcessPendingMessages();
        const QImage pane = Pane(0);
        const double scale = main->Plot[0]->Frame.Scale;
        const QPointF middle(pane.width() / 2.0, pane.height() / 2.0);
        if (orient) {
            for (int k = 0; k < 6; ++k) {
                const double a = k * 3.14159265358979 / 3;
                const QPointF at = middle + QPointF(std::cos(a), std::sin(a)) * 1.39 * scale;
                EXPECT_EQ(pane.pixel(at.toPoint()) & 0xFFFFFF, carbon) << k;
            }
            continue;
        }
        // Edge on: every disc centred on the middle row, none reaching
        // farther from it than a carbon's radius.
        const double reach = 0.37 * scale + 2;
        QRect ink;
        for (int y = 0; y < pane.height(); ++y)
            for (int x = 0; x < pane.width(); ++x)
                if (!IsWhite(pane.pixel(x, y)))
                    ink |= QRect(x, y, 1, 1);
        EXPECT_GE(ink.top(), middle.y() - reach);
        EXPECT_LE(ink.bottom(), middle.y() + reach);
        EXPECT_GT(ink.width(), 4.9 * scale);
    }
    // View, Orient turns it to face the viewer again.
    Command(CM_ORIENT);
    for (int i = 0; i < 6; ++i) {
        TPoint p = MainMolecule.Atoms[i];
        p.rotate(MainRotation);
        EXPECT_NEAR(p.y, 0.0, 1e-5) << i; // all at one depth
    }
}

// Labels only where the atom's disc is as wide as the text: a small
// molecule's first view keeps every label, pixel for pixel as the picture
// with all its labels; zoomed far out no label is left.
TEST_F(AppTest, LabelsAreDrawnWhereTheirDiscIsAsWideAsTheText) {
    for (const char* name : {"water.xyz", "benzene.xyz"}) {
        Open(kExamples + name);
        const QImage shown = Pane(0);
        // The picture with every label, drawn through the same calls.
        HWND pane = main->Plot[0]->HWindow;
        TShape* list = Molecule2Shape(MainMolecule, main->PlotStyle, main->Plot[0]->Rotation);
        ASSERT_NE(list, nullptr);
        HDC dc = GetDC(pane);
        MFrame frame = main->Plot[0]->Frame;
        RECT all{0, 0, frame.WCS.right, frame.WCS.bottom};
        Shape2Screen(dc, all, frame, list);
        ReleaseDC(pane, dc);
        list->delete_list();
        EXPECT_EQ(Pane(0), shown) << name;
    }
    for (int i = 0; i < 25; ++i)
        Command(CM_ZOOMOUT);
    const QImage far = Pane(0);
    main->PlotStyle.LabelAtoms = 0;
    main->repaintWindow();
    ProcessPendingMessages();
    EXPECT_EQ(Pane(0), far);
    // The helix's first view has discs narrower than "C": no label.
    main->PlotStyle.LabelAtoms = 1;
    Open(WriteFile("helix-labels.xyz", OffCentreHelix()));
    const QImage helix = Pane(0);
    main->PlotStyle.LabelAtoms = 0;
    main->repaintWindow();
    ProcessPendingMessages();
    EXPECT_EQ(Pane(0), helix);
}

// ------------------------------------------------ pointing and measuring

// Four atoms placed for round values: O A (1.2, 0, 0.9), C B at the origin,
// N C (0, 0, -2), S D (1, 1, -2). |AB| = 1.5; the angle ABC has the cosine
// -0.9 / 1.5 = -0.6, 126.87 degrees; the dihedral ABCD is -45 degrees
// (b1 = (-1.2, 0, -0.9), b2 = (0, 0, -2), b3 = (1, 1, 0): n1 = (0, -2.4, 0),
// n2 = (2, -2, 0), atan2(2 x -2.4, 4.8)).
const char kFourAtoms[] = "4\nfour\nO 1.2 0 0.9\nC 0 0 0\nN 0 0 -2\nS 1 1 -2\n";

TEST_F(AppTest, ClickedAtomsAreRingedAndMeasuredInThePictureAndTheStatusBar) {
    main->PlotStyle.OrientOnOpen = 0;
    main->PlotStyle.LabelAtoms = 0;
    Open(WriteFile("four.xyz", kFourAtoms));
    ASSERT_NE(main->Status, nullptr);
    const QImage plain = Pane(0);
    PaneHand hand(main->Plot[0]->HWindow);
    const int order[] = {8, 6, 7, 16};
    const char* const texts[] = {"", "Distance 1.500 \u00C5", "Angle 126.87\u00B0",
                                 "Dihedral -45.00\u00B0"};
    auto orange = [](QRgb c) { return (c & 0xFFFFFF) == 0xFF8C00; };
    auto purple = [](QRgb c) { return (c & 0xFFFFFF) == 0x800080; };
    for (int k = 0; k < 4; ++k) {
        hand.Click(AtomInk(plain, order[k]).toPoint());
        ASSERT_EQ(main->Selection.size(), static_cast<size_t>(k + 1));
        EXPECT_EQ(main->Selection.back(), k);
        const std::string status = main->Status->text();
        EXPECT_NE(status.find(texts[k]), std::string::npos) << status;
        const QImage pane = Pane(0);
        EXPECT_GT(CountPixels(pane, orange), 60 * (k + 1)) << k;
        if (k > 0) {
            EXPECT_GT(CountPixels(pane, purple), 20) << k;
        }
    }
    // Copy takes the rings and the value too.
    Command(CM_EDITCOPY);
    const QImage copied =
        QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(CountPixels(copied, orange), 240);
    EXPECT_GT(CountPixels(copied, purple), 20);
    // A fifth atom is not taken; clicking a selected one takes it away.
    hand.Click(AtomInk(plain, 6).toPoint());
    EXPECT_EQ(main->Selection, (std::vector<int>{0, 2, 3}));
    EXPECT_NE(main->Status->text().find("Angle"), std::string::npos);
    // A click beside the atoms, or a drag, selects nothing.
    hand.Click(QPoint(3, 3));
    hand.Drag(Qt::LeftButton, Qt::NoModifier, AtomInk(plain, 6).toPoint(), QPoint(20, 20));
    EXPECT_EQ(main->Selection.size(), 3u);
    Key(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(main->Selection.empty());
    EXPECT_EQ(main->Status->text(), "");
    MainRotation = TMatrix(1.0f);
    main->SetAngles();
    main->repaintWindow();
    ProcessPendingMessages();
    EXPECT_EQ(CountPixels(Pane(0), orange), 0);
}

TEST_F(AppTest, HoveringAnAtomNamesItInTheStatusBarAndATooltip) {
    main->PlotStyle.OrientOnOpen = 0;
    Open(WriteFile("four-hover.xyz", kFourAtoms));
    const QImage pane = Pane(0);
    PaneHand hand(main->Plot[0]->HWindow);
    const struct {
        int element;
        const char* text;
    } cases[] = {
        {8, "O 1 (1.200, 0.000, 0.900) \u00C5"},
        {16, "S 4 (1.000, 1.000, -2.000) \u00C5"},
    };
    for (const auto& c : cases) {
        hand.Hover(AtomInk(pane, c.element).toPoint());
        EXPECT_EQ(main->Status->text(), c.text);
        EXPECT_EQ(tipText(), c.text);
    }
    hand.Hover(QPoint(3, 3));
    EXPECT_EQ(main->Status->text(), "");
    EXPECT_EQ(tipText(), "");
    // A PDB file's atom, residue and chain names.
    Open(WriteFile(
        "two.pdb",
        "ATOM      1  CA  ALA A  12       1.000   2.000   3.000  1.00  0.00           C\n"
        "HETATM    2  O   HOH B   7       3.000   2.000   3.000  1.00  0.00           O\n"));
    ASSERT_EQ(MainMolecule.nAtoms, 2);
    const QImage pdb = Pane(0);
    hand.Hover(AtomInk(pdb, 6).toPoint());
    EXPECT_EQ(main->Status->text(), "C 1 CA ALA 12 chain A (1.000, 2.000, 3.000) \u00C5");
    hand.Hover(AtomInk(pdb, 8).toPoint());
    EXPECT_EQ(tipText(), "O 2 O HOH 7 chain B (3.000, 2.000, 3.000) \u00C5");
}

// The status bar lies under the panes: the client area keeps its size.
TEST_F(AppTest, TheStatusBarLiesUnderTheClientArea) {
    RECT frame{}, client{};
    GetWindowRect(Main(), &frame);
    GetClientRect(Main(), &client);
    QWidget* bar = FrameWidget(Main())->findChild<QStatusBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    POINT origin{0, client.bottom};
    ClientToScreen(Main(), &origin);
    EXPECT_EQ(bar->mapToGlobal(QPoint(0, 0)).y(), origin.y);
    EXPECT_EQ(bar->width(), client.right);
}

// ------------------------------------------------------------- frames

struct FrameAtom {
    int16_t element;
    float x, y, z;
};

// Frames as a reader leaves them, one list of atoms each, with their energies in hartree
// (none where NaN or not given).
TFrames FramesOf(const std::vector<std::vector<FrameAtom>>& frames,
                 const std::vector<double>& energies = {}) {
    TFrames out;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        TMolecule m;
        EXPECT_TRUE(m.allocate(static_cast<int>(frames[k].size())));
        for (std::size_t i = 0; i < frames[k].size(); ++i) {
            m.Atoms[i].Element = frames[k][i].element;
            static_cast<TPoint&>(m.Atoms[i]) =
                TPoint(frames[k][i].x, frames[k][i].y, frames[k][i].z);
        }
        EXPECT_TRUE(out.add(m, k < energies.size() ? energies[k] : TFrames::kNoEnergy));
    }
    return out;
}

// A carbon and an oxygen, the oxygen 1.2 + 0.3 k angstrom across in frame k; frame 3 holds a
// hydrogen more.
TFrames Stretch(int count) {
    std::vector<std::vector<FrameAtom>> frames;
    for (int k = 0; k < count; ++k) {
        frames.push_back({{6, 0.0f, 0.0f, 0.0f}, {8, 1.2f + 0.3f * k, 0.0f, 0.0f}});
        if (k == 3)
            frames.back().push_back({1, -1.0f, 0.0f, 0.5f});
    }
    return FramesOf(frames);
}

const char kStretchFirst[] = "2\nstretch\nC 0 0 0\nO 1.2 0 0\n";

template <typename T> T* BarChild(HWND window, const char* name) {
    return FrameWidget(window)->findChild<T*>(QString::fromLatin1(name));
}

bool SameArea(const realArea& a, const realArea& b) {
    return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
}

// The frame bar lies under the panes, over the status bar; keys and buttons move through the
// frames with the view kept, each frame with its own atoms; Ctrl+Home goes to the first frame
// and does not fit as Home does.
TEST_F(AppTest, KeysAndTheFrameBarMoveThroughTheFramesWithTheViewKept) {
    main->PlotStyle.OrientOnOpen = 0;
    main->PlotStyle.LabelAtoms = 0;
    Open(WriteFile("stretch.xyz", kStretchFirst));
    ASSERT_EQ(BarChild<QWidget>(Main(), "frameBar"), nullptr);
    RECT frame{}, client{};
    GetWindowRect(Main(), &frame);
    GetClientRect(Main(), &client);
    main->takeFrames(Stretch(5));
    ProcessPendingMessages();
    QWidget* bar = BarChild<QWidget>(Main(), "frameBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(main->FrameControls->text(), "frame 1 of 5");
    RECT grown{}, kept{};
    GetWindowRect(Main(), &grown);
    GetClientRect(Main(), &kept);
    EXPECT_EQ(kept.right, client.right);
    EXPECT_EQ(kept.bottom, client.bottom);
    EXPECT_EQ(grown.bottom - grown.top, frame.bottom - frame.top + bar->height());
    // Right under the panes, the status bar under it.
    POINT under{0, client.bottom};
    ClientToScreen(Main(), &under);
    EXPECT_EQ(bar->mapToGlobal(QPoint(0, 0)).y(), under.y);
    QWidget* status = FrameWidget(Main())->findChild<QStatusBar*>();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->mapToGlobal(QPoint(0, 0)).y(), under.y + bar->height());

    Command(CM_ZOOMIN);
    const realArea view = main->Plot[0]->Frame.UCS;
    const TMatrix rotation = MainRotation;
    const QImage first = Pane(0);
    struct Step {
        const char* what;
        std::function<void()> act;
        int frame;
    };
    auto click = [&](const char* name) {
        QToolButton* b = BarChild<QToolButton>(Main(), name);
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
        ProcessPendingMessages();
    };
    const Step steps[] = {
        {"Page Down", [&] { Key(Qt::Key_PageDown, Qt::NoModifier); }, 1},
        {"Page Down again", [&] { Key(Qt::Key_PageDown, Qt::NoModifier); }, 2},
        {"Page Up", [&] { Key(Qt::Key_PageUp, Qt::NoModifier); }, 1},
        {"Ctrl+End", [&] { Key(Qt::Key_End, Qt::ControlModifier); }, 4},
        {"Page Down at the end", [&] { Key(Qt::Key_PageDown, Qt::NoModifier); }, 4},
        {"Ctrl+Home", [&] { Key(Qt::Key_Home, Qt::ControlModifier); }, 0},
        {"Page Up at the start", [&] { Key(Qt::Key_PageUp, Qt::NoModifier); }, 0},
        {"next", [&] { click("nextFrame"); }, 1},
        {"last", [&] { click("lastFrame"); }, 4},
        {"previous", [&] { click("previousFrame"); }, 3},
        {"first", [&] { click("firstFrame"); }, 0},
        {"the slider's far end",
         [&] {
             QSlider* slider = BarChild<QSlider>(Main(), "frameSlider");
             ASSERT_NE(slider, nullptr);
             QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier,
                               QPoint(slider->width() - 3, slider->height() / 2));
             ProcessPendingMessages();
         },
         4},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(main->CurrentFrame, s.frame) << s.what;
        EXPECT_EQ(main->FrameControls->text(), "frame " + std::to_string(s.frame + 1) + " of 5")
            << s.what;
        EXPECT_EQ(MainMolecule.nAtoms, s.frame == 3 ? 3 : 2) << s.what;
        EXPECT_FLOAT_EQ(MainMolecule.Atoms[1].x, 1.2f + 0.3f * s.frame) << s.what;
        // Bonds are found for each frame: the oxygen 2.4 angstrom off has none.
        if (s.frame == 0 || s.frame == 4) {
            EXPECT_EQ(MainMolecule.nBonds, s.frame == 0 ? 1 : 0) << s.what;
        }
        EXPECT_TRUE(SameArea(main->Plot[0]->Frame.UCS, view)) << s.what;
        EXPECT_TRUE(SameMatrix(MainRotation, rotation, 0.0f)) << s.what;
        EXPECT_EQ(Pane(0) == first, s.frame == 0) << s.what;
    }
    // Home still fits.
    Key(Qt::Key_Home, Qt::NoModifier);
    EXPECT_FALSE(SameArea(main->Plot[0]->Frame.UCS, view));
    // Center moves every frame with the one shown: the last one's centre is (1.2, 0, 0).
    Command(CM_CENTER);
    EXPECT_FLOAT_EQ(MainMolecule.Atoms[0].x, -1.2f);
    Key(Qt::Key_PageUp, Qt::NoModifier);
    ASSERT_EQ(main->CurrentFrame, 3);
    EXPECT_FLOAT_EQ(MainMolecule.Atoms[0].x, -1.2f);
    EXPECT_FLOAT_EQ(MainMolecule.Atoms[1].x, 0.9f);
}

// A file of one frame shows no bar, and one opened after a file of several takes the bar away:
// the window has its height of before.
TEST_F(AppTest, AFileOfOneFrameShowsNoFrameBar) {
    RECT before{};
    GetWindowRect(Main(), &before);
    Open(WriteFile("stretch-one.xyz", kStretchFirst));
    EXPECT_EQ(BarChild<QWidget>(Main(), "frameBar"), nullptr);
    EXPECT_FALSE(main->FrameControls->shown());
    main->takeFrames(Stretch(3));
    ProcessPendingMessages();
    EXPECT_TRUE(main->FrameControls->shown());
    Open(kExamples + "water.xyz");
    ProcessPendingMessages();
    EXPECT_FALSE(main->FrameControls->shown());
    EXPECT_EQ(BarChild<QWidget>(Main(), "frameBar"), nullptr);
    EXPECT_EQ(main->FrameControls->text(), "");
    RECT after{};
    GetWindowRect(Main(), &after);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    // The keys do nothing then: the molecule is not placed again.
    const uint32_t reads = main->MoleculeReads;
    Key(Qt::Key_PageDown, Qt::NoModifier);
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(main->MoleculeReads, reads);
    EXPECT_EQ(main->CurrentFrame, 0);
    EXPECT_EQ(MainMolecule.nAtoms, 3);
}

// Energies are plotted beside the bar relative to the lowest, in kcal/mol and kJ/mol, the
// frame shown marked in red; a click on a point shows its frame.
TEST_F(AppTest, TheEnergyPlotMarksTheFrameShownAndAClickGoesToAPoint) {
    main->PlotStyle.OrientOnOpen = 0;
    Open(WriteFile("stretch-energy.xyz", kStretchFirst));
    TFrames frames = Stretch(5);
    // The lowest is frame 5; frame 4 has none.
    const double energies[] = {-76.40, -76.40, -76.39, TFrames::kNoEnergy, -76.42};
    for (int k = 0; k < 5; ++k)
        frames.setEnergy(k, energies[k]);
    main->takeFrames(std::move(frames));
    ProcessPendingMessages();
    QWidget* plot = BarChild<QWidget>(Main(), "energyPlot");
    ASSERT_NE(plot, nullptr);
    EXPECT_TRUE(plot->isVisible());
    auto red = [](QRgb c) { return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90; };
    auto blue = [](QRgb c) { return qBlue(c) > 150 && qRed(c) < 120; };
    const QImage atFirst = plot->grab().toImage();
    EXPECT_GT(CountPixels(atFirst, red), 10);
    EXPECT_GT(CountPixels(atFirst, blue), 40);
    const QPointF firstMark = InkCentre(atFirst, red);
    // The points lie evenly across the plot: frame 3 (index 2) in the middle.
    QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, QPoint(plot->width() / 2, 25));
    ProcessPendingMessages();
    EXPECT_EQ(main->CurrentFrame, 2);
    EXPECT_EQ(main->FrameControls->text(), "frame 3 of 5");
    const QImage atThird = plot->grab().toImage();
    const QPointF thirdMark = InkCentre(atThird, red);
    EXPECT_GT(thirdMark.x(), firstMark.x() + 100);
    EXPECT_LT(thirdMark.y(), firstMark.y()); // higher: 0.03 hartree above the lowest
    // The tooltip of a point gives its energy above the lowest in both units.
    QHelpEvent help(QEvent::ToolTip, QPoint(plot->width() / 2, 25),
                    plot->mapToGlobal(QPoint(plot->width() / 2, 25)));
    QApplication::sendEvent(plot, &help);
    EXPECT_EQ(QToolTip::text().toStdString(),
              "Frame 3: 18.83 kcal/mol, 78.76 kJ/mol above the lowest");
    // A frame without an energy has no point: a click there reaches the nearest one.
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(main->CurrentFrame, 4);
    // Frames without any energy have no plot; what reading left out shows in the status bar.
    TFrames cut = Stretch(3);
    cut.Note = "The last frame is cut short: 3 frames read";
    main->takeFrames(std::move(cut));
    ProcessPendingMessages();
    EXPECT_EQ(BarChild<QWidget>(Main(), "energyPlot"), nullptr);
    EXPECT_EQ(main->Status->text(), "The last frame is cut short: 3 frames read");
    Key(Qt::Key_PageDown, Qt::NoModifier);
    EXPECT_EQ(main->Status->text(), "The last frame is cut short: 3 frames read");
}

// A trajectory read from its file: the bar, the energies of the frames that give one (the
// second has none), a frame with an atom more, and the last frame the file ends inside left out
// with a note in the status bar.
TEST_F(AppTest, ATrajectoryFileOpensWithItsFrameBarAndEnergies) {
    Open(std::string(KELVANE_TEST_DATA) + "/xyz_trajectory.xyz");
    ProcessPendingMessages();
    ASSERT_EQ(main->Frames.count(), 3);
    EXPECT_TRUE(main->FrameControls->shown());
    EXPECT_EQ(main->FrameControls->text(), "frame 1 of 3");
    EXPECT_EQ(MainMolecule.nAtoms, 3);
    EXPECT_NE(main->Status->text().find(main->Frames.Note), std::string::npos);
    EXPECT_FALSE(main->Frames.Note.empty());
    QWidget* plot = BarChild<QWidget>(Main(), "energyPlot");
    ASSERT_NE(plot, nullptr);
    // -76.4089456123 and -76.41 hartree: the first 0.0010544 above the last.
    const QPoint first(4, 25);
    QHelpEvent help(QEvent::ToolTip, first, plot->mapToGlobal(first));
    QApplication::sendEvent(plot, &help);
    EXPECT_EQ(QToolTip::text().toStdString(),
              "Frame 1: 0.6616 kcal/mol, 2.768 kJ/mol above the lowest");
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(main->FrameControls->text(), "frame 3 of 3");
    EXPECT_EQ(MainMolecule.nAtoms, 4);
}

// A measurement stays on its atoms and shows each frame's value; a frame without one of its
// atoms drops it.
TEST_F(AppTest, AMeasurementShowsItsValueOnEachFrame) {
    main->PlotStyle.OrientOnOpen = 0;
    main->PlotStyle.LabelAtoms = 0;
    Open(WriteFile("four-frames.xyz", kFourAtoms));
    main->takeFrames(FramesOf({{{8, 1.2f, 0, 0.9f}, {6, 0, 0, 0}, {7, 0, 0, -2}, {16, 1, 1, -2}},
                               {{8, 2.4f, 0, 1.8f}, {6, 0, 0, 0}, {7, 0, 0, -2}, {16, 1, 1, -2}},
                               {{8, 2.4f, 0, 1.8f}}}));
    ProcessPendingMessages();
    const QImage plain = Pane(0);
    PaneHand hand(main->Plot[0]->HWindow);
    hand.Click(AtomInk(plain, 8).toPoint());
    hand.Click(AtomInk(plain, 6).toPoint());
    ASSERT_EQ(main->Selection, (std::vector<int>{0, 1}));
    EXPECT_NE(main->Status->text().find("Distance 1.500 \u00C5"), std::string::npos);
    Key(Qt::Key_PageDown, Qt::NoModifier);
    EXPECT_EQ(main->Selection, (std::vector<int>{0, 1}));
    EXPECT_NE(main->Status->text().find("Distance 3.000 \u00C5"), std::string::npos)
        << main->Status->text();
    auto orange = [](QRgb c) { return (c & 0xFFFFFF) == 0xFF8C00; };
    EXPECT_GT(CountPixels(Pane(0), orange), 120);
    // One atom: the distance goes, and nothing is drawn of it.
    Key(Qt::Key_PageDown, Qt::NoModifier);
    EXPECT_EQ(main->CurrentFrame, 2);
    EXPECT_TRUE(main->Selection.empty());
    EXPECT_EQ(main->Status->text().find("Distance"), std::string::npos);
    EXPECT_EQ(CountPixels(Pane(0), orange), 0);
    // Pointing where the frame before had its atoms finds none beyond the frame's.
    hand.Hover(AtomInk(plain, 6).toPoint());
    hand.Click(AtomInk(plain, 6).toPoint());
    EXPECT_TRUE(main->Selection.empty());
}

// Play steps one frame a tick of the main window's timer and stops at the last frame; a second
// press of the button pauses.
TEST_F(AppTest, PlayStepsThroughTheFramesToTheLast) {
    Open(WriteFile("stretch-play.xyz", kStretchFirst));
    main->takeFrames(Stretch(4));
    ProcessPendingMessages();
    QToolButton* play = BarChild<QToolButton>(Main(), "playFrames");
    ASSERT_NE(play, nullptr);
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_TRUE(main->Playing);
    EXPECT_EQ(play->toolTip().toStdString(), "Pause");
    for (int tick = 1; tick <= 3; ++tick) {
        SendMessage(Main(), WM_TIMER, MWindow::kFrameTimer, 0);
        ProcessPendingMessages();
        EXPECT_EQ(main->CurrentFrame, tick);
    }
    EXPECT_FALSE(main->Playing); // the last frame is reached
    EXPECT_EQ(play->toolTip().toStdString(), "Play");
    // From the last frame, play starts again at the first; the button pauses.
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_TRUE(main->Playing);
    EXPECT_EQ(main->CurrentFrame, 0);
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_FALSE(main->Playing);
    SendMessage(Main(), WM_TIMER, MWindow::kFrameTimer, 0);
    EXPECT_EQ(main->CurrentFrame, 0);
    // Played by the real timer: every frame in turn.
    QTest::mouseClick(play, Qt::LeftButton);
    for (int wait = 0; wait < 200 && main->Playing; ++wait)
        QTest::qWait(5);
    EXPECT_FALSE(main->Playing);
    EXPECT_EQ(main->CurrentFrame, 3);
}

// ----------------------------------------------------------------- copy

TEST_F(AppTest, CopyPutsWhatThePanesShowOnTheClipboard) {
    Open(kExamples + "water.xyz");
    ResizeClient(Main(), 400, 300);
    // The live GDI objects are counted before the copy and must come to the same number after it,
    // so a bitmap or device context left behind would show.
    const int objects = LiveGdiObjects();
    Key(Qt::Key_Insert); // Ctrl+Insert
    ASSERT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    // Images of different formats can compare as unequal even when they look alike, so both sides
    // are brought to RGB32.
    const QImage copied =
        QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    // The client area of 400 less the palette leaves 368 columns. The copy leaves out a border
    // pixel on each side: 368 - 2 = 366 wide and 300 - 2 = 298 high.
    ASSERT_EQ(copied.width(), 366); // (1, 1) to (367, 299)
    ASSERT_EQ(copied.height(), 298);
    const QImage shown = Screen(Main()).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(copied, shown.copy(1, 1, 366, 298));
    EXPECT_GT(CountPixels(copied, [](QRgb c) { return !IsWhite(c); }), 100);
    EXPECT_EQ(LiveGdiObjects(), objects);

    // In stereo view both panes are on it.
    Command(CM_STEREO);
    // 368 columns split evenly into two panes of 184, so the same rectangle covers both, with
    // their inner borders in the middle of it.
    Command(CM_EDITCOPY);
    const QImage pair = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(pair, Screen(Main()).convertToFormat(QImage::Format_RGB32).copy(1, 1, 366, 298));
}

TEST_F(AppTest, CopyWhenTheClipboardCannotBeOpenedCopiesNothing) {
    Open(kExamples + "water.xyz");
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    const int objects = LiveGdiObjects();
    // The test holds the clipboard itself, so the program's own attempt to open it fails. It has
    // to be closed again at the end, or later copies would fail too.
    ASSERT_TRUE(OpenClipboard(nullptr)); // someone else holds it
    Command(CM_EDITCOPY);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_EQ(LiveGdiObjects(), objects); // the copy was not kept
    CloseClipboard();
}

// ----------------------------------------------------------------- pane

TEST_F(AppTest, APartialPaintGivesThePictureOfAFullOne) {
    Open(kExamples + "benzene.xyz");
    const QImage full = Pane(0);
    HWND pane = main->Plot[0]->HWindow;
    RECT part{300, 250, 460, 340};
    HDC dc = GetDC(pane);
    // Paints a black patch of 160 x 90, the size of part, straight onto the pane without its
    // knowledge. The check that the picture now differs shows that the patch landed; only then
    // does the later equality mean that the repaint restored it.
    BitBlt(dc, part.left, part.top, 160, 90, nullptr, 0, 0, BLACKNESS);
    ReleaseDC(pane, dc);
    ASSERT_NE(Pane(0), full);
    InvalidateRect(pane, &part, FALSE);
    ProcessPendingMessages();
    EXPECT_EQ(Pane(0), full);
}

// A cubic lattice of carbon atoms 1.5 angstrom apart, side atoms a side: a
// picture large enough that every drawing step shares its work out in bands.
std::string LatticeXyz(int side) {
    std::ostringstream text;
    text << side * side * side << "\nlattice\n";
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
            for (int k = 0; k < side; ++k)
                text << "C " << 1.5 * i << ' ' << 1.5 * j << ' ' << 1.5 * k << '\n';
    return text.str();
}

// Drawing threads the system refuses to start: their bands are drawn on the
// painting thread, and the pane shows the picture of one band.
TEST_F(AppTest, APaintWhoseDrawingThreadsCannotStartDrawsThePicture) {
    gdibands::setBandCount(1);
    Open(WriteFile("lattice.xyz", LatticeXyz(23)));
    ASSERT_EQ(MainMolecule.nAtoms, 23 * 23 * 23);
    const QImage reference = Pane(0);
    ASSERT_GT(CountPixels(reference, [](QRgb c) { return !IsWhite(c); }), 10000);
    for (const int starts : {0, 1, 3}) {
        SCOPED_TRACE(starts);
        SetBandThreadStarts(starts);
        gdibands::setBandCount(8);
        main->repaintPlots();
        ProcessPendingMessages();
        EXPECT_EQ(Pane(0), reference);
    }
    SetBandThreadStarts(-1);
    gdibands::setBandCount(0);
}

// The threads of this process, from /proc.
int ProcessThreads() {
    int threads = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++threads;
    }
    return threads;
}

// Bands are chosen from a picture's work: a small molecule is drawn on the
// painting thread alone, a large one starts the drawing threads when it is
// first painted (where the machine has more than one core).
TEST_F(AppTest, OnlyAPictureWorthBandsStartsDrawingThreads) {
    SetBandThreadStarts(-1); // no threads running from earlier pictures
    const int idle = ProcessThreads();
    for (const char* file : {"water.xyz", "benzene.xyz"}) {
        Open(kExamples + file);
        main->repaintPlots();
        ProcessPendingMessages();
        EXPECT_GT(CountPixels(Pane(0), [](QRgb c) { return !IsWhite(c); }), 100) << file;
        EXPECT_EQ(ProcessThreads(), idle) << file;
    }
    if (gdibands::bandCount() > 1) {
        Open(WriteFile("lattice.xyz", LatticeXyz(23)));
        EXPECT_GT(ProcessThreads(), idle);
    }
}

TEST_F(AppTest, WithAtomsAndBondsOffThePaneIsWhite) {
    Open(kExamples + "water.xyz");
    main->PlotStyle.ShowAtoms = 0;
    main->PlotStyle.ShowBonds = 0;
    HWND pane = main->Plot[0]->HWindow;
    HDC dc = GetDC(pane);
    BitBlt(dc, 0, 0, 2000, 2000, nullptr, 0, 0, BLACKNESS);
    ReleaseDC(pane, dc);
    InvalidateRect(pane, nullptr, FALSE);
    ProcessPendingMessages();
    const QImage image = Pane(0);
    EXPECT_EQ(CountPixels(image, IsWhite), image.width() * image.height());
}

// A paint that cannot get the picture's memory leaves the pane white and says so once for each
// molecule opened.
TEST_F(AppTest, APaintWithoutMemoryIsWhiteAndSaysSoOncePerMolecule) {
    Open(kExamples + "water.xyz");
    HWND pane = main->Plot[0]->HWindow;
    auto white = [&] {
        const QImage image = Pane(0);
        return CountPixels(image, IsWhite) == image.width() * image.height();
    };
    ASSERT_FALSE(white());
    MessageBoxRecorder boxes;
    {
        ScopedPictureMemoryFailure noMemory;
        for (int paint = 0; paint < 2; ++paint) {
            HDC dc = GetDC(pane);
            BitBlt(dc, 0, 0, 2000, 2000, nullptr, 0, 0, BLACKNESS);
            ReleaseDC(pane, dc);
            InvalidateRect(pane, nullptr, FALSE);
            ProcessPendingMessages();
            EXPECT_TRUE(white()) << paint;
        }
        ASSERT_EQ(boxes.calls.size(), 1u);
        EXPECT_EQ(boxes.calls[0].text, "Not enough memory to draw the molecule");
        EXPECT_EQ(boxes.calls[0].caption, "Kelvane");
        EXPECT_EQ(boxes.calls[0].style, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_EQ(boxes.calls[0].owner, Main());

        Open(kExamples + "benzene.xyz");
        EXPECT_EQ(MoleculeLoaded, 1);
        EXPECT_TRUE(white());
        ASSERT_EQ(boxes.calls.size(), 2u);
        EXPECT_EQ(boxes.calls[1].text, "Not enough memory to draw the molecule");
        EXPECT_EQ(boxes.calls[1].caption, "Kelvane");
    }
    // With memory again the next paint draws the molecule, and says nothing.
    main->repaintPlots();
    ProcessPendingMessages();
    EXPECT_FALSE(white());
    EXPECT_EQ(boxes.calls.size(), 2u);
}

TEST_F(AppTest, AResizedPaneRescalesAtTheNextPaint) {
    Open(WriteFile("pairz.xyz", "2\npair\nC 0 0 2\nC 0 0 -2\n"));
    ResizeClient(Main(), 632, 300); // pane 600 x 300: wider than high
    main->PlotStyle.LabelAtoms = 0;
    main->repaintWindow();
    ProcessPendingMessages();
    const float scale = main->Plot[0]->Frame.Scale;
    const int ink = CountPixels(Pane(0), [](QRgb c) { return !IsWhite(c); });
    ResizeClient(Main(), 732, 300); // wider still: same size, centred
    EXPECT_FLOAT_EQ(main->Plot[0]->Frame.Scale, scale);
    QImage pane = Pane(0);
    EXPECT_EQ(CountPixels(pane, [](QRgb c) { return !IsWhite(c); }), ink);
    EXPECT_NEAR(InkCentre(pane).x(), pane.width() / 2.0, 1.0);
    EXPECT_NEAR(InkCentre(pane).y(), pane.height() / 2.0, 1.0);
    ResizeClient(Main(), 732, 400); // higher, still wider than high: larger
    EXPECT_GT(main->Plot[0]->Frame.Scale, scale * 1.3f);
    EXPECT_GT(CountPixels(Pane(0), [](QRgb c) { return !IsWhite(c); }), ink);
}

// --------------------------------------------------- save, close, help

// A link in the settings file's place: Save writes neither it nor what it
// points to, and says so once, in a box modal to the main window.
TEST_F(AppTest, SaveRefusesALinkAndSaysSo) {
    const std::string target = WriteFile("linked.ini", "[PLOT]\nAngle=200\n");
    fs::create_directories(fs::path(IniPath()).parent_path());
    fs::create_symlink(target, IniPath());
    main->PlotStyle.Angle = 5;
    MessageBoxRecorder boxes;
    Command(CM_SAVEOPTIONS);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].owner, Main());
    EXPECT_EQ(boxes.calls[0].caption, "Kelvane");
    EXPECT_EQ(boxes.calls[0].text, "The settings could not be saved to " + IniPath() +
                                       " because it is not a regular file. The file is unchanged.");
    EXPECT_TRUE(fs::is_symlink(IniPath()));
    EXPECT_EQ(ReadAll(target), "[PLOT]\nAngle=200\n");
    fs::remove(IniPath());
}

TEST_F(AppTest, SaveWritesTheSettingsAndClosingWritesNothing) {
    main->PlotStyle.Angle = 5;
    main->FileParams.Type = 1;
    main->VibroStyle.Phase = 30; // never written
    ChemistryInfo::BondFudge = 1.25f;
    Command(CM_SAVEOPTIONS);
    const std::string saved = ReadAll(IniPath());
    EXPECT_NE(saved.find("[PLOT]"), std::string::npos);
    // Angles are stored as whole hundredths: 5 degrees become 500.
    EXPECT_NE(saved.find("Angle=500"), std::string::npos);
    EXPECT_NE(saved.find("[FILE]"), std::string::npos);
    EXPECT_NE(saved.find("PDB"), std::string::npos);
    EXPECT_NE(saved.find("[CHEMISTRY]"), std::string::npos);
    EXPECT_EQ(saved.find("[VIBRO]"), std::string::npos);
    EXPECT_LT(saved.find("[PLOT]"), saved.find("[FILE]"));
    EXPECT_LT(saved.find("[FILE]"), saved.find("[CHEMISTRY]"));

    // Changed after the save and meant to be lost: the file must read the same after closing,
    // which shows that closing does not save.
    main->PlotStyle.Angle = 7;
    main->PlotStyle.ShowBonds = 0;
    // Drops earlier requests, so the single one found below belongs to the closing.
    ClearHelpRequests();
    SendMessage(Main(), WM_COMMAND, CM_FILEEXIT, 0);
    ProcessPendingMessages();
    // The main window object is gone from here on, so Main() and the other helpers that go through
    // main must not be used in the rest of the test.
    EXPECT_EQ(app->MainWindow, nullptr);
    EXPECT_EQ(ReadAll(IniPath()), saved);
    ASSERT_EQ(HelpRequests().size(), 1u);
    EXPECT_EQ(HelpRequests()[0].command, HELP_QUIT);
    EXPECT_EQ(HelpRequests()[0].file, "");
    // This static outlives the app and SetUp does not reset it, so the test puts the value back
    // for those that follow.
    ChemistryInfo::BondFudge = 1.12f;
}

// A process that has ended: its id runs nothing until the system reuses it.
pid_t EndedProcess() {
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// Saves killed before their rename leave temporaries beside the file: the
// next Save removes those of processes that no longer run, keeps a running
// process's (it may be writing it now) and anything else, and leaves the
// file whole.
TEST_F(AppTest, SaveRemovesTemporariesOfEndedProcesses) {
    const fs::path folder = fs::path(IniPath()).parent_path();
    fs::create_directories(folder);
    const std::string ended = std::to_string(EndedProcess());
    const std::string running = std::to_string(getppid());
    const struct {
        std::string name;
        bool kept;
    } cases[] = {
        {"kelvane.ini.new-" + ended + "-1", false},
        {"kelvane.ini.new-" + ended + "-27", false},
        {"kelvane.ini.new-" + running + "-1", true},
        {"kelvane.ini.new-" + ended, true},        // not the pattern: no serial
        {"kelvane.ini.new-" + ended + "-x", true}, // nor this
        {"other.ini.new-" + ended + "-1", true},   // another file's
        {"kelvane.ini.old-" + ended + "-1", true},
    };
    for (const auto& c : cases)
        std::ofstream(folder / c.name) << "[PLOT]\nAngle=";
    fs::create_directory(folder / ("kelvane.ini.new-" + ended + "-2")); // not a regular file
    main->PlotStyle.Angle = 5;
    MessageBoxRecorder boxes;
    Command(CM_SAVEOPTIONS);
    EXPECT_TRUE(boxes.calls.empty());
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(folder / c.name), c.kept) << c.name;
    EXPECT_TRUE(fs::is_directory(folder / ("kelvane.ini.new-" + ended + "-2")));
    EXPECT_NE(ReadAll(IniPath()).find("Angle=500"), std::string::npos);
    for (const auto& c : cases)
        fs::remove(folder / c.name);
    fs::remove(folder / ("kelvane.ini.new-" + ended + "-2"));
}

TEST_F(AppTest, SettingsFromTheFileAreLoadedAtStart) {
    // The settings are read once, at start-up. The app from SetUp has to go, and a second one is
    // made after the file is written.
    app.reset();
    ProcessPendingMessages();
    // An output stream does not create directories, and the settings folder may not exist yet.
    fs::create_directories(fs::path(IniPath()).parent_path());
    std::ofstream(IniPath()) << "[PLOT]\nAngle=250\nStereoAngle=500\n[FILE]\nType=GaussianOutput\n"
                                "[VIBRO]\nPhase=4500\n";
    app = std::make_unique<MApp>("Kelvane Program ", nullptr, nullptr, commandLine, SW_SHOWNORMAL);
    app->InitInstance();
    main = dynamic_cast<MWindow*>(app->MainWindow);
    ASSERT_NE(main, nullptr);
    // The stored hundredths are divided back: 250 gives 2.5 and 500 gives 5. Phase is read from
    // the file in the same way, 4500 as 45, although saving leaves that section out.
    EXPECT_FLOAT_EQ(main->PlotStyle.Angle, 2.5f);
    EXPECT_FLOAT_EQ(main->PlotStyle.StereoAngle, 5.0f);
    EXPECT_EQ(main->FileParams.Type, 2);
    EXPECT_FLOAT_EQ(main->VibroStyle.Phase, 45.0f);
}

TEST_F(AppTest, HelpCommandsAskTheViewerForKelvaneHlp) {
    struct Case {
        UINT command;
        UINT help;
        std::string page;
    };
    const Case cases[] = {{CM_HELPCONTENTS, HELP_CONTENTS, "contents"},
                          {CM_HELPSEARCH, HELP_PARTIALKEY, "search"},
                          {CM_HELPUSE, HELP_HELPONHELP, "helponhelp"}};
    for (const Case& c : cases) {
        // Cleared in each pass, so that entry 0 is the request of the command just sent.
        ClearHelpRequests();
        Command(c.command);
        ASSERT_EQ(HelpRequests().size(), 1u) << c.command;
        const HelpRequest& r = HelpRequests()[0];
        EXPECT_EQ(r.window, Main());
        EXPECT_EQ(r.file, "kelvane.hlp");
        EXPECT_EQ(r.command, c.help);
        EXPECT_EQ(r.data, 0u);
        EXPECT_EQ(r.key, "");
        EXPECT_EQ(HelpViewerPage(), c.page);
    }
    EXPECT_TRUE(HelpViewerOpen());
    SendMessage(Main(), WM_CLOSE, 0, 0); // closing the program closes the viewer
    ProcessPendingMessages();
    EXPECT_FALSE(HelpViewerOpen());
}

using support::HelpViewerWindow;

// The viewer opens against the main window, clear of it, wherever it
// is; one already open and clear of it stays where it is.
TEST_F(AppTest, HelpOpensBesideTheMainWindow) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget* frame = FrameWidget(Main());
    struct Case {
        int x, y, width, height; // the main window's frame
    };
    const Case cases[] = {{screen.right() - 150, 100, 150, 100},
                          {0, 0, 300, 250},
                          {screen.width() / 2 - 100, screen.bottom() - 120, 200, 120}};
    for (const Case& c : cases) {
        WinHelp(nullptr, nullptr, HELP_QUIT, 0);
        ProcessPendingMessages();
        frame->setGeometry(c.x, c.y, c.width, c.height);
        ProcessPendingMessages();
        const QRect taken = frame->frameGeometry();
        Command(CM_HELPCONTENTS);
        QWidget* viewer = HelpViewerWindow();
        ASSERT_NE(viewer, nullptr);
        const QRect placed = viewer->frameGeometry();
        EXPECT_FALSE(placed.intersects(taken)) << c.x << ", " << c.y;
        EXPECT_TRUE(placed.adjusted(-1, -1, 1, 1).intersects(taken)) << c.x << ", " << c.y;
        EXPECT_TRUE(screen.contains(placed)) << c.x << ", " << c.y;
    }
    // Moved by the user, still clear of the main window (above it), it stays there.
    QWidget* viewer = HelpViewerWindow();
    ASSERT_NE(viewer, nullptr);
    viewer->move(viewer->pos() - QPoint(0, 7));
    const QPoint moved = viewer->pos();
    Command(CM_HELPSEARCH);
    EXPECT_EQ(viewer->pos(), moved);
}

// Escape closes the viewer whichever control has the focus, as does its
// Close button; both through the window's own events.
TEST_F(AppTest, EscapeAndTheCloseButtonCloseTheHelpViewer) {
    for (UINT command : {CM_HELPCONTENTS, CM_HELPSEARCH, CM_HELPUSE})
        for (int tabs = 0; tabs < 3; ++tabs) {
            Command(command);
            QWidget* viewer = HelpViewerWindow();
            ASSERT_NE(viewer, nullptr);
            viewer->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(viewer->windowHandle(), 1000));
            for (int i = 0; i < tabs; ++i)
                QTest::keyClick(viewer->windowHandle(), Qt::Key_Tab);
            QTest::keyClick(viewer->windowHandle(), Qt::Key_Escape);
            ProcessPendingMessages();
            EXPECT_FALSE(HelpViewerOpen()) << command << ", " << tabs << " tabs";
        }
    Command(CM_HELPCONTENTS);
    QWidget* viewer = HelpViewerWindow();
    ASSERT_NE(viewer, nullptr);
    QPushButton* close = nullptr;
    for (QPushButton* b : viewer->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("C&lose"))
            close = b;
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(viewer->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      close->mapTo(viewer, close->rect().center()));
    ProcessPendingMessages();
    EXPECT_FALSE(HelpViewerOpen());
}

// ------------------------------------------------------------ mnemonics

// The Alt+letter a control's text marks with "&" ("&&" is a plain "&"), or 0.
char Mnemonic(const std::string& text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '&') {
            if (text[i + 1] != '&')
                return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
            ++i;
        }
    return 0;
}

// Every button, check box and radio button of every dialog has its letter,
// every field a label with one, and no letter stands twice in a dialog.
TEST_F(AppTest, EveryDialogControlHasItsOwnLetter) {
    const std::vector<std::string> names = DialogTemplateNames();
    for (const char* name :
         {"COLOROPTIONS", "INPUTOPTIONS", "CHEMISTRYOPTIONS", "VIBROOPTIONS", "SELECTMODE"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    for (const std::string& name : names) {
        const DialogTemplate* t = FindDialogTemplate(name.c_str());
        ASSERT_NE(t, nullptr) << name;
        std::map<char, std::string> taken;
        int fields = 0, labels = 0;
        for (const DialogControlTemplate& c : t->controls) {
            const char letter = Mnemonic(c.text);
            switch (c.kind) {
            case ControlKind::PushButton:
            case ControlKind::DefPushButton:
            case ControlKind::CheckBox:
            case ControlKind::RadioButton:
                EXPECT_NE(letter, 0) << name << ": " << c.text;
                break;
            case ControlKind::Edit:
            case ControlKind::ListBox:
                ++fields;
                break;
            case ControlKind::StaticText:
                labels += letter != 0;
                break;
            case ControlKind::GroupBox:
                break;
            }
            if (letter == 0)
                continue;
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(letter))) << name << ": " << c.text;
            const auto [at, fresh] = taken.emplace(letter, c.text);
            EXPECT_TRUE(fresh) << name << ": " << c.text << " and " << at->second;
        }
        // The fields beside the radio buttons of the vibration options are
        // named by those buttons.
        const int radioFields = name == "VIBROOPTIONS" ? 3 : 0;
        EXPECT_EQ(labels, fields - radioFields) << name;
    }
}

// Alt+letter through the dialog window's own events: a label's letter puts
// the focus into its field, a button's presses it, a check box's or radio
// button's sets it.
TEST_F(AppTest, AltLetterReachesEachControlOfTheDialogs) {
    struct Step {
        Qt::Key key;
        int focused;          // the control with the focus afterwards, or 0 to skip
        int checked;          // a check box or radio button now marked, or 0
        bool toggles = false; // the focused check box changes its mark
    };
    struct Case {
        const char* what;
        std::function<void()> open;
        std::vector<Step> steps;
        DWORD help; // Alt+H asks for this topic
    };
    MVibroStyle vibro = main->VibroStyle;
    const Case cases[] = {
        {"plot",
         [&] { Command(CM_PLOTOPTIONS); },
         {{Qt::Key_W, 310, 0},
          {Qt::Key_R, 311, 0},
          {Qt::Key_F, 313, 0},
          {Qt::Key_N, 312, 0},
          {Qt::Key_T, 314, 0},
          {Qt::Key_Y, 341, 0, true}},
         401},
        {"input", [&] { Command(CM_INPUTOPTIONS); }, {{Qt::Key_I, 350, 0}}, 400},
        {"chemistry",
         [&] { Command(CM_CHEMOPTIONS); },
         {{Qt::Key_N, 311, 0}, {Qt::Key_F, 310, 0}, {Qt::Key_B, 316, 0, true}},
         402},
        {"vibration",
         [&] {
             auto* d = new MVibroOptionDialog(main, "VIBROOPTIONS", vibro);
             d->Execute();
             delete d;
         },
         {{Qt::Key_P, 313, 0},
          {Qt::Key_Q, 322, 322},
          {Qt::Key_T, 321, 321},
          {Qt::Key_U, 323, 323},
          {Qt::Key_F, 324, 324},
          {Qt::Key_M, 325, 325}},
         403},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearHelpRequests();
        bool ended = false;
        std::vector<UINT> unchecked;
        ScopedModalDialogHook hook([&](TDialog& d) {
            QWidget* window = FrameWidget(d.HWindow)->window();
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window->windowHandle(), 1000));
            auto alt = [&](Qt::Key key, bool button = true) {
                QTest::keyClick(window->windowHandle(), key, Qt::AltModifier);
                if (button)
                    RunMessageLoop(200); // a button's letter clicks it after a short flash
                else
                    ProcessPendingMessages();
            };
            for (const Step& step : c.steps) {
                const UINT before = step.toggles ? IsDlgButtonChecked(d.HWindow, step.focused) : 0;
                alt(step.key, step.checked != 0 || step.toggles);
                const std::string key = QKeySequence(step.key).toString().toStdString();
                EXPECT_EQ(FocusedControl(d), step.focused) << "Alt+" << key;
                if (step.checked) {
                    EXPECT_EQ(IsDlgButtonChecked(d.HWindow, step.checked), 1u) << "Alt+" << key;
                }
                if (step.toggles) {
                    EXPECT_NE(IsDlgButtonChecked(d.HWindow, step.focused), before) << "toggled";
                }
            }
            alt(Qt::Key_H);
            EXPECT_FALSE(d.HasEnded());
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window->windowHandle(), 1000));
            alt(Qt::Key_C);
            ended = d.HasEnded();
        });
        c.open();
        ASSERT_FALSE(HelpRequests().empty());
        EXPECT_EQ(HelpRequests().front().data, c.help);
        EXPECT_TRUE(ended) << "Alt+C is Cancel";
        WinHelp(nullptr, nullptr, HELP_QUIT, 0);
    }
}

// The help says what the program does now, in the program's own words.
TEST(HelpDocument, DescribesWhatTheProgramDoes) {
    std::string doc; // the document with each run of white space as one blank
    for (char c : std::string(builtinHelpDocument()))
        if (!std::isspace(static_cast<unsigned char>(c)))
            doc += c;
        else if (!doc.empty() && doc.back() != ' ')
            doc += ' ';
    for (const char* said :
         {"the pane says \"Open a structure file with File, Open, or drop one "
          "here.\"",
          "Started as <tt>kelvane FILE</tt>, it opens FILE",
          "Its file type list shows first \"All molecule files\"",
          "then each kind alone; then \"All files\"",
          "Whatever the list shows, the file's first lines decide how it is read",
          "a file without a \"MASTER\" record is read as well",
          "The File menu lists the last eight files opened, newest first",
          "followed by the file's name and the reason",
          "The molecule shown before stays, with its view, title and vibrations.",
          "dropped onto the window"})
        EXPECT_NE(doc.find(said), std::string::npos) << said;
    for (const char* wrong : {"reads no file", "must have a MASTER record",
                              "pane stays empty until the next successful open",
                              "Set Options, Inputs... to GaussianOutput"})
        EXPECT_EQ(doc.find(wrong), std::string::npos) << wrong;
}

TEST(HelpDocument, HasEveryTopicTheProgramAsksFor) {
    const std::string doc = builtinHelpDocument();
    for (const char* topic : {"contents", "400", "401", "402", "403", "501"})
        EXPECT_NE(doc.find(std::string("<a name=\"") + topic + "\"></a><h"), std::string::npos)
            << topic;
    for (int topic : {400, 401, 402, 403, 501}) {
        WinHelp(nullptr, szHelpFileName, HELP_CONTEXT, topic);
        EXPECT_EQ(HelpViewerPage(), std::to_string(topic));
    }
    // What a user looks for is in the keyword index.
    WinHelp(nullptr, szHelpFileName, HELP_PARTIALKEY, "");
    std::string index;
    for (const std::string& entry : HelpViewerIndex())
        index += entry + "\n";
    for (const char* word : {"stereo", "zoom", "kelvane.ini", "palette", "copy", "PDB"})
        EXPECT_NE(QString::fromStdString(index).indexOf(QString::fromLatin1(word), 0,
                                                        Qt::CaseInsensitive),
                  -1)
            << word;
    WinHelp(nullptr, nullptr, HELP_QUIT, 0);
}

TEST_F(AppTest, AboutPrintAndDebugShowTheirBoxes) {
    MessageBoxRecorder boxes;
    Command(CM_ABOUT);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].caption, "About");
    EXPECT_EQ(boxes.calls[0].style, MB_OK);
    const std::string spacer = std::string("\t\t    \t\t") + std::string(21, ' ');
    std::istringstream lines(boxes.calls[0].text);
    std::string line;
    int textLines = 0;
    while (std::getline(lines, line)) {
        if (line == spacer)
            continue;
        ++textLines;
        EXPECT_EQ(line.size(), 49u) << line;
        EXPECT_EQ(line[0], ' ') << line;
    }
    EXPECT_GE(textLines, 4);
    EXPECT_NE(boxes.calls[0].text.find(" Kelvane"), std::string::npos);
    // It says what the program is; it makes up no address.
    EXPECT_NE(boxes.calls[0].text.find(" Shows XYZ, PDB and Gaussian output files"),
              std::string::npos);
    for (const char* made : {"http", "example", "@"})
        EXPECT_EQ(boxes.calls[0].text.find(made), std::string::npos) << made;

    boxes.calls.clear();
    Command(CM_PRINT);
    Command(CM_PRINTSETUP);
    Command(CM_DEBUG);
    ASSERT_EQ(boxes.calls.size(), 2u);
    for (const MessageBoxCall& call : boxes.calls) {
        EXPECT_EQ(call.text, "Sorry, Not implemented yet");
        EXPECT_EQ(call.caption, "Kelvane");
        EXPECT_EQ(call.style, MB_OK);
    }
}

TEST(Resources, MenuAndKeysHoldTheirTextsNumbersAndStatesInOrder) {
    struct Item {
        const char* popup;
        const char* text; // "" for a separator
        UINT command;
        UINT flags;
    };
    const Item expected[] = {
        {"&File", "&Open", 24330, MF_ENABLED},
        {"&File", "Save &Picture...", 513, MF_GRAYED},
        {"&File", "", 0, MF_SEPARATOR},
        {"&File", "E&xit", 24340, MF_ENABLED},
        {"&Edit", "&Copy\tCtrl+Ins", 24321, MF_GRAYED},
        {"&View", "&Stereo\tCtrl+S", 530, MF_ENABLED},
        {"&View", "Zoom &In\tCtrl+N", 531, MF_GRAYED},
        {"&View", "Zoom &Out\tCtrl+O", 532, MF_GRAYED},
        {"&View", "&Center\tCtrl+C", 533, MF_GRAYED},
        {"&View", "&Fit\tHome", 534, MF_GRAYED},
        {"&View", "O&rient", 535, MF_GRAYED},
        {"&Vibration", "&Read", 540, MF_GRAYED},
        {"&Vibration", "&Select", 541, MF_GRAYED},
        {"&Vibration", "&Option", 542, MF_GRAYED},
        {"&Vibration", "S&pectrum...", 544, MF_GRAYED},
        {"&Vibration", "Save &Animation...", 543, MF_GRAYED},
        {"&Options", "&Inputs...", 521, MF_ENABLED},
        {"&Options", "&Plot...", 522, MF_ENABLED},
        {"&Options", "&Chemistry...", 523, MF_ENABLED},
        {"&Options", "", 0, MF_SEPARATOR},
        {"&Options", "&Save", 524, MF_ENABLED},
        {"&Help", "&Contents", 550, MF_ENABLED},
        {"&Help", "&Search for Help On...", 555, MF_ENABLED},
        {"&Help", "&How to Use Help", 560, MF_ENABLED},
        {"&Help", "", 0, MF_SEPARATOR},
        {"&Help", "&About Kelvane...", 565, MF_ENABLED},
    };
    const MenuTemplate* menu = FindMenuTemplate("MOLECULE_COMMANDS");
    ASSERT_NE(menu, nullptr);
    std::vector<Item> got;
    for (const MenuPopupTemplate& popup : menu->popups) {
        EXPECT_EQ(popup.flags, MF_ENABLED) << popup.text;
        for (const MenuItemTemplate& item : popup.items)
            got.push_back({popup.text.c_str(), item.text.c_str(), item.command, item.flags});
    }
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_STREQ(got[i].popup, expected[i].popup) << i;
        EXPECT_STREQ(got[i].text, expected[i].text) << i;
        EXPECT_EQ(got[i].command, expected[i].command) << expected[i].text;
        EXPECT_EQ(got[i].flags, expected[i].flags) << expected[i].text;
    }

    const AcceleratorTable* keys = FindAcceleratorTable("MenuAccelerator");
    ASSERT_NE(keys, nullptr);
    struct Key {
        WORD key;
        BYTE flags;
        WORD command;
    };
    const Key expectedKeys[] = {{19, 0, 530},
                                {15, 0, 532},
                                {14, 0, 531},
                                {3, 0, 533},
                                {VK_INSERT, FVIRTKEY | FCONTROL, 24321},
                                {VK_HOME, FVIRTKEY, 534},
                                {VK_HOME, FVIRTKEY | FCONTROL, 536},
                                {VK_PRIOR, FVIRTKEY, 537},
                                {VK_NEXT, FVIRTKEY, 538},
                                {VK_END, FVIRTKEY | FCONTROL, 539},
                                {'1', FVIRTKEY | FALT, 24351},
                                {'2', FVIRTKEY | FALT, 24352},
                                {'3', FVIRTKEY | FALT, 24353},
                                {'4', FVIRTKEY | FALT, 24354},
                                {'5', FVIRTKEY | FALT, 24355},
                                {'6', FVIRTKEY | FALT, 24356},
                                {'7', FVIRTKEY | FALT, 24357},
                                {'8', FVIRTKEY | FALT, 24358}};
    ASSERT_EQ(keys->entries.size(), std::size(expectedKeys));
    for (size_t i = 0; i < keys->entries.size(); ++i) {
        EXPECT_EQ(keys->entries[i].key, expectedKeys[i].key) << i;
        EXPECT_EQ(keys->entries[i].flags, expectedKeys[i].flags) << i;
        EXPECT_EQ(keys->entries[i].command, expectedKeys[i].command) << i;
    }
}

// "Open with Kelvane" in a file manager: the entry takes one file, and the
// types the desktop's MIME database gives structure files are listed.
TEST(Resources, TheDesktopEntryOpensTheStructureFilesTheDesktopKnows) {
    std::map<std::string, std::string> keys;
    std::istringstream entry(
        ReadAll(std::string(KELVANE_SOURCE_DIR) + "/resources/kelvane.desktop"));
    for (std::string line; std::getline(entry, line);)
        if (const size_t eq = line.find('='); eq != std::string::npos && line[0] != '#')
            keys[line.substr(0, eq)] = line.substr(eq + 1);
    EXPECT_EQ(keys["Exec"], "kelvane %f");
    EXPECT_EQ(keys["Icon"], "kelvane");
    const std::string types = keys["MimeType"];
    EXPECT_EQ(types, "chemical/x-xyz;chemical/x-pdb;chemical/x-gaussian-log;chemical/x-orca-output;"
                     "chemical/x-orca-hessian;chemical/x-gaussian-fchk;chemical/x-molden;"
                     "chemical/x-qchem-output;chemical/x-psi4-output;chemical/x-gamess-output;"
                     "chemical/x-nwchem-output;chemical/x-mdl-molfile;chemical/x-mdl-sdfile;"
                     "chemical/x-mol2;chemical/x-tinker-xyz;chemical/x-mmcif;chemical/x-cif;");
    // A PDB file is told from a Palm database (both "*.pdb") by its content.
    const std::string files[] = {
        kExamples + "water.xyz",
        WriteFile("chain.pdb", "ATOM      1  N   ALA A   1      -0.677  -1.230  -0.491  1.00  "
                               "0.00           N\n"),
        WriteFile("run.g03", " Entering Gaussian System, Link 0=g03\n"),
        WriteFile("water.sdf",
                  "water\n\n\n  0  0  0  0  0  0  0  0  0  0999 V2000\nM  END\n$$$$\n"),
        WriteFile("water.mol", "water\n\n\n  0  0  0  0  0  0  0  0  0  0999 V2000\nM  END\n"),
        WriteFile("water.mol2", "@<TRIPOS>MOLECULE\nwater\n 0 0\n"),
        WriteFile("1abc.cif", "data_1ABC\nloop_\n_atom_site.id\n1\n"),
    };
    const QMimeDatabase database;
    for (const std::string& file : files) {
        const std::string type =
            database.mimeTypeForFile(QString::fromStdString(file)).name().toStdString();
        EXPECT_NE(types.find(type + ";"), std::string::npos) << file << " is " << type;
    }
}

// The installed icons: square at the size their hicolor folder says, a round
// badge (clear corners) showing the green carbon and red hydrogens.
TEST(Resources, TheThemeIconsAreMethaneAtTheirSize) {
    for (int size : {32, 48, 256}) {
        const QImage icon(QString::fromStdString(std::string(KELVANE_SOURCE_DIR) +
                                                 "/resources/kelvane-" + std::to_string(size) +
                                                 ".png"));
        ASSERT_EQ(icon.size(), QSize(size, size)) << size;
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << size;
        EXPECT_EQ(qAlpha(icon.pixel(size - 1, size - 1)), 0) << size;
        const QRgb centre = icon.pixel(size / 2, size / 2);
        EXPECT_GT(qGreen(centre), 2 * qRed(centre)) << size;
        const QRgb top = icon.pixel(size / 2, size * 40 / 256);
        EXPECT_GT(qRed(top), 2 * qGreen(top)) << size;
    }
}

TEST(Resources, IconsShowWhatTheirNamesSay) {
    // An unknown name gives a null image, which the size assertions below then catch.
    auto icon = [](const char* name) {
        const char* const* xpm = FindIconData(name);
        return xpm ? QImage(xpm).convertToFormat(QImage::Format_ARGB32) : QImage();
    };
    // Transparent pixels still carry a colour value, so only fully opaque ones are counted.
    auto count = [](const QImage& image, const std::function<bool(QRgb)>& test) {
        return CountPixels(image, [&](QRgb c) { return qAlpha(c) == 255 && test(c); });
    };
    auto red = [](QRgb c) { return qRed(c) > 100 && qGreen(c) < 60 && qBlue(c) < 60; };
    auto green = [](QRgb c) { return qGreen(c) > 60 && qRed(c) < 60 && qBlue(c) < 60; };
    auto blue = [](QRgb c) { return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60; };

    for (const char* name : {"METHANE", "X", "Y", "Z", "OMEGA"}) {
        const char* const* xpm = FindIconData(name);
        ASSERT_NE(xpm, nullptr) << name;
        int width = 0, height = 0, colours = 0;
        // The first string of an XPM picture starts with its width, its height and its number of
        // colours.
        ASSERT_EQ(std::sscanf(xpm[0], "%d %d %d", &width, &height, &colours), 3) << name;
        EXPECT_EQ(width, 32) << name;
        EXPECT_EQ(height, 32) << name;
        EXPECT_LE(colours, 16) << name;
    }

    // A ball-and-stick methane on a white disc: green centre atom, blue
    // sticks, red outer atoms, transparent corners.
    const QImage methane = icon("METHANE");
    ASSERT_EQ(methane.size(), QSize(32, 32));
    for (QPoint corner : {QPoint(0, 0), QPoint(31, 0), QPoint(0, 31), QPoint(31, 31)})
        EXPECT_EQ(qAlpha(methane.pixel(corner)), 0) << corner.x() << "," << corner.y();
    EXPECT_GT(count(methane, [](QRgb c) { return (c & 0xFFFFFF) == 0xFFFFFF; }), 200);
    EXPECT_GT(count(methane, red), 40);
    EXPECT_GT(count(methane, blue), 10);
    EXPECT_GT(count(methane, green), 20);
    const QPointF centre = InkCentre(methane, [&](QRgb c) { return qAlpha(c) == 255 && green(c); });
    EXPECT_NEAR(centre.x(), 16.0, 3.0);
    EXPECT_NEAR(centre.y(), 16.0, 3.0);

    // Raised cyan buttons, dark blue along the right and bottom edges, each
    // with its own magenta glyph.
    std::vector<QImage> buttons;
    for (const char* name : {"X", "Y", "Z", "OMEGA"}) {
        const QImage b = icon(name);
        ASSERT_EQ(b.size(), QSize(32, 32)) << name;
        EXPECT_GT(count(b, [](QRgb c) { return (c & 0xFFFFFF) == 0x00FFFF; }), 300) << name;
        EXPECT_GT(count(b, [](QRgb c) { return (c & 0xFFFFFF) == 0xFF00FF; }), 40) << name;
        // Starts at 2 and stops at 29 to leave out the corners, where the dark edges meet the
        // light ones.
        for (int i = 2; i < 30; ++i) {
            const QRgb right = b.pixel(31, i), bottom = b.pixel(i, 31);
            EXPECT_TRUE(qBlue(right) >= 100 && qRed(right) < 40 && qGreen(right) < 40) << name << i;
            EXPECT_TRUE(qBlue(bottom) >= 100 && qRed(bottom) < 40 && qGreen(bottom) < 40)
                << name << i;
        }
        // Each button is compared with those stored before it, which covers all six pairs of the
        // four.
        for (const QImage& other : buttons)
            EXPECT_NE(b, other) << name;
        buttons.push_back(b);
    }
}

TEST(Startup, AMissingIconIsReportedAndTheWindowGoesOn) {
    ClearResources();
    RegisterProgramResources();
    // Has to follow the registration of the full set, which would otherwise put the picture back
    // under this name.
    RegisterIcon("METHANE", nullptr); // no picture under the name
    {
        MessageBoxRecorder boxes;
        char none[1] = {0};
        MApp app("Kelvane Program ", nullptr, nullptr, none, SW_SHOWNORMAL);
        app.InitInstance();
        EXPECT_NE(app.MainWindow, nullptr);
        ASSERT_EQ(boxes.calls.size(), 1u);
        EXPECT_EQ(boxes.calls[0].text, "METHANE icon failed ");
        EXPECT_EQ(boxes.calls[0].caption, "DEBUG");
        // The mask keeps the part of the style that selects the buttons, so an icon flag in it
        // would not matter.
        EXPECT_EQ(boxes.calls[0].style & MB_TYPEMASK, MB_OKCANCEL);
        EXPECT_EQ(boxes.calls[0].owner, nullptr);
    }
    ProcessPendingMessages();
    // The resources are shared by the whole process, so the full set is put back for later tests.
    // The app is already gone, its block having ended above.
    ClearResources();
    RegisterProgramResources();
}

TEST(Startup, WinMainRunsTheProgramUntilItsWindowCloses) {
    MessageBoxRecorder boxes;
    std::string title;
    bool menu = false;
    QTimer::singleShot(5000, [] { PostQuitMessage(1); }); // should the window not be found
    QTimer::singleShot(300, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            HWND h = WindowFromWidget(top);
            if (!h || !IsWindowVisible(h) || GetWindowObject(h) == nullptr ||
                !dynamic_cast<MWindow*>(GetWindowObject(h)))
                continue;
            char text[64] = {};
            GetWindowText(h, text, sizeof text);
            title = text;
            menu = GetMenu(h) != nullptr;
            PostMessage(h, WM_CLOSE, 0, 0);
        }
    });
    // A file that cannot be read gives the usual one message, and the
    // program runs on.
    std::string cmd = kExamples + "no-such-file.xyz";
    const int status = WinMain(nullptr, nullptr, cmd.data(), SW_SHOWNORMAL);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(title, "Kelvane");
    EXPECT_TRUE(menu);
    ASSERT_EQ(boxes.calls.size(), 1u); // accelerators and icon were found
    EXPECT_EQ(boxes.calls[0].text, FileError(cmd, "No such file or directory"));
    EXPECT_EQ(boxes.calls[0].caption, "File Error");
    EXPECT_EQ(MainMolecule.nAtoms, 0);
}

TEST(Startup, TheFileOfTheCommandLineOpensWithTheTypeItsContentShows) {
    struct Case {
        const char* file;
        int type;
        int atoms;
    };
    // The input dialog's type is XYZ at start: PDB and Gaussian come from the content.
    // A name relative to the current directory (the source folder here) is
    // made absolute, and its folder becomes the current directory, as after
    // the file dialog.
    const Case cases[] = {
        {"examples/water.xyz", InputXYZ, 3},
        {"examples/tripeptide.ent", InputPDB, 0},
        {"./examples/../examples/water-freq.out", InputGaussianOutput, 3},
    };
    const fs::path folder = fs::current_path();
    for (const Case& c : cases) {
        MainMolecule.release();
        FileName.clear();
        fs::current_path(KELVANE_SOURCE_DIR);
        MessageBoxRecorder boxes;
        std::string cmd = c.file;
        MApp app("Kelvane Program ", nullptr, nullptr, cmd.data(), SW_SHOWNORMAL);
        app.InitInstance();
        auto* main = dynamic_cast<MWindow*>(app.MainWindow);
        ASSERT_NE(main, nullptr) << c.file;
        EXPECT_TRUE(boxes.calls.empty()) << c.file;
        EXPECT_EQ(main->FileParams.Type, c.type) << c.file;
        EXPECT_EQ(MoleculeLoaded, 1) << c.file;
        if (c.atoms > 0)
            EXPECT_EQ(MainMolecule.nAtoms, c.atoms) << c.file;
        else
            EXPECT_GT(MainMolecule.nAtoms, 3) << c.file;
        const fs::path absolute = (fs::path(KELVANE_SOURCE_DIR) / c.file).lexically_normal();
        EXPECT_EQ(fs::path(FileName), absolute) << c.file;
        EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(absolute.parent_path()))
            << c.file;
        EXPECT_EQ(GetMenuState(GetMenu(main->HWindow), CM_ZOOMIN, MF_BYCOMMAND) & MF_GRAYED, 0u)
            << c.file;
        ProcessPendingMessages();
    }
    fs::current_path(folder);
    MainMolecule.release();
    MoleculeLoaded = 0;
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Qt needs its application object before a widget is made, so it is created ahead of the
    // tests. GoogleTest has by then taken its own options out of argv.
    QApplication app(argc, argv);
    // The tests close their windows again and again. Without this, closing the last one would ask
    // Qt to quit while more tests are still to run.
    QApplication::setQuitOnLastWindowClosed(false);
    // Registered once for all tests, since the menu, the accelerators and the icons are looked up
    // by name at start-up. A test that clears them has to register them again.
    RegisterProgramResources();
    return RUN_ALL_TESTS();
}
