#pragma once

#include <iosfwd>

#include "readers/results.h"

class TMolecule;

// MDL molfile and SD file, V2000 and V3000. An SD file is a series of molfiles, each record ended
// by a "$$$$" line; a molfile alone is an SD file of one record. Each record gives its atoms and
// its bonds (FileBonds All; None without bonds); the title is the record's first line. The property
// block and the SD data items are not read. A bond to an atom the record does not hold is a format
// error with its line. Returns 0, 1 or 4, as the other readers (readers/readxyz.h).
int ReadMolfile(TMolecule& molecule, std::istream& in, ReadReport& report);
// Record k (0 for the first) of an SD file; 4 when the file holds k records or fewer.
int ReadMolfileRecord(TMolecule& molecule, std::istream& in, long record, ReadReport& report);
