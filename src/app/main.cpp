// The program's entry: answers --help and --version, runs --convert and
// --spectrum with no display and --render headless; anything else starts the windows
// (platform/startup.cpp) with the file to open, if any.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/convert_cli.h"
#include "app/render_cli.h"
#include "app/spectrum_cli.h"
#include "base/text.h"
#include "platform/window.h"

// KELVANE_VERSION comes from the build (the project's version).

namespace {

const char kUsage[] =
    "Usage: kelvane [FILE]\n"
    "       kelvane --convert IN OUT\n"
    "       kelvane --render OUT [options] FILE\n"
    "       kelvane --spectrum OUT FILE [--shape lorentzian|gaussian] [--fwhm W]\n"
    "                         [--scale S]\n"
    "Shows the molecule of FILE as a ball-and-stick picture: an XYZ or PDB file,\n"
    "a Gaussian, ORCA, Q-Chem, Psi4, GAMESS-US, Firefly or NWChem output, an\n"
    "ORCA .hess file, a Gaussian formatted checkpoint, a Molden file, an MDL\n"
    "molfile or SD file, a MOL2 or a Tinker XYZ file, a PDBx/mmCIF file, each\n"
    "also gzip-compressed; the file's content tells its type.\n"
    "\n"
    "  --convert IN OUT      read IN (its geometry and its normal modes) and write\n"
    "                        OUT, named .xyz (the geometry; every frame of a file\n"
    "                        of several, titled frame k of N energy=E) or .molden\n"
    "                        (geometry and modes), with no window; OUT is\n"
    "                        replaced whole.\n"
    "                        Exits 0, or 1 with the reason on standard error\n"
    "  --spectrum OUT FILE   write the IR spectrum of FILE's normal modes with no\n"
    "                        window: OUT named .csv (header wavenumber,intensity and\n"
    "                        one row per whole wavenumber, intensities in km/mol\n"
    "                        per cm-1), .png or .svg (the plot of Vibration,\n"
    "                        Spectrum).\n"
    "                        --shape lorentzian (default) or gaussian line shape of\n"
    "                        unit area, --fwhm its full width at half maximum in\n"
    "                        cm-1 (default 10), --scale the frequency scale factor\n"
    "                        (default 1). Exits 0, or 1 with the reason on standard\n"
    "                        error\n"
    "  --render OUT          write the picture (.png, .svg) or a movie of a normal\n"
    "                        mode (.gif, .mp4) of FILE to OUT, with no window\n"
    "  --size WxH            the picture's size in pixels (default 1000x800)\n"
    "  --rotate AX,AY,AZ     turn the first view by degrees about x, y and z\n"
    "  --zoom F              the first view's scale times F\n"
    "  --stereo              the stereo pair side by side, each half the width\n"
    "  --style flat|shaded   flat discs or shaded spheres (as Options, Plot has it)\n"
    "  --labels on|off       atom labels\n"
    "  --background white|transparent\n"
    "                        the picture's background (transparent: .png)\n"
    "  --mode N              the movie's normal mode, as numbered in the mode list\n"
    "                        (and the mode of --arrows)\n"
    "  --frames F            frames of the movie's one cycle (default 24)\n"
    "  --amplitude A         the movie's amplitude in angstrom, or\n"
    "  --temperature T       the classical amplitude at T kelvin, or\n"
    "  --quantum V           the amplitude of vibrational quantum number V, or\n"
    "  --quantum-temperature T\n"
    "                        the quantum r.m.s. amplitude at T kelvin\n"
    "  --motion mode|thermal one mode's cycle, or all modes at once with their\n"
    "                        thermal amplitudes (--temperature or\n"
    "                        --quantum-temperature); thermal motion has no cycle,\n"
    "                        so its movie does not loop seamlessly\n"
    "  --seconds S           a thermal movie's length: F frames over S seconds\n"
    "                        (default F / 20, the window's pace)\n"
    "  --arrows on|off       the mode's displacement drawn as arrows\n"
    "  Settings not given to --render come from kelvane.ini.\n"
    "\n"
    "  --help                show this help and exit\n"
    "  --version             show the version and exit\n";

const char kConvert[] = "--convert";
const char kRender[] = "--render";
const char kSpectrum[] = "--spectrum";

// The value of --shape, --fwhm or --scale into settings; false for a value it cannot take.
bool takeSpectrumValue(const char* option, const char* value, SpectrumSettings& settings) {
    if (std::strcmp(option, "--shape") == 0) {
        if (std::strcmp(value, "lorentzian") == 0)
            settings.shape = SpectrumShape::Lorentzian;
        else if (std::strcmp(value, "gaussian") == 0)
            settings.shape = SpectrumShape::Gaussian;
        else
            return false;
        return true;
    }
    const bool fwhm = std::strcmp(option, "--fwhm") == 0;
    char* rest = nullptr;
    const double number = std::strtod(value, &rest);
    if (rest == value || *rest != '\0' || !(number >= (fwhm ? kFwhmMin : kScaleMin)) ||
        !(number <= (fwhm ? kFwhmMax : kScaleMax)))
        return false;
    (fwhm ? settings.fwhm : settings.scale) = number;
    return true;
}

// kelvane --spectrum OUT FILE [--shape S] [--fwhm W] [--scale S]: the words other than the
// option itself (after "--" only names). 2 for words it cannot take.
int spectrumCommand(int argc, char** argv, int end) {
    SpectrumSettings settings;
    std::vector<const char*> names;
    for (int j = 1; j < argc; ++j) {
        if (j == end || (j < end && std::strcmp(argv[j], kSpectrum) == 0))
            continue;
        if (!(j < end && argv[j][0] == '-' && argv[j][1] != '\0')) {
            names.push_back(argv[j]);
            continue;
        }
        const bool valued = std::strcmp(argv[j], "--shape") == 0 ||
                            std::strcmp(argv[j], "--fwhm") == 0 ||
                            std::strcmp(argv[j], "--scale") == 0;
        if (!valued || j + 1 >= end) {
            std::fprintf(stderr, "kelvane: %s '%s'\nTry 'kelvane --help'.\n",
                         valued ? "no value for" : "unknown option", argv[j]);
            return 2;
        }
        if (!takeSpectrumValue(argv[j], argv[j + 1], settings)) {
            std::fprintf(stderr, "kelvane: bad value '%s' for %s\nTry 'kelvane --help'.\n",
                         argv[j + 1], argv[j]);
            return 2;
        }
        ++j;
    }
    if (names.size() != 2) {
        std::fputs("kelvane: --spectrum takes OUT and FILE\nTry 'kelvane --help'.\n", stderr);
        return 2;
    }
    const auto write = [&] { return writeSpectrumFile(names[0], names[1], settings, std::cerr); };
    // The plot's text needs Qt, headless; a .csv is written without it.
    const bool picture =
        text::endsWithNoCase(names[0], ".png") || text::endsWithNoCase(names[0], ".svg");
    return picture ? StartHeadless(argv[0], write) : write();
}

bool hasWord(char** argv, int end, const char* word) {
    for (int i = 1; i < end; ++i)
        if (std::strcmp(argv[i], word) == 0)
            return true;
    return false;
}

// The words other than the option at `option` and the "--" at `end`; 2 and a
// message for an option among them.
int commandWords(int argc, char** argv, int option, int end, std::vector<const char*>& words) {
    for (int j = 1; j < argc; ++j) {
        if (j == option || j == end)
            continue;
        if (j < end && argv[j][0] == '-' && argv[j][1] != '\0') {
            std::fprintf(stderr, "kelvane: unknown option '%s'\nTry 'kelvane --help'.\n", argv[j]);
            return 2;
        }
        words.push_back(argv[j]);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const int end = optionsEnd(argc, argv);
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
        if (commandWords(argc, argv, i, end, names) != 0)
            return 2;
        if (names.size() != 2) {
            std::fputs("kelvane: --convert takes IN and OUT\nTry 'kelvane --help'.\n", stderr);
            return 2;
        }
        return convertFile(names[0], names[1], std::cerr);
    }
    // A spectrum file needs no window.
    for (int i = 1; i < end; ++i)
        if (std::strcmp(argv[i], kSpectrum) == 0)
            return spectrumCommand(argc, argv, end);
    // --render draws with Qt but without a window or a display.
    if (hasWord(argv, end, kRender)) {
        const std::vector<std::string> words(argv + 1, argv + end);
        const std::vector<std::string> files(argv + std::min(end + 1, argc), argv + argc);
        return StartHeadless(argv[0], [&] { return renderMain(words, files); });
    }
    return StartWindows(argc, argv, WinMain);
}
