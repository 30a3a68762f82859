#pragma once

#include <iosfwd>

#include "readers/results.h"

class TMolecule;

// The bonds of a PDB file's "CONECT" records, for the molecule ReadPDB read from the same
// stream (in standing where ReadPDB started). Those atoms are the file's first coordinate
// records ("ATOM  ", "HETATM"), whose serial numbers (columns 7-11) the records name. The
// bonds go into the molecule, which keeps its atoms, as bonds beside those the radii give
// (FileBonds Further); a file without such records leaves FileBonds None. Serials past 99,999
// are read as hybrid-36 ("A0000" is 100,000). A bond to a serial number none of those atoms
// carries is a format error with its line, and the molecule is then emptied; but in a file
// whose atoms' serials are not all distinct numbers (wrapped at 100,000, starred, blank), the
// bonds to serials that name no single atom are left out and the others kept. Returns 0 or 4.
int ReadPDBConect(TMolecule& molecule, std::istream& in, ReadReport& report);
