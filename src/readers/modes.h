#pragma once

// Normal modes in one physical form, whichever program wrote them: the form Gaussian prints.
// Each mode's displacement is a Cartesian vector (not mass-weighted) of length 1 over all its 3n
// components,
// its frequency in cm**-1 (negative for an imaginary mode), its reduced mass in amu and its
// force constant in mDyne/A, related by k = 4 pi^2 c^2 nu^2 mu. The animation's amplitudes from
// a temperature or a quantum number are then the same for the same molecule from any program.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "model/molecule.h"
#include "readers/results.h"

struct TVibration;

// Whether all atoms lie on one line (within 1e-3 A): such a molecule has 3n - 5 vibrations.
bool isLinear(const TMolecule& molecule);
// 3n - 6 vibrations, or 3n - 5 for a linear molecule; 0 for fewer than two atoms.
int vibrationCount(const TMolecule& molecule);

// The force constant (mDyne/A) of a mode of frequency nu (cm**-1) and reduced mass mu (amu).
float forceConstantOf(float frequency, float reducedMass);

// Brings modes read with Frequency and Displacement filled into the common form; masses holds
// an atomic mass (amu) per atom, or is empty for the isotope-averaged ones of the element table.
// Per mode:
// - the displacement, taken as a Cartesian vector, is scaled to length 1 when its length
//   differs from 1 by more than printed vectors' rounding (1e-3); a zero vector stays zero;
// - the reduced mass, when the reader found none, is mu = sum m_i |d_i|^2 / sum |d_i|^2 (for a
//   Cartesian mode d = M^-1/2 L of a unit mass-weighted eigenvector L, 1 / |d|^2, as Gaussian
//   defines it; this holds for d of any length);
// - the force constant, when the reader found none, is forceConstantOf(nu, mu).
// The ReducedMass and ForceConstant tables are sized nModes; IRIntensity and RamanActivity are
// left as read, sized nModes or empty.
void completeModes(TVibration& v, const TMolecule& molecule, const std::vector<float>& masses,
                   bool hasReducedMass, bool hasForceConstant);

// A mode list line: the symmetry label right-aligned in characters 0-9, the frequency as text
// right-aligned in 10-19, NUL at 20; each cut to ten characters.
std::array<char, 21> makeModeName(std::string_view symmetry, std::string_view frequency);
// The same with the frequency written with the decimals given.
std::array<char, 21> makeModeName(std::string_view symmetry, float frequency, int decimals);

// Moves the modes read (complete, for molecule) into vibration: its Molecule becomes the
// molecule, and its CurrentMode is kept while the new list has that line, else it becomes 0.
void acceptModes(TVibration& vibration, TVibration&& read, const TMolecule& molecule);

// The frame of every format's mode reader: read fills a fresh table and sets found once it met
// the file's mode sections. A success replaces the modes (acceptModes); a failure after found,
// or a lack of memory, leaves none; one before found leaves them as they were.
int replaceModes(TVibration& vibration, const TMolecule& molecule, ReadReport& report,
                 const std::function<int(TVibration& read, bool& found)>& read);

// Whether a file's atoms are the molecule's: the same count and, where the file names them
// (elements not empty), the same element for each atom.
bool sameAtoms(const TMolecule& molecule, std::size_t atoms, const std::vector<int16_t>& elements);

// The reason a mode reader gives when the file's atoms are not those shown.
constexpr const char* kOtherMolecule = "The modes are those of another molecule than the one shown";

// Bohr in angstrom.
constexpr double kBohr = 0.529177210903;
