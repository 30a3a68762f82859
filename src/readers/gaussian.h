#pragma once

// Gaussian output, everything the readers take from it: the geometry tables and the frequency
// sections, in the layout documented for the older versions and in the layouts Gaussian 98,
// 03, 09 and 16 print, and the Gaussian 98 output xtb writes for a frequency job ("g98.out").
// ReadGaussianOutput (readers/readxyz.h) and ReadGaussianVibro (readers/readvibr.h) are defined
// here too.

#include <istream>

#include "model/molecule.h"
#include "readers/results.h"

// Fills the molecule from the last "Standard orientation:" block of the current layout, or
// from the last "Input orientation:" block when there is none (jobs run with NoSymm), or from
// the last "Z-Matrix orientation:" block when there is neither. Reads from the stream's current
// position. Result codes as for every structure reader: 0 read, 1 out of memory, 4 no such
// block or a damaged one. Every failure leaves the molecule without atoms and bonds.
int ReadGaussianCurrentGeometry(TMolecule& molecule, std::istream& in);
int ReadGaussianCurrentGeometry(TMolecule& molecule, std::istream& in, ReadReport& report);
