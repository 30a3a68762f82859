/*
 * Brings normal modes to one common form and puts them into a vibration table. vibrationCount,
 * which rests on isLinear, says how many modes a molecule has; completeModes scales the
 * displacements and derives missing reduced masses and force constants; sameAtoms checks that a
 * file's atoms fit the molecule. replaceModes frames the reading: it runs a format's reader on a
 * fresh table and hands that to acceptModes on success, so a failed reader's partial table is
 * dropped.
 */
#include "readers/modes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "model/chemistr.h"
#include "readers/readvibr.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLightCm = 2.99792458e10; // cm/s
constexpr double kAmu = 1.66053906660e-27; // kg
// 1 mDyne is 1e-8 N and 1 A is 1e-10 m, so the quotient is 100 N/m.
constexpr double kNewtonPerMetre = 100.0;  // 1 mDyne/A in N/m
constexpr double kLinearTolerance = 1e-3;  // A
constexpr double kUnitTolerance = 1e-3;

double squaredLength(const TPoint& p) {
    return static_cast<double>(p.x) * p.x + static_cast<double>(p.y) * p.y +
           static_cast<double>(p.z) * p.z;
}

} // namespace

bool isLinear(const TMolecule& molecule) {
    const int n = static_cast<int>(molecule.Atoms.size());
    if (n < 3)
        return true;
    // The axis through the first atom and the one farthest from it; every atom within the
    // tolerance of it.
    const TPoint& a = molecule.Atoms[0];
    // The farthest atom gives the steadiest direction. With a neighbour 1 A away as the axis, a
    // rounding error of 0.0005 A there would grow to 0.005 A at an atom 10 A away and exceed the
    // tolerance.
    int far = 0;
    double farthest = 0.0;
    for (int i = 1; i < n; ++i) {
        const double d = squaredLength(molecule.Atoms[static_cast<std::size_t>(i)] - a);
        if (d > farthest) {
            farthest = d;
            far = i;
        }
    }
    // All atoms share one point: there is no axis, and the division by farthest below would be
    // 0/0.
    if (farthest == 0.0)
        return true;
    const TPoint& b = molecule.Atoms[static_cast<std::size_t>(far)];
    const double ax = static_cast<double>(b.x) - a.x, ay = static_cast<double>(b.y) - a.y,
                 az = static_cast<double>(b.z) - a.z;
    for (const TAtom& atom : molecule.Atoms) {
        // The distance from the axis: |r x axis| / |axis|.
        const double rx = static_cast<double>(atom.x) - a.x, ry = static_cast<double>(atom.y) - a.y,
                     rz = static_cast<double>(atom.z) - a.z;
        const double cx = ry * az - rz * ay, cy = rz * ax - rx * az, cz = rx * ay - ry * ax;
        // farthest is the squared axis length, so squares are compared and no root is needed: an
        // atom 0.01 A off the axis gives 1e-4 against 1e-6.
        if ((cx * cx + cy * cy + cz * cz) / farthest > kLinearTolerance * kLinearTolerance)
            return false;
    }
    return true;
}

int vibrationCount(const TMolecule& molecule) {
    const int n = static_cast<int>(molecule.Atoms.size());
    if (n < 2)
        return 0;
    // Water has 9 - 6 = 3 vibrations, carbon dioxide 9 - 5 = 4; two atoms count as linear, which
    // gives 6 - 5 = 1.
    return isLinear(molecule) ? 3 * n - 5 : 3 * n - 6;
}

// Squaring omega drops the sign, so an imaginary mode gets a positive constant too. For 1000
// cm**-1 and 1 amu, omega is about 1.884e14 per second and the result about 0.589 mDyne/A.
float forceConstantOf(float frequency, float reducedMass) {
    const double omega = 2.0 * kPi * kLightCm * static_cast<double>(frequency);
    return static_cast<float>(omega * omega * static_cast<double>(reducedMass) * kAmu /
                              kNewtonPerMetre);
}

void completeModes(TVibration& v, const TMolecule& molecule, const std::vector<float>& masses,
                   bool hasReducedMass, bool hasForceConstant) {
    const std::size_t n = molecule.Atoms.size();
    const std::size_t modes = v.nModes > 0 ? static_cast<std::size_t>(v.nModes) : 0;
    v.ReducedMass.resize(modes, 0.0f);
    v.ForceConstant.resize(modes, 0.0f);
    // Stops at the first mode whose vector is not wholly there. Frequency must hold a value for
    // each mode when force constants are derived.
    for (std::size_t k = 0; k < modes && (k + 1) * n <= v.Displacement.size(); ++k) {
        TPoint* d = &v.Displacement[k * n];
        double length2 = 0.0;
        double weighted = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double mass = masses.size() == n
                                    ? static_cast<double>(masses[i])
                                    : ChemistryInfo::atomicMassOf(molecule.Atoms[i].Element);
            length2 += squaredLength(d[i]);
            weighted += mass * squaredLength(d[i]);
        }
        if (length2 > 0.0 && std::fabs(std::sqrt(length2) - 1.0) > kUnitTolerance)
            for (std::size_t i = 0; i < n; ++i)
                d[i] = d[i] / std::sqrt(length2);
        // weighted and length2 both stem from the unscaled vector, so the scaling above does not
        // matter here. Squared displacements of 0.9 and 0.1 on masses 1 and 3 give 1.2 amu. The
        // force constant comes second because it uses this mass.
        if (!hasReducedMass)
            v.ReducedMass[k] = length2 > 0.0 ? static_cast<float>(weighted / length2) : 0.0f;
        if (!hasForceConstant)
            v.ForceConstant[k] = forceConstantOf(v.Frequency[k], v.ReducedMass[k]);
    }
}

std::array<char, 21> makeModeName(std::string_view symmetry, std::string_view frequency) {
    std::array<char, 21> name{};
    const int s = static_cast<int>(std::min<std::size_t>(symmetry.size(), 10));
    const int f = static_cast<int>(std::min<std::size_t>(frequency.size(), 10));
    // The precisions bound what is read from the views, which need not end in NUL. "A1" and
    // "1595.3" give eight blanks, A1, four blanks, 1595.3.
    std::snprintf(name.data(), name.size(), "%10.*s%10.*s", s, symmetry.data(), f,
                  frequency.data());
    return name;
}

std::array<char, 21> makeModeName(std::string_view symmetry, float frequency, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(frequency));
    return makeModeName(symmetry, std::string_view(text));
}

void acceptModes(TVibration& vibration, TVibration&& read, const TMolecule& molecule) {
    const int32_t current = vibration.CurrentMode;
    vibration = std::move(read);
    vibration.Molecule = &molecule;
    vibration.CurrentMode = current >= 0 && current < vibration.nModes ? current : 0;
}

bool sameAtoms(const TMolecule& molecule, std::size_t atoms, const std::vector<int16_t>& elements) {
    // The sign is tested before the cast, which would turn a negative count into a huge one.
    if (molecule.nAtoms < 0 || static_cast<std::size_t>(molecule.nAtoms) != atoms ||
        molecule.Atoms.size() != atoms)
        return false;
    if (elements.empty())
        return true;
    if (elements.size() != atoms)
        return false;
    for (std::size_t i = 0; i < atoms; ++i)
        if (elements[i] != molecule.Atoms[i].Element)
            return false;
    return true;
}

int replaceModes(TVibration& vibration, const TMolecule& molecule, ReadReport& report,
                 const std::function<int(TVibration& read, bool& found)>& read) {
    bool found = false;
    try {
        TVibration fresh;
        const int code = read(fresh, found);
        if (code == ReadSuccess)
            acceptModes(vibration, std::move(fresh), molecule);
        else if (found)
            vibration.release();
        return code;
    } catch (const std::bad_alloc&) {
        // Memory can run out before the reader has set found, so the old modes go here whatever
        // found says.
        vibration.release();
        return report.fail(ReadNoMemory, "Not enough memory");
    }
}
