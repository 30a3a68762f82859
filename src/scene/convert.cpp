#include "scene/convert.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <numeric>
#include <vector>

#include "model/chemistr.h"
#include "scene/drawarr.h"

namespace {

constexpr int16_t Hydrogen = 1;

// The molecule in picture coordinates, with the order in which the passes visit atoms and
// bonds.
//
// The passes may visit atoms and bonds in any order: the list is sorted by depth afterwards,
// and only shapes of equal depth could end up differently, which sort_list leaves open anyway.
// Visiting them roughly far to near makes consecutive shapes of the sorted list lie next to
// each other in memory, so that sorting, drawing and destroying a large list walk its memory
// nearly in order instead of at random.
struct Picture {
    std::vector<TPoint> position; // each atom rotated once
    std::vector<int32_t> atomOrder;
    std::vector<int32_t> bondOrder;
};

// Indices 0 .. depth.size() - 1 by depth buckets, far to near; depths that are not finite
// numbers go first or last, and any order is right.
void farToNear(const std::vector<float>& depth, std::vector<int32_t>& order) {
    const size_t n = depth.size();
    order.resize(n);
    float lo = std::numeric_limits<float>::infinity();
    float hi = -lo;
    for (float d : depth) {
        if (std::isfinite(d)) {
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
    }
    if (!(hi > lo)) {
        std::iota(order.begin(), order.end(), 0);
        return;
    }
    const size_t buckets = n;
    const double perUnit = static_cast<double>(buckets - 1) / (static_cast<double>(hi) - lo);
    auto bucketOf = [&](float d) -> size_t {
        const double t = (static_cast<double>(hi) - d) * perUnit;
        if (!(t > 0)) // not a number, or the far end and beyond
            return 0;
        return t >= static_cast<double>(buckets - 1) ? buckets - 1 : static_cast<size_t>(t);
    };
    std::vector<uint32_t> start(buckets + 1, 0);
    for (float d : depth)
        ++start[bucketOf(d) + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    for (size_t i = 0; i < n; ++i)
        order[start[bucketOf(depth[i])]++] = static_cast<int32_t>(i);
}

// p * s, as TPoint's operator* rounds it, where the compiler can see it: a bond takes three.
TPoint scaled(const TPoint& p, double s) {
    return TPoint(static_cast<float>(p.x * s), static_cast<float>(p.y * s),
                  static_cast<float>(p.z * s));
}

bool validBond(const TBond& bond, size_t nAtoms) {
    return bond.Atom1 >= 0 && bond.Atom2 >= 0 && static_cast<size_t>(bond.Atom1) < nAtoms &&
           static_cast<size_t>(bond.Atom2) < nAtoms;
}

// False when memory ran out.
bool prepare(const TMolecule& molecule, const TMatrix& rotation, bool bonds, Picture& picture) {
    try {
        const size_t nAtoms = molecule.Atoms.size();
        picture.position.resize(nAtoms);
        std::vector<float> depth(nAtoms);
        for (size_t i = 0; i < nAtoms; ++i) {
            TPoint p = molecule.Atoms[i];
            p.rotate(rotation);
            picture.position[i] = p;
            depth[i] = p.y;
        }
        farToNear(depth, picture.atomOrder);
        if (bonds) {
            depth.resize(molecule.Bonds.size());
            for (size_t j = 0; j < molecule.Bonds.size(); ++j) {
                const TBond& bond = molecule.Bonds[j];
                depth[j] = validBond(bond, nAtoms)
                               ? (picture.position[static_cast<size_t>(bond.Atom1)].y +
                                  picture.position[static_cast<size_t>(bond.Atom2)].y) /
                                     2
                               : 0.0f;
            }
            farToNear(depth, picture.bondOrder);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Destroys what was built so far after a failed allocation.
TShape* fail(TShape* list, bool& outOfMemory) {
    if (list)
        list->delete_list();
    outOfMemory = true;
    return nullptr;
}

bool hidden(const TAtom& atom, const MPlotStyle& style) {
    return style.ShowHydrogens == 0 && atom.Element == Hydrogen;
}

float sphereRadius(int16_t element, const MPlotStyle& style) {
    return ChemistryInfo::VanDerWaalsRadiusOf(element) * style.SphereFactor;
}

// A sphere per shown atom and, when asked, a label at the upper right of its outline.
TShape* atomPass(TShape* list, const TMolecule& molecule, const MPlotStyle& style,
                 const Picture& picture, bool& outOfMemory) {
    for (const int32_t i : picture.atomOrder) {
        const TAtom& atom = molecule.Atoms[static_cast<size_t>(i)];
        if (hidden(atom, style))
            continue;
        const TPoint& P = picture.position[static_cast<size_t>(i)];
        const float r = sphereRadius(atom.Element, style);
        TShape* sphere = new (std::nothrow) TSphere(list, P, r, atom.Element);
        if (!sphere)
            return fail(list, outOfMemory);
        list = sphere;
        if (style.LabelAtoms != 0) {
            const double k = (1.0 * r) * std::sqrt(0.5);
            const TPoint position = P + scaled(TPoint(1.0f, 0.0f, 1.0f), k);
            const char* text =
                atom.Label[0] != '\0' ? atom.Label : ChemistryInfo::SymbolOf(atom.Element);
            TShape* label = new (std::nothrow) TLabel(list, position, text);
            if (!label)
                return fail(list, outOfMemory);
            list = label;
        }
    }
    return list;
}

// A cylinder per bond whose atoms are shown, its ends pulled in by the sphere radii; left out
// where the spheres meet.
TShape* bondPass(TShape* list, const TMolecule& molecule, const MPlotStyle& style,
                 const Picture& picture, bool& outOfMemory) {
    const size_t nAtoms = molecule.Atoms.size();
    for (const int32_t j : picture.bondOrder) {
        const TBond& bond = molecule.Bonds[static_cast<size_t>(j)];
        if (!validBond(bond, nAtoms))
            continue;
        const auto a = static_cast<size_t>(bond.Atom1);
        const auto b = static_cast<size_t>(bond.Atom2);
        const TAtom& A = molecule.Atoms[a];
        const TAtom& B = molecule.Atoms[b];
        if (hidden(A, style) || hidden(B, style))
            continue;
        const TPoint& PA = picture.position[a];
        const TPoint& PB = picture.position[b];
        int16_t colorA = A.Element;
        int16_t colorB = B.Element;
        float rA = 0.0f;
        float rB = 0.0f;
        if (style.ShowAtoms != 0) {
            colorA = style.BondColor;
            colorB = style.BondColor;
            rA = sphereRadius(A.Element, style);
            rB = sphereRadius(B.Element, style);
        }
        const auto d = static_cast<float>(distance(PA, PB));
        // Two atoms at one place give no direction for the bond, and nothing to see.
        if (d == 0.0f)
            continue;
        if (rA + rB > d)
            continue;
        const TPoint U = scaled(PB - PA, 1.0f / d);
        const TPoint E0 = PA + scaled(U, rA / d);
        const TPoint E1 = PB - scaled(U, rB / d);
        TShape* cylinder =
            new (std::nothrow) TCylinder(list, E0, E1, colorA, colorB, style.BondWidth);
        if (!cylinder)
            return fail(list, outOfMemory);
        list = cylinder;
    }
    return list;
}

} // namespace

TShape* Molecule2Shape(const TMolecule& molecule, const MPlotStyle& style, const TMatrix& rotation,
                       bool* outOfMemory) {
    bool failed = false;
    bool& noMemory = outOfMemory ? *outOfMemory : failed;
    noMemory = false;
    Picture picture;
    if (!prepare(molecule, rotation, style.ShowBonds != 0, picture)) {
        noMemory = true;
        return nullptr;
    }
    TShape* list = nullptr;
    if (style.ShowAtoms != 0) {
        list = atomPass(list, molecule, style, picture, noMemory);
        if (!list)
            return nullptr;
    }
    if (style.ShowBonds != 0) {
        list = bondPass(list, molecule, style, picture, noMemory);
        if (!list)
            return nullptr;
    }
    if (!list)
        return nullptr;
    TShape* sorted = sort_list(list);
    if (!sorted)
        return fail(list, noMemory);
    return sorted;
}
