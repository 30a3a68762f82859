#include "model/bondsearch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <optional>

namespace {

// An atom's reach is widened by this factor and, for the rounding of cell coordinates, by this
// fraction of the cell edge; a grid's edge is the widened reach of its class.
constexpr double kReachWidening = 1.0001;
constexpr double kEdgeMargin = 1e-6;

// Pairs whose squared distance in double precision exceeds the squared limit times the first
// factor certainly fail the exact test, and those below the squared limit times the second
// certainly pass: the margins are far wider than the rounding of either computation. Only pairs
// in between need the exact distance.
constexpr double kRejectFactor = 1.0 + 1e-9;
constexpr double kAcceptFactor = 1.0 - 1e-9;

// The bond test of the all-pairs loop, distance(p, q) < limit, given the squared distance in
// double precision.
inline bool bondedAt(double d2, double limit, const TPoint& p, const TPoint& q) {
    if (!(limit > 0.0) || d2 > limit * limit * kRejectFactor)
        return false;
    return d2 < limit * limit * kAcceptFactor || distance(p, q) < limit;
}

// Runs this long or shorter are sorted by insertion: an atom has few partners.
constexpr ptrdiff_t kShortRun = 16;

// Sorts [first, last) by less.
template <class It, class Less> void sortShortRun(It first, It last, Less less) {
    const ptrdiff_t size = last - first;
    if (size > kShortRun) {
        std::sort(first, last, less);
        return;
    }
    for (ptrdiff_t k = 1; k < size; ++k) {
        const auto v = first[k];
        ptrdiff_t m = k;
        for (; m > 0 && less(v, first[m - 1]); --m)
            first[m] = first[m - 1];
        first[m] = v;
    }
}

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
        for (size_t i = 0; i < static_cast<size_t>(n); ++i)
            sortShortRun(sorted.begin() + start[i], sorted.begin() + start[i + 1], byPartner);
        bonds.swap(sorted);
    } catch (const std::bad_alloc&) {
        std::sort(bonds.begin(), bonds.end(), [](const TBond& p, const TBond& q) {
            return p.Atom1 != q.Atom1 ? p.Atom1 < q.Atom1 : p.Atom2 < q.Atom2;
        });
    }
}

// Atoms sorted into a dense grid of columns (x, y) cut into short cells along z, z fastest, so
// the atoms of one column between two heights are consecutive. Cell edges may differ per axis.
class Columns {
public:
    Columns(const std::vector<TAtom>& atoms, const std::vector<int32_t>& placed,
            const std::vector<float>& radius, const float lower[3], const double edge[3],
            const int32_t cells[3])
        : count_{cells[0], cells[1], cells[2]} {
        for (int k = 0; k < 3; ++k) {
            lo_[k] = lower[k];
            edge_[k] = edge[k];
            inverse_[k] = 1.0 / edge[k];
        }
        start_.assign(static_cast<size_t>(count_[0]) * count_[1] * count_[2] + 1, 0);
        const size_t n = placed.size();
        std::vector<uint32_t> cellOf(n);
        for (size_t k = 0; k < n; ++k) {
            const TAtom& a = atoms[static_cast<size_t>(placed[k])];
            const size_t c = cellAt(index(0, a.x), index(1, a.y), index(2, a.z));
            cellOf[k] = static_cast<uint32_t>(c);
            ++start_[c + 1];
        }
        for (size_t c = 0; c + 1 < start_.size(); ++c)
            start_[c + 1] += start_[c];
        // Atoms by cell, in increasing index order within a cell; doubles hold the floats exactly.
        x_.resize(n);
        y_.resize(n);
        z_.resize(n);
        atom_.resize(n);
        r_.resize(n);
        std::vector<uint32_t> next(start_.begin(), start_.end() - 1);
        for (size_t k = 0; k < n; ++k) {
            const TAtom& a = atoms[static_cast<size_t>(placed[k])];
            const uint32_t at = next[cellOf[k]]++;
            x_[at] = a.x;
            y_[at] = a.y;
            z_[at] = a.z;
            atom_[at] = placed[k];
            r_[at] = radius[static_cast<size_t>(placed[k])];
        }
    }

    // Every bond, each pair tested once from the atom sorted first, in no particular order. An
    // atom is tested against the atoms after it in its own column and those of the four
    // following columns (within its reach in x and y), in both cases only within its reach in
    // z; its reach, the largest limit any pair with it can have, is (radius + partner) x fudge
    // widened by margin. False, with the list cut anywhere, as soon as it holds more than limit
    // bonds: the bonds to keep are then not known.
    bool allPairs(const std::vector<TAtom>& atoms, double partner, double fudge, double margin,
                  size_t limit, std::vector<TBond>& bonds) const;

    // Cell coordinate of c + delta along an axis, clamped to the grid; both are finite. The
    // offset from the box is formed first, so the rounding stays relative to the box, not to
    // how far the box lies from the origin.
    int32_t index(int axis, double c, double delta = 0.0) const {
        const double t = std::floor((c - lo_[axis] + delta) * inverse_[axis]);
        return static_cast<int32_t>(std::min(std::max(t, 0.0), count_[axis] - 1.0));
    }

    // Calls visit(x, y, z, atom) for every atom whose cell lies within reach of p along each
    // axis: column by column, each a run of consecutive atoms.
    template <class Visit> void around(const TPoint& p, double reach, Visit&& visit) const {
        const int32_t x0 = index(0, p.x, -reach), x1 = index(0, p.x, reach);
        const int32_t y0 = index(1, p.y, -reach), y1 = index(1, p.y, reach);
        const int32_t z0 = index(2, p.z, -reach), z1 = index(2, p.z, reach);
        for (int32_t cx = x0; cx <= x1; ++cx)
            for (int32_t cy = y0; cy <= y1; ++cy) {
                const uint32_t end = start_[cellAt(cx, cy, z1) + 1];
                for (uint32_t b = start_[cellAt(cx, cy, z0)]; b < end; ++b)
                    visit(x_[b], y_[b], z_[b], atom_[b]);
            }
    }

private:
    size_t cellAt(int32_t cx, int32_t cy, int32_t cz) const {
        return (static_cast<size_t>(cx) * static_cast<size_t>(count_[1]) +
                static_cast<size_t>(cy)) *
                   static_cast<size_t>(count_[2]) +
               static_cast<size_t>(cz);
    }

    // Distance from c to the upper or the lower border of cell i along an axis.
    double toUpper(int axis, int32_t i, double c) const {
        return std::max(0.0, (i + 1) * edge_[axis] - (c - lo_[axis]));
    }
    double toLower(int axis, int32_t i, double c) const {
        return std::max(0.0, (c - lo_[axis]) - i * edge_[axis]);
    }

    double lo_[3];
    double edge_[3];
    double inverse_[3];
    int32_t count_[3];
    std::vector<uint32_t> start_;
    std::vector<double> x_, y_, z_, r_;
    std::vector<int32_t> atom_;
};

// Kept out of findEveryBond: inlined there, the 32,767-atom protein and 1 A cube ran 3-7% slower.
[[gnu::noinline]] bool Columns::allPairs(const std::vector<TAtom>& atoms, double partner,
                                         double fudge, double margin, size_t limit,
                                         std::vector<TBond>& bonds) const {
    const int32_t nx = count_[0], ny = count_[1], nz = count_[2];
    std::vector<uint32_t> candidate(atom_.size());
    for (int32_t cx = 0; cx < nx; ++cx)
        for (int32_t cy = 0; cy < ny; ++cy) {
            const uint32_t columnEnd = start_[cellAt(cx, cy, nz - 1) + 1];
            for (uint32_t a = start_[cellAt(cx, cy, 0)]; a < columnEnd; ++a) {
                const double ax = x_[a], ay = y_[a], az = z_[a], ra = r_[a];
                const double R = (ra + partner) * fudge * kReachWidening + margin;
                if (!(R > 0.0))
                    continue;
                const int32_t z0 = index(2, az, -R), z1 = index(2, az, R);
                uint32_t found = 0;
                auto scan = [&](uint32_t from, uint32_t to) {
                    for (uint32_t b = from; b < to; ++b) {
                        const double pairLimit = (ra + r_[b]) * fudge;
                        const double dx = ax - x_[b], dy = ay - y_[b], dz = az - z_[b];
                        const double d2 = dx * dx + dy * dy + dz * dz;
                        candidate[found] = b;
                        found += (pairLimit > 0.0) & (d2 <= pairLimit * pairLimit * kRejectFactor);
                    }
                };
                auto scanColumn = [&](int32_t mx, int32_t my) {
                    scan(start_[cellAt(mx, my, z0)], start_[cellAt(mx, my, z1) + 1]);
                };
                scan(a + 1, start_[cellAt(cx, cy, z1) + 1]);
                // Distances to the borders of the following columns.
                const double R2 = R * R;
                const double toRight = toUpper(0, cx, ax);
                const double toTop = toUpper(1, cy, ay);
                const double toBottom = toLower(1, cy, ay);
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
                    const int32_t first = std::min(atom_[a], atom_[b]);
                    const int32_t second = std::max(atom_[a], atom_[b]);
                    const double dx = ax - x_[b], dy = ay - y_[b], dz = az - z_[b];
                    if (bondedAt(dx * dx + dy * dy + dz * dz, (ra + r_[b]) * fudge,
                                 atoms[static_cast<size_t>(first)],
                                 atoms[static_cast<size_t>(second)]))
                        bonds.emplace_back(first, second);
                }
                if (bonds.size() > limit)
                    return false;
            }
        }
    return true;
}

// Atoms of a box that holds far more cells than atoms: cubes found through a table of buckets
// (a bucket may hold several cubes; atoms are checked against the cube looked for). A cube's
// coordinates are whole numbers held in doubles, counted from the origin, not from the box: an
// atom far away then leaves the cubes of all the others as fine as ever. Where neighbouring
// coordinates round to one number, positions are so coarse that only atoms at one point lie
// within reach of each other, and they share a cube.
class Cubes {
public:
    // Holds the atoms listed in placed, each with its cube, in bucket order; any atom of the
    // molecule can look around itself.
    Cubes(const std::vector<TAtom>& atoms, const std::vector<int32_t>& placed, double edge)
        : atoms_(atoms), inverse_(1.0 / edge) {
        const size_t n = placed.size();
        while ((size_t{1} << bits_) < 2 * n)
            ++bits_;
        std::vector<double> at(3 * n);
        std::vector<uint32_t> bucket(n);
        start_.assign((size_t{1} << bits_) + 1, 0);
        for (size_t k = 0; k < n; ++k) {
            cubeOf(placed[k], &at[3 * k]);
            bucket[k] = bucketOf(&at[3 * k]);
            ++start_[bucket[k] + 1];
        }
        for (size_t b = 0; b + 1 < start_.size(); ++b)
            start_[b + 1] += start_[b];
        member_.resize(n);
        coord_.resize(3 * n);
        std::vector<uint32_t> next(start_.begin(), start_.end() - 1);
        for (size_t k = 0; k < n; ++k) {
            const uint32_t m = next[bucket[k]]++;
            member_[m] = placed[k];
            std::copy(&at[3 * k], &at[3 * k] + 3, &coord_[3 * static_cast<size_t>(m)]);
        }
    }

    // Calls visit(j) for every atom j in the 27 cubes around atom i's cube.
    template <class Visit> void around(int i, Visit&& visit) const {
        double t[3];
        cubeOf(i, t);
        double near[3][3];
        int count[3];
        for (int k = 0; k < 3; ++k) {
            count[k] = 0;
            for (const double c : {t[k] - 1.0, t[k], t[k] + 1.0})
                if (count[k] == 0 || c != near[k][count[k] - 1])
                    near[k][count[k]++] = c;
        }
        for (int a = 0; a < count[0]; ++a)
            for (int b = 0; b < count[1]; ++b)
                for (int c = 0; c < count[2]; ++c) {
                    const double want[3] = {near[0][a], near[1][b], near[2][c]};
                    const uint32_t bucket = bucketOf(want);
                    for (uint32_t m = start_[bucket]; m < start_[bucket + 1]; ++m) {
                        const double* u = &coord_[3 * static_cast<size_t>(m)];
                        if (u[0] == want[0] && u[1] == want[1] && u[2] == want[2])
                            visit(member_[m]);
                    }
                }
    }

private:
    void cubeOf(int i, double t[3]) const {
        const TAtom& a = atoms_[static_cast<size_t>(i)];
        t[0] = std::floor(static_cast<double>(a.x) * inverse_);
        t[1] = std::floor(static_cast<double>(a.y) * inverse_);
        t[2] = std::floor(static_cast<double>(a.z) * inverse_);
    }
    uint32_t bucketOf(const double t[3]) const {
        uint64_t h = 0;
        for (int k = 0; k < 3; ++k) {
            uint64_t bits = 0;
            const double c = t[k] + 0.0; // -0 and +0 are one cube
            std::memcpy(&bits, &c, sizeof bits);
            h = (h ^ bits) * 0x9E3779B97F4A7C15ull;
            h ^= h >> 29;
        }
        return static_cast<uint32_t>(h >> (64 - bits_));
    }

    const std::vector<TAtom>& atoms_;
    double inverse_;
    int bits_ = 4;
    std::vector<double> coord_; // the cube of member_[m] at 3 m
    std::vector<uint32_t> start_;
    std::vector<int32_t> member_;
};

// The dense columns are used while they hold at most this many cells per atom, plus a few.
constexpr double kCellsPerAtom = 32.0;
constexpr double kSpareCells = 4096.0;

} // namespace

// A set of atoms (with finite positions) sorted for lookups at one cell edge: the dense columns
// when the set's box holds few enough cells for its atoms, as real structures at most about 0.1
// atoms per cubic angstrom do, the hashed cubes when it is mostly empty.
class BondGrids::Grid {
public:
    Grid(const std::vector<TAtom>& atoms, const std::vector<int32_t>& members,
         const std::vector<float>& radius, double edge)
        : atoms_(atoms), edge_(edge) {
        float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
        for (size_t k = 0; k < members.size(); ++k) {
            const TAtom& a = atoms[static_cast<size_t>(members[k])];
            const float c[3] = {a.x, a.y, a.z};
            for (int d = 0; d < 3; ++d) {
                lo[d] = k > 0 ? std::min(lo[d], c[d]) : c[d];
                hi[d] = k > 0 ? std::max(hi[d], c[d]) : c[d];
            }
        }
        // Cells of half the edge along z trim each atom's column runs to its reach.
        const double fine[3] = {edge, edge, edge / 2};
        int32_t cells[3] = {1, 1, 1};
        double total = 1.0;
        for (int d = 0; d < 3; ++d) {
            const double along = std::floor((static_cast<double>(hi[d]) - lo[d]) / fine[d]) + 1;
            total *= along;
            cells[d] = static_cast<int32_t>(std::min(along, 1e9));
        }
        if (total <= kCellsPerAtom * static_cast<double>(members.size()) + kSpareCells)
            columns_.emplace(atoms, members, radius, lo, fine, cells);
        else
            cubes_.emplace(atoms, members, edge);
    }

    double edge() const { return edge_; }
    const Columns* columns() const { return columns_ ? &*columns_ : nullptr; }

    // Calls visit(x, y, z, j) for every atom j of the set that may lie within reach of atom i
    // (any atom of the molecule); reach must be positive and no longer than the edge.
    // Inlined into its two callers, so that the partner test's captures stay in registers: out of
    // line, hydrogens with one francium (a call per atom into a one-atom grid) spent a sixth of
    // their search in it.
    template <class Visit>
    [[gnu::always_inline]] void around(int i, double reach, Visit&& visit) const {
        if (columns_) {
            columns_->around(atoms_[static_cast<size_t>(i)], reach, visit);
            return;
        }
        cubes_->around(i, [&](int32_t j) {
            const TAtom& b = atoms_[static_cast<size_t>(j)];
            visit(b.x, b.y, b.z, j);
        });
    }

private:
    const std::vector<TAtom>& atoms_;
    double edge_;
    std::optional<Columns> columns_;
    std::optional<Cubes> cubes_;
};

size_t bondLimit(int n) {
    return kMaxBondsPerAtom * static_cast<size_t>(std::max(n, 0));
}

// The partners that still fit are written in one step: appended one at a time with a test of the
// bound each, 32,767 atoms at one point took 4.1 ms instead of 3.5.
bool BondSink::add(int i, std::vector<int32_t>& partners) {
    sortShortRun(partners.begin(), partners.end(), std::less<int32_t>());
    const size_t at = bonds_.size();
    const size_t kept = std::min(limit_ - std::min(limit_, at), partners.size());
    bonds_.resize(at + kept);
    for (size_t k = 0; k < kept; ++k)
        bonds_[at + k] = TBond(i, partners[k]);
    if (kept < partners.size()) {
        reached_ = true;
        return false;
    }
    return true;
}

RadiusClasses::RadiusClasses(const std::vector<TAtom>& atoms, int n, double fudge)
    : fudge_(fudge), radius_(static_cast<size_t>(std::max(n, 0))) {
    bool present[ChemistryInfo::kTableSize] = {};
    float rmin = std::numeric_limits<float>::infinity();
    float rmax = -std::numeric_limits<float>::infinity();
    for (int i = 0; i < n; ++i) {
        const int16_t element = atoms[static_cast<size_t>(i)].Element;
        const float r = ChemistryInfo::covalentRadiusOf(element);
        if (ChemistryInfo::hasEntry(element))
            present[element] = true;
        radius_[static_cast<size_t>(i)] = r;
        if (r == r) { // a radius that is not a number never bonds
            rmin = std::min(rmin, r);
            rmax = std::max(rmax, r);
        }
    }
    if (n < 2 || !(rmin <= rmax)) // no pair, or no radius is a number
        return;
    // Rounding is monotonic, so no pair's (ri + rj) x fudge exceeds the same expression with rj
    // replaced by the extreme radius (the largest, or the smallest for a negative fudge).
    const double partner = fudge >= 0.0 ? rmax : rmin;
    const double maxLimit = (partner + partner) * fudge;
    if (!(maxLimit > 0.0)) // distances are never negative: nothing can bond
        return;
    if (!std::isfinite(maxLimit)) {
        search_ = Search::kAllPairs;
        return;
    }
    search_ = Search::kGrid;
    sign_ = fudge > 0.0 ? 1.0 : -1.0;
    findClasses(present);
}

// An atom whose radius gives no positive limit with a radius like its own (0 or below, as
// unknown elements and a few heavy ones have; 0 or above for a negative fudge) never bonds with
// another such atom: these lone atoms are only ever tested against the others, so that a pile of
// them costs nothing among themselves.
//
// The others fall into classes of radii within a factor of kClassSpan, smallest first. An atom
// looks for partners of each class only as far as that class's largest radius reaches, in that
// class's grid, whose cells suit that reach: small atoms near each other that cannot bond are
// then never tested just because some far larger atom exists. Real molecules of H, C, N, O and S
// make a single class.
void RadiusClasses::findClasses(const bool present[ChemistryInfo::kTableSize]) {
    constexpr double kClassSpan = 4.0;
    constexpr int kElements = ChemistryInfo::kTableSize;
    // Radii are the element's, so the classes are found from the elements present; elements
    // outside the table have no radius.
    std::vector<double> reaches; // the radii times sign of the elements present
    for (int e = 0; e < kElements; ++e)
        if (present[e] && ChemistryInfo::CovalentRadius[e] * sign_ > 0.0)
            reaches.push_back(ChemistryInfo::CovalentRadius[e] * sign_);
    std::sort(reaches.begin(), reaches.end());
    std::vector<double> classStart;
    for (const double r : reaches)
        if (classStart.empty() || r > classStart.back() * kClassSpan)
            classStart.push_back(r);
    // Each element's class, and each class's extreme radius (the one reaching farthest).
    partnerOf_.assign(classStart.size(), 0.0);
    for (int e = 0; e < kElements; ++e) {
        const double r = ChemistryInfo::CovalentRadius[e];
        if (!present[e] || !(r * sign_ > 0.0))
            continue;
        const size_t c =
            static_cast<size_t>(std::upper_bound(classStart.begin(), classStart.end(), r * sign_) -
                                classStart.begin() - 1);
        classOfElement_[static_cast<size_t>(e)] = c;
        if (r * sign_ > partnerOf_[c] * sign_)
            partnerOf_[c] = r;
    }
}

namespace {

// How far an atom of radius r looks for partners of radius up to other in a grid of the given
// edge; the margins absorb the rounding of cell coordinates.
double reachOf(double r, double other, double fudge, double edge) {
    return (r + other) * fudge * kReachWidening + edge * kEdgeMargin;
}

// A visitor for Grid::around that collects into partners the atoms j > after that bond with
// atom i; the exact test sees the pair in index order.
auto partnerTest(const std::vector<TAtom>& atoms, const RadiusClasses& classes, int i, int after,
                 std::vector<int32_t>& partners) {
    const TAtom* a = &atoms[static_cast<size_t>(i)];
    const double ri = classes.radius(i);
    const double fudge = classes.fudge();
    const std::vector<float>& radius = classes.radii();
    return [&atoms, &radius, &partners, a, i, after, ri, fudge](double x, double y, double z,
                                                                int32_t j) {
        if (j <= after)
            return;
        const TAtom& b = atoms[static_cast<size_t>(j)];
        const double dx = a->x - x, dy = a->y - y, dz = a->z - z;
        const double pairLimit = (ri + radius[static_cast<size_t>(j)]) * fudge;
        if (bondedAt(dx * dx + dy * dy + dz * dz, pairLimit, i < j ? *a : b, i < j ? b : *a))
            partners.push_back(j);
    };
}

} // namespace

BondGrids::BondGrids(const std::vector<TAtom>& atoms, const RadiusClasses& classes)
    : atoms_(atoms), classes_(classes), limit_(bondLimit(static_cast<int>(classes.radii().size()))),
      members_(classes.count()) {
    const int n = static_cast<int>(classes.radii().size());
    for (int i = 0; i < n; ++i) {
        if (!placed(i))
            continue;
        if (classes.inClass(i))
            members_[classes.classOf(atoms[static_cast<size_t>(i)])].push_back(i);
        else
            alone_.push_back(i);
    }
    for (size_t c = 0; c < classes.count(); ++c) {
        const double partner = classes.partnerOf(c);
        const double edge = (partner + partner) * classes.fudge() * kReachWidening;
        grids_.push_back(std::make_unique<Grid>(atoms, members_[c], classes.radii(), edge));
        if (!alone_.empty())
            loneGrids_.push_back(std::make_unique<Grid>(atoms, alone_, classes.radii(), edge));
    }
}

BondGrids::~BondGrids() = default;

// With a finite limit, an atom whose position is not finite is at an infinite or undefined
// distance from every other: it never bonds and stays out of the grids.
bool BondGrids::placed(int i) const {
    const TAtom& a = atoms_[static_cast<size_t>(i)];
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

// Every pair of atom i with the atoms of a grid whose radii reach at most other, added in any
// order; false once the list holds more than the bound. Inlined: it runs once per atom and class
// pair, mostly finding nothing.
[[gnu::always_inline]] inline bool BondGrids::addAround(int i, const Grid& grid, double other,
                                                        int after, std::vector<TBond>& bonds) {
    const double reach = reachOf(classes_.radius(i), other, classes_.fudge(), grid.edge());
    if (!(reach > 0.0))
        return true;
    partners_.clear();
    grid.around(i, reach, partnerTest(atoms_, classes_, i, after, partners_));
    for (const int32_t j : partners_)
        bonds.emplace_back(std::min(i, j), std::max(i, j));
    return bonds.size() <= limit_;
}

// Each pair is found once: within a class, from the smaller class of two into the larger one's
// grid, and from the others to lone atoms.
bool BondGrids::findEveryBond(std::vector<TBond>& bonds) {
    const size_t classes = classes_.count();
    bool whole = true;
    for (size_t c = 0; whole && c < classes; ++c) {
        if (const Columns* columns = grids_[c]->columns()) {
            whole = columns->allPairs(atoms_, classes_.partnerOf(c), classes_.fudge(),
                                      grids_[c]->edge() * kEdgeMargin, limit_, bonds);
            continue;
        }
        for (size_t k = 0; whole && k < members_[c].size(); ++k)
            whole =
                addAround(members_[c][k], *grids_[c], classes_.partnerOf(c), members_[c][k], bonds);
    }
    for (size_t a = 0; whole && a < classes; ++a)
        for (size_t k = 0; whole && k < members_[a].size(); ++k) {
            const int32_t i = members_[a][k];
            for (size_t b = a + 1; whole && b < classes; ++b)
                whole = addAround(i, *grids_[b], classes_.partnerOf(b), -1, bonds);
            if (whole && !alone_.empty())
                whole = addAround(i, *loneGrids_[a], 0.0, -1, bonds);
        }
    if (whole)
        sortBonds(bonds, static_cast<int>(classes_.radii().size()));
    return whole;
}

// An atom looks into smaller classes through grids of those atoms with its own class's cells,
// made when first needed.
const BondGrids::Grid& BondGrids::smallerAt(size_t b, size_t c) {
    const size_t classes = classes_.count();
    if (coarse_.empty())
        coarse_.resize(classes * classes);
    std::unique_ptr<Grid>& grid = coarse_[b * classes + c];
    if (!grid)
        grid = std::make_unique<Grid>(atoms_, members_[b], classes_.radii(), grids_[c]->edge());
    return *grid;
}

void BondGrids::look(int i, const Grid& grid, double other) {
    const double reach = reachOf(classes_.radius(i), other, classes_.fudge(), grid.edge());
    if (reach > 0.0)
        grid.around(i, reach, partnerTest(atoms_, classes_, i, i, partners_));
}

void BondGrids::findFirstBonds(BondSink& sink) {
    const size_t classes = classes_.count();
    const int n = static_cast<int>(classes_.radii().size());
    for (int i = 0; i < n; ++i) {
        if (!placed(i))
            continue;
        partners_.clear();
        if (!classes_.inClass(i)) {
            for (size_t b = 0; b < classes; ++b)
                look(i, *grids_[b], classes_.partnerOf(b));
        } else {
            const size_t c = classes_.classOf(atoms_[static_cast<size_t>(i)]);
            for (size_t b = 0; b < classes; ++b)
                look(i, b < c ? smallerAt(b, c) : *grids_[b], classes_.partnerOf(b));
            if (!alone_.empty())
                look(i, *loneGrids_[c], 0.0);
        }
        if (!sink.add(i, partners_))
            break;
    }
}
