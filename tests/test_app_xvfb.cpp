// The real program on a virtual X display: its main window with the menu bar
// appears, then the program is ended; under a window manager (openbox) its
// frame with the title bar lies on the screen, and the help opened from a
// dialog closes by Escape. Needs xvfb-run, xwininfo and ImageMagick's import
// (and openbox, xdotool); skipped with a message when they are missing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A folder of this run's own under the temporary folder: runs of the test
// from several builds at once never share their files.
std::string TempFolder() {
    return ::testing::TempDir() + std::to_string(getpid()) + "-";
}

bool Have(const char* tool) {
    const std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Program, ShowsItsMainWindowWithMenuBarOnAnXDisplay) {
    for (const char* tool : {"xvfb-run", "xwininfo", "import"})
        if (!Have(tool))
            GTEST_SKIP() << tool << " is not installed; the program was not started";

    const std::string dir = TempFolder() + "kelvane_xvfb";
    const std::string tree = dir + "/tree.txt";
    const std::string shot = dir + "/window.png";
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "/config'").c_str());

    // Inside the display: start the program from the examples folder, wait
    // (at most about 10 s) for its window "Kelvane", list the windows, take
    // a picture of the screen, end the program.
    std::ostringstream script;
    script << "cd '" << KELVANE_SOURCE_DIR << "/examples' && "
           << "env -u QT_QPA_PLATFORM XDG_CONFIG_HOME='" << dir << "/config' '" << KELVANE_PROGRAM
           << "' & pid=$!; "
           << "for i in $(seq 1 50); do "
           << "  xwininfo -root -tree 2>/dev/null | grep -q '\"Kelvane\"' && break; sleep 0.2; "
           << "done; sleep 1; "
           << "xwininfo -root -tree > '" << tree << "'; "
           << "import -window root '" << shot << "'; "
           << "kill $pid; wait $pid; exit 0";
    const std::string scriptFile = dir + "/run.sh";
    std::ofstream(scriptFile) << script.str() << "\n";
    const std::string command = "xvfb-run -a -s '-screen 0 1024x768x24' sh '" + scriptFile +
                                "' > '" + dir + "/log.txt' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadAll(dir + "/log.txt");

    // The window tree names the main window with its 800 x 600 client area
    // (the frame holds the menu bar above it).
    const std::string windows = ReadAll(tree);
    const size_t line = windows.find("\"Kelvane\"");
    ASSERT_NE(line, std::string::npos) << windows;
    int width = 0, height = 0;
    const size_t size = windows.find(')', line);
    ASSERT_NE(size, std::string::npos);
    ASSERT_EQ(std::sscanf(windows.c_str() + size + 1, " %dx%d", &width, &height), 2) << windows;
    EXPECT_EQ(width, 800);
    EXPECT_GT(height, 600);

    // The screen shows it at the top left: a light menu bar with dark text in
    // the rows above the client area, the white pane below, the cyan palette
    // buttons at the right edge, and the black display beyond.
    QImage screen(QString::fromStdString(shot));
    ASSERT_FALSE(screen.isNull()) << ReadAll(dir + "/log.txt");
    const int menu = height - 600;
    int light = 0, dark = 0;
    for (int y = 0; y < menu; ++y)
        for (int x = 0; x < 300; ++x) {
            const int grey = qGray(screen.pixel(x, y));
            light += grey > 200;
            dark += grey < 100;
        }
    EXPECT_GT(light, 300 * menu / 2) << "menu bar";
    EXPECT_GT(dark, 20) << "menu texts";
    EXPECT_EQ(screen.pixel(400, menu + 300) & 0xFFFFFF, 0xFFFFFFu) << "pane";
    EXPECT_EQ(screen.pixel(785, menu + 5 + 32) & 0xFFFFFF, 0x00FFFFu) << "palette";
    EXPECT_EQ(screen.pixel(1000, 700) & 0xFFFFFF, 0u) << "display background";
}

// Under a window manager the window is placed by the manager: the frame with
// its title bar starts on the screen, not above it.
TEST(Program, UnderAWindowManagerItsTitleBarIsOnTheScreen) {
    for (const char* tool : {"xvfb-run", "xwininfo", "openbox"})
        if (!Have(tool))
            GTEST_SKIP() << tool << " is not installed; the program was not started";

    const std::string dir = TempFolder() + "kelvane_xvfb_wm";
    const std::string info = dir + "/info.txt";
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "/config'").c_str());
    std::ostringstream script;
    script << "openbox --sm-disable >/dev/null 2>&1 & wm=$!; sleep 1; "
           << "cd '" << KELVANE_SOURCE_DIR << "/examples' && "
           << "env -u QT_QPA_PLATFORM XDG_CONFIG_HOME='" << dir << "/config' '" << KELVANE_PROGRAM
           << "' & pid=$!; "
           << "for i in $(seq 1 50); do "
           << "  xwininfo -name Kelvane >/dev/null 2>&1 && break; sleep 0.2; "
           << "done; sleep 1; "
           << "xwininfo -name Kelvane > '" << info << "'; "
           << "kill $pid; wait $pid; kill $wm; exit 0";
    const std::string scriptFile = dir + "/run.sh";
    std::ofstream(scriptFile) << script.str() << "\n";
    const std::string command = "xvfb-run -a -s '-screen 0 1024x768x24' sh '" + scriptFile +
                                "' > '" + dir + "/log.txt' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadAll(dir + "/log.txt");

    // The window sits inside the manager's frame at (relative x, relative y);
    // the frame's top left is the absolute place less that offset.
    const std::string text = ReadAll(info);
    auto number = [&text](const char* label) {
        const size_t at = text.find(label);
        return at == std::string::npos ? -100000
                                       : std::atoi(text.c_str() + at + std::strlen(label));
    };
    const int absoluteY = number("Absolute upper-left Y:");
    const int relativeY = number("Relative upper-left Y:");
    ASSERT_GT(absoluteY, -100000) << text << ReadAll(dir + "/log.txt");
    EXPECT_GT(relativeY, 0) << "no title bar: is the manager running?\n" << text;
    EXPECT_GE(absoluteY - relativeY, 0) << text;
    EXPECT_GE(number("Absolute upper-left X:") - number("Relative upper-left X:"), 0) << text;
}

// Runs the program once for each command on a virtual X display of the size
// given (under openbox when wm is set), each from the folder dir: the command
// is what follows the program's path on its shell line, env what precedes
// it. For each run: the list of windows and, with a window manager, what
// xwininfo says of the window "Kelvane", and a picture of the screen
// (dir/shot-N.png). Returns the log when the display could not be started.
std::string RunOnDisplay(const std::string& dir, const std::string& screen, bool wm,
                         const std::vector<std::pair<std::string, std::string>>& runs) {
    std::ostringstream script;
    if (wm)
        script << "openbox --sm-disable >/dev/null 2>&1 & wm=$!; sleep 1; ";
    script << "cd '" << dir << "' || exit 1; ";
    for (size_t i = 0; i < runs.size(); ++i) {
        script << "env -u QT_QPA_PLATFORM XDG_CONFIG_HOME='" << dir << "/config' " << runs[i].first
               << " '" << KELVANE_PROGRAM << "' " << runs[i].second << " & pid=$!; "
               << "for i in $(seq 1 50); do "
               << "  xwininfo -root -tree 2>/dev/null | grep -q '\"Kelvane' && break; sleep 0.2; "
               << "done; sleep 1; "
               << "xwininfo -root -tree > tree-" << i << ".txt; "
               << "xwininfo -name Kelvane > info-" << i << ".txt 2>&1; "
               << "import -window root shot-" << i << ".png; "
               << "kill $pid; wait $pid; ";
    }
    if (wm)
        script << "kill $wm; ";
    script << "exit 0";
    std::ofstream(dir + "/run.sh") << script.str() << "\n";
    const std::string command = "xvfb-run -a -s '-screen 0 " + screen + "x24' sh '" + dir +
                                "/run.sh' > '" + dir + "/log.txt' 2>&1";
    return std::system(command.c_str()) == 0 ? std::string() : ReadAll(dir + "/log.txt") + "!";
}

// A fresh folder for a test's runs.
std::string Folder(const std::string& name) {
    const std::string dir = TempFolder() + name;
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "/config'").c_str());
    return dir;
}

// The name and geometry (width x height + x + y) of a window in the tree.
struct TreeWindow {
    std::string name;
    int width = 0, height = 0, x = 0, y = 0;
};

std::vector<TreeWindow> KelvaneWindows(const std::string& tree) {
    std::vector<TreeWindow> windows;
    std::istringstream lines(tree);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t open = line.find(" \"Kelvane");
        if (open == std::string::npos)
            continue;
        const size_t close = line.find("\": ", open + 2);
        const size_t geometry = line.find(')', close);
        if (close == std::string::npos || geometry == std::string::npos)
            continue;
        TreeWindow w;
        w.name = line.substr(open + 2, close - open - 2);
        if (std::sscanf(line.c_str() + geometry + 1, " %dx%d%d%d", &w.width, &w.height, &w.x,
                        &w.y) == 4)
            windows.push_back(w);
    }
    return windows;
}

// A file named after "--" is a file even when Qt knows the name as one of its
// options, and a name that is not UTF-8 opens with its bytes as they are.
TEST(Program, OpensTheFileItsCommandLineNamesByItsBytesAndAfterTheDoubleDash) {
    for (const char* tool : {"xvfb-run", "xwininfo", "import"})
        if (!Have(tool))
            GTEST_SKIP() << tool << " is not installed; the program was not started";
    const std::string dir = Folder("kelvane_xvfb_args");
    const std::string water = ReadAll(std::string(KELVANE_SOURCE_DIR) + "/examples/water.xyz");
    for (const char* name : {"-reverse", "\xFF\xFE.xyz"})
        std::ofstream(dir + "/" + name) << water;
    struct Case {
        const char* words;
        const char* title;
    };
    const Case cases[] = {
        {"-- -reverse", "Kelvane - -reverse"},
        {"'\xFF\xFE.xyz'", "Kelvane - \xEF\xBF\xBD\xEF\xBF\xBD.xyz"}, // shown as U+FFFD
    };
    std::vector<std::pair<std::string, std::string>> runs;
    for (const Case& c : cases)
        runs.emplace_back("", c.words);
    const std::string failed = RunOnDisplay(dir, "1024x768", false, runs);
    ASSERT_EQ(failed, "");
    for (size_t i = 0; i < runs.size(); ++i) {
        const std::string tree = ReadAll(dir + "/tree-" + std::to_string(i) + ".txt");
        const std::vector<TreeWindow> windows = KelvaneWindows(tree);
        ASSERT_EQ(windows.size(), 1u) << cases[i].words << "\n" << tree;
        EXPECT_EQ(windows[0].name, cases[i].title) << tree;
        EXPECT_EQ(tree.find("File Error"), std::string::npos) << tree;
        // Left to right, as without the option: the palette at the right.
        QImage screen(QString::fromStdString(dir + "/shot-" + std::to_string(i) + ".png"));
        ASSERT_FALSE(screen.isNull());
        const TreeWindow& w = windows[0];
        EXPECT_EQ(screen.pixel(w.x + w.width - 15, w.y + w.height - 600 + 37) & 0xFFFFFF, 0x00FFFFu)
            << cases[i].words;
        // The status bar at the bottom of the window shows the window's own light colour, not
        // the black of an unpainted widget.
        int light = 0;
        for (int y = w.y + w.height - 12; y < w.y + w.height - 4; ++y)
            light += qGray(screen.pixel(w.x + 400, y)) > 150;
        EXPECT_GE(light, 6) << "status bar";
    }
}

// With the picture scaled, under a window manager, the first window with its
// title bar lies on a 1280 x 720 screen, the palette with it.
TEST(Program, ScaledUpItsFirstWindowLiesOnTheScreen) {
    for (const char* tool : {"xvfb-run", "xwininfo", "import", "openbox"})
        if (!Have(tool))
            GTEST_SKIP() << tool << " is not installed; the program was not started";
    const std::string dir = Folder("kelvane_xvfb_scaled");
    const char* const scales[] = {"1.5", "2"};
    std::vector<std::pair<std::string, std::string>> runs;
    for (const char* scale : scales)
        runs.emplace_back(std::string("QT_SCALE_FACTOR=") + scale, "");
    const std::string failed = RunOnDisplay(dir, "1280x720", true, runs);
    ASSERT_EQ(failed, "");
    for (size_t i = 0; i < runs.size(); ++i) {
        const std::string text = ReadAll(dir + "/info-" + std::to_string(i) + ".txt");
        auto number = [&text](const char* label) {
            const size_t at = text.find(label);
            return at == std::string::npos ? -100000
                                           : std::atoi(text.c_str() + at + std::strlen(label));
        };
        const int x = number("Absolute upper-left X:"), y = number("Absolute upper-left Y:");
        const int width = number("Width:"), height = number("Height:");
        ASSERT_GT(width, 0) << scales[i] << "\n" << text;
        EXPECT_GE(y - number("Relative upper-left Y:"), 0) << scales[i] << "\n" << text;
        EXPECT_GE(x - number("Relative upper-left X:"), 0) << scales[i] << "\n" << text;
        EXPECT_LE(x + width, 1280) << scales[i] << "\n" << text;
        EXPECT_LE(y + height, 720) << scales[i] << "\n" << text;
        // The palette's cyan buttons at the window's right edge are shown.
        QImage screen(QString::fromStdString(dir + "/shot-" + std::to_string(i) + ".png"));
        ASSERT_FALSE(screen.isNull());
        int cyan = 0;
        for (int py = y; py < std::min(y + height, 720); ++py)
            for (int px = std::max(0, x + width - 80); px < x + width; ++px)
                cyan += (screen.pixel(px, py) & 0xFFFFFF) == 0x00FFFFu;
        EXPECT_GT(cyan, 1000) << scales[i];
    }
}

} // namespace

// Under a window manager, with keys typed as a user types them: Options,
// Plot opens its dialog, whose Alt+H opens the help beside the program on
// the screen; Escape then closes the help and leaves the dialog, a second
// Escape closes the dialog. Needs xdotool besides.
TEST(Program, UnderAWindowManagerEscapeClosesTheHelpOpenedFromADialog) {
    for (const char* tool : {"xvfb-run", "xwininfo", "openbox", "xdotool"})
        if (!Have(tool))
            GTEST_SKIP() << tool << " is not installed; the program was not started";

    const std::string dir = TempFolder() + "kelvane_xvfb_help";
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "/config'").c_str());
    // Each step writes what xwininfo says of a window, or "gone".
    auto state = [&dir](const char* name, const char* file) {
        return std::string("(xwininfo -name '") + name + "' || echo gone) > '" + dir + "/" + file +
               "' 2>&1; ";
    };
    std::ostringstream script;
    script << "openbox --sm-disable >/dev/null 2>&1 & wm=$!; sleep 1; "
           << "cd '" << KELVANE_SOURCE_DIR << "/examples' && "
           << "env -u QT_QPA_PLATFORM XDG_CONFIG_HOME='" << dir << "/config' '" << KELVANE_PROGRAM
           << "' & pid=$!; "
           << "for i in $(seq 1 50); do "
           << "  xwininfo -name Kelvane >/dev/null 2>&1 && break; sleep 0.2; "
           << "done; sleep 1; "
           << "xdotool key alt+o; sleep 0.5; xdotool key p; sleep 1; "
           << "xdotool key alt+h; sleep 1.5; " << state("Kelvane Help", "help.txt")
           << "xdotool key Escape; sleep 1; " << state("Kelvane Help", "help-after.txt")
           << state("Color and Plot options", "dialog.txt") << "xdotool key Escape; sleep 1; "
           << state("Color and Plot options", "dialog-after.txt")
           << "kill $pid; wait $pid; kill $wm; exit 0";
    const std::string scriptFile = dir + "/run.sh";
    std::ofstream(scriptFile) << script.str() << "\n";
    const std::string command = "xvfb-run -a -s '-screen 0 1024x768x24' sh '" + scriptFile +
                                "' > '" + dir + "/log.txt' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadAll(dir + "/log.txt");

    const std::string help = ReadAll(dir + "/help.txt");
    auto number = [&help](const char* label) {
        const size_t at = help.find(label);
        return at == std::string::npos ? -100000
                                       : std::atoi(help.c_str() + at + std::strlen(label));
    };
    ASSERT_NE(help.find("IsViewable"), std::string::npos) << help << ReadAll(dir + "/log.txt");
    // Its frame lies on the screen.
    EXPECT_GE(number("Absolute upper-left X:") - number("Relative upper-left X:"), 0) << help;
    EXPECT_GE(number("Absolute upper-left Y:") - number("Relative upper-left Y:"), 0) << help;
    EXPECT_LE(number("Absolute upper-left X:") + number("Width:"), 1024) << help;
    EXPECT_NE(ReadAll(dir + "/help-after.txt").find("gone"), std::string::npos)
        << "Escape left the help open";
    EXPECT_NE(ReadAll(dir + "/dialog.txt").find("IsViewable"), std::string::npos)
        << "Escape in the help closed the dialog too";
    EXPECT_NE(ReadAll(dir + "/dialog-after.txt").find("gone"), std::string::npos);
}
