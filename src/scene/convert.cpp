#include "scene/convert.h"

#include <cmath>
#include <cstddef>
#include <new>

#include "model/chemistr.h"
#include "scene/drawarr.h"

namespace {

constexpr int16_t Hydrogen = 1;

// Destroys what was built so far after a failed allocation.
TShape* fail(TShape* list) {
    if (list)
        list->delete_list();
    return nullptr;
}

bool hidden(const TAtom& atom, const MPlotStyle& style) {
    return style.ShowHydrogens == 0 && atom.Element == Hydrogen;
}

TPoint rotated(const TPoint& p, const TMatrix& rotation) {
    TPoint q = p;
    q.rotate(rotation);
    return q;
}

float sphereRadius(int16_t element, const MPlotStyle& style) {
    return ChemistryInfo::VanDerWaalsRadiusOf(element) * style.SphereFactor;
}

// A sphere per shown atom and, when asked, a label at the upper right of its outline.
TShape* atomPass(TShape* list, const TMolecule& molecule, const MPlotStyle& style,
                 const TMatrix& rotation) {
    for (const TAtom& atom : molecule.Atoms) {
        if (hidden(atom, style))
            continue;
        const TPoint P = rotated(atom, rotation);
        const float r = sphereRadius(atom.Element, style);
        TShape* sphere = new (std::nothrow) TSphere(list, P, r, atom.Element);
        if (!sphere)
            return fail(list);
        list = sphere;
        if (style.LabelAtoms != 0) {
            const double k = (1.0 * r) * std::sqrt(0.5);
            const TPoint position = P + TPoint(1.0f, 0.0f, 1.0f) * k;
            const char* text =
                atom.Label[0] != '\0' ? atom.Label : ChemistryInfo::SymbolOf(atom.Element);
            TShape* label = new (std::nothrow) TLabel(list, position, text);
            if (!label)
                return fail(list);
            list = label;
        }
    }
    return list;
}

// A cylinder per bond whose atoms are shown, its ends pulled in by the sphere radii; left out
// where the spheres meet.
TShape* bondPass(TShape* list, const TMolecule& molecule, const MPlotStyle& style,
                 const TMatrix& rotation) {
    const size_t nAtoms = molecule.Atoms.size();
    for (const TBond& bond : molecule.Bonds) {
        if (bond.Atom1 < 0 || bond.Atom2 < 0 || static_cast<size_t>(bond.Atom1) >= nAtoms ||
            static_cast<size_t>(bond.Atom2) >= nAtoms)
            continue;
        const TAtom& A = molecule.Atoms[static_cast<size_t>(bond.Atom1)];
        const TAtom& B = molecule.Atoms[static_cast<size_t>(bond.Atom2)];
        if (hidden(A, style) || hidden(B, style))
            continue;
        const TPoint PA = rotated(A, rotation);
        const TPoint PB = rotated(B, rotation);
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
        const TPoint U = (PB - PA) * (1.0f / d);
        const TPoint E0 = PA + U * (rA / d);
        const TPoint E1 = PB - U * (rB / d);
        TShape* cylinder =
            new (std::nothrow) TCylinder(list, E0, E1, colorA, colorB, style.BondWidth);
        if (!cylinder)
            return fail(list);
        list = cylinder;
    }
    return list;
}

} // namespace

TShape* Molecule2Shape(const TMolecule& molecule, const MPlotStyle& style,
                       const TMatrix& rotation) {
    TShape* list = nullptr;
    if (style.ShowAtoms != 0) {
        list = atomPass(list, molecule, style, rotation);
        if (!list)
            return nullptr;
    }
    if (style.ShowBonds != 0) {
        list = bondPass(list, molecule, style, rotation);
        if (!list)
            return nullptr;
    }
    TShape* sorted = sort_list(list);
    if (!sorted)
        return fail(list);
    return sorted;
}
