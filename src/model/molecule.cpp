/*
 * Holds a molecule's atoms and keeps its bond list in step with them. allocate() makes room for a
 * reader to fill, and PlaceBonds() then decides whether the file's bonds, a search by covalent
 * radii or both make up the list. The search runs on cell grids and falls back to testing all
 * pairs, with the same order of bonds either way. The geometry methods read the atoms through
 * atomCount() and do not touch the bonds.
 */
#include "model/molecule.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <iterator>
#include <limits>
#include <new>

#include "model/bondsearch.h"
#include "model/chemistr.h"

TMolecule MainMolecule;

bool TMolecule::allocate(int n) {
    // Releasing first means that a refused n also leaves the molecule empty, not with its old
    // atoms.
    release();
    if (n < 0 || n > kMaxMoleculeAtoms)
        return false;
    try {
        Atoms.resize(static_cast<size_t>(n));
        Bonds.reserve(3 * static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        // The atoms may already be in place when reserving the bonds fails, so both are dropped
        // together.
        release();
        return false;
    }
    nAtoms = n;
    return true;
}

// Taking the smaller of the two numbers keeps the loops inside Atoms even if nAtoms and the vector
// disagree; a negative nAtoms counts as 0.
int TMolecule::atomCount() const {
    return nAtoms > 0
               ? static_cast<int>(std::min<size_t>(static_cast<size_t>(nAtoms), Atoms.size()))
               : 0;
}

void TMolecule::release() {
    // Swapping with an empty temporary frees the memory, while clear() would keep the capacity.
    std::vector<TAtom>().swap(Atoms);
    std::vector<TBond>().swap(Bonds);
    std::vector<TAtomName>().swap(Names);
    nAtoms = 0;
    nBonds = 0;
    FileBonds = TFileBonds::None;
    bondLimitReached_ = false;
}

// For each atom i, collects the partners j > i in rising order and hands them to the sink in one
// go, which gives the list its order by Atom1, then Atom2. The sink refuses once the bound is met,
// and that ends the search.
int TMolecule::generateBondsAllPairs() {
    Bonds.clear();
    bondLimitReached_ = false;
    const int n = atomCount();
    const double fudge = ChemistryInfo::BondFudge;
    BondSink sink(Bonds, n);
    std::vector<int32_t> partners;
    try {
        for (int i = 0; i + 1 < n; ++i) {
            const double ri = ChemistryInfo::covalentRadiusOf(Atoms[i].Element);
            partners.clear();
            for (int j = i + 1; j < n; ++j) {
                const double d = distance(Atoms[i], Atoms[j]);
                const double limit =
                    (ri + ChemistryInfo::covalentRadiusOf(Atoms[j].Element)) * fudge;
                // The comparison is strict: radii of 0.7 and 0.3 with a factor of 1.2 bond below
                // 1.2, not at it.
                if (d < limit)
                    partners.push_back(j);
            }
            if (!sink.add(i, partners))
                break;
        }
    } catch (const std::bad_alloc&) {
        // Out of memory for the list: keep the bonds found so far, all valid and in order.
    }
    // Outside the try block, so the flag and the count match the list even after memory ran out.
    bondLimitReached_ = sink.reached();
    nBonds = static_cast<int32_t>(Bonds.size());
    return 1;
}

bool TMolecule::bondLimitReached() const {
    return bondLimitReached_;
}

// Bonds from uniform cell grids, which only ever skip pairs that cannot bond; the list comes
// out in the all-pairs loop's order. Molecules whose limits are not finite, and searches that
// run out of memory for their grids, take the all-pairs loop.
int TMolecule::GenerateBonds() {
    // Reset before the search, because the kNone branch returns at once and must leave an empty
    // list with a count of 0.
    Bonds.clear();
    nBonds = 0;
    bondLimitReached_ = false;
    try {
        const RadiusClasses classes(Atoms, atomCount(), ChemistryInfo::BondFudge);
        if (classes.search() == RadiusClasses::Search::kNone)
            return 1;
        if (classes.search() == RadiusClasses::Search::kAllPairs)
            return generateBondsAllPairs();
        BondGrids grids(Atoms, classes);
        if (!grids.findEveryBond(Bonds)) {
            // Too many bonds: search again in the all-pairs order, up to the bound.
            Bonds.clear();
            BondSink sink(Bonds, atomCount());
            grids.findFirstBonds(sink);
            bondLimitReached_ = sink.reached();
        }
    } catch (const std::bad_alloc&) {
        // Bonds the grids had already added do no harm, as the all-pairs search clears the list
        // before it starts.
        return generateBondsAllPairs();
    }
    nBonds = static_cast<int32_t>(Bonds.size());
    return 1;
}

int TMolecule::PlaceBonds(bool fromFile) {
    if (!fromFile || FileBonds == TFileBonds::None)
        return GenerateBonds();
    bondLimitReached_ = false;
    if (FileBonds == TFileBonds::All)
        return 1;
    // Moved aside first, since GenerateBonds() clears Bonds and the listed bonds would be lost.
    std::vector<TBond> listed = std::move(Bonds);
    GenerateBonds();
    std::vector<TBond> found = std::move(Bonds);
    auto before = [](const TBond& a, const TBond& b) {
        return a.Atom1 != b.Atom1 ? a.Atom1 < b.Atom1 : a.Atom2 < b.Atom2;
    };
    auto same = [](const TBond& a, const TBond& b) {
        return a.Atom1 == b.Atom1 && a.Atom2 == b.Atom2;
    };
    Bonds.clear();
    Bonds.reserve(listed.size() + found.size());
    // Merging needs both lists sorted by the same order, and it puts equal pairs side by side,
    // which is all unique() can remove. Found (0,1), (1,2) and listed (0,1), (0,5) become (0,1),
    // (0,5), (1,2).
    std::merge(found.begin(), found.end(), listed.begin(), listed.end(), std::back_inserter(Bonds),
               before);
    Bonds.erase(std::unique(Bonds.begin(), Bonds.end(), same), Bonds.end());
    nBonds = static_cast<int32_t>(Bonds.size());
    return 1;
}

// Measures to the atom centres; covalent radii are not added, unlike in Bounds().
float TMolecule::OutsideRadius() const {
    const int count = atomCount();
    float r = 0.0f;
    const TPoint origin;
    for (int i = 0; i < count; ++i) {
        const double d = distance(Atoms[i], origin);
        if (d > r)
            r = static_cast<float>(d);
    }
    return r;
}

TPoint TMolecule::CenterMass() const {
    const int count = atomCount();
    // Without this return an empty molecule would divide by zero.
    if (count == 0)
        return TPoint();
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    for (int i = 0; i < count; ++i) {
        sx += Atoms[i].x;
        sy += Atoms[i].y;
        sz += Atoms[i].z;
    }
    const float n = static_cast<float>(count);
    return TPoint(sx / n, sy / n, sz / n);
}

// Because v is subtracted, passing the result of CenterMass() brings the centre to the origin.
void TMolecule::Move(const TPoint& v) {
    const int count = atomCount();
    for (int i = 0; i < count; ++i) {
        Atoms[i].x -= v.x;
        Atoms[i].y -= v.y;
        Atoms[i].z -= v.z;
    }
}

realArea TMolecule::Bounds(TMatrix m) const {
    const int count = atomCount();
    // Starting from zero is what keeps the origin inside: a single atom at x = 5 with radius 1
    // gives left 0 and right 6, not 4 and 6.
    float L = 0.0f, T = 0.0f, R = 0.0f, B = 0.0f;
    for (int i = 0; i < count; ++i) {
        const float r = ChemistryInfo::covalentRadiusOf(Atoms[i].Element);
        TPoint p = Atoms[i];
        p.rotate(m);
        L = std::min(L, p.x - r);
        T = std::max(T, p.z + r);
        R = std::max(R, p.x + r);
        B = std::min(B, p.z - r);
    }
    realArea area;
    area.left = L;
    area.top = T;
    area.right = R;
    area.bottom = B;
    return area;
}

void TMolecule::dump() const {
    dump(std::cout);
}

void TMolecule::dump(std::ostream& out) const {
    const int count = atomCount();
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned number.
    const size_t bonds = std::min(static_cast<size_t>(std::max(nBonds, 0)), Bonds.size());
    out << " MoleculeDump " << std::endl;
    for (int i = 0; i < count; ++i)
        out << " Atom # " << i << " " << Atoms[i].Element << "   " << Atoms[i].x << "   "
            << Atoms[i].y << "   " << Atoms[i].z << std::endl;
    for (size_t k = 0; k < bonds; ++k)
        out << " Bond # " << k << " "
            << "   " << Bonds[k].Atom1 << "---" << Bonds[k].Atom2 << std::endl;
}
