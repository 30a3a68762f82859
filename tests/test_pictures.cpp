// Pictures and movies out: File, Save Picture, Vibration, Save Animation and
// kelvane --render, driven headless through the main window and the program.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QProgressDialog>
#include <QPushButton>
#include <QRect>
#include <QTest>
#include <QTimer>

#include <gif_lib.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/kelvane.h"
#include "app/movie.h"
#include "app/picture.h"
#include "app/picturedia.h"
#include "app/tools.h"
#include "model/chemistr.h"
#include "platform/testhooks.h"
#include "readers/readvibr.h"
#include "support/app_fixture.h"
#include "ui/progress_seams.h"

namespace fs = std::filesystem;

namespace {

const std::string kExamples = std::string(KELVANE_SOURCE_DIR) + "/examples/";
constexpr WPARAM kStepLeft = 256; // WM_VIBRATE: a step of the left button
constexpr WPARAM kRelease = 0;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files a folder holds, by name.
std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

QImage Opaque(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB32);
}

// A folder of the test's own, empty at the start.
fs::path Scratch() {
    const fs::path folder = fs::temp_directory_path() /
                            ("kelvane-pictures-" + std::to_string(getpid()) + "-" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

struct ProgramRun {
    int status = -1;
    std::string errors;
};

// The program with the arguments, with no display and no platform chosen (then the
// environment's settings), under the test's own configuration folder; its exit status and
// what it wrote on standard error.
ProgramRun RunProgram(const std::string& arguments, const std::string& environment = "") {
    const fs::path errors =
        fs::temp_directory_path() / ("kelvane-errors-" + std::to_string(getpid()));
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                                environment + " " + std::string(KELVANE_PROGRAM) + " " + arguments +
                                " 2>" + errors.string();
    ProgramRun run;
    const int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = ReadAll(errors.string());
    fs::remove(errors);
    return run;
}

// The frames of a GIF file as images, with each frame's delay in hundredths.
struct GifFrames {
    std::vector<QImage> images;
    std::vector<int> delays;
    bool loops = false;
};

GifFrames DecodeGif(const std::string& path) {
    GifFrames out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) {
        if (gif)
            DGifCloseFile(gif, &error);
        return out;
    }
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& frame = gif->SavedImages[i];
        const ColorMapObject* map =
            frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
        QImage image(gif->SWidth, gif->SHeight, QImage::Format_RGB32);
        for (int y = 0; y < frame.ImageDesc.Height; ++y)
            for (int x = 0; x < frame.ImageDesc.Width; ++x) {
                const GifColorType& c =
                    map->Colors[frame.RasterBits[y * frame.ImageDesc.Width + x]];
                image.setPixel(x, y, qRgb(c.Red, c.Green, c.Blue));
            }
        out.images.push_back(image);
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, i, &control);
        out.delays.push_back(control.DelayTime);
        for (int e = 0; e < frame.ExtensionBlockCount; ++e)
            if (frame.ExtensionBlocks[e].Function == APPLICATION_EXT_FUNC_CODE &&
                frame.ExtensionBlocks[e].ByteCount == 11 &&
                std::string(reinterpret_cast<char*>(frame.ExtensionBlocks[e].Bytes), 11) ==
                    "NETSCAPE2.0")
                out.loops = true;
    }
    DGifCloseFile(gif, &error);
    return out;
}

// The share of pixels of a and b (the same size) within tolerance in each channel.
double ShareAlike(const QImage& a, const QImage& b, int tolerance) {
    if (a.size() != b.size() || a.isNull())
        return 0.0;
    long alike = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) <= tolerance &&
                std::abs(qGreen(p) - qGreen(q)) <= tolerance &&
                std::abs(qBlue(p) - qBlue(q)) <= tolerance)
                ++alike;
        }
    return static_cast<double>(alike) / (static_cast<double>(a.width()) * a.height());
}

class PictureTest : public support::AppFixture {
protected:
    void TearDown() override {
        SetProfileCommitHook(nullptr);
        setProgressBarDelay(-1);
        support::AppFixture::TearDown();
    }
    void Open(const std::string& path) {
        ScopedFileDialogHook hook([&](const std::string&, const std::string&, std::string& chosen) {
            chosen = path;
            return true;
        });
        Command(CM_FILEOPEN);
    }
    void ReadModes() {
        ScopedModalDialogHook modal([](TDialog& dialog) { ClickControl(dialog, IDOK); });
        Command(CM_READVIBRATION);
    }
    // The fields of a save dialog as a user fills them; empty ones keep what the dialog
    // offers. The dialog ends with OK, or with Cancel when OK leaves it open.
    struct Fields {
        std::string path;
        std::string width = "";
        std::string height = "";
        bool option = false;
        std::string frames = "";
    };
    std::vector<MessageBoxCall> Save(UINT command, const Fields& f,
                                     PictureChoice* offered = nullptr) {
        MessageBoxRecorder boxes;
        ScopedModalDialogHook modal([&](TDialog& dialog) {
            if (offered) {
                offered->path = ControlText(dialog, MSavePictureDialog::kPathId);
                offered->width =
                    std::atoi(ControlText(dialog, MSavePictureDialog::kWidthId).c_str());
                offered->height =
                    std::atoi(ControlText(dialog, MSavePictureDialog::kHeightId).c_str());
            }
            TypeText(dialog, MSavePictureDialog::kPathId, f.path);
            if (!f.width.empty())
                TypeText(dialog, MSavePictureDialog::kWidthId, f.width);
            if (!f.height.empty())
                TypeText(dialog, MSavePictureDialog::kHeightId, f.height);
            if (!f.frames.empty())
                TypeText(dialog, MSavePictureDialog::kFramesId, f.frames);
            if (f.option)
                ClickControl(dialog, MSavePictureDialog::kOptionId);
            ClickControl(dialog, IDOK);
            if (!dialog.HasEnded())
                ClickControl(dialog, IDCANCEL);
        });
        Command(command);
        return boxes.calls;
    }
    HWND Main() const { return main->HWindow; }
    void Resize(int width, int height) {
        RECT frame{}, client{};
        GetWindowRect(Main(), &frame);
        GetClientRect(Main(), &client);
        MoveWindow(Main(), frame.left, frame.top, width + (frame.right - frame.left) - client.right,
                   height + (frame.bottom - frame.top) - client.bottom, TRUE);
        ProcessPendingMessages();
    }
};

// ----------------------------------------------------------------- stills

// Save Picture at the pane's size, Edit Copy and kelvane --render of the first view give the
// same pixels; in stereo view both pictures stand side by side, each the pane's.
TEST_F(PictureTest, SavePictureCopyAndRenderGiveThePanesPixels) {
    const fs::path folder = Scratch();
    const std::string file = kExamples + "benzene.xyz";
    Open(file);
    Resize(432, 300);
    PictureChoice offered;
    ASSERT_TRUE(Save(CM_SAVEPICTURE, {(folder / "one.png").string()}, &offered).empty());
    EXPECT_EQ(offered.path, kExamples + "benzene.png");
    const QImage pane = Opaque(Pane(0));
    EXPECT_EQ(offered.width, pane.width());
    EXPECT_EQ(offered.height, pane.height());
    const QImage saved = Opaque(QImage(QString::fromStdString((folder / "one.png").string())));
    EXPECT_EQ(saved, pane);
    Command(CM_EDITCOPY);
    EXPECT_EQ(Opaque(QGuiApplication::clipboard()->image()), saved);
    const ProgramRun render =
        RunProgram("--render " + (folder / "cli.png").string() + " --size " +
                   std::to_string(pane.width()) + "x" + std::to_string(pane.height()) + " " + file);
    EXPECT_EQ(render.status, 0) << render.errors;
    EXPECT_EQ(render.errors, "");
    EXPECT_EQ(Opaque(QImage(QString::fromStdString((folder / "cli.png").string()))), saved);

    Command(CM_STEREO);
    ASSERT_TRUE(Save(CM_SAVEPICTURE, {(folder / "pair.png").string()}).empty());
    const QImage pair = Opaque(QImage(QString::fromStdString((folder / "pair.png").string())));
    const QImage left = Opaque(Pane(0));
    ASSERT_EQ(pair.size(), QSize(2 * left.width(), left.height()));
    EXPECT_EQ(pair.copy(0, 0, left.width(), left.height()), left);
    EXPECT_EQ(pair.copy(left.width(), 0, left.width(), left.height()), Opaque(Pane(1)));
    EXPECT_NE(left, Opaque(Pane(1))); // the pair is turned apart
    const ProgramRun stereo =
        RunProgram("--render " + (folder / "cli-pair.png").string() + " --stereo --size " +
                   std::to_string(pair.width()) + "x" + std::to_string(pair.height()) + " " + file);
    EXPECT_EQ(stereo.status, 0) << stereo.errors;
    EXPECT_EQ(Opaque(QImage(QString::fromStdString((folder / "cli-pair.png").string()))), pair);
}

// Shaded spheres, chosen in Options, Plot: the pane, Save Picture, Copy and --render --style
// shaded give the same pixels; --render without --style takes the style kelvane.ini has.
TEST_F(PictureTest, ShadedSpheresAreThePanesPixelsEverywhere) {
    const fs::path folder = Scratch();
    const std::string file = kExamples + "benzene.xyz";
    Open(file);
    Resize(432, 300);
    const QImage flat = Opaque(Pane(0));
    {
        ScopedModalDialogHook modal([](TDialog& dialog) {
            ClickControl(dialog, 345); // Shaded spheres
            ClickControl(dialog, IDOK);
        });
        Command(CM_PLOTOPTIONS);
    }
    ProcessPendingMessages();
    ASSERT_EQ(main->PlotStyle.ShadedSpheres, 1);
    const QImage pane = Opaque(Pane(0));
    ASSERT_NE(pane, flat);
    ASSERT_TRUE(Save(CM_SAVEPICTURE, {(folder / "one.png").string()}).empty());
    EXPECT_EQ(Opaque(QImage(QString::fromStdString((folder / "one.png").string()))), pane);
    Command(CM_EDITCOPY);
    EXPECT_EQ(Opaque(QGuiApplication::clipboard()->image()), pane);
    const std::string size =
        " --size " + std::to_string(pane.width()) + "x" + std::to_string(pane.height()) + " ";
    auto render = [&](const std::string& style) {
        const std::string out = (folder / "cli.png").string();
        const ProgramRun run = RunProgram("--render " + out + style + size + file);
        EXPECT_EQ(run.status, 0) << run.errors;
        return Opaque(QImage(QString::fromStdString(out)));
    };
    EXPECT_EQ(render(" --style shaded"), pane);
    EXPECT_EQ(render(""), flat); // not saved yet
    Command(CM_SAVEOPTIONS);
    EXPECT_EQ(render(""), pane);
    EXPECT_EQ(render(" --style flat"), flat);
}

// A chosen size is drawn at that size, not scaled up: it is what a pane of that size shows,
// for a large picture too, which is drawn a band of rows at a time.
TEST_F(PictureTest, APictureAtAChosenSizeIsDrawnAtThatSize) {
    const fs::path folder = Scratch();
    Open(kExamples + "water.xyz");
    for (const QSize size : {QSize(600, 400), QSize(1500, 1000)}) {
        Resize(232, 150);
        const std::string path = (folder / "big.png").string();
        ASSERT_TRUE(Save(CM_SAVEPICTURE,
                         {path, std::to_string(size.width()), std::to_string(size.height())})
                        .empty());
        const QImage big = Opaque(QImage(QString::fromStdString(path)));
        ASSERT_EQ(big.size(), size);
        // A pane of that size inside its border.
        Resize(size.width() + 2 + kToolWidth, size.height() + 2);
        ASSERT_EQ(Pane(0).size(), size);
        EXPECT_EQ(big, Opaque(Pane(0))) << size.width();
    }
    EXPECT_GT(pictureBands(windowView(*main, 1500, 1000)), 1);
}

// The background left out: each pixel keeps its cover as alpha, and the picture over white is
// the opaque one.
TEST_F(PictureTest, ATransparentPictureKeepsTheCoverOfEachPixel) {
    const fs::path folder = Scratch();
    Open(kExamples + "water.xyz");
    ASSERT_TRUE(Save(CM_SAVEPICTURE, {(folder / "clear.png").string(), "", "", true}).empty());
    ASSERT_TRUE(Save(CM_SAVEPICTURE, {(folder / "white.png").string()}).empty());
    const QImage clear = QImage(QString::fromStdString((folder / "clear.png").string()))
                             .convertToFormat(QImage::Format_ARGB32);
    const QImage white = Opaque(QImage(QString::fromStdString((folder / "white.png").string())));
    ASSERT_TRUE(clear.hasAlphaChannel());
    ASSERT_EQ(clear.size(), white.size());
    EXPECT_EQ(qAlpha(clear.pixel(0, 0)), 0);
    int covered = 0; // the atoms' discs: wholly covered pixels
    for (int y = 0; y < clear.height(); ++y)
        for (int x = 0; x < clear.width(); ++x)
            covered += qAlpha(clear.pixel(x, y)) == 255 ? 1 : 0;
    EXPECT_GT(covered, 200);
    QImage over(clear.size(), QImage::Format_RGB32);
    over.fill(Qt::white);
    int partial = 0;
    for (int y = 0; y < clear.height(); ++y)
        for (int x = 0; x < clear.width(); ++x) {
            const QRgb c = clear.pixel(x, y);
            const int a = qAlpha(c);
            partial += a > 0 && a < 255;
            auto blend = [a](int v) { return (v * a + 255 * (255 - a) + 127) / 255; };
            over.setPixel(x, y, qRgb(blend(qRed(c)), blend(qGreen(c)), blend(qBlue(c))));
        }
    EXPECT_GT(partial, 50); // the antialiased edges
    EXPECT_DOUBLE_EQ(ShareAlike(over, white, 2), 1.0);
}

// A write that fails leaves no file, no temporary and the old file as it was, and shows one
// message naming the file and the reason.
TEST_F(PictureTest, AWriteThatFailsLeavesNothingAndShowsOneMessage) {
    const fs::path folder = Scratch();
    Open(kExamples + "water.xyz");
    fs::create_directory(folder / "folder.png");
    std::ofstream(folder / "old.png") << "old picture";
    struct Case {
        std::string path;
        bool diskFull;
        const char* reason;
    };
    const Case cases[] = {
        {(folder / "folder.png").string(), false, "it is not a regular file"},
        {(folder / "missing" / "x.png").string(), false, "its folder does not exist"},
        {(folder / "old.png").string(), true, "there is no space left on the disk"},
    };
    for (const Case& c : cases) {
        if (c.diskFull)
            SetProfileCommitHook([](const std::string&) {
                errno = ENOSPC;
                return false;
            });
        const std::set<std::string> before = Listing(folder);
        const std::vector<MessageBoxCall> boxes = Save(CM_SAVEPICTURE, {c.path});
        SetProfileCommitHook(nullptr);
        ASSERT_EQ(boxes.size(), 1u) << c.path;
        EXPECT_EQ(boxes[0].caption, "Kelvane");
        EXPECT_EQ(boxes[0].text, "The picture could not be saved\n" + c.path + "\n" + c.reason);
        EXPECT_EQ(Listing(folder), before) << c.path;
    }
    EXPECT_EQ(ReadAll((folder / "old.png").string()), "old picture");
    EXPECT_TRUE(fs::is_empty(folder / "folder.png"));
}

// OK checks the file's type and the numbers first: a box says what is wrong, the dialog stays
// open and nothing is drawn or written.
TEST_F(PictureTest, TheDialogRefusesAnUnknownTypeAndSizesBeyondTheLimit) {
    const fs::path folder = Scratch();
    Open(kExamples + "water.xyz");
    struct Case {
        std::string file;
        const char* width;
        std::string message;
    };
    const std::string unknown = (folder / "x.bmp").string();
    const Case cases[] = {
        {unknown, "",
         "The type of " + unknown +
             " is not known: pictures are saved as .png or .svg, movies as .gif or .mp4"},
        {(folder / "x.gif").string(), "", "A picture is saved as .png"},
        {"", "", "Give the file a name"},
        {(folder / "x.png").string(), "8193", " The width must be 1 to 8192 "},
        {(folder / "x.png").string(), "0", " The width must be 1 to 8192 "},
    };
    for (const Case& c : cases) {
        const std::vector<MessageBoxCall> boxes = Save(CM_SAVEPICTURE, {c.file, c.width});
        ASSERT_EQ(boxes.size(), 1u) << c.file;
        EXPECT_EQ(boxes[0].text, c.message);
    }
    EXPECT_TRUE(fs::is_empty(folder));
}

// Occurrences of needle in text.
int CountOf(const std::string& text, const std::string& needle) {
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size()))
        ++n;
    return n;
}

// The SVG holds an element for each recorded drawing, and a browser's renderer draws it as the
// PNG is drawn, in stereo both pictures side by side, with shaded spheres too (as gradients, one
// for each colour); --render writes the same file.
TEST_F(PictureTest, AnSvgPictureIsTheRecordingOfThePanesDrawing) {
    const fs::path folder = Scratch();
    const std::string file = kExamples + "water.xyz";
    Open(file);
    Resize(432, 300);
    const bool rsvg = std::system("command -v rsvg-convert >/dev/null 2>&1") == 0;
    for (const int step : {0, 1, 2}) {
        const bool stereo = step == 1;
        const bool shaded = step == 2;
        SCOPED_TRACE(step);
        if (step > 0)
            Command(CM_STEREO); // on, then off
        main->PlotStyle.ShadedSpheres = static_cast<int16_t>(shaded);
        const std::string svg = (folder / "w.svg").string(), png = (folder / "w.png").string();
        ASSERT_TRUE(Save(CM_SAVEPICTURE, {svg}).empty());
        ASSERT_TRUE(Save(CM_SAVEPICTURE, {png}).empty());
        const std::string text = ReadAll(svg);
        const PictureView view = windowView(*main, 0, 0);
        std::vector<std::vector<RecordedDrawing>> recorded;
        ASSERT_TRUE(recordPicture(view, recorded));
        int counts[RecordedDrawing::ShadedLine + 1] = {};
        for (const auto& drawings : recorded)
            for (const RecordedDrawing& d : drawings)
                ++counts[d.kind];
        const int spheres =
            counts[RecordedDrawing::Ellipse] + counts[RecordedDrawing::ShadedSphere];
        const int bonds = counts[RecordedDrawing::Line] + counts[RecordedDrawing::ShadedLine];
        ASSERT_GT(spheres, 2);
        ASSERT_GT(bonds, 1);
        EXPECT_EQ(counts[shaded ? RecordedDrawing::Ellipse : RecordedDrawing::ShadedSphere], 0);
        EXPECT_EQ(CountOf(text, "<circle ") + CountOf(text, "<ellipse "), spheres);
        EXPECT_EQ(CountOf(text, "<line ") + CountOf(text, " rx="), bonds);
        // Water: one colour of oxygen and one of hydrogen each, the bonds in BondColor.
        EXPECT_EQ(CountOf(text, "<radialGradient "), shaded ? 2 + 2 * stereo : 0);
        EXPECT_EQ(CountOf(text, "<linearGradient "), shaded ? 1 : 0);
        EXPECT_EQ(CountOf(text, "<text "), counts[RecordedDrawing::Text]);
        EXPECT_EQ(text, svgPicture(view, recorded));
        const QImage drawn = Opaque(QImage(QString::fromStdString(png)));
        EXPECT_NE(text.find("width=\"" + std::to_string(drawn.width()) + "\" height=\"" +
                            std::to_string(drawn.height()) + "\""),
                  std::string::npos);
        const std::string cli = (folder / "cli.svg").string();
        const ProgramRun render = RunProgram("--render " + cli + (stereo ? " --stereo" : "") +
                                             (shaded ? " --style shaded" : "") + " --size " +
                                             std::to_string(drawn.width()) + "x" +
                                             std::to_string(drawn.height()) + " " + file);
        EXPECT_EQ(render.status, 0) << render.errors;
        EXPECT_NE(ReadAll(cli).find("<circle "), std::string::npos);
        if (!rsvg)
            continue;
        const std::string shown = (folder / "shown.png").string();
        ASSERT_EQ(std::system(("rsvg-convert -o " + shown + " " + svg).c_str()), 0);
        const QImage back = Opaque(QImage(QString::fromStdString(shown)));
        ASSERT_EQ(back.size(), drawn.size());
        long close = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = drawn.pixel(x, y), b = back.pixel(x, y);
                close += std::abs(qRed(a) - qRed(b)) <= 24 &&
                         std::abs(qGreen(a) - qGreen(b)) <= 24 &&
                         std::abs(qBlue(a) - qBlue(b)) <= 24;
            }
        const long all = static_cast<long>(drawn.width()) * drawn.height();
        EXPECT_GE(close * 100, all * 99) << close << " of " << all;
    }
}

// A molecule past the old 16-bit counts opens, bonds, draws and animates as a small one does:
// a block of 40,000 carbon atoms 1.4 A apart, 34 x 34 a layer, whose last two atoms may be
// oxygen, and one normal mode that moves only the last atom. The layers run toward the viewer,
// so the last one, partly filled, is in front.
TEST_F(PictureTest, AMoleculeOf40000AtomsOpensDrawsAndAnimates) {
    const fs::path folder = Scratch();
    constexpr int kSide = 34;
    constexpr int kLayer = kSide * kSide;
    constexpr int kAtoms = 40000;
    constexpr double kBohr = 0.529177210903;
    auto write = [&](const std::string& name, bool oxygen) {
        std::string atoms, coordinates, vector;
        char line[128];
        for (int i = 0; i < kAtoms; ++i) {
            const bool o = oxygen && i >= kAtoms - 2;
            const double x = 1.4 * (i % kSide), y = -1.4 * (i / kLayer),
                         z = 1.4 * (i / kSide % kSide);
            std::snprintf(line, sizeof line, "%s %d %d %.4f %.4f %.4f\n", o ? "O" : "C", i + 1,
                          o ? 8 : 6, x, y, z);
            atoms += line;
            std::snprintf(line, sizeof line, "%s %.6f %.6f %.6f\n", o ? "O" : "C", x / kBohr,
                          y / kBohr, z / kBohr);
            coordinates += line;
            vector += i == kAtoms - 1 ? "1.0 0.0 0.0\n" : "0.0 0.0 0.0\n";
        }
        const std::string path = (folder / name).string();
        std::ofstream(path) << "[Molden Format]\n[Atoms] Angs\n"
                            << atoms << "[FREQ]\n1000.0\n[FR-COORD]\n"
                            << coordinates << "[FR-NORM-COORD]\nvibration 1\n"
                            << vector;
        return path;
    };
    const ChemistryInfo table; // the built-in radii: 1.4 A apart, neighbours bond
    (void)table;
    ChemistryInfo::BondFudge = 1.12f;
    main->PlotStyle.OrientOnOpen = 0;
    MainRotation = TMatrix(1.0f);
    Resize(600, 600);
    Open(write("carbon.molden", false));
    ASSERT_EQ(MainMolecule.nAtoms, kAtoms);
    const QImage carbon = Opaque(Pane(0));
    Open(write("block.molden", true));
    ASSERT_EQ(MainMolecule.nAtoms, kAtoms);
    EXPECT_EQ(MainMolecule.Atoms[kAtoms - 1].Element, 8);
    EXPECT_FLOAT_EQ(MainMolecule.Atoms[kAtoms - 1].y, -1.4f * (kAtoms / kLayer));
    // Each atom bonds to its neighbours along the three axes.
    const int full = kAtoms / kLayer, rest = kAtoms % kLayer; // 34 whole layers, 696 atoms
    const int inLayers = full * 2 * kSide * (kSide - 1) + (full - 1) * kLayer;
    const int rows = rest / kSide; // 20 whole rows and 16 atoms in the last layer
    const int inRest =
        rows * (kSide - 1) + (rows - 1) * kSide + (rest % kSide - 1) + rest % kSide + rest;
    EXPECT_EQ(MainMolecule.nBonds, inLayers + inRest);
    const TBond& last = MainMolecule.Bonds.back();
    EXPECT_EQ(std::make_pair(last.Atom1, last.Atom2), std::make_pair(kAtoms - 2, kAtoms - 1));

    // The oxygen atoms change the picture only about their place.
    const QImage sheet = Opaque(Pane(0));
    ASSERT_EQ(sheet.size(), carbon.size());
    QRect changed;
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x)
            if (sheet.pixel(x, y) != carbon.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_LT(changed.width(), sheet.width() / 20);
    EXPECT_LT(changed.height(), sheet.height() / 20);

    // The mode moves the last atom alone, and the picture with it; release puts it back.
    ReadModes();
    ASSERT_EQ(Vibro.nModes, 1);
    main->VibroStyle.Phase = 30.0f;
    main->VibroStyle.Amplitude = 0.5f;
    const TAtom first = MainMolecule.Atoms[0];
    const TAtom moved = MainMolecule.Atoms[kAtoms - 1];
    for (int t = 0; t < 3; ++t)
        SendMessage(Main(), WM_VIBRATE, kStepLeft, 0);
    ProcessPendingMessages();
    EXPECT_NE(MainMolecule.Atoms[kAtoms - 1].x, moved.x);
    EXPECT_EQ(MainMolecule.Atoms[0].x, first.x);
    EXPECT_NE(Opaque(Pane(0)), sheet);
    SendMessage(Main(), WM_VIBRATE, kRelease, 0);
    ProcessPendingMessages();
    EXPECT_EQ(MainMolecule.Atoms[kAtoms - 1].x, moved.x);
}

// ----------------------------------------------------------------- movies

// Save Animation needs a mode, and its dialog takes .gif or .mp4 and 1 to 1000 frames.
TEST_F(PictureTest, SaveAnimationRefusesWhatItCannotMake) {
    const fs::path folder = Scratch();
    Open(kExamples + "water.xyz");
    {
        MessageBoxRecorder boxes;
        Command(CM_SAVEANIMATION); // the grayed item's command, sent all the same
        ASSERT_EQ(boxes.calls.size(), 1u);
        EXPECT_EQ(boxes.calls[0].text,
                  "There is no mode to animate: read the modes with Vibration, Read");
    }
    Open(kExamples + "water-freq.out");
    ReadModes();
    struct Case {
        std::string file;
        const char* frames;
        const char* message;
    };
    const Case cases[] = {
        {(folder / "x.png").string(), "", "An animation is saved as .gif or .mp4"},
        {(folder / "x.gif").string(), "0", " The frames must be 1 to 1000 "},
        {(folder / "x.mp4").string(), "1001", " The frames must be 1 to 1000 "},
    };
    for (const Case& c : cases) {
        const std::vector<MessageBoxCall> boxes =
            Save(CM_SAVEANIMATION, {c.file, "", "", false, c.frames});
        ASSERT_EQ(boxes.size(), 1u) << c.file;
        EXPECT_EQ(boxes[0].text, c.message);
    }
    EXPECT_TRUE(fs::is_empty(folder));
}

// The GIF's frames are the window's animation frames at the same phase: with a phase step of
// 15 degrees, frame t of the 24 is what the pane shows after t steps. It loops, 50 ms a frame.
TEST_F(PictureTest, GifFramesAreTheWindowsAnimationFrames) {
    const fs::path folder = Scratch();
    Open(kExamples + "water-freq.out");
    ReadModes();
    ASSERT_GT(Vibro.nModes, 0);
    Resize(232 + 2, 162);
    main->VibroStyle.Phase = 15.0f;
    main->VibroStyle.Amplitude = 0.5f;
    ASSERT_TRUE(Save(CM_SAVEANIMATION, {(folder / "mode.gif").string()}).empty());
    const GifFrames gif = DecodeGif((folder / "mode.gif").string());
    ASSERT_EQ(gif.images.size(), 24u);
    EXPECT_TRUE(gif.loops);
    for (int delay : gif.delays)
        EXPECT_EQ(delay, 5);
    EXPECT_NE(gif.images[0], gif.images[6]);
    for (int t = 1; t <= 24; ++t) {
        SendMessage(Main(), WM_VIBRATE, kStepLeft, 0);
        ProcessPendingMessages();
        const QImage shown = Opaque(Pane(0));
        EXPECT_DOUBLE_EQ(ShareAlike(gif.images[static_cast<size_t>(t % 24)], shown, 0), 1.0)
            << "step " << t;
    }
    SendMessage(Main(), WM_VIBRATE, kRelease, 0);
}

// With the arrows on, Save Picture's PNG and SVG and --render show the mode's arrows: the SVG
// holds a polygon for every head, and shows as the PNG does.
TEST_F(PictureTest, ArrowsAreInEverySavedPicture) {
    const fs::path folder = Scratch();
    const std::string file = kExamples + "water-freq.out";
    Open(file);
    ReadModes();
    ASSERT_GT(Vibro.nModes, 0);
    Resize(432, 300);
    main->VibroStyle.Arrows = 1;
    main->VibroStyle.ArrowColor = 13;
    main->repaintWindow();
    ProcessPendingMessages();
    const std::string svg = (folder / "a.svg").string(), png = (folder / "a.png").string();
    ASSERT_TRUE(Save(CM_SAVEPICTURE, {png}).empty());
    ASSERT_TRUE(Save(CM_SAVEPICTURE, {svg}).empty());
    const QImage drawn = Opaque(QImage(QString::fromStdString(png)));
    EXPECT_EQ(drawn, Opaque(Pane(0)));
    long arrowPixels = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            arrowPixels += drawn.pixel(x, y) == (PaletteColor(13) | 0xFF000000u);
    EXPECT_GT(arrowPixels, 30);
    const std::string text = ReadAll(svg);
    EXPECT_EQ(CountOf(text, "<polygon "), 3); // one head for each atom
    EXPECT_NE(text.find("fill=\"#bfa6a6\""), std::string::npos);
    const std::string cli = (folder / "cli.png").string();
    const ProgramRun render =
        RunProgram("--render " + cli + " --arrows on --size " + std::to_string(drawn.width()) +
                   "x" + std::to_string(drawn.height()) + " " + file);
    EXPECT_EQ(render.status, 0) << render.errors;
    if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0)
        return;
    const std::string shown = (folder / "shown.png").string();
    ASSERT_EQ(std::system(("rsvg-convert -o " + shown + " " + svg).c_str()), 0);
    const QImage back = Opaque(QImage(QString::fromStdString(shown)));
    ASSERT_EQ(back.size(), drawn.size());
    EXPECT_GE(ShareAlike(back, drawn, 24), 0.99);
}

// With thermal motion chosen, the movie moves all modes at once: frame j is what the pane
// shows after j steps of the animation (at the window's pace), arrows of the current mode
// moving with the atoms; --render --motion thermal writes the same frames, and over twice the
// seconds each frame is twice as long and shows the window's frame 2 j.
TEST_F(PictureTest, ThermalMotionMoviesShowTheWindowsThermalFrames) {
    const fs::path folder = Scratch();
    const std::string file = kExamples + "water-freq.out";
    Open(file);
    ReadModes();
    ASSERT_GT(Vibro.nModes, 0);
    Resize(232 + 2, 162);
    main->VibroStyle.Thermal = 1;
    main->VibroStyle.Mode = 1;
    main->VibroStyle.Temperature = 3000.0f;
    main->VibroStyle.Arrows = 1;
    std::string note;
    {
        ScopedModalDialogHook modal([&](TDialog& dialog) {
            note = ControlText(dialog, MSavePictureDialog::kNoteId);
            TypeText(dialog, MSavePictureDialog::kPathId, (folder / "thermal.gif").string());
            TypeText(dialog, MSavePictureDialog::kFramesId, "12");
            ClickControl(dialog, IDOK);
        });
        MessageBoxRecorder boxes;
        Command(CM_SAVEANIMATION);
        EXPECT_TRUE(boxes.calls.empty());
    }
    EXPECT_EQ(note, MSavePictureDialog::kThermalNote);
    const GifFrames gif = DecodeGif((folder / "thermal.gif").string());
    ASSERT_EQ(gif.images.size(), 12u);
    for (int delay : gif.delays)
        EXPECT_EQ(delay, 5);
    std::vector<QImage> shown;
    for (int t = 1; t < 12; ++t) {
        SendMessage(Main(), WM_VIBRATE, kStepLeft, 0);
        ProcessPendingMessages();
        shown.push_back(Opaque(Pane(0)));
        EXPECT_DOUBLE_EQ(ShareAlike(gif.images[static_cast<size_t>(t)], shown.back(), 0), 1.0)
            << "step " << t;
    }
    SendMessage(Main(), WM_VIBRATE, kRelease, 0);
    EXPECT_NE(shown[0], shown[4]);
    // The same from the command line, the settings given as options.
    const std::string size =
        " --size " + std::to_string(shown[0].width()) + "x" + std::to_string(shown[0].height());
    const std::string cli = (folder / "cli.gif").string();
    const ProgramRun run = RunProgram("--render " + cli + size +
                                      " --motion thermal --temperature 3000 --frames 6 --seconds "
                                      "0.6 --arrows on --labels off " +
                                      file);
    ASSERT_EQ(run.status, 0) << run.errors;
    const GifFrames slow = DecodeGif(cli);
    ASSERT_EQ(slow.images.size(), 6u);
    EXPECT_EQ(slow.delays[0], 10);
    for (int j = 1; j < 6; ++j)
        EXPECT_DOUBLE_EQ(ShareAlike(slow.images[static_cast<size_t>(j)],
                                    shown[static_cast<size_t>(2 * j - 1)], 0),
                         1.0)
            << "frame " << j;
    // Thermal motion takes a temperature.
    const ProgramRun wrong = RunProgram("--render " + (folder / "no.gif").string() +
                                        " --motion thermal --amplitude 1 " + file);
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.errors, "Thermal motion takes --temperature T or --quantum-temperature T\n");
    EXPECT_FALSE(fs::exists(folder / "no.gif"));
}

// A frame of more than 256 colours gets a palette built for it: the GIF frame stays close to
// the drawing.
TEST_F(PictureTest, AGifFrameOfManyColoursKeepsCloseToTheDrawing) {
    const fs::path folder = Scratch();
    constexpr int kAtoms = 60;
    ASSERT_TRUE(MainMolecule.allocate(kAtoms));
    Vibro.release();
    Vibro.Molecule = &MainMolecule;
    Vibro.nModes = 1;
    for (int i = 0; i < kAtoms; ++i) {
        static_cast<TPoint&>(MainMolecule.Atoms[static_cast<size_t>(i)]) =
            TPoint(static_cast<float>(i % 8) * 1.6f, 0.0f, static_cast<float>(i / 8) * 1.6f);
        MainMolecule.Atoms[static_cast<size_t>(i)].Element = static_cast<int16_t>(3 + i);
        Vibro.Displacement.push_back(TPoint(0.1f, 0.0f, 0.05f));
    }
    Vibro.ModeName.push_back({});
    Vibro.ForceConstant.push_back(1.0f);
    Vibro.Frequency.push_back(1000.0f);
    MoleculeLoaded = 1;
    MovieRequest request;
    request.view = firstView(MainMolecule, MPlotStyle(), false, 400, 400);
    request.frames = 3;
    const std::string path = (folder / "many.gif").string();
    std::string reason;
    ASSERT_EQ(saveMovie(path, request, MovieProgress(), reason), MovieResult::Written) << reason;
    const GifFrames gif = DecodeGif(path);
    ASSERT_EQ(gif.images.size(), 3u);
    for (int j = 0; j < 3; ++j) {
        Picture drawn;
        ASSERT_TRUE(drawMovieFrame(request, j, drawn));
        const QImage image(reinterpret_cast<const uchar*>(drawn.pixels.data()), drawn.width,
                           drawn.height, QImage::Format_RGB32);
        std::set<QRgb> colours;
        for (uint32_t p : drawn.pixels)
            colours.insert(p & 0xFFFFFF);
        ASSERT_GT(colours.size(), 256u) << j;
        EXPECT_GT(ShareAlike(gif.images[static_cast<size_t>(j)], image, 24), 0.98) << j;
        EXPECT_EQ(gif.images[static_cast<size_t>(j)].pixel(0, 0), qRgb(255, 255, 255)) << j;
    }
}

// The MP4 holds one H.264 frame for each step of the cycle, at the size rounded up to even.
TEST_F(PictureTest, AnMp4HoldsOneH264FrameForEachStep) {
    const fs::path folder = Scratch();
    Open(kExamples + "water-freq.out");
    ReadModes();
    ASSERT_EQ(mp4EncoderName(), "libx264");
    const std::string path = (folder / "mode.mp4").string();
    ASSERT_TRUE(Save(CM_SAVEANIMATION, {path, "161", "120", true, "12"}).empty());
    AVFormatContext* format = nullptr;
    ASSERT_EQ(avformat_open_input(&format, path.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(format, nullptr), 0);
    ASSERT_EQ(format->nb_streams, 1u);
    const AVCodecParameters* codec = format->streams[0]->codecpar;
    EXPECT_EQ(codec->codec_id, AV_CODEC_ID_H264);
    EXPECT_EQ(codec->width, 162);
    EXPECT_EQ(codec->height, 120);
    int packets = 0;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        ++packets;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    EXPECT_EQ(packets, 12);
}

// The caption names the mode as the mode list does.
TEST_F(PictureTest, TheCaptionNamesTheModesSymmetryAndFrequency) {
    Open(kExamples + "water-freq.out");
    ReadModes();
    ASSERT_GT(Vibro.nModes, 1);
    Vibro.CurrentMode = 1;
    const std::string name(Vibro.ModeName[1].data());
    const std::string caption = modeCaption(Vibro);
    EXPECT_EQ(caption.rfind("Mode 2: ", 0), 0u) << caption;
    EXPECT_NE(caption.find(std::to_string(static_cast<int>(Vibro.Frequency[1]))), std::string::npos)
        << caption;
    EXPECT_EQ(caption.substr(caption.size() - 5), " cm-1");
    // The caption shows in the frames.
    MovieRequest request;
    request.view = windowView(*main, 300, 200);
    request.frames = 4;
    Picture plain, captioned;
    ASSERT_TRUE(drawMovieFrame(request, 1, plain));
    request.caption = true;
    ASSERT_TRUE(drawMovieFrame(request, 1, captioned));
    int differ = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 300; ++x)
            differ += plain.pixels[static_cast<size_t>(y) * 300 + x] !=
                      captioned.pixels[static_cast<size_t>(y) * 300 + x];
    EXPECT_GT(differ, 20);
}

// A long save shows a progress bar; Cancel stops it and leaves nothing behind, without a
// message.
TEST_F(PictureTest, CancelOfALongSaveLeavesNothingBehind) {
    const fs::path folder = Scratch();
    Open(kExamples + "water-freq.out");
    ReadModes();
    setProgressBarDelay(0);
    struct Case {
        UINT command;
        const char* name;
        const char* size;
    };
    for (const Case& c : {Case{CM_SAVEANIMATION, "cancelled.gif", "200"},
                          Case{CM_SAVEPICTURE, "cancelled.png", "3000"}}) {
        bool barShown = false;
        QTimer::singleShot(0, [&barShown] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* bar = qobject_cast<QProgressDialog*>(widget)) {
                    barShown = bar->isVisible();
                    if (QPushButton* cancel = bar->findChild<QPushButton*>())
                        QTest::mouseClick(cancel, Qt::LeftButton);
                }
        });
        const std::vector<MessageBoxCall> boxes =
            Save(c.command, {(folder / c.name).string(), c.size, c.size, false, "200"});
        EXPECT_TRUE(boxes.empty()) << c.name;
        EXPECT_TRUE(barShown) << c.name;
        EXPECT_TRUE(fs::is_empty(folder)) << c.name;
    }
}

// ---------------------------------------------------------------- command line

// Every refusal exits 1 with its message on standard error and writes nothing.
TEST(RenderCommand, ARefusalExitsOneWithTheMessageAndWritesNothing) {
    const fs::path folder = Scratch();
    const std::string water = kExamples + "water.xyz";
    const std::string modes = kExamples + "water-freq.out";
    const std::string out = (folder / "out").string();
    struct Case {
        std::string arguments;
        std::string message;
    };
    const Case cases[] = {
        {"--render " + out + ".bmp " + water,
         "The type of " + out +
             ".bmp is not known: pictures are saved as .png or .svg, movies "
             "as .gif or .mp4\n"},
        {"--render " + out + ".png --style round " + water,
         "kelvane: 'round' is not a value of --style\nTry 'kelvane --help'.\n"},
        {"--render " + out + ".png --size 9000x10 " + water,
         "kelvane: '9000x10' is not a value of --size\nTry 'kelvane --help'.\n"},
        {"--render " + out + ".png --zoom 0 " + water,
         "kelvane: '0' is not a value of --zoom\nTry 'kelvane --help'.\n"},
        {"--render " + out + ".png --labels maybe " + water,
         "kelvane: 'maybe' is not a value of --labels\nTry 'kelvane --help'.\n"},
        {"--render " + out + ".png " + water + " " + water,
         "kelvane: one file at a time\nTry 'kelvane --help'.\n"},
        {"--render " + out + ".png --size",
         "kelvane: --size needs a value\nTry 'kelvane --help'.\n"},
        {"--render " + out + ".png " + (folder / "none.xyz").string(),
         "File does not exist or it has a wrong format\n" + (folder / "none.xyz").string() +
             "\nNo such file or directory\n"},
        {"--render " + out + ".gif " + water,
         "No vibrational information in the file\n" + water + "\n"},
        {"--render " + out + ".gif --mode 4 " + modes,
         "The file has 3 modes: there is no mode 4\n"},
        {"--render " + out + ".gif --frames 0 " + modes,
         "kelvane: '0' is not a value of --frames\nTry 'kelvane --help'.\n"},
        {"--render " + out + ".mp4 --background transparent " + modes,
         "A movie has a white background: --background transparent is for .png\n"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = RunProgram(c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments;
        // The reader's reason follows the file's name in a file error.
        EXPECT_EQ(run.errors.substr(0, c.message.size()), c.message) << c.arguments;
        EXPECT_TRUE(fs::is_empty(folder)) << c.arguments;
    }
}

// No display is needed, and one named that cannot be reached does not stop a picture.
TEST(RenderCommand, NeedsNoDisplay) {
    const fs::path folder = Scratch();
    for (const char* environment : {"", "DISPLAY=:97 WAYLAND_DISPLAY=nowhere"}) {
        const std::string out = (folder / "water.png").string();
        const ProgramRun run =
            RunProgram("--render " + out + " " + kExamples + "water.xyz", environment);
        EXPECT_EQ(run.status, 0) << environment;
        EXPECT_EQ(run.errors, "") << environment;
        EXPECT_EQ(QImage(QString::fromStdString(out)).size(), QSize(1000, 800)) << environment;
        fs::remove(out);
    }
}

// The options turn and scale the first view: --zoom 2 about the pane's centre is the middle of
// the picture twice the size, and --rotate turns about the view's axes in order.
TEST(RenderCommand, ZoomAndRotateChangeTheFirstView) {
    const fs::path folder = Scratch();
    const std::string water = kExamples + "water.xyz";
    auto render = [&](const std::string& name, const std::string& options) {
        const std::string path = (folder / name).string();
        const ProgramRun run =
            RunProgram("--render " + path + " --labels off " + options + " " + water);
        EXPECT_EQ(run.status, 0) << run.errors;
        return Opaque(QImage(QString::fromStdString(path)));
    };
    const QImage big = render("big.png", "--size 800x600");
    const QImage zoomed = render("zoomed.png", "--size 400x300 --zoom 2");
    EXPECT_GT(ShareAlike(zoomed, big.copy(200, 150, 400, 300), 8), 0.99);

    // Oxygen (red) above the middle at first; turned half round the depth axis it is below;
    // a quarter round the vertical axis leaves it above.
    auto oxygenRow = [](const QImage& image) {
        long rows = 0, count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 60) {
                    rows += y;
                    ++count;
                }
        return count ? static_cast<double>(rows) / count : -1.0;
    };
    struct Case {
        const char* rotate;
        bool above;
    };
    for (const Case& c : {Case{"0,0,0", true}, Case{"0,180,0", false}, Case{"0,0,90", true},
                          Case{"180,0,0", false}}) {
        const QImage turned =
            render("turned.png", std::string("--size 200x200 --rotate ") + c.rotate);
        const double row = oxygenRow(turned);
        ASSERT_GE(row, 0.0) << c.rotate;
        EXPECT_EQ(row < 100.0, c.above) << c.rotate << " row " << row;
    }
}

// A movie from the command line: the mode, the frames and the amplitude chosen.
TEST(RenderCommand, AMovieOfTheChosenModeAndAmplitude) {
    const fs::path folder = Scratch();
    const std::string modes = kExamples + "water-freq.out";
    const std::string small = (folder / "small.gif").string();
    const std::string large = (folder / "large.gif").string();
    ASSERT_EQ(RunProgram("--render " + small +
                         " --mode 3 --frames 8 --size 160x120 --amplitude 0.1 " + modes)
                  .status,
              0);
    ASSERT_EQ(RunProgram("--render " + large +
                         " --mode 3 --frames 8 --size 160x120 --amplitude 0.6 " + modes)
                  .status,
              0);
    const GifFrames a = DecodeGif(small);
    const GifFrames b = DecodeGif(large);
    ASSERT_EQ(a.images.size(), 8u);
    ASSERT_EQ(b.images.size(), 8u);
    EXPECT_EQ(a.images[0], b.images[0]); // at rest
    EXPECT_NE(a.images[2], b.images[2]); // a quarter of the cycle: the farthest out
    EXPECT_EQ(a.images[0].size(), QSize(160, 120));
}

// FFmpeg and the libraries it pulls in are loaded for an MP4 movie alone: a picture (as every
// start of the program) goes without them. The loader's own list of the files it opens tells.
TEST(RenderCommand, LoadsFfmpegOnlyForAnMp4Movie) {
    const fs::path folder = Scratch();
    const std::string picture = (folder / "water.png").string();
    const std::string movie = (folder / "water.mp4").string();
    const ProgramRun still =
        RunProgram("--render " + picture + " " + kExamples + "water.xyz", "LD_DEBUG=files");
    EXPECT_EQ(still.status, 0);
    EXPECT_NE(still.errors.find("libQt6Core"), std::string::npos) << "the loader listed nothing";
    EXPECT_EQ(still.errors.find("libavcodec"), std::string::npos);
    const ProgramRun moving = RunProgram(
        "--render " + movie + " --mode 3 --frames 2 --size 160x120 " + kExamples + "water-freq.out",
        "LD_DEBUG=files");
    EXPECT_EQ(moving.status, 0) << moving.errors.substr(moving.errors.size() - 400);
    EXPECT_NE(moving.errors.find("libavcodec"), std::string::npos);
    EXPECT_GT(fs::file_size(movie), 0u);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    RegisterProgramResources();
    return RUN_ALL_TESTS();
}
