#pragma once

// ORCA output (versions 4.2 to 6.1): the geometry from the last "CARTESIAN COORDINATES
// (ANGSTROEM)" block; the modes from the last "VIBRATIONAL FREQUENCIES" section with the
// "NORMAL MODES", "IR SPECTRUM" and "RAMAN SPECTRUM" sections after it.

#include <istream>
#include <vector>

#include "model/molecule.h"
#include "readers/results.h"

class LineReader;
struct TVibration;

// Result codes as for every structure reader: 0 read, 1 out of memory, 4 no such block or a
// damaged one (the report names its line). A failure leaves the molecule without atoms.
int ReadOrcaOutput(TMolecule& molecule, std::istream& in, ReadReport& report);

// The modes for the molecule: the vibrations only (the first 3n - 6, or 3n - 5 for a linear
// molecule, of the 3n columns, ORCA's translations and rotations, are left out). A failure
// before a frequency section is found leaves the modes as they were; a later one leaves none.
int ReadOrcaOutputModes(TVibration& vibration, const TMolecule& molecule, std::istream& in,
                        ReadReport& report);

// The table of normal modes as ORCA prints it in its output and in its .hess file: blocks of
// columns, each a line of column numbers (0, 1, ... continuing the count), in newer versions a
// line of symmetry labels, then the rows "i v v ..." for i = 0 to rows - 1. Reads from the line
// after the section's title; blank and text lines before the first block are skipped. table
// receives rows x rows values, column j at j * rows; labels one label per column (or none).
// False on a damaged table, with line the line at fault.
bool readOrcaModeTable(LineReader& lines, int rows, std::vector<float>& table,
                       std::vector<std::string>& labels, long& line);
