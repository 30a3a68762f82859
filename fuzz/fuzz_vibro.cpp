// Normal-mode reader on any bytes. The input's first line holds the atom count of the molecule
// the modes are read for; the rest is the output file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "model/molecule.h"
#include "readers/readvibr.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void CheckTables(const TVibration& v, int atoms) {
    const std::size_t modes = static_cast<std::size_t>(v.nModes);
    Check(v.nModes >= 0);
    Check(v.Displacement.size() == modes * static_cast<std::size_t>(atoms));
    Check(v.ModeName.size() == modes && v.Frequency.size() == modes &&
          v.ForceConstant.size() == modes);
    Check(v.nModes == 0 ? v.CurrentMode == 0 : v.CurrentMode >= 0 && v.CurrentMode < v.nModes);
    for (const auto& name : v.ModeName) {
        Check(name[20] == '\0');
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\n');
    int atoms = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(end, 6) && i < input.size(); ++i) {
        if (input[i] >= '0' && input[i] <= '9') {
            atoms = atoms * 10 + (input[i] - '0');
        }
    }
    TMolecule molecule;
    if (!molecule.allocate(atoms)) {
        return 0;
    }
    const std::string file = end == std::string::npos ? std::string() : input.substr(end + 1);

    TVibration v;
    std::istringstream in(file);
    const int code = ReadGaussianVibro(v, molecule, in);
    Check(code == ReadSuccess || code == ReadNoMemory || code == ReadBadFormat);
    if (code == ReadSuccess) {
        CheckTables(v, atoms);
    } else {
        Check(v.nModes == 0 && v.Displacement.empty() && v.ModeName.empty());
    }

    // A second read into tables that already hold modes, with the last one selected.
    std::istringstream again(file);
    const int32_t before = v.nModes;
    v.CurrentMode = before > 0 ? before - 1 : 0;
    const int second = ReadGaussianVibro(v, molecule, again);
    Check(second == code);
    Check(v.nModes == before);
    CheckTables(v, atoms);
    return 0;
}
