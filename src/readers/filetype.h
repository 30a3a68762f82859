#pragma once

#include <iosfwd>

// The input type a structure file shows in its first lines, for every file the program opens
// (from the file dialog, the command line or dropped on the window):
// - InputMolden, InputOrcaHessian: a first line that is not blank starting with the format's
//   first tag ("[Molden Format]", "$orca_hessian_file"; the case does not count);
// - InputGaussianFchk: a formatted checkpoint, whose third line is the header "Number of atoms"
//   with the type I in column 44;
// - InputOrcaOutput: the output of an ORCA run, known by its banner ("* O   R   C   A *");
// - InputQChemOutput, InputPsi4Output, InputGamessOutput, InputNWChemOutput: the outputs of
//   Q-Chem, Psi4, GAMESS-US or Firefly, and NWChem, each known by its banner ("Welcome to
//   Q-Chem", "Psi4: An Open-Source Ab Initio ...", "GAMESS VERSION =" or "Firefly version",
//   "Northwest Computational Chemistry Package (NWChem)");
// - InputGaussianOutput: the output of a Gaussian run, known by its banner ("Entering Gaussian
//   System", "Gaussian, Inc.") or by a geometry title ("Standard orientation:", "Input
//   orientation:");
// - InputPDB: a line that starts with a PDB record name ("HEADER", "CRYST1", "ATOM  ",
//   "HETATM", ...);
// - InputMolfile: an MDL molfile or SD file, whose fourth line (the counts line) names its
//   version, "V2000" or "V3000";
// - InputMOL2: a line that starts with "@<TRIPOS>MOLECULE";
// - InputTinkerXYZ: an XYZ file whose first atom lines have the Tinker layout (numbered atoms
//   with their type and bonded atoms; readers/tinker.h);
// - InputMmCIF: a CIF file, whose first line that is neither blank nor a comment ("#") starts
//   its first data block ("data_"); readers/mmcif.h reads its atom sites, and says so when it
//   has none (a chemical component, a small-molecule CIF);
// - InputXYZ: a first line that starts with an atom count, as ReadXYZ reads it;
// - kNoInputType: none of these (an empty file, a text of some other kind); the caller reads it
//   as the input type chosen in the input dialog.
// Only the first lines are looked at (kTypeLines, of at most 255 characters each). A file that
// starts with the gzip magic bytes is looked at as it decompresses (readers/input.h).
constexpr int kTypeLines = 200;
constexpr int kNoInputType = -1;
int inputTypeOf(std::istream& in);
// The same for a named file; kNoInputType also when it is not a regular file or cannot be opened.
int inputTypeOfFile(const char* fileName);
