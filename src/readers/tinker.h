#pragma once

#include <iosfwd>
#include <string_view>

#include "readers/results.h"

class TMolecule;

// Tinker XYZ file: a first line of the atom count and a title, an optional line of the periodic box
// (six numbers: a, b, c, alpha, beta, gamma), then one line per atom: its number, its force-field
// name, x, y, z, its atom type and the numbers of the atoms bonded to it (FileBonds All; None when
// no atom lists one). The element comes from the name: a capital and a small letter name a two-
// letter element ("Cl"), two capitals mostly the first letter's ("CA" is a carbon). A file of
// several structures (a Tinker archive) holds one such record after the other. A bond to an atom
// the record does not hold is a format error with its line. Returns 0, 1 or 4, as the other readers
// (readers/readxyz.h).
int ReadTinkerXYZ(TMolecule& molecule, std::istream& in, ReadReport& report);
// Record k (0 for the first); 4 when the file holds k records or fewer.
int ReadTinkerXYZRecord(TMolecule& molecule, std::istream& in, long record, ReadReport& report);

// Whether line is the atom line of atom number index in a record of count atoms: its name is no
// number, and every atom bonded to it lies within the count. Content detection tells Tinker XYZ
// from plain XYZ by its first atom lines (readers/filetype.h).
bool isTinkerAtomLine(std::string_view line, long long index, long long count);
// Whether line is a periodic box line: six numbers and nothing else.
bool isTinkerBoxLine(std::string_view line);
