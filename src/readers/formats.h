#pragma once

// The readers of the input types after XYZ, PDB and Gaussian output: ORCA output, ORCA's
// Hessian file, Gaussian formatted checkpoints and the Molden format; Q-Chem, Psi4, GAMESS-US
// (and Firefly) and NWChem outputs.

#include <cstdint>
#include <istream>
#include <string_view>

#include "model/molecule.h"
#include "readers/results.h"

struct TVibration;

// The element a word names, as ElementFromSymbol reads a symbol ("C", "Fe", "6").
int16_t elementFromWord(std::string_view word);

// Whether the type is one of them.
constexpr bool isFormatType(int type) {
    return type >= InputOrcaOutput && type < InputSmallMoleculeFirst;
}

// The geometry reader of the type; 4 for a type that is none of them.
int readFormat(int type, TMolecule& molecule, std::istream& in, ReadReport& report);
// The mode reader of the type; 4 for a type that is none of them.
int readFormatModes(int type, TVibration& vibration, const TMolecule& molecule, std::istream& in,
                    ReadReport& report);
