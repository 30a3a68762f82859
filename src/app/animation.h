#pragma once

// The motion of a normal mode: the amplitude the vibration settings give a
// mode, and the atoms placed at one phase of it. The animation of the window
// and the saved movies both place the atoms through these.

#include <cstddef>
#include <vector>

#include "model/molecule.h"
#include "readers/readvibr.h"
#include "settings/style.h"

// The amplitude of a mode in angstrom, by style.Mode: the plain Amplitude
// (0, and any other Mode), the classical amplitude at Temperature (1) or the
// one of the quantum number Quants (2). A force constant of 0 or below, or a
// negative (imaginary) frequency, has no such amplitude: the plain Amplitude
// is used then.
float modeAmplitude(const MVibroStyle& style, float force, float frequency);

// Whether the current mode of v has a displacement vector for each of n atoms.
bool modeFits(const TVibration& v, int n);

// The factor of the displacement vectors at a phase in degrees: amplitude
// times its sine, the sine taken in double precision, rounded to a float.
float modeStep(float amplitude, double phaseDegrees);

// Places atom i of atoms at rest[i] + d[i] * step for i below n.
void placeAtoms(std::vector<TAtom>& atoms, const std::vector<TAtom>& rest, const TPoint* d, int n,
                float step);
