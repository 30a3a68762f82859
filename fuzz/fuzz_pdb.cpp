// Feeds arbitrary bytes to ReadPDB and checks that the molecule stays consistent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "model/molecule.h"
#include "readers/readxyz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    TMolecule m;
    const int code = ReadPDB(m, in);
    // A nonzero code must come with an empty molecule, while a successful read may hold zero
    // atoms. Bonds have to be absent in both cases.
    const bool consistent = m.nAtoms >= 0 && m.Atoms.size() == static_cast<size_t>(m.nAtoms) &&
                            m.Bonds.empty() && m.nBonds == 0 && (code == 0 || m.nAtoms == 0);
    if (!consistent)
        std::abort();
    // Index 6 must hold the terminator, so a label has at most six characters.
    for (const TAtom& a : m.Atoms)
        if (a.Label[6] != '\0')
            std::abort();
    return 0;
}
