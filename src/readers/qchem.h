#pragma once

// Q-Chem output (versions 4 to 6): the geometry from the last "Standard Nuclear Orientation"
// block or, after it, the "Coordinates (Angstroms)" block of a converged optimisation; the
// modes from the last "VIBRATIONAL ANALYSIS" section that prints them.

#include <istream>

#include "model/molecule.h"
#include "readers/results.h"

struct TVibration;

// Result codes as for every structure reader: 0 read, 1 out of memory, 4 no geometry block or a
// damaged one (the report names its line). A failure leaves the molecule without atoms.
int ReadQChemOutput(TMolecule& molecule, std::istream& in, ReadReport& report);

// The modes for the molecule, as replaceModes takes them: 4 without a section of modes, with a
// damaged one or with those of another molecule.
int ReadQChemOutputModes(TVibration& vibration, const TMolecule& molecule, std::istream& in,
                         ReadReport& report);
