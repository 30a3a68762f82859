// Shared by the structure-reader fuzz targets: feeds arbitrary bytes to one reader and aborts
// when the molecule it leaves is inconsistent, or when its report does not fit its code (a
// failure without a reason, a success with one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <sstream>
#include <string>

#include "model/molecule.h"
#include "readers/results.h"

inline int FuzzStructureReader(int (*read)(TMolecule&, std::istream&, ReadReport&),
                               const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    TMolecule m;
    ReadReport report;
    const int code = read(m, in, report);
    if ((code == ReadSuccess) != report.Reason.empty() || report.Line < 0)
        std::abort();
    const bool consistent = m.nAtoms >= 0 && m.Atoms.size() == static_cast<size_t>(m.nAtoms) &&
                            m.Bonds.empty() && m.nBonds == 0 &&
                            (code == ReadSuccess || m.nAtoms == 0);
    if (!consistent)
        std::abort();
    for (const TAtom& a : m.Atoms)
        if (a.Label[6] != '\0')
            std::abort();
    return 0;
}
