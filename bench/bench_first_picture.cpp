// From a file on disk to the first picture, as File Open does it: read the XYZ file, fit the
// pane's user area to the molecule, find the bonds, build the shapes and draw them into a
// 1000 x 800 pane through the program's off-screen picture. The files are a 32,767-atom
// lattice and an 11,000-atom protein-like molecule, written once to a temporary folder.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/kelvane.h"
#include "model/chemistr.h"
#include "model/molecule.h"
#include "molgen.h"
#include "platform/gdi.h"
#include "readers/readxyz.h"
#include "scene/convert.h"
#include "scene/frame.h"
#include "settings/style.h"

namespace {

constexpr int Width = 1000;
constexpr int Height = 800;

enum Kind { Protein, Lattice };

std::string WriteFile(const QTemporaryDir& folder, Kind kind) {
    TMolecule molecule;
    if (kind == Protein)
        MakeProtein(molecule, 11000);
    else
        MakeLattice(molecule, 32767);
    const std::string path =
        folder.path().toStdString() + (kind == Protein ? "/protein.xyz" : "/lattice.xyz");
    std::ofstream out(path);
    out << molecule.nAtoms << "\nbenchmark molecule\n";
    char line[512];
    for (const TAtom& a : molecule.Atoms) {
        std::snprintf(line, sizeof line, "%-2s %12.6f %12.6f %12.6f\n",
                      ChemistryInfo::symbolOf(a.Element), a.x, a.y, a.z);
        out << line;
    }
    return path;
}

const std::string& FileOf(Kind kind) {
    static QTemporaryDir folder;
    static const std::string paths[2] = {WriteFile(folder, Protein), WriteFile(folder, Lattice)};
    return paths[kind];
}

void BM_FirstPicture(benchmark::State& state, Kind kind) {
    // The built-in radii, as the program sets them at start: without them no atom bonds.
    const ChemistryInfo info;
    (void)info;
    ChemistryInfo::BondFudge = 1.12f;
    const std::string& path = FileOf(kind);
    HDC pane = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(pane, Width, Height);
    HBITMAP old = SelectObject(pane, bitmap);
    const RECT rc{0, 0, Width, Height};
    const MPlotStyle style;
    const TMatrix rotation(1.0f);
    int atoms = 0;
    int bonds = 0;
    for (auto _ : state) {
        TMolecule molecule;
        if (ReadMolecule(InputXYZ, molecule, path.c_str()) != ReadSuccess) {
            state.SkipWithError("the file could not be read");
            break;
        }
        MFrame frame;
        frame.setWCS(0, 0, Width, Height);
        const float c = static_cast<float>(static_cast<double>(molecule.OutsideRadius()) * 1.2);
        frame.setUCS(-c, c, c, -c);
        molecule.GenerateBonds();
        if (molecule.nBonds == 0) {
            state.SkipWithError("no bonds were found");
            break;
        }
        TShape* list = Molecule2Shape(molecule, style, rotation);
        if (list) {
            Shape2Screen(pane, rc, frame, list);
            list->delete_list();
        }
        atoms = molecule.nAtoms;
        bonds = molecule.nBonds;
    }
    state.counters["atoms"] = atoms;
    state.counters["bonds"] = bonds;
    SelectObject(pane, old);
    DeleteObject(bitmap);
    DeleteDC(pane);
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const struct {
        const char* name;
        Kind kind;
    } files[] = {{"FirstPicture/protein11000", Protein}, {"FirstPicture/lattice32767", Lattice}};
    for (const auto& f : files)
        benchmark::RegisterBenchmark(f.name, BM_FirstPicture, f.kind)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(7)
            ->ReportAggregatesOnly(true);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
