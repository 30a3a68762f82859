/*
 * Collects the geometries and energies an output prints into a list of frames. A table that
 * differs from the last kept one becomes a new frame, and an energy or the start of the modes is
 * attached to the newest frame, so the calls must follow the order of the output. The free
 * functions take an energy out of a line in double precision.
 */
#include "readers/framelist.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>

#include "base/text.h"
#include "model/frames.h"

namespace {

// Positions printed with fewer digits in one table than in another (a summary after the
// optimiser's own table) still match: 1e-4 angstrom is below every program's printed precision
// of a new step.
constexpr float kSamePosition = 1e-4f;

bool samePosition(float a, float b) {
    return std::fabs(a - b) <= kSamePosition;
}

} // namespace

const char* scanHartree(const char* p, const char* end, double& value) {
    // from_chars takes no "+" and reads "inf" and "nan": the digits are checked first.
    const char* start = p < end && *p == '+' ? p + 1 : p;
    const char* q = start < end && *start == '-' ? start + 1 : start;
    // A digit must follow the sign, directly or after a point: "-.5" passes, while "-inf", "." and
    // an empty rest stop here.
    if (q == end || !(text::isDigit(*q) || (*q == '.' && q + 1 < end && text::isDigit(q[1]))))
        return nullptr;
    double v = 0.0;
    const std::from_chars_result r = std::from_chars(start, end, v);
    if (r.ec != std::errc() || !std::isfinite(v))
        return nullptr;
    value = v;
    return r.ptr;
}

bool GeometryFrames::same(const std::vector<TAtom>& atoms) const {
    // An empty table would equal the initial, empty last_, so nothing counts as a repeat until a
    // frame exists.
    if (atoms.size() != last_.size() || frames_.count() == 0)
        return false;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        const TAtom& a = atoms[i];
        const TAtom& b = last_[i];
        if (a.Element != b.Element || !samePosition(a.x, b.x) || !samePosition(a.y, b.y) ||
            !samePosition(a.z, b.z))
            return false;
    }
    return true;
}

bool GeometryFrames::geometry(const std::vector<TAtom>& atoms) {
    // A repeat leaves last_ alone, so small shifts are measured from the kept table and cannot add
    // up unnoticed.
    if (same(atoms))
        return true;
    try {
        last_ = atoms;
        if (!molecule_.allocate(static_cast<int32_t>(atoms.size())))
            return false;
        std::copy(atoms.begin(), atoms.end(), molecule_.Atoms.begin());
    } catch (const std::bad_alloc&) {
        return false;
    }
    return frames_.add(molecule_);
}

void GeometryFrames::energy(double hartree) {
    if (!frames_.hasEnergy(frames_.count() - 1))
        frames_.setEnergy(frames_.count() - 1, hartree);
}

void GeometryFrames::modes() {
    frames_.ModesFrame = frames_.count() - 1;
}

int32_t GeometryFrames::count() const {
    return frames_.count();
}

bool energyAfter(std::string_view line, std::string_view key, double& hartree) {
    const std::size_t at = line.find(key);
    if (at == std::string_view::npos)
        return false;
    const char* end = line.data() + line.size();
    const char* p = text::skipSpace(line.data() + at + key.size(), end);
    // One mark at most is skipped: "= -1.5" gives -1.5, but "== -1.5" fails at the second "=".
    if (p < end && (*p == '=' || *p == ':'))
        p = text::skipSpace(p + 1, end);
    return scanHartree(p, end, hartree) != nullptr;
}
