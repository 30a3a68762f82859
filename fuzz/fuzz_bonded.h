// Shared by the fuzz targets of the readers that list bonds: feeds arbitrary bytes to one
// reader, asking for its first and its second record, and aborts when the molecule it leaves
// is inconsistent (an atom index outside the atoms, a pair out of order or twice, counts that
// disagree with the lists) or when its report does not fit its code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <sstream>
#include <string>

#include "model/molecule.h"
#include "readers/results.h"

inline void CheckBondedRead(int code, const TMolecule& m, const ReadReport& report) {
    if ((code == ReadSuccess) != report.Reason.empty() || report.Line < 0)
        std::abort();
    const bool counts = m.nAtoms >= 0 && m.Atoms.size() == static_cast<size_t>(m.nAtoms) &&
                        m.Bonds.size() == static_cast<size_t>(m.nBonds) &&
                        (code == ReadSuccess || (m.nAtoms == 0 && m.nBonds == 0));
    if (!counts || (m.nBonds > 0 && m.FileBonds == TFileBonds::None))
        std::abort();
    for (size_t i = 0; i < m.Bonds.size(); ++i) {
        const TBond& b = m.Bonds[i];
        if (b.Atom1 < 0 || b.Atom1 >= b.Atom2 || b.Atom2 >= m.nAtoms)
            std::abort();
        if (i > 0) {
            const TBond& a = m.Bonds[i - 1];
            if (a.Atom1 > b.Atom1 || (a.Atom1 == b.Atom1 && a.Atom2 >= b.Atom2))
                std::abort();
        }
    }
    for (const TAtom& a : m.Atoms)
        if (a.Label[6] != '\0')
            std::abort();
    if (m.Title[sizeof m.Title - 1] != '\0')
        std::abort();
}

inline int FuzzBondedReader(int (*read)(TMolecule&, std::istream&, long, ReadReport&),
                            const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (long record = 0; record < 2; ++record) {
        std::istringstream in(text);
        TMolecule m;
        ReadReport report;
        CheckBondedRead(read(m, in, record, report), m, report);
    }
    return 0;
}
