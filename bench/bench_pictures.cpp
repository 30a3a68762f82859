// Pictures and movies out, as medians: a 24-frame 600 x 600 GIF of one mode of a 50-atom
// molecule (in the process, and the whole program from start to exit on one core), a
// 4096 x 4096 PNG of the 32,767-atom lattice (in the process, flat and shaded, and --render from
// start to exit), --render of its SVG (with the file's size), the time Save Picture holds the
// window for a pane-sized picture of that lattice, and 1000 x 800 pictures with and without the
// mode's displacement arrows.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/kelvane.h"
#include "app/movie.h"
#include "app/picture.h"
#include "model/chemistr.h"
#include "model/molecule.h"
#include "molgen.h"
#include "platform/gdi_seams.h"
#include "readers/readvibr.h"
#include "settings/style.h"

namespace {

// MainMolecule as n atoms of the protein-like molecule with bonds, and one mode that moves
// every atom.
void ShowMolecule(int n, bool withMode) {
    MakeProtein(MainMolecule, n);
    MainMolecule.GenerateBonds();
    MoleculeLoaded = 1;
    Vibro.release();
    if (!withMode)
        return;
    Vibro.Molecule = &MainMolecule;
    Vibro.nModes = 1;
    for (int i = 0; i < MainMolecule.nAtoms; ++i)
        Vibro.Displacement.push_back(TPoint(0.1f * std::sin(i * 1.0f), 0.1f * std::cos(i * 0.7f),
                                            0.1f * std::sin(i * 0.3f)));
    Vibro.ModeName.push_back({});
    Vibro.ForceConstant.push_back(1.0f);
    Vibro.Frequency.push_back(1000.0f);
}

PictureView ViewOf(int width, int height, bool shaded = false) {
    MPlotStyle style;
    style.ShadedSpheres = shaded ? 1 : 0;
    return firstView(MainMolecule, style, false, width, height);
}

void BM_Gif50Atoms(benchmark::State& state) {
    ShowMolecule(50, true);
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/mode.gif";
    MovieRequest request;
    request.view = ViewOf(600, 600);
    request.view.style.LabelAtoms = 0;
    request.frames = 24;
    for (auto _ : state) {
        std::string reason;
        if (saveMovie(path, request, MovieProgress(), reason) != MovieResult::Written) {
            state.SkipWithError(reason.c_str());
            break;
        }
    }
}

// A PNG of the lattice at width x height: at 766 x 598, what Save Picture does after its dialog
// at the size of a pane of the window's first size.
void BM_LatticePng(benchmark::State& state, int width, int height, bool shaded) {
    MakeLattice(MainMolecule, 32767);
    MainMolecule.GenerateBonds();
    MoleculeLoaded = 1;
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/lattice.png";
    const PictureView view = ViewOf(width, height, shaded);
    for (auto _ : state) {
        Picture picture;
        std::string reason;
        if (!drawPicture(view, picture) || !writePng(path, picture, false, reason)) {
            state.SkipWithError("the picture could not be made");
            break;
        }
    }
}

// The program from start to exit, with no display: kelvane --render of the lattice to out
// (named by its type) at size, flat or shaded; the counter "MB" is the file's size.
void BM_RenderLatticeProcess(benchmark::State& state, const char* out, const char* size,
                             bool shaded) {
    QTemporaryDir folder;
    TMolecule molecule;
    MakeLattice(molecule, 32767);
    const std::string xyz = folder.path().toStdString() + "/lattice.xyz";
    {
        std::ofstream out(xyz);
        out << molecule.nAtoms << "\nlattice\n";
        char line[512];
        for (int i = 0; i < molecule.nAtoms; ++i) {
            const TAtom& a = molecule.Atoms[static_cast<size_t>(i)];
            std::snprintf(line, sizeof line, "%s %.5f %.5f %.5f\n",
                          ChemistryInfo::symbolOf(a.Element), a.x, a.y, a.z);
            out << line;
        }
    }
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                                std::string(KELVANE_PROGRAM) + " --render " +
                                folder.path().toStdString() + "/" + out + " --size " + size +
                                (shaded ? " --style shaded " : " --style flat ") + xyz;
    for (auto _ : state) {
        const int status = std::system(command.c_str());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("kelvane --render failed");
            break;
        }
    }
    std::ifstream written(folder.path().toStdString() + "/" + out,
                          std::ios::binary | std::ios::ate);
    state.counters["MB"] = static_cast<double>(written.tellg()) / 1e6;
}

// A 1000 x 800 picture of n atoms of the protein-like molecule with its mode, drawn with the
// mode's displacement arrows or without: what the arrows add to a picture's time.
void BM_PictureArrows(benchmark::State& state, int n, bool arrows) {
    ShowMolecule(n, true);
    PictureView view = ViewOf(1000, 800);
    view.vibration.Arrows = arrows ? 1 : 0;
    view.vibration.ArrowScale = 5.0f;
    // The first pictures of the process also make its memory and start its threads.
    for (int i = 0; i < 50; ++i) {
        Picture warm;
        drawPicture(view, warm);
    }
    const long long leftOut = HeldDrawingsLeftOut();
    for (auto _ : state) {
        Picture picture;
        if (!drawPicture(view, picture)) {
            state.SkipWithError("the picture could not be made");
            break;
        }
    }
    // Drawings a picture left out as hidden.
    state.counters["leftOut"] =
        static_cast<double>(HeldDrawingsLeftOut() - leftOut) /
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// A Gaussian frequency output of the molecule with three modes, in the layout of
// examples/water-freq.out (the modes' vectors by coordinate, atom and element).
std::string WriteModesFile(const QTemporaryDir& folder, const TMolecule& molecule) {
    const std::string path = folder.path().toStdString() + "/modes.out";
    std::ofstream out(path);
    out << " Entering Gaussian System, Link 0=g16\n ------------------------------\n"
           " #P HF/6-31G* FREQ\n ------------------------------\n\n benchmark molecule\n\n"
           "                   Standard orientation:\n"
           " ----------------------------------------------------------\n"
           " Center     Atomic              Coordinates (Angstroms)\n"
           " Number     Number             X           Y           Z\n"
           " ----------------------------------------------------------\n";
    char line[256];
    for (int i = 0; i < molecule.nAtoms; ++i) {
        const TAtom& a = molecule.Atoms[static_cast<size_t>(i)];
        std::snprintf(line, sizeof line, "%5d%11d%16.6f%12.6f%12.6f\n", i + 1, a.Element, a.x, a.y,
                      a.z);
        out << line;
    }
    out << " ----------------------------------------------------------\n\n"
           " Harmonic frequencies (cm**-1), IR intensities (KM/Mole),\n"
           " Raman scattering activities (A**4/AMU), Raman depolarization ratios,\n"
           " reduced masses (AMU), force constants (mDyne/A) and normal coordinates:\n"
           "                                  1         2         3\n"
           "                                  A         A         A\n"
           " Frequencies --         1001.0000 1502.0000 2003.0000\n"
           " Red. masses --            1.0000    1.0000    1.0000\n"
           " Frc consts  --            1.0000    2.0000    3.0000\n"
           " IR Inten    --            1.0000    1.0000    1.0000\n"
           " Coord Atom Element:\n";
    for (int i = 0; i < molecule.nAtoms; ++i)
        for (int c = 1; c <= 3; ++c) {
            std::snprintf(line, sizeof line, "%4d%4d%4d%10.5f%10.5f%10.5f\n", c, i + 1,
                          molecule.Atoms[static_cast<size_t>(i)].Element, 0.1 * std::sin(i + c),
                          0.1 * std::cos(i * c), 0.05 * c);
            out << line;
        }
    out << "\n Normal termination of Gaussian 16\n";
    return path;
}

// The program from start to exit, with no display, on one core where taskset is there:
// kelvane --render of a 24-frame 600 x 600 GIF of the first mode of a 50-atom molecule.
void BM_RenderGifProcess(benchmark::State& state) {
    QTemporaryDir folder;
    TMolecule molecule;
    MakeProtein(molecule, 50);
    const std::string modes = WriteModesFile(folder, molecule);
    const std::string oneCore =
        std::system("taskset -c 0 true >/dev/null 2>&1") == 0 ? "taskset -c 0 " : "";
    const std::string command = oneCore + "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                                std::string(KELVANE_PROGRAM) + " --render " +
                                folder.path().toStdString() +
                                "/mode.gif --size 600x600 --frames 24 " + modes;
    for (auto _ : state) {
        const int status = std::system(command.c_str());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("kelvane --render failed");
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const ChemistryInfo info; // the built-in radii, as the program sets them at start
    (void)info;
    for (auto* bench :
         {benchmark::RegisterBenchmark("Pictures/Gif24Frames600x600_50atoms", BM_Gif50Atoms),
          benchmark::RegisterBenchmark("Pictures/Png4096x4096_lattice32767", BM_LatticePng, 4096,
                                       4096, false),
          benchmark::RegisterBenchmark("Pictures/Png4096x4096_lattice32767_shaded", BM_LatticePng,
                                       4096, 4096, true),
          benchmark::RegisterBenchmark("Pictures/SavePicture766x598_lattice32767", BM_LatticePng,
                                       766, 598, false),
          benchmark::RegisterBenchmark("Pictures/RenderPngProcess4096x4096_lattice32767",
                                       BM_RenderLatticeProcess, "lattice.png", "4096x4096", false),
          benchmark::RegisterBenchmark("Pictures/RenderPngProcess4096x4096_lattice32767_shaded",
                                       BM_RenderLatticeProcess, "lattice.png", "4096x4096", true),
          benchmark::RegisterBenchmark("Pictures/RenderSvgProcess1000x800_lattice32767",
                                       BM_RenderLatticeProcess, "lattice.svg", "1000x800", false),
          benchmark::RegisterBenchmark("Pictures/RenderSvgProcess1000x800_lattice32767_shaded",
                                       BM_RenderLatticeProcess, "lattice.svg", "1000x800", true),
          benchmark::RegisterBenchmark("Pictures/RenderGifProcess600x600_50atoms",
                                       BM_RenderGifProcess),
          benchmark::RegisterBenchmark("Pictures/Picture1000x800_200atoms", BM_PictureArrows, 200,
                                       false),
          benchmark::RegisterBenchmark("Pictures/Picture1000x800_200atoms_arrows", BM_PictureArrows,
                                       200, true),
          benchmark::RegisterBenchmark("Pictures/Picture1000x800_11000atoms", BM_PictureArrows,
                                       11000, false),
          benchmark::RegisterBenchmark("Pictures/Picture1000x800_11000atoms_arrows",
                                       BM_PictureArrows, 11000, true)})
        bench->Unit(benchmark::kMillisecond)
            ->Repetitions(7)
            ->ReportAggregatesOnly(true)
            ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
