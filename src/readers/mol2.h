#pragma once

#include <iosfwd>

#include "readers/results.h"

class TMolecule;

// Tripos MOL2 file: records that each start with "@<TRIPOS>MOLECULE" (its name, then the atom and
// bond counts), with the atoms of the "@<TRIPOS>ATOM" section and the bonds of the "@<TRIPOS>BOND"
// section (FileBonds All; None without bonds); other sections are passed over, and so are blank
// lines and comments ("#"). The element is the atom type up to its dot ("C.ar" is carbon). A bond
// to an atom the record does not hold is a format error with its line. Returns 0, 1 or 4, as the
// other readers (readers/readxyz.h).
int ReadMOL2(TMolecule& molecule, std::istream& in, ReadReport& report);
// Record k (0 for the first); 4 when the file holds k records or fewer.
int ReadMOL2Record(TMolecule& molecule, std::istream& in, long record, ReadReport& report);
