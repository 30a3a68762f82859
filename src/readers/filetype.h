#pragma once

#include <iosfwd>

// The input type a structure file shows in its first lines, for a file opened without the
// input dialog (from the command line or dropped on the window):
// - InputGaussianOutput: the output of a Gaussian run, known by its banner ("Entering Gaussian
//   System", "Gaussian, Inc.") or by a geometry title ("Standard orientation:", "Input
//   orientation:");
// - InputPDB: a line that starts with a PDB record name ("HEADER", "CRYST1", "ATOM  ",
//   "HETATM", ...);
// - InputXYZ: anything else.
// Only the first lines are looked at (kTypeLines, of at most 255 characters each).
constexpr int kTypeLines = 200;
int InputTypeOf(std::istream& in);
// The same for a named file; -1 when it is not a regular file or cannot be opened.
int InputTypeOfFile(const char* fileName);
