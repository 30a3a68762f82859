#pragma once

// NWChem output (versions 6 and 7): the geometry from the last "Output coordinates in
// angstroms" (or "in a.u.") block; the modes from the last "NORMAL MODE EIGENVECTORS IN
// CARTESIAN COORDINATES" (the projected ones, its rotations and translations left out).

#include <istream>

#include "model/molecule.h"
#include "readers/results.h"

struct TVibration;

// Result codes as for every structure reader: 0 read, 1 out of memory, 4 no geometry block or a
// damaged one (the report names its line). A failure leaves the molecule without atoms.
int ReadNWChemOutput(TMolecule& molecule, std::istream& in, ReadReport& report);

// The modes for the molecule, as replaceModes takes them: 4 without a section of modes, with a
// damaged one or with those of another molecule.
int ReadNWChemOutputModes(TVibration& vibration, const TMolecule& molecule, std::istream& in,
                          ReadReport& report);
