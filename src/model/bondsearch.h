#pragma once

// The bond search behind TMolecule::GenerateBonds, in three steps:
//  1. RadiusClasses: each atom's radius, and the elements present put in classes of radii
//     within a fixed factor, each with the radius that reaches farthest. It also tells when
//     nothing can bond, or when limits are not finite and only the all-pairs loop is exact.
//  2. BondGrids::findEveryBond: every bond, each pair found once, from one grid per class (dense
//     columns, or hashed cubes for a mostly empty box), then sorted into the all-pairs order.
//     It gives up as soon as the list holds more than the bound.
//  3. BondGrids::findFirstBonds: past the bound, the search again atom by atom in the all-pairs
//     order into a BondSink, which keeps exactly the all-pairs loop's first bonds.
// Each candidate pair gets the all-pairs loop's test on the same arithmetic, so the result is
// that loop's, bond for bond. Atoms whose coordinates are not finite never bond and stay out of
// the grids.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/chemistr.h"
#include "model/molecule.h"

// Bonds of at most this many atoms per atom on average. The bound keeps the bond search and
// every picture drawn from its list within a fixed multiple of the atom count, whatever the file
// or the bond tolerance. Real structures stay far below it: the most crowded element lattices
// give an atom 12 neighbours, that is 6 bonds per atom, and molecules have fewer. Only atoms
// piled closer than any chemistry allows (many at one point, or a tolerance that bonds
// neighbours several shells apart) can reach it.
constexpr size_t kMaxBondsPerAtom = 8;

// The bound for n atoms.
size_t bondLimit(int n);

// The bond list as the searches fill it: atom by atom in increasing index order, each atom's
// partners of higher index in increasing order, so the list is the all-pairs loop's at every
// step and stopping at the bound keeps exactly that loop's first bonds.
class BondSink {
public:
    BondSink(std::vector<TBond>& bonds, int n) : bonds_(bonds), limit_(bondLimit(n)) {}

    // Appends (i, j) for every j of partners (sorted here); false once a bond had to be left
    // out, when the search must stop.
    bool add(int i, std::vector<int32_t>& partners);
    bool reached() const { return reached_; }

private:
    std::vector<TBond>& bonds_;
    size_t limit_;
    bool reached_ = false;
};

// Step 1: the radii of the first n atoms at the bond tolerance fudge, and their classes.
class RadiusClasses {
public:
    enum class Search {
        kNone,     // no pair can bond
        kAllPairs, // the limits are not finite: only the all-pairs loop is exact
        kGrid,     // the grids find the bonds
    };

    RadiusClasses(const std::vector<TAtom>& atoms, int n, double fudge);

    Search search() const { return search_; }
    double fudge() const { return fudge_; }
    // The radius of atom i, as the all-pairs loop takes it.
    double radius(int i) const { return radius_[static_cast<size_t>(i)]; }
    const std::vector<float>& radii() const { return radius_; }
    // Whether atom i has a positive limit with atoms of a radius like its own; the others, the
    // lone atoms, never bond among themselves.
    bool inClass(int i) const { return radius_[static_cast<size_t>(i)] * sign_ > 0.0; }
    // The class of an atom for which inClass holds: only elements of the table have a radius.
    size_t classOf(const TAtom& a) const { return classOfElement_[static_cast<size_t>(a.Element)]; }
    size_t count() const { return partnerOf_.size(); }
    // The radius of class c that reaches farthest.
    double partnerOf(size_t c) const { return partnerOf_[c]; }

private:
    void findClasses(const bool present[ChemistryInfo::kTableSize]);

    double fudge_;
    double sign_ = 1.0;
    Search search_ = Search::kNone;
    std::vector<float> radius_;
    std::vector<double> partnerOf_;
    std::array<size_t, ChemistryInfo::kTableSize> classOfElement_{};
};

// Steps 2 and 3: each class's atoms and the lone atoms, sorted into grids.
class BondGrids {
public:
    BondGrids(const std::vector<TAtom>& atoms, const RadiusClasses& classes);
    ~BondGrids();
    BondGrids(const BondGrids&) = delete;
    BondGrids& operator=(const BondGrids&) = delete;

    // Step 2: fills bonds (empty on entry) with every bond in the all-pairs order; false, with
    // the list cut anywhere, when there are more than the bound for the atoms.
    bool findEveryBond(std::vector<TBond>& bonds);
    // Step 3: the first bonds in the all-pairs order, until the sink is full.
    void findFirstBonds(BondSink& sink);

private:
    class Grid;

    bool addAround(int i, const Grid& grid, double other, int after, std::vector<TBond>& bonds);
    void look(int i, const Grid& grid, double other);
    const Grid& smallerAt(size_t b, size_t c);
    bool placed(int i) const;

    const std::vector<TAtom>& atoms_;
    const RadiusClasses& classes_;
    size_t limit_;
    std::vector<std::vector<int32_t>> members_; // each class's atoms in index order
    std::vector<int32_t> alone_;                // the lone atoms in index order
    std::vector<std::unique_ptr<Grid>> grids_, loneGrids_;
    std::vector<std::unique_ptr<Grid>> coarse_; // smaller classes at a larger class's cells
    std::vector<int32_t> partners_;
};
