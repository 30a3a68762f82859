#include "model/molecule.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

int TMolecule::atomCount() const {
    return nAtoms > 0
               ? static_cast<int>(std::min<size_t>(static_cast<size_t>(nAtoms), Atoms.size()))
               : 0;
}

void TMolecule::release() {
    std::vector<TAtom>().swap(Atoms);
    std::vector<TBond>().swap(Bonds);
    nAtoms = 0;
    nBonds = 0;
}

int TMolecule::GenerateBondsAllPairs() {
    Bonds.clear();
    const int n = atomCount();
    const double fudge = ChemistryInfo::BondFudge;
    try {
        for (int i = 0; i + 1 < n; ++i) {
            const double ri = ChemistryInfo::CovalentRadiusOf(Atoms[i].Element);
            for (int j = i + 1; j < n; ++j) {
                const double d = distance(Atoms[i], Atoms[j]);
                const double limit =
                    (ri + ChemistryInfo::CovalentRadiusOf(Atoms[j].Element)) * fudge;
                if (d < limit)
                    Bonds.emplace_back(static_cast<int16_t>(i), static_cast<int16_t>(j));
            }
        }
    } catch (const std::bad_alloc&) {
        // Out of memory for the list: keep the bonds found so far, all valid and in order.
    }
    nBonds = static_cast<int32_t>(Bonds.size());
    return 1;
}

// Bonds from a uniform cell grid. The cell edge is at least the largest limit any pair can
// have, so two atoms that can bond lie in the same or in neighbouring cells. Cells are found
// through a hash table of buckets (a bucket may hold several cells; atoms are checked against the
// cell looked for), so a sparse or elongated molecule costs no more than a compact one. Each
// candidate pair gets the same test on the same arithmetic as the all-pairs loop, and the bonds of
// each atom are sorted before they are appended, so the list comes out in the same order.
int TMolecule::GenerateBonds() {
    Bonds.clear();
    nBonds = 0;
    const int n = atomCount();
    if (n < 2)
        return 1;

    const double fudge = ChemistryInfo::BondFudge;
    std::vector<float> radius(static_cast<size_t>(n));
    float rmin = std::numeric_limits<float>::infinity();
    float rmax = -std::numeric_limits<float>::infinity();
    for (int i = 0; i < n; ++i) {
        const float r = ChemistryInfo::CovalentRadiusOf(Atoms[i].Element);
        radius[static_cast<size_t>(i)] = r;
        if (r == r) { // a radius that is not a number never bonds
            rmin = std::min(rmin, r);
            rmax = std::max(rmax, r);
        }
    }
    if (!(rmin <= rmax)) // every radius is not a number
        return 1;
    // Upper bound of every pair's limit: rounding is monotonic, so no pair's (ri + rj) x fudge
    // exceeds the same expression formed from the extreme radius on both sides.
    const double maxLimit = fudge >= 0.0
                                ? (static_cast<double>(rmax) + static_cast<double>(rmax)) * fudge
                                : (static_cast<double>(rmin) + static_cast<double>(rmin)) * fudge;
    if (!(maxLimit > 0.0)) // distances are never negative: nothing can bond
        return 1;

    float lo[3] = {Atoms[0].x, Atoms[0].y, Atoms[0].z};
    float hi[3] = {lo[0], lo[1], lo[2]};
    bool finite = std::isfinite(maxLimit);
    for (int i = 0; i < n && finite; ++i) {
        const float c[3] = {Atoms[i].x, Atoms[i].y, Atoms[i].z};
        for (int k = 0; k < 3; ++k) {
            if (!std::isfinite(c[k]))
                finite = false;
            lo[k] = std::min(lo[k], c[k]);
            hi[k] = std::max(hi[k], c[k]);
        }
    }
    if (!finite)
        return GenerateBondsAllPairs();

    // The margin on the edge absorbs the rounding of cell coordinates; the edge grows when the
    // molecule would span more cells along an axis than a cell key can hold.
    constexpr double maxCellsPerAxis = 1 << 20;
    double edge = maxLimit * 1.0001;
    for (int k = 0; k < 3; ++k) {
        const double extent = static_cast<double>(hi[k]) - lo[k];
        edge = std::max(edge, extent / (maxCellsPerAxis - 2.0));
    }
    const double inverse = 1.0 / edge;
    int32_t cells[3];
    for (int k = 0; k < 3; ++k)
        cells[k] = static_cast<int32_t>((static_cast<double>(hi[k]) - lo[k]) * inverse) + 1;

    auto keyOf = [](int32_t cx, int32_t cy, int32_t cz) {
        return (static_cast<uint64_t>(cx) << 42) | (static_cast<uint64_t>(cy) << 21) |
               static_cast<uint64_t>(cz);
    };
    int bits = 4;
    while ((1 << bits) < 2 * n)
        ++bits;
    const uint32_t buckets = 1u << bits;
    auto bucketOf = [bits](uint64_t key) {
        return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits));
    };

    std::vector<int32_t> cell(3 * static_cast<size_t>(n));
    std::vector<uint64_t> key(static_cast<size_t>(n));
    std::vector<uint32_t> start(buckets + 1, 0);
    for (int i = 0; i < n; ++i) {
        const float c[3] = {Atoms[i].x, Atoms[i].y, Atoms[i].z};
        int32_t* ci = &cell[3 * static_cast<size_t>(i)];
        for (int k = 0; k < 3; ++k) {
            const double t = (static_cast<double>(c[k]) - lo[k]) * inverse;
            ci[k] = std::min(static_cast<int32_t>(t), cells[k] - 1);
        }
        key[static_cast<size_t>(i)] = keyOf(ci[0], ci[1], ci[2]);
        ++start[bucketOf(key[static_cast<size_t>(i)]) + 1];
    }
    for (uint32_t b = 0; b < buckets; ++b)
        start[b + 1] += start[b];
    // Atoms of each bucket in increasing index order.
    std::vector<int16_t> member(static_cast<size_t>(n));
    {
        std::vector<uint32_t> next(start.begin(), start.end() - 1);
        for (int i = 0; i < n; ++i)
            member[next[bucketOf(key[static_cast<size_t>(i)])]++] = static_cast<int16_t>(i);
    }

    std::vector<int16_t> found;
    try {
        for (int i = 0; i < n; ++i) {
            const TAtom& ai = Atoms[i];
            const double ri = radius[static_cast<size_t>(i)];
            const int32_t* ci = &cell[3 * static_cast<size_t>(i)];
            found.clear();
            for (int32_t cx = ci[0] - 1; cx <= ci[0] + 1; ++cx) {
                if (cx < 0 || cx >= cells[0])
                    continue;
                for (int32_t cy = ci[1] - 1; cy <= ci[1] + 1; ++cy) {
                    if (cy < 0 || cy >= cells[1])
                        continue;
                    for (int32_t cz = ci[2] - 1; cz <= ci[2] + 1; ++cz) {
                        if (cz < 0 || cz >= cells[2])
                            continue;
                        const uint64_t want = keyOf(cx, cy, cz);
                        const uint32_t b = bucketOf(want);
                        for (uint32_t m = start[b]; m < start[b + 1]; ++m) {
                            const int j = member[m];
                            if (j <= i || key[static_cast<size_t>(j)] != want)
                                continue;
                            const TAtom& aj = Atoms[j];
                            const double limit = (ri + radius[static_cast<size_t>(j)]) * fudge;
                            if (!(limit > 0.0))
                                continue;
                            // Cheap rejection of pairs that are certainly too far apart; the
                            // margin is far wider than the rounding of either computation.
                            const double dx = static_cast<double>(ai.x) - aj.x;
                            const double dy = static_cast<double>(ai.y) - aj.y;
                            const double dz = static_cast<double>(ai.z) - aj.z;
                            if (dx * dx + dy * dy + dz * dz > limit * limit * (1.0 + 1e-9))
                                continue;
                            if (distance(ai, aj) < limit)
                                found.push_back(static_cast<int16_t>(j));
                        }
                    }
                }
            }
            std::sort(found.begin(), found.end());
            for (const int16_t j : found)
                Bonds.emplace_back(static_cast<int16_t>(i), j);
        }
    } catch (const std::bad_alloc&) {
        // Out of memory for the list: keep the bonds found so far, all valid and in order.
    }
    nBonds = static_cast<int32_t>(Bonds.size());
    return 1;
}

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
    float L = 0.0f, T = 0.0f, R = 0.0f, B = 0.0f;
    for (int i = 0; i < count; ++i) {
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
    const int count = atomCount();
    const size_t bonds = std::min(static_cast<size_t>(std::max(nBonds, 0)), Bonds.size());
    out << " MoleculeDump " << std::endl;
    for (int i = 0; i < count; ++i)
        out << " Atom # " << i << " " << Atoms[i].Element << "   " << Atoms[i].x << "   "
            << Atoms[i].y << "   " << Atoms[i].z << std::endl;
    for (size_t k = 0; k < bonds; ++k)
        out << " Bond # " << k << " "
            << "   " << Bonds[k].Atom1 << "---" << Bonds[k].Atom2 << std::endl;
}
