#pragma once

// Molden format (.molden, .mold, .molden_normal_modes, CP2K's -VIBRATIONS-1.mol): sections
// headed by a bracketed name, the first "[Molden Format]". The readers use "[Atoms]" (Angs or
// AU), "[GEOMETRIES] XYZ", "[FREQ]", "[FR-COORD]" (bohr), "[FR-NORM-COORD]" and "[INT]"; every
// other section is skipped.

#include <istream>
#include <ostream>

#include "model/molecule.h"
#include "readers/results.h"

struct TVibration;

// The geometry: "[Atoms]", else the last frame of "[GEOMETRIES] XYZ", else "[FR-COORD]". Result
// codes as for every structure reader: 0 read, 1 out of memory, 4 none of them or a damaged
// one (the report names the line).
int ReadMolden(TMolecule& molecule, std::istream& in, ReadReport& report);

// The modes: "[FREQ]" and "[FR-NORM-COORD]", with "[INT]" (IR intensity, then a Raman activity
// where a second column holds one). Files that list the translations and rotations too (3n
// vectors) lose the 6 (5 for a linear molecule) of the smallest frequencies. A file without
// the sections leaves the modes as they were; a damaged one, or one for another molecule,
// leaves none.
int ReadMoldenModes(TVibration& vibration, const TMolecule& molecule, std::istream& in,
                    ReadReport& report);

// Writes the molecule in the Molden format: "[Molden Format]", "[Atoms] Angs" and, when modes
// is given and holds modes for the molecule, "[FREQ]", "[FR-COORD]", "[FR-NORM-COORD]" and,
// where the modes have intensities, "[INT]".
void WriteMolden(std::ostream& out, const TMolecule& molecule, const TVibration* modes);
