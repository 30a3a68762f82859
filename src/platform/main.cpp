// The program's entry: answers --help and --version, runs --convert (above the
// platform, in app/convert_cli), starts Qt and hands over to WinMain with the
// file to open (if any) as the command line.

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/convert_cli.h"
#include "platform/window.h"

// KELVANE_VERSION comes from the build (the project's version).

// The one module of the program; its handle is passed to WinMain.
struct InstanceHandle {
    int unused = 0;
};

namespace {

const char kUsage[] =
    "Usage: kelvane [FILE]\n"
    "       kelvane --convert IN OUT\n"
    "Shows the molecule of FILE as a ball-and-stick picture: an XYZ or PDB file,\n"
    "a Gaussian, ORCA, Q-Chem, Psi4, GAMESS-US, Firefly or NWChem output, an\n"
    "ORCA .hess file, a Gaussian formatted checkpoint or a Molden file; the\n"
    "file's content tells its type.\n"
    "\n"
    "  --convert IN OUT  read IN (its geometry and its normal modes) and write\n"
    "                    OUT, named .xyz (the geometry) or .molden (geometry\n"
    "                    and modes), with no window; OUT is replaced whole.\n"
    "                    Exits 0, or 1 with the reason on standard error\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n";

const char kConvert[] = "--convert";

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
    // A conversion needs no display either: IN and OUT are its two other words.
    for (int i = 1; i < end; ++i) {
        if (std::strcmp(argv[i], kConvert) != 0)
            continue;
        std::vector<const char*> names;
        for (int j = 1; j < argc; ++j) {
            if (j == i || j == end)
                continue;
            if (j < end && argv[j][0] == '-' && argv[j][1] != '\0') {
                std::fprintf(stderr, "kelvane: unknown option '%s'\nTry 'kelvane --help'.\n",
                             argv[j]);
                return 2;
            }
            names.push_back(argv[j]);
        }
        if (names.size() != 2) {
            std::fputs("kelvane: --convert takes IN and OUT\nTry 'kelvane --help'.\n", stderr);
            return 2;
        }
        return ConvertFile(names[0], names[1], std::cerr);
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
