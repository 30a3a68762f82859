#pragma once

#include <cstdint>
#include <iosfwd>

#include "readers/results.h"

class TFrames;
class TMolecule;

// Each reader replaces the atoms of the molecule with those of the file and leaves the bonds
// empty (TMolecule::GenerateBonds finds them). A read that fails leaves no atoms and no bonds.
// Counts beyond MaxAtoms, or negative, give ReadNoMemory, and so does a molecule memory cannot
// hold. The readers take the stream in large blocks: afterwards its position is not
// that of the last line read. Each reader also comes with a ReadReport, which receives the
// reason of a failure and the line where the format went wrong.

// XYZ file: count, title line, one atom per line (symbol or element number, x, y, z; D and T
// are hydrogen; an index column before a symbol is skipped). Lines keep their first
// 128 characters. Returns 0, 1 or 4 (a first line without a count, or an atom
// line missing or blank).
int ReadXYZ(TMolecule& molecule, std::istream& in);
int ReadXYZ(TMolecule& molecule, std::istream& in, ReadReport& report);

// PDB file: "ATOM  " and "HETATM" records, counted by the first "MASTER" record. Without that
// record, with a count that differs from the records, and in a file of several models, the
// records of the first model are read instead (up to "ENDMDL" or "END"). The element comes from
// columns 77-78 where they name one, else from the atom name. Lines keep their first
// 80 characters. Reads the stream more than once, so it must be able to seek back to where it
// stood. Returns 0, 1, 3 or 5 (3 and 5 only for a file without coordinate records), and 4 for
// a stream that cannot seek back.
int ReadPDB(TMolecule& molecule, std::istream& in);
int ReadPDB(TMolecule& molecule, std::istream& in, ReadReport& report);

// Gaussian output: the last geometry table headed "Standard orientation:", or the tables of the
// current layout when there is none (readers/gaussian.h). Reads the stream twice, like ReadPDB.
// Returns 0, 1 or 4.
int ReadGaussianOutput(TMolecule& molecule, std::istream& in);
int ReadGaussianOutput(TMolecule& molecule, std::istream& in, ReadReport& report);

// Opens fileName and reads it with the reader of type (InputXYZ, InputPDB, InputGaussianOutput,
// or one of the small-molecule formats: readers/molfile.h, mol2.h, tinker.h). With
// ChemistryInfo::BondsFromFile on, a PDB file's "CONECT" records add their bonds
// (readers/pdbconect.h). The molecule's atoms and bonds are replaced only when the read
// succeeds; any failure leaves them as they were. A file that cannot be opened gives 2 (the
// report holds the system's reason), another type gives 4, and so does a file that is not text
// (NUL bytes among its first kTextProbe bytes).
// The other programs' types (readers/formats.h) and PDBx/mmCIF (readers/mmcif.h) are read by
// their readers too. A gzip-compressed file reads as its content (readers/input.h); compressed
// data that fails gives 4 with its reason, and a read cancelled through the thread's
// ReadControlScope gives ReadCancelled.
int ReadMolecule(int type, TMolecule& molecule, const char* fileName);
int ReadMolecule(int type, TMolecule& molecule, const char* fileName, ReadReport& report);
// The same, and every structure the file holds into frames (model/frames.h, readers/trajectory.h),
// frames.Opening the one left in molecule: the first frame of an XYZ, PDB, SD or MOL2 file, the
// last geometry of a quantum-chemistry output. frames.Note tells what reading left out (a last
// frame cut short). A quantum-chemistry output that ends inside its last geometry table, which
// the overloads above refuse, opens here at the geometry before it. frames is replaced only when
// the read succeeds.
int ReadMolecule(int type, TMolecule& molecule, const char* fileName, ReadReport& report,
                 TFrames& frames);

// Element number of a symbol text: the leading number when text starts with a digit (cut to
// 16 bits); otherwise the entry of the element table whose symbol equals the first letter in
// upper case followed by a second letter in lower case (a blank first character takes the
// second character alone, as in a PDB atom name); 0 for an empty symbol, 104 when none matches.
int16_t ElementFromSymbol(const char* text);
