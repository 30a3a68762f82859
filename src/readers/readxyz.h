#pragma once

#include <cstdint>
#include <iosfwd>

class TMolecule;

// Result codes of the structure readers (and of the normal-mode reader).
constexpr int ReadSuccess = 0;
constexpr int ReadNoMemory = 1;     // the atom or bond array cannot be allocated
constexpr int ReadCannotOpen = 2;   // the file cannot be opened
constexpr int ReadNoMaster = 3;     // a PDB file without a "MASTER" record
constexpr int ReadBadFormat = 4;    // unknown input type, or a section missing or inconsistent
constexpr int ReadCountDiffers = 5; // PDB coordinate records differ from the "MASTER" count

// Input types, as FileParameters::Type holds them.
constexpr int InputXYZ = 0;
constexpr int InputPDB = 1;
constexpr int InputGaussianOutput = 2;

// Each reader replaces the atoms of the molecule with those of the file and leaves the bonds
// empty (TMolecule::GenerateBonds finds them). A read that fails leaves no atoms and no bonds.
// Counts that do not fit the molecule's 16-bit atom count (above 32767, or negative) give
// ReadNoMemory. The readers take the stream in large blocks: afterwards its position is not
// that of the last line read.

// XYZ file: count, title line, one atom per line (symbol or element number, x, y, z).
// Returns 0, 1 or 4 (a first line without a count).
int ReadXYZ(TMolecule& molecule, std::istream& in);

// PDB file: "ATOM  " and "HETATM" records, counted by the first "MASTER" record. Reads the
// stream twice, so it must be able to seek back to where it stood. Returns 0, 1, 3 or 5 (and 4
// for a stream that cannot seek back).
int ReadPDB(TMolecule& molecule, std::istream& in);

// Gaussian output: the last geometry table headed "Standard orientation:". Reads the stream
// twice, like ReadPDB. Returns 0, 1 or 4.
int ReadGaussianOutput(TMolecule& molecule, std::istream& in);

// Opens fileName and reads it with the reader of type (InputXYZ, InputPDB or
// InputGaussianOutput). A file that cannot be opened gives 2 and leaves the molecule as it was;
// otherwise the molecule's old atoms and bonds are released first, and another type gives 4.
int ReadMolecule(int type, TMolecule& molecule, const char* fileName);

// Element number of a symbol text: the leading number when text starts with a digit (cut to
// 16 bits); otherwise the entry of the element table whose symbol equals the first letter in
// upper case followed by a second letter in lower case (a blank first character takes the
// second character alone, as in a PDB atom name); 0 for an empty symbol, 104 when none matches.
int16_t ElementFromSymbol(const char* text);
