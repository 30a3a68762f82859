// Reading speed of the structure readers on 32,767-atom files held in memory, in the forms
// each reader takes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

#include "model/molecule.h"
#include "readers/mol2.h"
#include "readers/molfile.h"
#include "readers/readxyz.h"
#include "readers/tinker.h"

namespace {

constexpr int Atoms = 32767;
const char* const Symbols[] = {"C", "N", "O", "H", "S", "Fe"};

float coordinate(int i, int axis) {
    return static_cast<float>((i * (7 + axis * 3)) % 2000) * 0.0731f - 70.0f;
}

std::string xyzFile() {
    std::string s = std::to_string(Atoms) + "\nsynthetic benchmark molecule\n";
    char line[96];
    for (int i = 0; i < Atoms; ++i) {
        std::snprintf(line, sizeof line, "%-2s %12.6f %12.6f %12.6f\n", Symbols[i % 6],
                      coordinate(i, 0), coordinate(i, 1), coordinate(i, 2));
        s += line;
    }
    return s;
}

std::string pdbFile(bool master = true) {
    std::string s = "HEADER    SYNTHETIC BENCHMARK MOLECULE\n";
    char line[96];
    for (int i = 0; i < Atoms; ++i) {
        std::snprintf(line, sizeof line,
                      "ATOM  %5d %-4s ALA A%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n",
                      i % 100000, i % 6 == 5 ? "FE" : (std::string(" ") + Symbols[i % 6]).c_str(),
                      i / 10 % 10000, coordinate(i, 0), coordinate(i, 1), coordinate(i, 2),
                      Symbols[i % 6]);
        s += line;
    }
    // The reader takes the count from columns 52-57, so it is placed there rather than in the
    // standard 51-55, which could not hold more than 9999 here.
    std::snprintf(line, sizeof line, "MASTER    %40s %5d\n", "", Atoms);
    return s + (master ? line : "") + "END\n";
}

std::string gaussianFile() {
    const std::string rule = " " + std::string(58, '-') + "\n";
    std::string s = "                   Standard orientation:\n" + rule +
                    " Center     Atomic              Coordinates (Angstroms)\n"
                    " Number     Number             X           Y           Z\n" +
                    rule;
    char line[96];
    for (int i = 0; i < Atoms; ++i) {
        std::snprintf(line, sizeof line, "%5d %10d %15.6f %11.6f %11.6f\n", i + 1, 1 + i % 20,
                      coordinate(i, 0), coordinate(i, 1), coordinate(i, 2));
        s += line;
    }
    return s + rule + " Normal termination of Gaussian\n";
}

// The same geometry as current Gaussian versions print it, once in input and once in standard
// orientation.
std::string gaussianCurrentFile() {
    const std::string rule = " " + std::string(69, '-') + "\n";
    const std::string header =
        rule +
        " Center     Atomic      Atomic             Coordinates (Angstroms)\n"
        " Number     Number       Type             X           Y           Z\n" +
        rule;
    std::string atoms;
    char line[96];
    for (int i = 0; i < Atoms; ++i) {
        std::snprintf(line, sizeof line, "%7d %10d %11d %15.6f %11.6f %11.6f\n", i + 1, 1 + i % 20,
                      0, coordinate(i, 0), coordinate(i, 1), coordinate(i, 2));
        atoms += line;
    }
    const std::string input = std::string(26, ' ') + "Input orientation:" + std::string(26, ' ');
    const std::string standard =
        std::string(25, ' ') + "Standard orientation:" + std::string(25, ' ');
    return input + "\n" + header + atoms + rule + "\n" + standard + "\n" + header + atoms + rule +
           " Normal termination of Gaussian 16\n";
}

void run(benchmark::State& state, const std::string& text,
         int (*reader)(TMolecule&, std::istream&)) {
    std::istringstream in(text);
    TMolecule m;
    for (auto _ : state) {
        in.clear();
        in.seekg(0);
        if (reader(m, in) != ReadSuccess || m.nAtoms != Atoms) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(m.Atoms.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

void BM_ReadXYZ(benchmark::State& state) {
    static const std::string text = xyzFile();
    run(state, text, ReadXYZ);
}

void BM_ReadPDB(benchmark::State& state) {
    static const std::string text = pdbFile();
    run(state, text, ReadPDB);
}

// Written by a structure library: no "MASTER" record, so the first model is read.
void BM_ReadPDBWithoutMaster(benchmark::State& state) {
    static const std::string text = pdbFile(false);
    run(state, text, ReadPDB);
}

void BM_ReadGaussianOutput(benchmark::State& state) {
    static const std::string text = gaussianFile();
    run(state, text, ReadGaussianOutput);
}

void BM_ReadGaussianCurrentLayout(benchmark::State& state) {
    static const std::string text = gaussianCurrentFile();
    run(state, text, ReadGaussianOutput);
}

// The small-molecule formats, with their bonds: a chain through every atom and a ring bond
// from every tenth atom to the one five before it. A V2000 record holds at most 999 atoms, so
// its file is a SD file of that many atoms in the first record; the others hold every atom.
template <typename Line>
std::string
bondedFile(int atoms, const std::string& head, const Line& atomLine, const std::string& bondHead,
           const std::function<std::string(int, int, int)>& bondLine, const std::string& tail) {
    std::string s = head;
    for (int i = 0; i < atoms; ++i)
        s += atomLine(i);
    s += bondHead;
    int n = 0;
    for (int i = 1; i < atoms; ++i) {
        s += bondLine(++n, i, i + 1);
        if (i % 10 == 0)
            s += bondLine(++n, i - 5, i);
    }
    return s + tail;
}

int chainBonds(int atoms) {
    return atoms - 1 + (atoms - 1) / 10;
}

std::string molfileV2000() {
    constexpr int atoms = 999;
    char line[96];
    std::snprintf(line, sizeof line, "%3d%3d  0  0  0  0  0  0  0  0999 V2000\n", atoms,
                  chainBonds(atoms));
    return bondedFile(
        atoms, std::string("bench\n  synthetic\n\n") + line,
        [](int i) {
            char l[96];
            std::snprintf(l, sizeof l,
                          "%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0\n",
                          coordinate(i, 0), coordinate(i, 1), coordinate(i, 2), Symbols[i % 6]);
            return std::string(l);
        },
        "",
        [](int, int a, int b) {
            char l[32];
            std::snprintf(l, sizeof l, "%3d%3d  1  0  0  0  0\n", a, b);
            return std::string(l);
        },
        "M  END\n$$$$\n");
}

std::string molfileV3000() {
    return bondedFile(
        Atoms,
        "bench\n  synthetic\n\n  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\n"
        "M  V30 COUNTS " +
            std::to_string(Atoms) + " " + std::to_string(chainBonds(Atoms)) +
            " 0 0 0\nM  V30 BEGIN ATOM\n",
        [](int i) {
            char l[96];
            std::snprintf(l, sizeof l, "M  V30 %d %s %.4f %.4f %.4f 0\n", i + 1, Symbols[i % 6],
                          coordinate(i, 0), coordinate(i, 1), coordinate(i, 2));
            return std::string(l);
        },
        "M  V30 END ATOM\nM  V30 BEGIN BOND\n",
        [](int n, int a, int b) {
            char l[64];
            std::snprintf(l, sizeof l, "M  V30 %d 1 %d %d\n", n, a, b);
            return std::string(l);
        },
        "M  V30 END BOND\nM  V30 END CTAB\nM  END\n");
}

std::string mol2File() {
    return bondedFile(
        Atoms,
        "@<TRIPOS>MOLECULE\nbench\n " + std::to_string(Atoms) + " " +
            std::to_string(chainBonds(Atoms)) + " 1 0 0\nSMALL\nNO_CHARGES\n\n@<TRIPOS>ATOM\n",
        [](int i) {
            char l[128];
            std::snprintf(l, sizeof l, "%7d %-4s%d %10.4f %10.4f %10.4f %s.3 1 MOL 0.0000\n", i + 1,
                          Symbols[i % 6], i % 1000, coordinate(i, 0), coordinate(i, 1),
                          coordinate(i, 2), Symbols[i % 6]);
            return std::string(l);
        },
        "@<TRIPOS>BOND\n",
        [](int n, int a, int b) {
            char l[64];
            std::snprintf(l, sizeof l, "%6d%6d%6d    1\n", n, a, b);
            return std::string(l);
        },
        "");
}

// Each atom lists its neighbours in the chain (every bond twice, as Tinker writes them).
std::string tinkerFile() {
    std::string s = std::to_string(Atoms) + "  synthetic benchmark molecule\n";
    char line[128];
    for (int i = 1; i <= Atoms; ++i) {
        int n = std::snprintf(line, sizeof line, "%6d  %-3s%12.6f%12.6f%12.6f%6d", i,
                              Symbols[(i - 1) % 6], coordinate(i, 0), coordinate(i, 1),
                              coordinate(i, 2), 1 + i % 20);
        if (i > 1)
            n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%6d", i - 1);
        if (i < Atoms)
            std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%6d", i + 1);
        s += line;
        s += "\n";
    }
    return s;
}

void runBonded(benchmark::State& state, const std::string& text, int atoms,
               int (*reader)(TMolecule&, std::istream&, ReadReport&)) {
    std::istringstream in(text);
    TMolecule m;
    for (auto _ : state) {
        in.clear();
        in.seekg(0);
        ReadReport report;
        if (reader(m, in, report) != ReadSuccess || m.nAtoms != atoms || m.nBonds == 0) {
            state.SkipWithError(("read failed: " + report.text()).c_str());
            break;
        }
        benchmark::DoNotOptimize(m.Bonds.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

void BM_ReadMolfileV2000(benchmark::State& state) {
    static const std::string text = molfileV2000();
    runBonded(state, text, 999, ReadMolfile);
}

void BM_ReadMolfileV3000(benchmark::State& state) {
    static const std::string text = molfileV3000();
    runBonded(state, text, Atoms, ReadMolfile);
}

void BM_ReadMOL2(benchmark::State& state) {
    static const std::string text = mol2File();
    runBonded(state, text, Atoms, ReadMOL2);
}

void BM_ReadTinkerXYZ(benchmark::State& state) {
    static const std::string text = tinkerFile();
    runBonded(state, text, Atoms, ReadTinkerXYZ);
}

BENCHMARK(BM_ReadXYZ)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPDB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPDBWithoutMaster)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadGaussianOutput)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadGaussianCurrentLayout)->Unit(benchmark::kMillisecond);
// Medians of repeated runs; MB/s is the bytes_per_second column.
BENCHMARK(BM_ReadMolfileV2000)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadMolfileV3000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadMOL2)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadTinkerXYZ)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
