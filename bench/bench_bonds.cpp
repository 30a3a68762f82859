// Bond search on large molecules: the cell grid against the all-pairs loop it must reproduce.
// Prints the median time of each run and, per molecule, how many times faster the grid is, then
// the peak memory of the whole run. Besides real-density structures (a water box, a protein-like
// ball, a diamond lattice) and a liquid 5.8 times denser than water, it runs files no chemist
// writes: every atom at one point, every atom in a 1 angstrom cube, and a plain lattice at a bond
// tolerance of 10, where nearly every pair is within bonding distance.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "model/chemistr.h"
#include "model/molecule.h"
#include "molgen.h"

namespace {

enum Kind { Liquid, Diamond, Water, Protein, OnePoint, Cube, WideLattice, Kinds };
const char* const KindNames[Kinds] = {"liquid",    "diamond",  "water",         "protein",
                                      "one point", "1 A cube", "lattice tol 10"};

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
        MakeLattice(m, n);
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
        m.GenerateBondsAllPairs();
        benchmark::DoNotOptimize(m.Bonds.data());
    }
    state.counters["bonds"] = static_cast<double>(m.nBonds);
}

BENCHMARK(BM_Grid)
    ->ArgsProduct({{1000, 10000, 32767}, {Liquid, Diamond, Water, Protein}})
    ->ArgsProduct({{32767}, {OnePoint, Cube, WideLattice}})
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

// Keeps the median of every run so that the ratios can be printed at the end.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(OO_Tabular) {}
    std::map<std::string, double> medians; // "atoms:.../kind:..." -> ms, per method

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.aggregate_name == "median") {
                const std::string name = run.benchmark_name();
                medians[name] = run.GetAdjustedRealTime();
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
        for (const auto& [other, ms] : reporter.medians)
            if (other.rfind("BM_AllPairs/" + args, 0) == 0)
                pairsMs = ms;
        const size_t slash = args.find('/');
        const int kind = std::stoi(args.substr(args.find(':', slash) + 1));
        const std::string label = args.substr(6, slash - 6) + " atoms, " +
                                  (kind >= 0 && kind < Kinds ? KindNames[kind] : "?");
        std::printf("%-30s %10.3f %12.3f %10.1f\n", label.c_str(), gridMs, pairsMs,
                    pairsMs > 0 ? pairsMs / gridMs : 0.0);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory of the run: %.0f MB\n", static_cast<double>(usage.ru_maxrss) / 1024);
    benchmark::Shutdown();
    return 0;
}
