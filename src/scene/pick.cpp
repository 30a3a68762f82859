/*
 * Projects atoms to pixel discs and answers point queries from a uniform grid. build maps the
 * atoms into found_, and fillCells then sorts them by cell into spots_, with cellStart_ giving
 * each cell's range and spotOfAtom_ leading from an atom to its place. atomAt scans the cells
 * around a point, while placeOf goes straight through spotOfAtom_. The answers describe the
 * molecule, rotation and frame of the last build, so a change of any of them needs another build.
 */
#include "scene/pick.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "model/chemistr.h"

namespace {

// A disc smaller than this is pointed at as if it had this radius, in pixels.
constexpr double kLeastRadius = 3.0;
// Cells are at least this wide, and the grid has at most about this many cells per atom.
constexpr double kLeastCell = 8.0;
constexpr double kCellsPerAtom = 4.0;

} // namespace

void TScreenIndex::clear() {
    spots_.clear();
    cellStart_.assign(1, 0u);
    spotOfAtom_.clear();
    columns_ = rows_ = 0;
}

void TScreenIndex::build(const TMolecule& molecule, const MPlotStyle& style,
                         const TMatrix& rotation, const MFrame& frame) {
    clear();
    // A negative nAtoms counts as zero, and one beyond the vector is cut to its size.
    const std::size_t n = std::min(molecule.Atoms.size(),
                                   static_cast<std::size_t>(std::max<int>(0, molecule.nAtoms)));
    std::vector<Spot>& spots = found_;
    spots.clear();
    spots.reserve(n);
    double m[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = rotation.a[r][c];
    const double cx = (static_cast<double>(frame.UCS.left) + frame.UCS.right) / 2.0;
    const double cy = (static_cast<double>(frame.UCS.top) + frame.UCS.bottom) / 2.0;
    // The sum wraps to 16 bits before halving, as in the frame's own mapping: 20000 + 20000
    // becomes -25536, so the centre is -12768. Without the wrap the discs would part from the
    // picture.
    const double mx = static_cast<int16_t>(frame.WCS.left + frame.WCS.right) / 2.0;
    const double my = static_cast<int16_t>(frame.WCS.top + frame.WCS.bottom) / 2.0;
    const double scale = frame.Scale;
    double largest = kLeastRadius;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const TAtom& atom = molecule.Atoms[i];
        if (style.ShowHydrogens == 0 && atom.Element == 1)
            continue;
        // As the picture maps it (MFrame::UCS2WCSExact), the frame's centres taken once.
        const double ax = atom.x, ay = atom.y, az = atom.z;
        const double px = m[0][0] * ax + m[0][1] * ay + m[0][2] * az;
        const double depth = m[1][0] * ax + m[1][1] * ay + m[1][2] * az;
        const double pz = m[2][0] * ax + m[2][1] * ay + m[2][2] * az;
        const double x = std::ceil((px - cx) * scale + (mx - 0.5));
        const double y = my - std::floor((pz - cy) * scale);
        // Stray coordinates are dropped before they can stretch the box that the grid spans.
        if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 1e6 || std::abs(y) > 1e6)
            continue;
        const double r =
            style.ShowAtoms != 0
                ? static_cast<double>(ChemistryInfo::vanDerWaalsRadiusOf(atom.Element)) *
                      style.SphereFactor * frame.Scale
                : 0.0;
        const double radius = std::max(kLeastRadius, std::isfinite(r) ? r : 0.0);
        largest = std::max(largest, radius);
        if (spots.empty()) {
            minX = maxX = x;
            minY = maxY = y;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        // x is whole and y whole or a half, both within 1e6, so the narrowing to float keeps them
        // exact and each spot stays inside the box.
        spots.push_back(Spot{static_cast<float>(x), static_cast<float>(y),
                             static_cast<float>(radius), static_cast<float>(depth),
                             static_cast<int32_t>(i)});
    }
    // Sized for all n atoms even when no spot was kept, so placeOf finds -1 for those left out.
    spotOfAtom_.assign(n, -1);
    if (!spots.empty())
        fillCells(minX, minY, maxX, maxY, largest);
}

void TScreenIndex::fillCells(double minX, double minY, double maxX, double maxY, double largest) {
    const std::vector<Spot>& spots = found_;
    // A disc reaches at most one cell beyond its centre's.
    const double area = std::max(1.0, (maxX - minX) * (maxY - minY));
    // The largest radius is a lower bound because atomAt looks only one cell around the point. For
    // 100 spots over 800 x 600 the root gives 480000 / 400 = 1200, about 34.6 pixels, hence 24 x
    // 18 cells.
    cellSize_ = std::max({kLeastCell, largest,
                          std::sqrt(area / (kCellsPerAtom * static_cast<double>(spots.size())))});
    left_ = minX;
    top_ = minY;
    // The extra column holds spots lying exactly on the right edge; the extra row does the same at
    // the bottom.
    columns_ = static_cast<int>((maxX - minX) / cellSize_) + 1;
    rows_ = static_cast<int>((maxY - minY) / cellSize_) + 1;
    const std::size_t cells = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
    std::vector<uint32_t>& cellOf = cellOf_;
    cellOf.resize(spots.size());
    cellStart_.assign(cells + 1, 0u);
    for (std::size_t s = 0; s < spots.size(); ++s) {
        const int cx = static_cast<int>((spots[s].x - left_) / cellSize_);
        const int cy = static_cast<int>((spots[s].y - top_) / cellSize_);
        cellOf[s] = static_cast<uint32_t>(cy * columns_ + cx);
        // Counting one entry ahead lets the running sum yield starts: counts 2, 0, 3 become 0, 2,
        // 2, 5.
        ++cellStart_[cellOf[s] + 1];
    }
    for (std::size_t c = 1; c <= cells; ++c)
        cellStart_[c] += cellStart_[c - 1];
    std::vector<uint32_t>& next = next_;
    // A copy advances as spots are placed, so cellStart_ keeps its starts.
    next.assign(cellStart_.begin(), cellStart_.end() - 1);
    spots_.resize(spots.size());
    for (std::size_t s = 0; s < spots.size(); ++s) {
        const uint32_t place = next[cellOf[s]]++;
        spots_[place] = spots[s];
        spotOfAtom_[static_cast<std::size_t>(spots[s].atom)] = static_cast<int32_t>(place);
    }
}

int TScreenIndex::atomAt(double x, double y) const {
    if (spots_.empty() || !std::isfinite(x) || !std::isfinite(y))
        return -1;
    // Points outside the box are allowed: half a cell left gives -1, whose neighbour column 0 is
    // still searched, while -2 leaves the loop empty.
    const int cx = static_cast<int>(std::floor((x - left_) / cellSize_));
    const int cy = static_cast<int>(std::floor((y - top_) / cellSize_));
    int found = -1;
    float nearest = 0.0f;
    for (int row = std::max(0, cy - 1); row <= std::min(rows_ - 1, cy + 1); ++row)
        for (int column = std::max(0, cx - 1); column <= std::min(columns_ - 1, cx + 1); ++column) {
            const std::size_t c = static_cast<std::size_t>(row * columns_ + column);
            for (uint32_t s = cellStart_[c]; s < cellStart_[c + 1]; ++s) {
                const Spot& spot = spots_[s];
                const double dx = x - spot.x, dy = y - spot.y;
                if (dx * dx + dy * dy > static_cast<double>(spot.radius) * spot.radius)
                    continue;
                // Nearer to the viewer wins; of equal depth the later atom, drawn on top.
                if (found < 0 || spot.depth < nearest ||
                    (spot.depth == nearest && spot.atom > found)) {
                    found = spot.atom;
                    nearest = spot.depth;
                }
            }
        }
    return found;
}

bool TScreenIndex::placeOf(int atom, double& x, double& y, double& radius) const {
    // On false the outputs keep their former values.
    if (atom < 0 || static_cast<std::size_t>(atom) >= spotOfAtom_.size() ||
        spotOfAtom_[static_cast<std::size_t>(atom)] < 0)
        return false;
    const Spot& spot =
        spots_[static_cast<std::size_t>(spotOfAtom_[static_cast<std::size_t>(atom)])];
    x = spot.x;
    y = spot.y;
    radius = spot.radius;
    return true;
}
