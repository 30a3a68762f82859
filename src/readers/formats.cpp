/*
 * Hands an input type to its geometry or mode reader through one table of function pointers,
 * indexed by the type's distance from InputOrcaOutput. Both entry points test isFormatType before
 * indexing, so a type outside the range ends as ReadBadFormat with its number in the report and
 * the stream unread. Otherwise the chosen reader's result code is returned as it is.
 */
#include "readers/formats.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "readers/fchk.h"
#include "readers/gamess.h"
#include "readers/molden.h"
#include "readers/nwchem.h"
#include "readers/orca.h"
#include "readers/orcahess.h"
#include "readers/psi4.h"
#include "readers/qchem.h"
#include "readers/readxyz.h"

namespace {

struct FormatReaders {
    int (*Geometry)(TMolecule&, std::istream&, ReadReport&);
    int (*Modes)(TVibration&, const TMolecule&, std::istream&, ReadReport&);
};

// Indexed by type - InputOrcaOutput.
const FormatReaders kReaders[] = {
    {ReadOrcaOutput, ReadOrcaOutputModes},
    {ReadOrcaHessian, ReadOrcaHessianModes},
    {ReadFchk, ReadFchkModes},
    {ReadMolden, ReadMoldenModes},
    {ReadQChemOutput, ReadQChemOutputModes},
    {ReadPsi4Output, ReadPsi4OutputModes},
    {ReadGamessOutput, ReadGamessOutputModes},
    {ReadNWChemOutput, ReadNWChemOutputModes},
};
// Only the number of rows is checked here: two rows in the wrong order still compile, and each
// type would then run the other's reader.
static_assert(sizeof kReaders / sizeof kReaders[0] == InputSmallMoleculeFirst - InputOrcaOutput);

std::string unknown(int type) {
    return "Unknown input type " + std::to_string(type);
}

} // namespace

int16_t elementFromWord(std::string_view word) {
    // At most 7 characters go into the zeroed buffer, so a terminating zero remains; a longer word
    // is cut.
    char symbol[8] = {};
    std::memcpy(symbol, word.data(), std::min<std::size_t>(word.size(), sizeof symbol - 1));
    return ElementFromSymbol(symbol);
}

int readFormat(int type, TMolecule& molecule, std::istream& in, ReadReport& report) {
    if (!isFormatType(type))
        return report.fail(ReadBadFormat, unknown(type));
    return kReaders[type - InputOrcaOutput].Geometry(molecule, in, report);
}

int readFormatModes(int type, TVibration& vibration, const TMolecule& molecule, std::istream& in,
                    ReadReport& report) {
    if (!isFormatType(type))
        return report.fail(ReadBadFormat, unknown(type));
    return kReaders[type - InputOrcaOutput].Modes(vibration, molecule, in, report);
}
