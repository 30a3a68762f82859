// The program's entry: answers --help and --version, starts Qt and hands over
// to WinMain with the file to open (if any) as the command line.

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/window.h"

// KELVANE_VERSION comes from the build (the project's version).

// The one module of the program; its handle is passed to WinMain.
struct InstanceHandle {
    int unused = 0;
};

namespace {

const char kUsage[] = "Usage: kelvane [FILE]\n"
                      "Shows the molecule of an XYZ, PDB or Gaussian output FILE as a\n"
                      "ball-and-stick picture; the file's content tells its type.\n"
                      "\n"
                      "  --help     show this help and exit\n"
                      "  --version  show the version and exit\n";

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
