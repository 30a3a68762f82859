/*
 * Builds synthetic molecules as plain lists of elements and positions, without making bonds. Each
 * generator gathers its atoms in a local vector and passes it to store as the last step, which
 * sizes the TMolecule and copies them in. The random ones seed their generator with a constant
 * inside the call, so repeating a call gives the same atoms. A zero or negative atom count yields
 * an empty molecule.
 */
#include "molgen.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

struct Placed {
    int16_t element;
    TPoint p;
};

// Backbone atoms are 1.5 apart along x; strands are 5 apart in y and 4.5 apart in z, which
// keeps atoms of neighbouring strands out of bonding range.
constexpr float Step = 1.5f;
// Across y a residue reaches from -1.09 (HA) to +2.62 (HB1), so strands 5 apart leave a gap of
// 1.29; a smaller spacing or a longer side chain eats into it.
constexpr float StrandY = 5.0f;
constexpr float StrandZ = 4.5f;

// One residue starting at backbone position x: N(H), CA(HA, CB(HB1, HB2, HB3)), C(=O).
void addResidue(std::vector<Placed>& out, float x, float y, float z, float dir) {
    // dir is +1 or -1 and mirrors only the backbone along x. The next residue starts 3 * Step
    // further on, putting its N one Step from this C, so the chain stays continuous.
    const float n = x;
    const float ca = x + dir * Step;
    const float c = x + 2 * dir * Step;
    out.push_back({7, TPoint(n, y, z)});
    out.push_back({1, TPoint(n, y - 1.01f, z)});
    out.push_back({6, TPoint(ca, y, z)});
    out.push_back({1, TPoint(ca, y - 1.09f, z)});
    out.push_back({6, TPoint(ca, y + 1.53f, z)});
    out.push_back({1, TPoint(ca, y + 2.62f, z)});
    out.push_back({1, TPoint(ca, y + 1.53f, z + 1.09f)});
    out.push_back({1, TPoint(ca, y + 1.53f, z - 1.09f)});
    out.push_back({6, TPoint(c, y, z)});
    out.push_back({8, TPoint(c, y, z + 1.23f)});
}

// Strands filling a ball of the given radius, up to n atoms.
std::vector<Placed> ball(float radius, size_t n) {
    std::vector<Placed> atoms;
    float dir = 1;
    const int layers = static_cast<int>(radius / StrandZ);
    const int rows = static_cast<int>(radius / StrandY);
    for (int k = -layers; k <= layers; ++k) {
        for (int j = -rows; j <= rows; ++j) {
            const float y = j * StrandY;
            const float z = k * StrandZ;
            const float r2 = radius * radius - y * y - z * z;
            // The row and layer ranges span a square, so its corners fall outside the ball. At
            // radius 5 the strand at y = 5, z = 0 gives exactly 0 and is skipped too.
            if (r2 <= 0)
                continue;
            const float half = std::sqrt(r2);
            // Only whole residues of length 4.5 fit: at radius 5 the central strand is 10 long and
            // takes 2, or 20 atoms.
            const int residues = static_cast<int>(2 * half / (3 * Step));
            const float start = dir > 0 ? -half : half;
            for (int i = 0; i < residues; ++i) {
                addResidue(atoms, start + dir * 3 * Step * i, y, z, dir);
                if (atoms.size() >= n) {
                    // The last residue may overshoot n by up to 9 atoms, so it is cut, possibly in
                    // mid-residue.
                    atoms.resize(n);
                    return atoms;
                }
            }
            dir = -dir;
        }
    }
    return atoms;
}

void store(TMolecule& molecule, const std::vector<Placed>& atoms) {
    molecule.allocate(static_cast<int>(atoms.size()));
    for (size_t i = 0; i < atoms.size() && i < molecule.Atoms.size(); ++i) {
        TAtom& a = molecule.Atoms[i];
        a.x = atoms[i].p.x;
        a.y = atoms[i].p.y;
        a.z = atoms[i].p.z;
        a.Element = atoms[i].element;
    }
}

} // namespace

void MakeProtein(TMolecule& molecule, int n) {
    const size_t want = n > 0 ? static_cast<size_t>(n) : 0;
    float radius = 5;
    std::vector<Placed> atoms = ball(radius, want);
    // Each try rebuilds the ball from nothing. Small radius steps keep the final ball nearly full,
    // since the cut at n removes atoms from the high z end.
    while (atoms.size() < want) {
        radius += 0.5f;
        atoms = ball(radius, want);
    }
    store(molecule, atoms);
}

void MakeLattice(TMolecule& molecule, int n) {
    const float spacing = 1.5f;
    int side = 1;
    // Smallest cube with room for n: 32767 atoms give side 32, leaving one of 32768 sites empty at
    // the far corner. The offset centres the full cube, not the atoms placed.
    while (side * side * side < n)
        ++side;
    const float offset = (side - 1) * spacing / 2;
    std::vector<Placed> atoms;
    for (int i = 0; i < side && static_cast<int>(atoms.size()) < n; ++i)
        for (int j = 0; j < side && static_cast<int>(atoms.size()) < n; ++j)
            for (int k = 0; k < side && static_cast<int>(atoms.size()) < n; ++k)
                atoms.push_back(
                    {6, TPoint(i * spacing - offset, j * spacing - offset, k * spacing - offset)});
    store(molecule, atoms);
}

void MakeWaterBox(TMolecule& molecule, int n) {
    // 0.0334 molecules per cubic angstrom: one per 3.104 angstrom cube.
    const double spacing = 3.104;
    // Whole molecules only: n = 100 gives 33 molecules, 99 atoms.
    const int wanted = std::max(n, 0) / 3;
    int side = 1;
    while (side * side * side < wanted)
        ++side;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-0.2, 0.2);
    std::normal_distribution<double> gauss;
    const double half = 104.5 / 2 * 3.14159265358979 / 180;
    std::vector<Placed> atoms;
    for (int i = 0; i < side && static_cast<int>(atoms.size()) < 3 * wanted; ++i)
        for (int j = 0; j < side && static_cast<int>(atoms.size()) < 3 * wanted; ++j)
            for (int k = 0; k < side && static_cast<int>(atoms.size()) < 3 * wanted; ++k) {
                const double o[3] = {i * spacing + jitter(random), j * spacing + jitter(random),
                                     k * spacing + jitter(random)};
                // Two orthonormal directions at random: the bisector u and v in the plane.
                double u[3] = {gauss(random), gauss(random), gauss(random)};
                double v[3] = {gauss(random), gauss(random), gauss(random)};
                const double nu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
                for (double& c : u)
                    c /= nu;
                // Removing the part of v along u makes them perpendicular. This relies on u
                // already having unit length.
                const double dot = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
                for (int c = 0; c < 3; ++c)
                    v[c] -= dot * u[c];
                const double nv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                for (double& c : v)
                    c /= nv;
                auto at = [&](double a, double b) {
                    return TPoint(static_cast<float>(o[0] + a * u[0] + b * v[0]),
                                  static_cast<float>(o[1] + a * u[1] + b * v[1]),
                                  static_cast<float>(o[2] + a * u[2] + b * v[2]));
                };
                // Half the H-O-H angle lies on each side of u, so both hydrogens share a and
                // differ in the sign of b.
                const double a = 0.96 * std::cos(half), b = 0.96 * std::sin(half);
                atoms.push_back({8, at(0, 0)});
                atoms.push_back({1, at(a, b)});
                atoms.push_back({1, at(a, -b)});
            }
    store(molecule, atoms);
}

void MakeCrowd(TMolecule& molecule, int n, float edge) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> coord(-edge / 2, edge / 2);
    std::vector<Placed> atoms(static_cast<size_t>(std::max(n, 0)));
    for (Placed& a : atoms) {
        a.element = 6;
        // With edge 0 every atom lands on (1, 2, 3), away from the origin.
        a.p = edge > 0 ? TPoint(coord(random), coord(random), coord(random)) : TPoint(1, 2, 3);
    }
    store(molecule, atoms);
}
