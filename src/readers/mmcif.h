#pragma once

#include <cstdint>
#include <iosfwd>

#include "readers/results.h"

class TMolecule;

// PDBx/mmCIF file, read with gemmi: the atom sites (the "_atom_site" loop) of the first block
// that has them, of the first model only (pdbx_PDB_model_num), each atom at its first alternate
// location (sites without one, "." or "?", are all kept; of an atom's sites with letters the
// first letter met is kept). The element comes from type_symbol (D and T are hydrogen), the
// coordinates from Cartn_x, Cartn_y and Cartn_z, the names (TAtomName) from the author's atom,
// residue, number and chain, else the label ones. A file without atom sites, such as a chemical
// component or a small-molecule CIF, fails with a reason that says so. Returns 0, 1 or 4, as
// the other readers (readers/readxyz.h).
int ReadMmCIF(TMolecule& molecule, std::istream& in, ReadReport& report);

// The reason given for a CIF file without atom sites.
constexpr const char* kNoAtomSites =
    "The CIF file has no atom sites (_atom_site): a chemical component or small-molecule CIF";

// The parser holds the whole text in memory, about ten times its size: a larger text than this
// fails with ReadNoMemory and says so.
constexpr std::uint64_t kMaxCifText = std::uint64_t{1} << 30;
// Test seam: the bound on the text, kMaxCifText again with 0.
void setCifTextLimit(std::uint64_t bytes);
