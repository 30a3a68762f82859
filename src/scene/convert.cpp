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

bool pictureMemoryFails = false; // SetPictureMemoryFails

// Indices 0 .. depth.size() - 1 by depth buckets, far to near, in index order within a bucket;
// depths that are not finite numbers go first or last. The order in which bonds are taken: of
// cylinders of equal depth the one taken last is drawn first.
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

bool hidden(const TAtom& atom, const MPlotStyle& style) {
    return style.ShowHydrogens == 0 && atom.Element == Hydrogen;
}

float sphereRadius(int16_t element, const MPlotStyle& style) {
    return ChemistryInfo::VanDerWaalsRadiusOf(element) * style.SphereFactor;
}

// A cylinder before it is made: its ends and colours.
struct Bond {
    TPoint end[2];
    int16_t color1;
    int16_t color2;
};

// The picture before its shapes are made: the atoms under the rotation, the cylinders, and an
// entry per shape, a DrawingKey of its depth over what it is (AtomShape and the atom index
// doubled, plus one for the label, or the index in bonds). The entries are set down in the
// order of the list that making the shapes one by one, each at the head, would leave (the
// cylinders in reverse, then for each atom from the last its label and its sphere), so the
// stable sort of the keys orders shapes of equal depth as sorting that list would.
//
// Kept from paint to paint, so that a paint writes into memory already had.
struct Picture {
    std::vector<TPoint> position; // each atom rotated once
    std::vector<float> radius;    // of each atom's sphere
    std::vector<float> depth;
    std::vector<int32_t> bondOrder;
    std::vector<Bond> bonds;
    std::vector<uint64_t> entries;
    std::vector<uint64_t> buffer;
};

constexpr uint32_t AtomShape = 0x80000000u;

uint64_t entry(float depth, uint32_t what) {
    return static_cast<uint64_t>(DrawingKey(depth)) << 32 | what;
}

// The depth of a cylinder, as TCylinder::depth has it.
float cylinderDepth(const TPoint& e0, const TPoint& e1) {
    return static_cast<float>((static_cast<double>(e0.y) + e1.y) / 2.0);
}

// The anchor of an atom's label: the upper right of its outline.
TPoint labelPosition(const TPoint& P, float r) {
    const double k = (1.0 * r) * std::sqrt(0.5);
    return P + scaled(TPoint(1.0f, 0.0f, 1.0f), k);
}

const char* labelText(const TAtom& atom) {
    return atom.Label[0] != '\0' ? atom.Label : ChemistryInfo::SymbolOf(atom.Element);
}

void rotateAtoms(const TMolecule& molecule, const TMatrix& rotation, Picture& picture) {
    const size_t nAtoms = molecule.Atoms.size();
    picture.position.resize(nAtoms);
    for (size_t i = 0; i < nAtoms; ++i) {
        TPoint p = molecule.Atoms[i];
        p.rotate(rotation);
        picture.position[i] = p;
    }
}

// A cylinder per bond whose atoms are shown, its ends pulled in by the sphere radii; left out
// where the spheres meet. Bonds are taken far to near by the depth of their atoms.
void bondPass(const TMolecule& molecule, const MPlotStyle& style, Picture& picture) {
    const size_t nAtoms = molecule.Atoms.size();
    const size_t nBonds = molecule.Bonds.size();
    picture.depth.resize(nBonds);
    for (size_t j = 0; j < nBonds; ++j) {
        const TBond& bond = molecule.Bonds[j];
        picture.depth[j] = validBond(bond, nAtoms)
                               ? (picture.position[static_cast<size_t>(bond.Atom1)].y +
                                  picture.position[static_cast<size_t>(bond.Atom2)].y) /
                                     2
                               : 0.0f;
    }
    farToNear(picture.depth, picture.bondOrder);
    picture.bonds.clear();
    picture.bonds.reserve(nBonds);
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
            rA = picture.radius[a];
            rB = picture.radius[b];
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
        picture.bonds.push_back(Bond{{E0, E1}, colorA, colorB});
    }
}

// The entries of the shapes, in the order of the list made one shape at a time (see Picture).
void enter(const TMolecule& molecule, const MPlotStyle& style, Picture& picture) {
    const size_t nAtoms = molecule.Atoms.size();
    const bool atoms = style.ShowAtoms != 0;
    const bool labels = atoms && style.LabelAtoms != 0;
    const size_t n = picture.bonds.size() + (atoms ? (labels ? 2 : 1) * nAtoms : 0);
    picture.entries.resize(n);
    picture.buffer.resize(n);
    uint64_t* e = picture.entries.data();
    for (size_t c = picture.bonds.size(); c-- > 0;) {
        const Bond& bond = picture.bonds[c];
        *e++ = entry(cylinderDepth(bond.end[0], bond.end[1]), static_cast<uint32_t>(c));
    }
    if (atoms) {
        for (size_t i = nAtoms; i-- > 0;) {
            if (hidden(molecule.Atoms[i], style))
                continue;
            const TPoint& P = picture.position[i];
            const auto what = AtomShape | static_cast<uint32_t>(i) << 1;
            if (labels)
                *e++ = entry(labelPosition(P, picture.radius[i]).y, what | 1);
            *e++ = entry(P.y, what);
        }
    }
    picture.entries.resize(static_cast<size_t>(e - picture.entries.data()));
}

// The shapes in the order of the sorted entries, each linked after the one before.
TShape* makeShapes(const TMolecule& molecule, const MPlotStyle& style, const Picture& picture,
                   const uint64_t* sorted, size_t n, bool& outOfMemory) {
    TShape* head = nullptr;
    TShape** tail = &head;
    for (size_t k = 0; k < n; ++k) {
        const auto what = static_cast<uint32_t>(sorted[k]);
        TShape* shape = nullptr;
        if (what & AtomShape) {
            const size_t i = (what & ~AtomShape) >> 1;
            const TAtom& atom = molecule.Atoms[i];
            const TPoint& P = picture.position[i];
            const float r = picture.radius[i];
            if (what & 1)
                shape = new (std::nothrow) TLabel(nullptr, labelPosition(P, r), labelText(atom));
            else
                shape = new (std::nothrow) TSphere(nullptr, P, r, atom.Element);
        } else {
            const Bond& bond = picture.bonds[what];
            shape = new (std::nothrow) TCylinder(nullptr, bond.end[0], bond.end[1], bond.color1,
                                                 bond.color2, style.BondWidth);
        }
        if (!shape) {
            if (head)
                head->delete_list();
            outOfMemory = true;
            return nullptr;
        }
        *tail = shape;
        tail = &shape->next;
    }
    return head;
}

} // namespace

void SetPictureMemoryFails(bool fail) {
    pictureMemoryFails = fail;
}

TShape* Molecule2Shape(const TMolecule& molecule, const MPlotStyle& style, const TMatrix& rotation,
                       bool* outOfMemory) {
    bool failed = false;
    bool& noMemory = outOfMemory ? *outOfMemory : failed;
    noMemory = false;
    static Picture picture; // the paint thread's alone, like the shape lists
    const uint64_t* sorted = nullptr;
    try {
        if (pictureMemoryFails)
            throw std::bad_alloc();
        rotateAtoms(molecule, rotation, picture);
        const size_t nAtoms = molecule.Atoms.size();
        picture.radius.resize(nAtoms);
        for (size_t i = 0; i < nAtoms; ++i)
            picture.radius[i] = sphereRadius(molecule.Atoms[i].Element, style);
        picture.bonds.clear();
        if (style.ShowBonds != 0)
            bondPass(molecule, style, picture);
        enter(molecule, style, picture);
        if (picture.entries.size() > UINT32_MAX / 2)
            throw std::bad_alloc(); // more shapes than an entry can number
        sorted = SortDrawingEntries(picture.entries.data(), picture.buffer.data(),
                                    picture.entries.size());
    } catch (const std::bad_alloc&) {
        noMemory = true;
        return nullptr;
    }
    return makeShapes(molecule, style, picture, sorted, picture.entries.size(), noMemory);
}
