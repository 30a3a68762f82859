#include "model/molecule.h"

#include <algorithm>
#include <iostream>
#include <limits>
#include <new>

#include "model/chemistr.h"

TMolecule MainMolecule;

bool TMolecule::allocate(int n) {
    release();
    if (n < 0 || n > std::numeric_limits<int16_t>::max())
        return false;
    try {
        Atoms.resize(static_cast<size_t>(n));
        Bonds.reserve(3 * static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        release();
        return false;
    }
    nAtoms = static_cast<int16_t>(n);
    return true;
}

void TMolecule::release() {
    std::vector<TAtom>().swap(Atoms);
    std::vector<TBond>().swap(Bonds);
    nAtoms = 0;
    nBonds = 0;
}

int TMolecule::GenerateBondsAllPairs() {
    Bonds.clear();
    nBonds = 0;
    const double fudge = ChemistryInfo::BondFudge;
    for (int i = 0; i + 1 < nAtoms; ++i) {
        const double ri = ChemistryInfo::CovalentRadiusOf(Atoms[i].Element);
        for (int j = i + 1; j < nAtoms; ++j) {
            const double d = distance(Atoms[i], Atoms[j]);
            const double limit = (ri + ChemistryInfo::CovalentRadiusOf(Atoms[j].Element)) * fudge;
            if (d < limit)
                Bonds.emplace_back(static_cast<int16_t>(i), static_cast<int16_t>(j));
        }
    }
    nBonds = static_cast<int32_t>(Bonds.size());
    return 1;
}

int TMolecule::GenerateBonds() {
    return GenerateBondsAllPairs();
}

float TMolecule::OutsideRadius() const {
    float r = 0.0f;
    const TPoint origin;
    for (int i = 0; i < nAtoms; ++i) {
        const double d = distance(Atoms[i], origin);
        if (d > r)
            r = static_cast<float>(d);
    }
    return r;
}

TPoint TMolecule::CenterMass() const {
    if (nAtoms <= 0)
        return TPoint();
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    for (int i = 0; i < nAtoms; ++i) {
        sx += Atoms[i].x;
        sy += Atoms[i].y;
        sz += Atoms[i].z;
    }
    const float n = static_cast<float>(nAtoms);
    return TPoint(sx / n, sy / n, sz / n);
}

void TMolecule::Move(const TPoint& v) {
    for (int i = 0; i < nAtoms; ++i) {
        Atoms[i].x -= v.x;
        Atoms[i].y -= v.y;
        Atoms[i].z -= v.z;
    }
}

realArea TMolecule::Bounds(TMatrix m) const {
    float L = 0.0f, T = 0.0f, R = 0.0f, B = 0.0f;
    for (int i = 0; i < nAtoms; ++i) {
        const float r = ChemistryInfo::CovalentRadiusOf(Atoms[i].Element);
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
    out << " MoleculeDump " << std::endl;
    for (int i = 0; i < nAtoms; ++i)
        out << " Atom # " << i << " " << Atoms[i].Element << "   " << Atoms[i].x << "   "
            << Atoms[i].y << "   " << Atoms[i].z << std::endl;
    for (int k = 0; k < nBonds; ++k)
        out << " Bond # " << k << " "
            << "   " << Bonds[k].Atom1 << "---" << Bonds[k].Atom2 << std::endl;
}
