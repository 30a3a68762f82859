#pragma once

// GAMESS-US (2014 to 2024) and Firefly 8 output: the geometry from the last "COORDINATES OF
// ALL ATOMS ARE (ANGS)" block or the "COORDINATES (BOHR)" block of the input; the modes from
// the last "NORMAL COORDINATE ANALYSIS" (its rotations and translations left out).

#include <istream>

#include "model/molecule.h"
#include "readers/results.h"

struct TVibration;

// Result codes as for every structure reader: 0 read, 1 out of memory, 4 no geometry block or a
// damaged one (the report names its line). A failure leaves the molecule without atoms.
int ReadGamessOutput(TMolecule& molecule, std::istream& in, ReadReport& report);

// The modes for the molecule, as replaceModes takes them: 4 without a section of modes, with a
// damaged one or with those of another molecule.
int ReadGamessOutputModes(TVibration& vibration, const TMolecule& molecule, std::istream& in,
                          ReadReport& report);
