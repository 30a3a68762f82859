// The program's entry: answers --help and --version, starts Qt and hands over
// to WinMain with the file to open (if any) as the command line, or to
// RenderMain for --render.

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/entry.h"
#include "platform/window.h"

// KELVANE_VERSION comes from the build (the project's version).

// The one module of the program; its handle is passed to WinMain.
struct InstanceHandle {
    int unused = 0;
};

namespace {

const char kUsage[] =
    "Usage: kelvane [FILE]\n"
    "       kelvane --render OUT [options] FILE\n"
    "Shows the molecule of an XYZ, PDB or Gaussian output FILE as a\n"
    "ball-and-stick picture; the file's content tells its type.\n"
    "\n"
    "  --render OUT          write the picture (.png) or a movie of a normal mode\n"
    "                        (.gif, .mp4) of FILE to OUT, with no window\n"
    "  --size WxH            the picture's size in pixels (default 1000x800)\n"
    "  --rotate AX,AY,AZ     turn the first view by degrees about x, y and z\n"
    "  --zoom F              the first view's scale times F\n"
    "  --stereo              the stereo pair side by side, each half the width\n"
    "  --style flat|shaded   how atoms are drawn (flat)\n"
    "  --labels on|off       atom labels\n"
    "  --background white|transparent\n"
    "                        the picture's background (transparent: .png)\n"
    "  --mode N              the movie's normal mode, as numbered in the mode list\n"
    "  --frames F            frames of the movie's one cycle (default 24)\n"
    "  --amplitude A         the movie's amplitude in angstrom, or\n"
    "  --temperature T       the classical amplitude at T kelvin, or\n"
    "  --quantum V           the amplitude of vibrational quantum number V\n"
    "  Settings not given come from kelvane.ini.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

bool HasWord(char** argv, int end, const char* word) {
    for (int i = 1; i < end; ++i)
        if (std::strcmp(argv[i], word) == 0)
            return true;
    return false;
}

// --render: a picture or movie written without a window, so on Qt's offscreen
// platform (unless QT_QPA_PLATFORM names another): no display is needed, and
// a display named but not reachable does not stop it. Qt takes no option
// from these words (its -style would take ours), and says nothing on
// standard error: that holds the program's own message alone.
int Render(int argc, char** argv, int end) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    int qtCount = 1;
    char* qtWords[] = {argv[0], nullptr};
    QApplication app(qtCount, qtWords);
    const std::vector<std::string> words(argv + 1, argv + end);
    const std::vector<std::string> files(argv + std::min(end + 1, argc), argv + argc);
    return RenderMain(words, files);
}

} // namespace

int main(int argc, char** argv) {
    // Nothing after "--" is an option, for us or for Qt.
    int end = argc;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--") == 0) {
            end = i;
            break;
        }
    // Answered before Qt starts, so that they work without a display.
    for (int i = 1; i < end; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("kelvane %s\n", KELVANE_VERSION);
            return 0;
        }
    }
    if (HasWord(argv, end, "--render"))
        return Render(argc, argv, end);
    // Qt sees only the words before "--" and takes its own options
    // (-display, -reverse, ...) out of them.
    int qtCount = end;
    std::vector<char*> qtWords(argv, argv + end);
    qtWords.push_back(nullptr);
    QApplication app(qtCount, qtWords.data());
    QApplication::setQuitOnLastWindowClosed(false);
    // The file names are taken from the words as bytes: a name need not be
    // UTF-8.
    std::vector<std::string> files;
    for (int i = 1; i < qtCount; ++i) {
        const char* word = qtWords[static_cast<size_t>(i)];
        if (word[0] == '-' && word[1] != '\0') {
            std::fprintf(stderr, "kelvane: unknown option '%s'\nTry 'kelvane --help'.\n", word);
            return 2;
        }
        files.emplace_back(word);
    }
    for (int i = end + 1; i < argc; ++i)
        files.emplace_back(argv[i]);
    if (files.size() > 1) {
        std::fputs("kelvane: one file at a time\nTry 'kelvane --help'.\n", stderr);
        return 2;
    }
    std::string file = files.empty() ? std::string() : files.front();
    static InstanceHandle instance;
    return WinMain(&instance, nullptr, file.data(), SW_SHOWNORMAL);
}
