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

// One bond between two atom indices; Atom1 < Atom2.
struct TBond {
    int16_t Atom1 = 0;
    int16_t Atom2 = 0;

    TBond() = default;
    TBond(int16_t a1, int16_t a2) : Atom1(a1), Atom2(a2) {}
};

// The names a PDB coordinate record gives its atom, blanks taken off: the atom name, the
// residue name and number, the chain.
struct TAtomName {
    char Atom[5] = {};
    char Residue[5] = {}; // CHARMM writes four letters (TIP3)
    char Number[5] = {};
    char Chain[2] = {};
};

// The molecule: atoms read from a file and bonds found from the covalent radii.
//
// Invariants: Atoms.size() == nAtoms and Bonds.size() == nBonds; bonds are listed by increasing
// Atom1, then increasing Atom2, with no pair twice. Use allocate() and release() to replace the
// atoms; never resize the vectors by hand.
class TMolecule {
public:
    int16_t nAtoms = 0;
    int32_t nBonds = 0; // may exceed 32767 for a large molecule
    char Title[256] = {};
    std::vector<TAtom> Atoms;
    std::vector<TBond> Bonds;
    // The atoms' names, one per atom, where the file gives them (PDB); otherwise empty.
    std::vector<TAtomName> Names;

    // Replaces the atoms by n default atoms (position 0, element 0, empty label) and empties the
    // bonds, reserving room for 3 x n. Returns false, leaving the molecule empty, when n is
    // outside 0 to 32767 or memory runs out; never throws. Title is kept.
    bool allocate(int n);
    // Empties atoms, bonds and names and sets both counts to 0. Title is kept.
    void release();

    // Rebuilds the bond list from the current positions and radii: every pair i < j with
    // distance < (covalent radius i + covalent radius j) x BondFudge, in the order of the
    // all-pairs loop, up to 8 bonds per atom on average (8 x nAtoms); the search stops at that
    // bound. Uses a cell grid when it can; always returns 1.
    int GenerateBonds();
    // The same result by testing every pair; the reference the fast version is checked against.
    int generateBondsAllPairs();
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
