// Bond search on large molecules: the cell grid against the all-pairs loop it must reproduce.
// Prints the median time of each run and, per molecule, how many times faster the grid is (where
// the all-pairs loop searched every pair), then the peak memory of the whole run. Besides
// real-density structures (a water box, a protein-like ball, a diamond lattice) and a liquid 5.8
// times denser than water, it runs files no chemist writes: every atom at one point, every atom in
// a 1 angstrom cube, and a plain lattice at a bond tolerance of 10, where nearly every pair is
// within bonding distance; a pile of atoms without a radius at one point, where no pair bonds; and
// hydrogens too far apart to bond with one francium among them; and at a million atoms a water
// box, a simple cubic lattice, a point and a 1 angstrom cube. Then File Open's read and bond
// search of 32,767-atom files of the three input types, and of million-atom XYZ and PDB files.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "model/chemistr.h"
#include "model/molecule.h"
#include "molgen.h"
#include "readers/readxyz.h"

namespace {

enum Kind {
    Liquid,
    Diamond,
    Water,
    Protein,
    OnePoint,
    Cube,
    WideLattice,
    LonePile,
    SmallAndLarge,
    Lattice,
    Kinds
};
const char* const KindNames[Kinds] = {
    "liquid",   "diamond",        "water",         "protein",        "one point",
    "1 A cube", "lattice tol 10", "radius-0 pile", "H lattice + Fr", "lattice"};

// A random liquid of mixed H, C, N, O at about one atom per 1.2^3 cubic angstrom, or a diamond
// lattice of carbon with 1.54 angstrom bonds.
TMolecule makeMolecule(int n, int kind) {
    TMolecule m;
    switch (kind) {
    case Water:
        MakeWaterBox(m, n);
        return m;
    case Protein:
        MakeProtein(m, n);
        return m;
    case OnePoint:
        MakeCrowd(m, n, 0.0f);
        return m;
    case Cube:
        MakeCrowd(m, n, 1.0f);
        return m;
    case WideLattice:
    case Lattice:
        MakeLattice(m, n);
        return m;
    case SmallAndLarge: // hydrogens 0.70 angstrom apart, too far to bond, and one francium
        m.allocate(n);
        for (int i = 0; i < n; ++i) {
            TAtom& a = m.Atoms[static_cast<size_t>(i)];
            a.Element = i == 0 ? 87 : 1;
            a.x = 0.7f * static_cast<float>(i % 32);
            a.y = 0.7f * static_cast<float>(i / 32 % 32);
            a.z = 0.7f * static_cast<float>(i / 1024);
        }
        return m;
    case LonePile: // atoms without a radius at one point, which bond with no other, and a carbon
        MakeCrowd(m, n, 0.0f);
        for (size_t i = 1; i < m.Atoms.size(); ++i)
            m.Atoms[i].Element = 85;
        return m;
    default:
        break;
    }
    m.allocate(n);
    if (kind == Liquid) {
        std::mt19937 rng(42);
        const float side = static_cast<float>(std::cbrt(static_cast<double>(n)) * 1.2);
        std::uniform_real_distribution<float> coord(0.0f, side);
        const int16_t elements[] = {1, 1, 1, 1, 1, 6, 6, 6, 7, 8};
        std::uniform_int_distribution<int> pick(0, 9);
        for (TAtom& a : m.Atoms) {
            a.x = coord(rng);
            a.y = coord(rng);
            a.z = coord(rng);
            a.Element = elements[pick(rng)];
        }
        return m;
    }
    const double cell = 4.0 * 1.54 / std::sqrt(3.0);
    const double basis[8][3] = {{0, 0, 0},          {0, 0.5, 0.5},      {0.5, 0, 0.5},
                                {0.5, 0.5, 0},      {0.25, 0.25, 0.25}, {0.25, 0.75, 0.75},
                                {0.75, 0.25, 0.75}, {0.75, 0.75, 0.25}};
    const int perSide = static_cast<int>(std::ceil(std::cbrt(n / 8.0)));
    int i = 0;
    for (int cx = 0; cx < perSide && i < n; ++cx)
        for (int cy = 0; cy < perSide && i < n; ++cy)
            for (int cz = 0; cz < perSide && i < n; ++cz)
                for (int b = 0; b < 8 && i < n; ++b, ++i) {
                    TAtom& a = m.Atoms[static_cast<size_t>(i)];
                    a.x = static_cast<float>((cx + basis[b][0]) * cell);
                    a.y = static_cast<float>((cy + basis[b][1]) * cell);
                    a.z = static_cast<float>((cz + basis[b][2]) * cell);
                    a.Element = 6;
                }
    return m;
}

void setUp(benchmark::State& state, TMolecule& m) {
    const ChemistryInfo info;
    (void)info;
    ChemistryInfo::BondFudge = state.range(1) == WideLattice ? 10.0f : 1.12f;
    m = makeMolecule(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}

void BM_Grid(benchmark::State& state) {
    TMolecule m;
    setUp(state, m);
    for (auto _ : state) {
        m.GenerateBonds();
        benchmark::DoNotOptimize(m.Bonds.data());
    }
    state.counters["atoms"] = static_cast<double>(m.nAtoms);
    state.counters["bonds"] = static_cast<double>(m.nBonds);
}

void BM_AllPairs(benchmark::State& state) {
    TMolecule m;
    setUp(state, m);
    for (auto _ : state) {
        m.generateBondsAllPairs();
        benchmark::DoNotOptimize(m.Bonds.data());
    }
    state.counters["bonds"] = static_cast<double>(m.nBonds);
    // 1 when the loop stopped at the bond bound: it did not search all pairs.
    state.counters["stopped"] = m.bondLimitReached() ? 1 : 0;
}

BENCHMARK(BM_Grid)
    ->ArgsProduct({{1000, 10000, 32767}, {Liquid, Diamond, Water, Protein}})
    ->ArgsProduct({{32767}, {OnePoint, Cube, WideLattice, LonePile, SmallAndLarge}})
    ->ArgsProduct({{1000000}, {Water, Lattice, OnePoint, Cube}})
    ->ArgNames({"atoms", "kind"})
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_AllPairs)
    ->ArgsProduct({{1000, 10000, 32767}, {Liquid, Diamond, Water, Protein}})
    ->ArgsProduct({{32767}, {OnePoint, Cube, WideLattice}})
    ->ArgNames({"atoms", "kind"})
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// File Open's work on a 32,767-atom file held in memory: the reader of its type, then the bond
// search. The molecule is written in the three input types with the coordinates it has.
enum Format { XYZ, PDB, Gaussian, Formats };
const char* const FormatNames[Formats] = {"xyz", "pdb", "gaussian"};

std::string fileText(const TMolecule& m, int format) {
    std::string s;
    char line[2048]; // room for any float in %f
    const std::string rule = " " + std::string(58, '-') + "\n";
    if (format == XYZ)
        s = std::to_string(m.nAtoms) + "\nbenchmark molecule\n";
    else if (format == Gaussian)
        s = "                   Standard orientation:\n" + rule +
            " Center     Atomic              Coordinates (Angstroms)\n"
            " Number     Number             X           Y           Z\n" +
            rule;
    for (int i = 0; i < m.nAtoms; ++i) {
        const TAtom& a = m.Atoms[static_cast<size_t>(i)];
        const char* symbol = ChemistryInfo::symbolOf(a.Element);
        if (format == XYZ)
            std::snprintf(line, sizeof line, "%-2s %12.6f %12.6f %12.6f\n", symbol, a.x, a.y, a.z);
        else if (format == PDB)
            std::snprintf(line, sizeof line,
                          "HETATM%5d %-4s MOL A%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n",
                          i % 100000, symbol, i / 10 % 10000, a.x, a.y, a.z, symbol);
        else
            std::snprintf(line, sizeof line, "%5d %10d %15.6f %11.6f %11.6f\n", i + 1, a.Element,
                          a.x, a.y, a.z);
        s += line;
    }
    if (format == PDB) {
        // The reader takes the count from columns 52-57.
        std::snprintf(line, sizeof line, "MASTER    %40s %5d\nEND\n", "", m.nAtoms);
        s += line;
    } else if (format == Gaussian) {
        s += rule + " Normal termination of Gaussian\n";
    }
    return s;
}

void BM_Open(benchmark::State& state) {
    TMolecule generated;
    setUp(state, generated);
    const int format = static_cast<int>(state.range(2));
    const std::string text = fileText(generated, format);
    int (*const read[Formats])(TMolecule&, std::istream&) = {ReadXYZ, ReadPDB, ReadGaussianOutput};
    std::istringstream in(text);
    TMolecule m;
    for (auto _ : state) {
        in.clear();
        in.seekg(0);
        if (read[format](m, in) != 0 || m.nAtoms != generated.nAtoms) {
            state.SkipWithError("read failed");
            break;
        }
        m.GenerateBonds();
        benchmark::DoNotOptimize(m.Bonds.data());
    }
    state.counters["bonds"] = static_cast<double>(m.nBonds);
    state.counters["crowded"] = m.bondLimitReached() ? 1 : 0;
}

BENCHMARK(BM_Open)
    ->ArgsProduct({{32767},
                   {Water, Protein, OnePoint, Cube, WideLattice, LonePile, SmallAndLarge},
                   {XYZ, PDB, Gaussian}})
    ->ArgsProduct({{1000000}, {Water, Lattice, OnePoint, Cube}, {XYZ, PDB}})
    ->ArgNames({"atoms", "kind", "format"})
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// Keeps the median of every run so that the ratios can be printed at the end.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(OO_Tabular) {}
    std::map<std::string, double> medians; // "atoms:.../kind:..." -> ms, per method
    std::map<std::string, bool> stopped;   // runs that stopped at the bond bound

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.aggregate_name == "median") {
                const std::string name = run.benchmark_name();
                medians[name] = run.GetAdjustedRealTime();
                const auto found = run.counters.find("stopped");
                stopped[name] = found != run.counters.end() && found->second.value > 0.5;
            }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nmedian ms:                           grid    all pairs  all pairs / grid\n");
    for (const auto& [name, gridMs] : reporter.medians) {
        if (name.rfind("BM_Grid/", 0) != 0)
            continue;
        std::string args = name.substr(8);
        args = args.substr(0, args.find("/repeats"));
        double pairsMs = 0;
        bool pairsStopped = false;
        for (const auto& [other, ms] : reporter.medians)
            if (other.rfind("BM_AllPairs/" + args + "/", 0) == 0) {
                pairsMs = ms;
                pairsStopped = reporter.stopped[other];
            }
        const size_t slash = args.find('/');
        const int kind = std::stoi(args.substr(args.find(':', slash) + 1));
        const std::string label = args.substr(6, slash - 6) + " atoms, " +
                                  (kind >= 0 && kind < Kinds ? KindNames[kind] : "?");
        // No ratio where the all-pairs loop did not run, stopped at the bond bound before it
        // searched every pair, or took too little to time.
        if (pairsMs <= 0.0) {
            std::printf("%-30s %10.3f %12s %17s\n", label.c_str(), gridMs, "not run", "-");
        } else if (pairsStopped) {
            std::printf("%-30s %10.3f %12.3f %17s\n", label.c_str(), gridMs, pairsMs,
                        "- (stopped at bound)");
        } else if (pairsMs < 0.001 || gridMs < 0.001) {
            std::printf("%-30s %10.3f %12.3f %17s\n", label.c_str(), gridMs, pairsMs,
                        "- (too short)");
        } else {
            std::printf("%-30s %10.3f %12.3f %10.1f\n", label.c_str(), gridMs, pairsMs,
                        pairsMs / gridMs);
        }
    }
    std::printf("\nopen (read + bonds), median ms:\n");
    for (const auto& [name, ms] : reporter.medians) {
        if (name.rfind("BM_Open/", 0) != 0)
            continue;
        const size_t kindAt = name.find("kind:"), formatAt = name.find("format:");
        if (kindAt == std::string::npos || formatAt == std::string::npos)
            continue;
        const int kind = std::stoi(name.substr(kindAt + 5));
        const int format = std::stoi(name.substr(formatAt + 7));
        const int atoms = std::stoi(name.substr(name.find("atoms:") + 6));
        std::printf("%8d %-16s %-9s %10.3f\n", atoms,
                    kind >= 0 && kind < Kinds ? KindNames[kind] : "?",
                    format >= 0 && format < Formats ? FormatNames[format] : "?", ms);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory of the run: %.0f MB\n", static_cast<double>(usage.ru_maxrss) / 1024);
    benchmark::Shutdown();
    return 0;
}
