#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "model/geometry.h"

// One atom: its centre comes first, so an atom serves wherever a TPoint is expected.
struct TAtom : TPoint {
    int16_t Element = 0; // element number; 0 is no element
    char Label[7] = {};  // drawn instead of the symbol when not empty

    TAtom() = default;
};

// The most atoms a molecule holds: its bond list (up to 8 bonds per atom, counted in 32 bits)
// and the shapes' keys (an atom index doubled in 31 bits) stay within their 32-bit numbers.
// Memory, not this bound, is what limits the molecules of real files.
constexpr int32_t kMaxMoleculeAtoms = (int32_t{1} << 28) - 1;

// One bond between two atom indices; Atom1 < Atom2.
struct TBond {
    int32_t Atom1 = 0;
    int32_t Atom2 = 0;

    TBond() = default;
    TBond(int32_t a1, int32_t a2) : Atom1(a1), Atom2(a2) {}
};

// The names a PDB coordinate record gives its atom, blanks taken off: the atom name, the
// residue name and number, the chain.
struct TAtomName {
    char Atom[5] = {};
    char Residue[5] = {}; // CHARMM writes four letters (TIP3)
    char Number[5] = {};
    char Chain[2] = {};
};

// What the bonds a reader left in the molecule stand for.
enum class TFileBonds : uint8_t {
    None,    // the file lists no bonds: they are found from the covalent radii
    All,     // the file lists every bond (molfile, MOL2, Tinker XYZ)
    Further, // the file lists bonds beside those found from the radii (PDB "CONECT")
};

// The molecule: atoms read from a file and bonds found from the covalent radii, or listed by
// the file.
//
// Invariants: Atoms.size() == nAtoms and Bonds.size() == nBonds; bonds are listed by increasing
// Atom1, then increasing Atom2, with no pair twice. Use allocate() and release() to replace the
// atoms; never resize the vectors by hand.
class TMolecule {
public:
    int32_t nAtoms = 0;
    int32_t nBonds = 0;
    char Title[256] = {};
    std::vector<TAtom> Atoms;
    std::vector<TBond> Bonds;
    // The atoms' names, one per atom, where the file gives them (PDB); otherwise empty.
    std::vector<TAtomName> Names;
    // Set by the readers of formats that list bonds, which leave those bonds in Bonds.
    TFileBonds FileBonds = TFileBonds::None;

    // Replaces the atoms by n default atoms (position 0, element 0, empty label) and empties the
    // bonds, reserving room for 3 x n. Returns false, leaving the molecule empty, when n is
    // outside 0 to kMaxMoleculeAtoms or memory runs out; never throws. Title is kept.
    bool allocate(int n);
    // Empties atoms, bonds and names, sets both counts to 0 and FileBonds to None. Title is kept.
    void release();

    // Rebuilds the bond list from the current positions and radii: every pair i < j with
    // distance < (covalent radius i + covalent radius j) x BondFudge, in the order of the
    // all-pairs loop, up to 8 bonds per atom on average (8 x nAtoms); the search stops at that
    // bound. Uses a cell grid when it can; always returns 1.
    int GenerateBonds();
    // The same result by testing every pair; the reference the fast version is checked against.
    int generateBondsAllPairs();
    // The bonds of a molecule just read: with fromFile and a file that lists every bond, those
    // bonds stay as they are; with fromFile and bonds that add to the radii's, the bonds found
    // by GenerateBonds together with the listed ones (each pair once, in order); otherwise
    // GenerateBonds alone. Always returns 1.
    int PlaceBonds(bool fromFile);
    // True when the last bond search stopped at its bound and left bonds out.
    bool bondLimitReached() const;

    // Largest distance of an atom centre from the origin; 0 for no atoms.
    float OutsideRadius() const;
    // Mean of the atom positions, unweighted; (0, 0, 0) for no atoms.
    TPoint CenterMass() const;
    // Subtracts v from every atom position.
    void Move(const TPoint& v);
    // Extent across (x) and up (z) of the molecule rotated by m, each atom widened by its
    // covalent radius; always contains the origin.
    realArea Bounds(TMatrix m) const;
    // Lists atoms and bonds on standard output (or on out).
    void dump() const;
    void dump(std::ostream& out) const;

private:
    // nAtoms, bounded by the atoms actually held.
    int atomCount() const;

    bool bondLimitReached_ = false;
};

extern TMolecule MainMolecule;
