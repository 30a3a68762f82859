#pragma once

// ORCA's Hessian file (.hess): sections headed by "$name" lines, the first "$orca_hessian_file".
// The readers use "$atoms" (count, then "symbol mass x y z" in bohr), "$vibrational_frequencies"
// (count, then "i value"), "$normal_modes" (rows and columns, then the table as the output
// prints it), "$ir_spectrum" and "$raman_spectrum" (count, then one row of values per mode).

#include <istream>

#include "model/molecule.h"
#include "readers/results.h"

struct TVibration;

// The geometry from "$atoms". Result codes as for every structure reader: 0 read, 1 out of
// memory, 4 no such section or a damaged one (the report names the line).
int ReadOrcaHessian(TMolecule& molecule, std::istream& in, ReadReport& report);

// The modes: the vibrations of "$vibrational_frequencies" and "$normal_modes" (the leading
// translations and rotations left out, as for ORCA's output), the masses of "$atoms", the IR
// intensities (km/mol, ORCA 5 and later) and Raman activities. A file without the sections
// leaves the modes as they were; a damaged one, or one for another molecule, leaves none.
int ReadOrcaHessianModes(TVibration& vibration, const TMolecule& molecule, std::istream& in,
                         ReadReport& report);
