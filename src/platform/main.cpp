// The program's entry: answers --help and --version, starts Qt and hands over
// to WinMain with the file to open (if any) as the command line.

#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <string>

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
    // Answered before Qt starts, so that they work without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("kelvane %s\n", KELVANE_VERSION);
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // QApplication has taken its own options (-display, ...) out of the
    // arguments; what is left is at most one file, after an optional "--".
    QStringList words = QApplication::arguments();
    words.removeFirst();
    bool options = true;
    std::string file;
    int files = 0;
    for (const QString& word : words) {
        if (options && word == QLatin1String("--")) {
            options = false;
            continue;
        }
        if (options && word.startsWith(QLatin1Char('-')) && word != QLatin1String("-")) {
            std::fprintf(stderr, "kelvane: unknown option '%s'\nTry 'kelvane --help'.\n",
                         word.toLocal8Bit().constData());
            return 2;
        }
        file = word.toLocal8Bit().toStdString();
        ++files;
    }
    if (files > 1) {
        std::fputs("kelvane: one file at a time\nTry 'kelvane --help'.\n", stderr);
        return 2;
    }
    static InstanceHandle instance;
    return WinMain(&instance, nullptr, file.data(), SW_SHOWNORMAL);
}
