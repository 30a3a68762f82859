/*
 * Derives the sphere around a molecule's atoms, its turn onto the principal axes and its largest
 * drawn radius, all from the atom list. The sphere comes from an incremental search that rebuilds
 * a ball through up to four boundary points whenever a point falls outside. The turn comes from
 * the eigenvectors of the scatter of the positions, and the freedom left over is settled by the
 * trace, which is largest for the rotation nearest the identity. The vector geometry runs in
 * double and is narrowed to float only for the centre and the matrix. Nothing is kept between
 * calls.
 */
#include "scene/view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "model/chemistr.h"

namespace {

using Vec = std::array<double, 3>;

Vec vec(const TPoint& p) {
    return {p.x, p.y, p.z};
}
double dot(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec sub(const Vec& a, const Vec& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec add(const Vec& a, const Vec& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
Vec mul(const Vec& a, double s) {
    return {a[0] * s, a[1] * s, a[2] * s};
}
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

struct Ball {
    Vec c{0, 0, 0};
    double r2 = -1.0; // empty
    // A squared distance is never negative, so the empty ball with r2 -1 holds nothing. The
    // relative slack absorbs rounding at the surface, and the absolute 1e-18 lets a ball of radius
    // 0 hold points within 1e-9 of its centre.
    bool holds(const Vec& p) const {
        const Vec d = sub(p, c);
        return dot(d, d) <= r2 * (1.0 + 1e-12) + 1e-18;
    }
};

// The smallest ball through the given points (1 to 4 of them).
Ball ballThrough(const Vec* p, int n) {
    Ball b;
    if (n == 1) {
        b.c = p[0];
        b.r2 = 0.0;
    } else if (n == 2) {
        b.c = mul(add(p[0], p[1]), 0.5);
        const Vec d = sub(p[1], b.c);
        b.r2 = dot(d, d);
    } else if (n == 3) {
        // The circumcentre in the plane of the three points.
        const Vec a = sub(p[1], p[0]), c = sub(p[2], p[0]);
        // axc is normal to the triangle. With p[0] at the origin, a = (2,0,0) and c = (0,2,0), axc
        // is (0,0,4), d is 32, o is (32,32,0) / 32 = (1,1,0) and r2 is 2.
        const Vec axc = cross(a, c);
        const double d = 2.0 * dot(axc, axc);
        if (d == 0.0) { // on one line: the two farthest apart
            // best starts with r2 -1, so even three equal points, whose pairs give r2 0, replace
            // it.
            Ball best;
            for (int i = 0; i < 3; ++i) {
                const Vec q[2] = {p[i], p[(i + 1) % 3]};
                const Ball t = ballThrough(q, 2);
                if (t.r2 > best.r2)
                    best = t;
            }
            return best;
        }
        const Vec o =
            mul(add(mul(cross(axc, a), dot(c, c)), mul(cross(c, axc), dot(a, a))), 1.0 / d);
        b.c = add(p[0], o);
        b.r2 = dot(o, o);
    } else {
        const Vec a = sub(p[1], p[0]), c = sub(p[2], p[0]), e = sub(p[3], p[0]);
        // The triple product is 0 when the four points share a plane. For a = (2,0,0), c = (0,2,0)
        // and e = (0,0,2), d is 16 and o is (16,16,16) / 16 = (1,1,1), so r2 is 3.
        const double d = 2.0 * dot(a, cross(c, e));
        if (d == 0.0) { // in one plane: the best of the threes
            Ball best;
            best.r2 = 1e300;
            for (int skip = 0; skip < 4; ++skip) {
                Vec q[3];
                int k = 0;
                for (int i = 0; i < 4; ++i)
                    if (i != skip)
                        q[k++] = p[i];
                const Ball t = ballThrough(q, 3);
                // A ball through three points counts only when it also holds the one left out.
                if (t.r2 < best.r2 && t.holds(p[skip]))
                    best = t;
            }
            return best;
        }
        const Vec o = mul(add(add(mul(cross(c, e), dot(a, a)), mul(cross(e, a), dot(c, c))),
                              mul(cross(a, c), dot(e, e))),
                          1.0 / d);
        b.c = add(p[0], o);
        b.r2 = dot(o, o);
    }
    return b;
}

// Welzl's algorithm without recursion over the points: each point that
// falls outside restarts the search with it on the boundary.
Ball smallestBall(const std::vector<Vec>& points, std::size_t end, Vec* boundary, int nb) {
    // After step i, b is meant to be the smallest ball around the first i + 1 points with the nb
    // boundary points on its surface. For points at 0, 2 and 1 on a line, 0 gives radius 0, 2
    // falls outside and gives centre 1 with radius 1, and 1 is then already held.
    Ball b = nb > 0 ? ballThrough(boundary, nb) : Ball{};
    // Four points fix a sphere, so the recursion ends here, which also keeps boundary[nb] within
    // the caller's four slots.
    if (nb == 4)
        return b;
    for (std::size_t i = 0; i < end; ++i) {
        if (b.r2 >= 0.0 && b.holds(points[i]))
            continue;
        boundary[nb] = points[i];
        b = smallestBall(points, i, boundary, nb + 1);
    }
    return b;
}

// Eigenvalues and eigenvectors (rows of v) of the symmetric matrix m, by
// Jacobi rotations.
void symmetricEigen(double m[3][3], double value[3], double v[3][3]) {
    // m is overwritten: each rotation clears one off-diagonal pair, and the diagonal tends to the
    // eigenvalues, in no sorted order. v takes the same row rotations, so its rows stay
    // perpendicular and of unit length.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            v[i][j] = i == j ? 1.0 : 0.0;
    for (int sweep = 0; sweep < 50; ++sweep) {
        const double off = m[0][1] * m[0][1] + m[0][2] * m[0][2] + m[1][2] * m[1][2];
        if (off < 1e-30)
            break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                if (m[p][q] == 0.0)
                    continue;
                const double theta = (m[q][q] - m[p][p]) / (2.0 * m[p][q]);
                // The smaller root keeps the turn within 45 degrees, which helps the sweeps
                // converge. With 2 and 2 on the diagonal and m[p][q] = 1, theta is 0, t is 1, and
                // the diagonal becomes 1 and 3.
                const double t =
                    (theta >= 0 ? 1.0 : -1.0) / (std::abs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
                for (int k = 0; k < 3; ++k) { // m = J^T m J
                    const double mkp = m[k][p], mkq = m[k][q];
                    m[k][p] = c * mkp - s * mkq;
                    m[k][q] = s * mkp + c * mkq;
                }
                for (int k = 0; k < 3; ++k) {
                    const double mpk = m[p][k], mqk = m[q][k];
                    m[p][k] = c * mpk - s * mqk;
                    m[q][k] = s * mpk + c * mqk;
                }
                for (int k = 0; k < 3; ++k) {
                    const double vpk = v[p][k], vqk = v[q][k];
                    v[p][k] = c * vpk - s * vqk;
                    v[q][k] = s * vpk + c * vqk;
                }
            }
    }
    for (int i = 0; i < 3; ++i)
        value[i] = m[i][i];
}

// Spreads this close are one: the axes between them are the identity's.
bool sameSpread(double a, double b, double largest) {
    // The tolerance scales with the largest spread, so the size of the molecule does not matter.
    // When all atoms coincide the test is 0 <= 0 and holds.
    return std::abs(a - b) <= 1e-4 * largest;
}

double trace(const Vec r[3]) {
    return r[0][0] + r[1][1] + r[2][2];
}

// Turns rows i and j of r within their plane to come nearest the identity.
void alignPair(Vec r[3], int i, int j) {
    // After the turn the two rows add c * (r[i][i] + r[j][j]) + s * (r[j][i] - r[i][j]) to the
    // trace, and this angle makes that sum largest.
    const double angle = std::atan2(r[j][i] - r[i][j], r[i][i] + r[j][j]);
    const double c = std::cos(angle), s = std::sin(angle);
    // Both old rows are copied, because the new r[j] still needs the old r[i].
    const Vec ri = r[i], rj = r[j];
    r[i] = add(mul(ri, c), mul(rj, s));
    r[j] = sub(mul(rj, c), mul(ri, s));
}

} // namespace

TSphereBound boundingSphere(const TMolecule& molecule) {
    TSphereBound bound;
    if (molecule.nAtoms <= 0 || molecule.Atoms.empty())
        return bound;
    const std::size_t n =
        std::min(molecule.Atoms.size(), static_cast<std::size_t>(molecule.nAtoms));
    std::vector<Vec> points(n);
    for (std::size_t i = 0; i < n; ++i)
        points[i] = vec(molecule.Atoms[i]);
    // A fixed shuffle keeps the expected time linear and the answer the same at every call.
    std::mt19937 random(12345u);
    std::shuffle(points.begin(), points.end(), random);
    Vec boundary[4];
    const Ball b = smallestBall(points, n, boundary, 0);
    bound.centre =
        TPoint(static_cast<float>(b.c[0]), static_cast<float>(b.c[1]), static_cast<float>(b.c[2]));
    // Rounding the centre to float shifts it slightly, so the radius is measured again from there;
    // b.r2 could leave an atom just outside.
    double r2 = 0.0;
    for (const Vec& p : points) { // the float centre: the farthest atom from it
        const Vec d = sub(p, vec(bound.centre));
        r2 = std::max(r2, dot(d, d));
    }
    bound.radius = std::sqrt(r2);
    return bound;
}

TMatrix principalAxesRotation(const TMolecule& molecule) {
    TMatrix result(1.0f);
    // A negative nAtoms is raised to 0 before the cast, which would otherwise make it a huge
    // count.
    const std::size_t n = std::min(molecule.Atoms.size(),
                                   static_cast<std::size_t>(std::max<int>(0, molecule.nAtoms)));
    if (n < 2)
        return result;
    Vec mean{0, 0, 0};
    for (std::size_t i = 0; i < n; ++i)
        mean = add(mean, vec(molecule.Atoms[i]));
    mean = mul(mean, 1.0 / static_cast<double>(n));
    // The sums are not divided by n, since a common factor changes neither the axes nor the order
    // and ratios of the spreads.
    double m[3][3] = {};
    for (std::size_t i = 0; i < n; ++i) {
        const Vec d = sub(vec(molecule.Atoms[i]), mean);
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                m[a][b] += d[a] * d[b];
    }
    double value[3], v[3][3];
    symmetricEigen(m, value, v);
    int order[3] = {0, 1, 2}; // largest spread first
    // Sorting indices instead of values keeps each spread tied to its row of v.
    std::stable_sort(order, order + 3, [&](int a, int b) { return value[a] > value[b]; });
    const double spread[3] = {value[order[0]], value[order[1]], value[order[2]]};
    // Picture rows: x the largest spread, y (depth) the smallest, z the second.
    Vec r[3];
    r[0] = {v[order[0]][0], v[order[0]][1], v[order[0]][2]};
    r[2] = {v[order[1]][0], v[order[1]][1], v[order[1]][2]};
    // z cross x gives y, so the rows are right-handed whatever signs the eigenvectors have, and
    // the molecule is never mirrored.
    r[1] = cross(r[2], r[0]);
    // The sign of each direction, and any turn between equal spreads, is free: the choice
    // nearest the identity.
    const bool xz = sameSpread(spread[0], spread[1], spread[0]);
    const bool zy = sameSpread(spread[1], spread[2], spread[0]);
    if (xz && zy)
        return result; // no direction stands out
    if (xz)
        alignPair(r, 0, 2);
    // Two atoms at x = -1 and 1 have spreads 2, 0, 0, so only zy holds. The rows start as (1,0,0),
    // (0,0,-1), (0,1,0), and turning z and y by -90 degrees gives the identity.
    if (zy)
        alignPair(r, 2, 1);
    // The signs in each row multiply to 1, so a flip reverses two axes or none and the result
    // stays a rotation.
    static const int kFlips[4][3] = {{1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1}};
    Vec best[3] = {r[0], r[1], r[2]};
    for (const auto& flip : kFlips) {
        Vec t[3] = {mul(r[0], flip[0]), mul(r[1], flip[1]), mul(r[2], flip[2])};
        // A flip can move an equal pair off its best angle, so each candidate is aligned again
        // before its trace is compared.
        if (xz)
            alignPair(t, 0, 2);
        if (zy)
            alignPair(t, 2, 1);
        // The trace of a rotation is 1 + 2 cos(angle), so a larger trace means a smaller turn. The
        // margin keeps rounding from replacing the earlier candidate on a tie.
        if (trace(t) > trace(best) + 1e-12)
            std::copy(t, t + 3, best);
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            result.a[i][j] = static_cast<float>(best[i][j]);
    return result;
}

double largestSphereRadius(const TMolecule& molecule, const MPlotStyle& style) {
    if (style.ShowAtoms == 0)
        return 0.0;
    double largest = 0.0;
    for (int i = 0; i < molecule.nAtoms && static_cast<std::size_t>(i) < molecule.Atoms.size();
         ++i) {
        const int element = molecule.Atoms[static_cast<std::size_t>(i)].Element;
        // Hidden hydrogens must not enlarge the result; if every atom is skipped it stays 0.
        if (style.ShowHydrogens == 0 && element == 1)
            continue;
        largest =
            std::max(largest, static_cast<double>(ChemistryInfo::vanDerWaalsRadiusOf(element) *
                                                  style.SphereFactor));
    }
    return largest;
}
