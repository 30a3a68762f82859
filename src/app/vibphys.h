#pragma once

// How far and how fast the atoms move in the animation: the amplitude of a mode, its phase
// step per frame, the thermal motion of all modes at once and the largest displacement these
// give. Standard library only.

#include <cstddef>
#include <string>
#include <vector>

#include "model/geometry.h"
#include "readers/readvibr.h"
#include "settings/style.h"

// The amplitude of a mode in angstrom by style.Mode, from its force constant (mDyne/A) and
// frequency (cm**-1); with 100 F in N/m and omega = 100 * 2 pi c nu in 1/s:
// - 1 classical at T: sqrt(kB T / 2 / (100 F));
// - 2 quantum number v: sqrt(hbar omega (v + 1/2) / (100 F));
// - 3 quantum at T: sqrt(<x^2>), <x^2> = hbar / (2 mu omega) coth(hbar omega / 2 kB T), with
//   mu omega^2 = 100 F; the zero-point value (Mode 2, v = 0) at T = 0.
// Mode 0, any other Mode, and a mode without a positive force constant and frequency (an
// imaginary one) give the plain Amplitude.
float modeAmplitude(const MVibroStyle& style, float force, float frequency);

// The lowest and highest positive frequency of the modes (0 and 0 without one).
struct FrequencySpan {
    double slowest = 0.0;
    double fastest = 0.0;
};
FrequencySpan realFrequencySpan(const TVibration& v);

// The phase step in degrees per frame of a mode of the frequency, when the animated modes'
// highest frequency is `fastest`. With style.Pace 1 every real mode steps by Phase times its
// frequency over span.slowest, so that all keep their ratios on one clock; where that would
// step the fastest animated mode by more than 90 degrees (or Phase, if larger), which a
// 50-millisecond frame cannot show, the whole clock slows until it does not. With Pace 0, or
// for a mode without a positive frequency, the step is Phase.
double phaseStep(const MVibroStyle& style, double frequency, const FrequencySpan& span,
                 double fastest);

// All real modes moving at once: per mode its thermal amplitude (Mode 3 quantum, otherwise
// classical at style.Temperature), phase step and a fixed phase from a fixed seed, so a
// molecule moves the same way at every press.
class ThermalMotion {
public:
    // n atoms; modes whose vectors do not fit n atoms give no motion.
    ThermalMotion(const MVibroStyle& style, const TVibration& v, int n);
    // The positions at frame t: rest[i] + sum_k A_k sin(phase_k + step_k t) d_ki.
    void place(const TPoint* rest, TPoint* out, double t) const;
    // max over atoms of sqrt(sum_k A_k^2 |d_ki|^2 / 2): the root-mean-square displacement over
    // time of the atom that moves most.
    double largestRms() const;
    std::size_t modeCount() const { return amplitude_.size(); }

private:
    int n_ = 0;
    std::vector<const TPoint*> vectors_;
    std::vector<double> amplitude_, phase_, step_; // step in radians per frame
};

// The largest atomic displacement in angstrom for the chosen amplitude: the current mode's
// amplitude times its longest atomic vector, or with style.Thermal the ThermalMotion's
// largestRms. 0 without modes that fit the molecule.
double largestDisplacement(const MVibroStyle& style, const TVibration& v, int n);
// The same as a line of text (Latin-1, the platform's text): "Largest displacement 0.04449 \xC5"
// ("Largest r.m.s. displacement ..." for thermal motion), or "No modes read".
std::string largestDisplacementText(const MVibroStyle& style, const TVibration& v, int n);

// The arrows of the current mode for n atoms (style.Arrows aside): atom i's vector times the
// mode's amplitude (modeAmplitude) times style.ArrowScale, in angstrom along the molecule's
// axes. False, out empty, when the current mode does not fit n atoms.
bool arrowVectors(const MVibroStyle& style, const TVibration& v, int n, std::vector<TPoint>& out);

// The status bar's part while v holds modes that fit n atoms: largestDisplacementText in UTF-8
// (the bar's text); empty otherwise.
std::string displacementStatus(const MVibroStyle& style, const TVibration& v, int n);
