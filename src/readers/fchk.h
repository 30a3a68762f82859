#pragma once

// Gaussian formatted checkpoint files (.fchk, .fch), as Gaussian and Q-Chem write them: a title
// line, a line of job type, method and basis, then sections, each a header of the name
// (columns 1-40), the type (column 44: I integer, R real, C and H text, L logical) and either
// one value or "N=" and the count of values that follow on their own lines.

#include <istream>

#include "model/molecule.h"
#include "readers/results.h"

struct TVibration;

// The geometry from "Atomic numbers" and "Current cartesian coordinates" (bohr). Result codes
// as for every structure reader: 0 read, 1 out of memory, 4 a section missing, short or of
// another size than "Number of atoms" says (the report names the line).
int ReadFchk(TMolecule& molecule, std::istream& in, ReadReport& report);

// The modes from "Vib-E2" (frequencies, reduced masses, force constants, IR intensities, and
// Raman activities when the job computed them, nModes values each) and "Vib-Modes" (unit
// Cartesian displacement vectors, 3n values per mode). A file without them leaves the modes as
// they were; a damaged one, or one for another molecule, leaves none.
int ReadFchkModes(TVibration& vibration, const TMolecule& molecule, std::istream& in,
                  ReadReport& report);
