#pragma once

// Psi4 output (versions 1.2 to 1.9): the geometry from the last "Geometry (in Angstrom)" or
// "Geometry (in Bohr)" block; the modes from the last "Harmonic Vibrational Analysis" section.

#include <istream>

#include "model/molecule.h"
#include "readers/results.h"

struct TVibration;

// Result codes as for every structure reader: 0 read, 1 out of memory, 4 no geometry block or a
// damaged one (the report names its line). A failure leaves the molecule without atoms.
int ReadPsi4Output(TMolecule& molecule, std::istream& in, ReadReport& report);

// The modes for the molecule, as replaceModes takes them: 4 without a section of modes, with a
// damaged one or with those of another molecule.
int ReadPsi4OutputModes(TVibration& vibration, const TMolecule& molecule, std::istream& in,
                        ReadReport& report);
