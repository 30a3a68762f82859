// Geometry reader of the current Gaussian layout on any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "model/molecule.h"
#include "readers/gaussian.h"

// Runs one read over the whole input held in memory and aborts when the return code is not one of
// three expected values or the molecule's contents do not fit that code.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    TMolecule molecule;
    // The molecule starts with two atoms, so a failing read that leaves them in place is caught
    // below, where failure requires nAtoms to be 0.
    molecule.allocate(2);
    const int code = ReadGaussianCurrentGeometry(molecule, in);
    // A success with zero atoms counts as inconsistent; bonds are checked only after a failure.
    const bool consistent = static_cast<std::size_t>(molecule.nAtoms) == molecule.Atoms.size() &&
                            (code == ReadSuccess ? molecule.nAtoms > 0
                                                 : molecule.nAtoms == 0 && molecule.Bonds.empty());
    if ((code != ReadSuccess && code != ReadNoMemory && code != ReadBadFormat) || !consistent) {
        std::abort();
    }
    return 0;
}
