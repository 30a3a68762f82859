// Shared by the fuzz targets of the other programs' formats: feeds arbitrary bytes to a format's
// geometry reader and then to its mode reader, for the molecule read (or a water molecule when
// none was), and aborts when a molecule or a mode table is inconsistent: modes that do not fit
// the molecule, a success with a reason or a failure without one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz_structure.h"
#include "readers/readvibr.h"

inline void FuzzCheck(bool condition) {
    if (!condition)
        std::abort();
}

inline void FuzzCheckModes(const TVibration& v, const TMolecule& m, int code) {
    const std::size_t modes = v.nModes > 0 ? static_cast<std::size_t>(v.nModes) : 0;
    FuzzCheck(v.nModes >= 0);
    if (code != ReadSuccess) {
        FuzzCheck(modes == 0 || v.Molecule == nullptr);
        return;
    }
    FuzzCheck(v.Molecule == &m && modes > 0 && modes <= 3 * m.Atoms.size());
    FuzzCheck(v.Displacement.size() == modes * m.Atoms.size());
    FuzzCheck(v.ModeName.size() == modes && v.Frequency.size() == modes &&
              v.ForceConstant.size() == modes && v.ReducedMass.size() == modes);
    FuzzCheck(v.IRIntensity.empty() || v.IRIntensity.size() == modes);
    FuzzCheck(v.RamanActivity.empty() || v.RamanActivity.size() == modes);
    FuzzCheck(v.CurrentMode >= 0 && v.CurrentMode < v.nModes);
    for (const auto& name : v.ModeName)
        FuzzCheck(name[20] == '\0');
}

inline int FuzzFormat(int (*read)(TMolecule&, std::istream&, ReadReport&),
                      int (*readModes)(TVibration&, const TMolecule&, std::istream&, ReadReport&),
                      const uint8_t* data, size_t size) {
    FuzzStructureReader(read, data, size);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TMolecule m;
    ReadReport report;
    std::istringstream in(bytes);
    if (read(m, in, report) != ReadSuccess || m.nAtoms == 0 || m.nAtoms > 200) {
        // A water molecule, to read the modes of any bytes against.
        m.allocate(3);
        m.Atoms[0].Element = 8;
        m.Atoms[1].Element = m.Atoms[2].Element = 1;
        m.Atoms[1].y = 0.76f;
        m.Atoms[2].y = -0.76f;
        m.Atoms[1].z = m.Atoms[2].z = -0.47f;
    }
    TVibration v;
    v.CurrentMode = 5;
    std::istringstream modesIn(bytes);
    ReadReport modesReport;
    const int code = readModes(v, m, modesIn, modesReport);
    FuzzCheck(code == ReadSuccess || code == ReadNoMemory || code == ReadBadFormat);
    FuzzCheck((code == ReadSuccess) == modesReport.Reason.empty());
    FuzzCheckModes(v, m, code);
    return 0;
}
