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

namespace {

// Pairs whose squared distance in double precision exceeds the squared limit times the first
// factor certainly fail the exact test, and those below the squared limit times the second
// certainly pass: the margins are far wider than the rounding of either computation. Only pairs
// in between need the exact distance.
constexpr double rejectFactor = 1.0 + 1e-9;
constexpr double acceptFactor = 1.0 - 1e-9;

// The bond test of the all-pairs loop, distance(p, q) < limit, given the squared distance in
// double precision.
inline bool bondedAt(double d2, double limit, const TPoint& p, const TPoint& q) {
    if (!(limit > 0.0) || d2 > limit * limit * rejectFactor)
        return false;
    return d2 < limit * limit * acceptFactor || distance(p, q) < limit;
}

// A uniform grid over the atoms' bounding box; cell edges may differ per axis.
struct Grid {
    double lo[3];
    double edge[3];
    double inverse[3];
    int32_t cells[3];

    Grid(const float lower[3], const float upper[3], const double wanted[3]) {
        // A cell key holds 2^20 cells per axis; a wider box gets longer cells.
        constexpr double maxCells = (1 << 20) - 2;
        for (int k = 0; k < 3; ++k) {
            const double extent = static_cast<double>(upper[k]) - lower[k];
            lo[k] = lower[k];
            edge[k] = std::max(wanted[k], extent / maxCells);
            inverse[k] = 1.0 / edge[k];
            cells[k] = static_cast<int32_t>(extent * inverse[k]) + 1;
        }
    }
    double total() const { return static_cast<double>(cells[0]) * cells[1] * cells[2]; }
    // Cell coordinate of c + delta along an axis, clamped to the grid; both are finite. The
    // offset from the box is formed first, so the rounding stays relative to the box, not to
    // how far the box lies from the origin.
    int32_t index(int axis, double c, double delta = 0.0) const {
        const double t = std::floor((c - lo[axis] + delta) * inverse[axis]);
        return static_cast<int32_t>(std::min(std::max(t, 0.0), cells[axis] - 1.0));
    }
    // Distance from c to the upper or the lower border of cell i along an axis.
    double toUpper(int axis, int32_t i, double c) const {
        return std::max(0.0, (i + 1) * edge[axis] - (c - lo[axis]));
    }
    double toLower(int axis, int32_t i, double c) const {
        return std::max(0.0, (c - lo[axis]) - i * edge[axis]);
    }
};

// Sorts bonds by Atom1, then Atom2: a counting pass over Atom1, then each atom's few partners.
void sortBonds(std::vector<TBond>& bonds, int n) {
    try {
        std::vector<uint32_t> start(static_cast<size_t>(n) + 1, 0);
        for (const TBond& b : bonds)
            ++start[static_cast<size_t>(b.Atom1) + 1];
        for (size_t i = 0; i < static_cast<size_t>(n); ++i)
            start[i + 1] += start[i];
        std::vector<TBond> sorted(bonds.size());
        {
            std::vector<uint32_t> next(start.begin(), start.end() - 1);
            for (const TBond& b : bonds)
                sorted[next[static_cast<size_t>(b.Atom1)]++] = b;
        }
        auto byPartner = [](const TBond& p, const TBond& q) { return p.Atom2 < q.Atom2; };
        for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
            if (start[i + 1] - start[i] > 16) {
                std::sort(sorted.begin() + start[i], sorted.begin() + start[i + 1], byPartner);
                continue;
            }
            for (uint32_t k = start[i] + 1; k < start[i + 1]; ++k) {
                const TBond b = sorted[k];
                uint32_t m = k;
                for (; m > start[i] && byPartner(b, sorted[m - 1]); --m)
                    sorted[m] = sorted[m - 1];
                sorted[m] = b;
            }
        }
        bonds.swap(sorted);
    } catch (const std::bad_alloc&) {
        std::sort(bonds.begin(), bonds.end(), [](const TBond& p, const TBond& q) {
            return p.Atom1 != q.Atom1 ? p.Atom1 < q.Atom1 : p.Atom2 < q.Atom2;
        });
    }
}

// Dense grid of columns (x, y) cut into short cells along z, atoms sorted by cell with z fastest,
// so the atoms of one column between two heights are consecutive. Each atom has a reach, the
// largest limit any pair with it can have; it is tested against the atoms after it in its own
// column and those of the four following columns (within its reach in x and y), in both cases
// only within its reach in z. Every pair is tested once, from the atom sorted first; the bonds
// are sorted at the end.
void bondsDense(const std::vector<TAtom>& atoms, int n, const std::vector<float>& radius,
                const std::vector<double>& reach, double fudge, const Grid& g,
                std::vector<TBond>& bonds) {
    const int32_t nx = g.cells[0], ny = g.cells[1], nz = g.cells[2];
    const size_t total = static_cast<size_t>(nx) * ny * nz;
    auto cellAt = [ny, nz](int32_t cx, int32_t cy, int32_t cz) {
        return (static_cast<size_t>(cx) * ny + static_cast<size_t>(cy)) * nz +
               static_cast<size_t>(cz);
    };
    std::vector<uint32_t> cellOf(static_cast<size_t>(n));
    std::vector<uint32_t> start(total + 1, 0);
    for (int i = 0; i < n; ++i) {
        const TAtom& a = atoms[static_cast<size_t>(i)];
        const size_t c = cellAt(g.index(0, a.x), g.index(1, a.y), g.index(2, a.z));
        cellOf[static_cast<size_t>(i)] = static_cast<uint32_t>(c);
        ++start[c + 1];
    }
    for (size_t c = 0; c < total; ++c)
        start[c + 1] += start[c];
    // Atoms by cell, in increasing index order within a cell; the doubles hold the floats exactly.
    std::vector<double> sx(static_cast<size_t>(n)), sy(sx.size()), sz(sx.size()), sr(sx.size()),
        sreach(sx.size());
    std::vector<int32_t> si(sx.size());
    {
        std::vector<uint32_t> next(start.begin(), start.end() - 1);
        for (int i = 0; i < n; ++i) {
            const TAtom& a = atoms[static_cast<size_t>(i)];
            const uint32_t k = next[cellOf[static_cast<size_t>(i)]]++;
            sx[k] = a.x;
            sy[k] = a.y;
            sz[k] = a.z;
            sr[k] = radius[static_cast<size_t>(i)];
            sreach[k] = reach[static_cast<size_t>(i)];
            si[k] = i;
        }
    }

    std::vector<uint32_t> candidate(static_cast<size_t>(n));
    for (int32_t cx = 0; cx < nx; ++cx)
        for (int32_t cy = 0; cy < ny; ++cy) {
            const uint32_t columnEnd = start[cellAt(cx, cy, nz - 1) + 1];
            for (uint32_t a = start[cellAt(cx, cy, 0)]; a < columnEnd; ++a) {
                const double R = sreach[a];
                if (!(R > 0.0))
                    continue;
                const double ax = sx[a], ay = sy[a], az = sz[a], ra = sr[a];
                const int32_t z0 = g.index(2, az, -R), z1 = g.index(2, az, R);
                uint32_t found = 0;
                auto scan = [&](uint32_t from, uint32_t to) {
                    for (uint32_t b = from; b < to; ++b) {
                        const double limit = (ra + sr[b]) * fudge;
                        const double dx = ax - sx[b], dy = ay - sy[b], dz = az - sz[b];
                        const double d2 = dx * dx + dy * dy + dz * dz;
                        candidate[found] = b;
                        found += (limit > 0.0) & (d2 <= limit * limit * rejectFactor);
                    }
                };
                auto scanColumn = [&](int32_t mx, int32_t my) {
                    scan(start[cellAt(mx, my, z0)], start[cellAt(mx, my, z1) + 1]);
                };
                scan(a + 1, start[cellAt(cx, cy, z1) + 1]);
                // Distances to the borders of the following columns.
                const double R2 = R * R;
                const double toRight = g.toUpper(0, cx, ax);
                const double toTop = g.toUpper(1, cy, ay);
                const double toBottom = g.toLower(1, cy, ay);
                if (cy + 1 < ny && toTop * toTop <= R2)
                    scanColumn(cx, cy + 1);
                if (cx + 1 < nx && toRight * toRight <= R2) {
                    if (cy > 0 && toRight * toRight + toBottom * toBottom <= R2)
                        scanColumn(cx + 1, cy - 1);
                    scanColumn(cx + 1, cy);
                    if (cy + 1 < ny && toRight * toRight + toTop * toTop <= R2)
                        scanColumn(cx + 1, cy + 1);
                }
                for (uint32_t f = 0; f < found; ++f) {
                    const uint32_t b = candidate[f];
                    const uint32_t first = si[a] < si[b] ? a : b;
                    const uint32_t second = si[a] < si[b] ? b : a;
                    const double dx = ax - sx[b], dy = ay - sy[b], dz = az - sz[b];
                    const TPoint p(static_cast<float>(sx[first]), static_cast<float>(sy[first]),
                                   static_cast<float>(sz[first]));
                    const TPoint q(static_cast<float>(sx[second]), static_cast<float>(sy[second]),
                                   static_cast<float>(sz[second]));
                    if (bondedAt(dx * dx + dy * dy + dz * dz, (ra + sr[b]) * fudge, p, q))
                        bonds.emplace_back(static_cast<int16_t>(si[first]),
                                           static_cast<int16_t>(si[second]));
                }
            }
        }
    sortBonds(bonds, n);
}

// Hashed grid of cubes for molecules whose box holds far more cells than atoms: cells are found
// through a table of buckets (a bucket may hold several cells; atoms are checked against the cell
// looked for). Each atom collects its partners from its 27 cells and sorts them, so the bonds come
// out in order.
void bondsHashed(const std::vector<TAtom>& atoms, int n, const std::vector<float>& radius,
                 double fudge, const Grid& g, std::vector<TBond>& bonds) {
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
        const TAtom& a = atoms[static_cast<size_t>(i)];
        int32_t* ci = &cell[3 * static_cast<size_t>(i)];
        ci[0] = g.index(0, a.x);
        ci[1] = g.index(1, a.y);
        ci[2] = g.index(2, a.z);
        key[static_cast<size_t>(i)] = keyOf(ci[0], ci[1], ci[2]);
        ++start[bucketOf(key[static_cast<size_t>(i)]) + 1];
    }
    for (uint32_t b = 0; b < buckets; ++b)
        start[b + 1] += start[b];
    std::vector<int16_t> member(static_cast<size_t>(n));
    {
        std::vector<uint32_t> next(start.begin(), start.end() - 1);
        for (int i = 0; i < n; ++i)
            member[next[bucketOf(key[static_cast<size_t>(i)])]++] = static_cast<int16_t>(i);
    }

    std::vector<int16_t> found;
    for (int i = 0; i < n; ++i) {
        const TAtom& ai = atoms[static_cast<size_t>(i)];
        const double ri = radius[static_cast<size_t>(i)];
        const int32_t* ci = &cell[3 * static_cast<size_t>(i)];
        found.clear();
        for (int32_t cx = std::max(ci[0] - 1, 0); cx <= std::min(ci[0] + 1, g.cells[0] - 1); ++cx)
            for (int32_t cy = std::max(ci[1] - 1, 0); cy <= std::min(ci[1] + 1, g.cells[1] - 1);
                 ++cy)
                for (int32_t cz = std::max(ci[2] - 1, 0); cz <= std::min(ci[2] + 1, g.cells[2] - 1);
                     ++cz) {
                    const uint64_t want = keyOf(cx, cy, cz);
                    const uint32_t b = bucketOf(want);
                    for (uint32_t m = start[b]; m < start[b + 1]; ++m) {
                        const int j = member[m];
                        if (j <= i || key[static_cast<size_t>(j)] != want)
                            continue;
                        const TAtom& aj = atoms[static_cast<size_t>(j)];
                        const double dx = static_cast<double>(ai.x) - aj.x;
                        const double dy = static_cast<double>(ai.y) - aj.y;
                        const double dz = static_cast<double>(ai.z) - aj.z;
                        if (bondedAt(dx * dx + dy * dy + dz * dz,
                                     (ri + radius[static_cast<size_t>(j)]) * fudge, ai, aj))
                            found.push_back(static_cast<int16_t>(j));
                    }
                }
        std::sort(found.begin(), found.end());
        for (const int16_t j : found)
            bonds.emplace_back(static_cast<int16_t>(i), j);
    }
}

} // namespace

// Bonds from a uniform cell grid, which only ever skips pairs that cannot bond. Each candidate
// pair gets the test of the all-pairs loop on the same arithmetic, and the list comes out in its
// order. Molecules with coordinates or limits that are not finite take the all-pairs loop.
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
        const float r = ChemistryInfo::CovalentRadiusOf(Atoms[static_cast<size_t>(i)].Element);
        radius[static_cast<size_t>(i)] = r;
        if (r == r) { // a radius that is not a number never bonds
            rmin = std::min(rmin, r);
            rmax = std::max(rmax, r);
        }
    }
    if (!(rmin <= rmax)) // no radius is a number
        return 1;
    // Rounding is monotonic, so no pair's (ri + rj) x fudge exceeds the same expression with rj
    // replaced by the extreme radius (the largest, or the smallest for a negative fudge).
    const double partner = fudge >= 0.0 ? rmax : rmin;
    const double maxLimit = (partner + partner) * fudge;
    if (!(maxLimit > 0.0)) // distances are never negative: nothing can bond
        return 1;

    float lo[3] = {Atoms[0].x, Atoms[0].y, Atoms[0].z};
    float hi[3] = {lo[0], lo[1], lo[2]};
    bool finite = std::isfinite(maxLimit);
    for (int i = 0; i < n && finite; ++i) {
        const TAtom& a = Atoms[static_cast<size_t>(i)];
        const float c[3] = {a.x, a.y, a.z};
        for (int k = 0; k < 3; ++k) {
            finite = finite && std::isfinite(c[k]);
            lo[k] = std::min(lo[k], c[k]);
            hi[k] = std::max(hi[k], c[k]);
        }
    }
    if (!finite)
        return GenerateBondsAllPairs();

    // The margins absorb the rounding of cell coordinates.
    const double edge = maxLimit * 1.0001;
    try {
        const double fine[3] = {edge, edge, edge / 4};
        const Grid columns(lo, hi, fine);
        if (columns.total() <= 8.0 * n + 4096.0) {
            std::vector<double> reach(static_cast<size_t>(n));
            for (size_t i = 0; i < reach.size(); ++i)
                reach[i] = (radius[i] + partner) * fudge * 1.0001 + edge * 1e-6;
            bondsDense(Atoms, n, radius, reach, fudge, columns, Bonds);
        } else {
            const double cube[3] = {edge, edge, edge};
            bondsHashed(Atoms, n, radius, fudge, Grid(lo, hi, cube), Bonds);
        }
    } catch (const std::bad_alloc&) {
        // No memory for the grid: fall back to the loop that needs none.
        return GenerateBondsAllPairs();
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
