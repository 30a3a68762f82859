// Reading speed of the structure readers on 32,767-atom files held in memory, in the forms
// each reader takes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "model/molecule.h"
#include "readers/readxyz.h"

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

BENCHMARK(BM_ReadXYZ)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPDB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPDBWithoutMaster)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadGaussianOutput)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadGaussianCurrentLayout)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
