#pragma once

// The vibrational spectrum of a mode list: sticks at the scaled frequencies of the real modes
// and the curve they give broadened by a line shape of unit area. Standard library only; the
// spectrum window, its exports and kelvane --spectrum all take it from here.

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "readers/readvibr.h"

enum class SpectrumShape { Lorentzian, Gaussian };
enum class SpectrumKind { Infrared, Raman };

struct SpectrumSettings {
    SpectrumShape shape = SpectrumShape::Lorentzian;
    double fwhm = 10.0; // full width at half maximum, cm**-1
    double scale = 1.0; // frequency scale factor
    SpectrumKind kind = SpectrumKind::Infrared;
};

// The bounds the window and the command line accept.
constexpr double kFwhmMin = 0.1, kFwhmMax = 1000.0;
constexpr double kScaleMin = 0.1, kScaleMax = 10.0;
// The curve has at most this many points, so no file makes it without end.
constexpr int kSpectrumRowsMax = 1000000;

struct SpectrumStick {
    int mode = 0;            // index in the mode list
    double wavenumber = 0.0; // scaled, cm**-1
    double intensity = 0.0;  // km/mol (IR), A**4/amu (Raman), or 1 for equal sticks
};

struct SpectrumData {
    std::vector<SpectrumStick> sticks; // the real modes, in the list's order
    std::vector<int> imaginary;        // modes with a negative (or zero) frequency, listed apart
    bool equalHeights = false;         // the list holds no intensities of the kind: each is 1
    int first = 0;                     // whole wavenumber of curve[0]
    std::vector<double> curve;         // the broadened intensity at first, first + 1, ...
    double curveMaximum = 0.0;
    double stickMaximum = 0.0;
    std::string error; // why there is no curve ("" when there is one)
};

// Said beside sticks of equal height.
constexpr const char* kEqualSticksNote =
    "No intensities in the file: the sticks are of equal height";

// A measured spectrum: (wavenumber, value) points in the file's order.
using MeasuredSpectrum = std::vector<std::pair<double, double>>;
// Reads a two-column CSV (comma, semicolon, tab or blank between the columns; lines that do
// not start with two numbers, such as a header, are passed over) or a JCAMP-DX file (by its
// "##" labels: ##XYDATA=(X++(Y..Y)) with ##FIRSTX, ##LASTX, ##NPOINTS, ##XFACTOR, ##YFACTOR,
// or ##XYPOINTS / ##PEAK TABLE=(XY..XY), plain numbers only). False with the reason when the
// file cannot be opened or gives fewer than two points.
bool readMeasuredSpectrum(const std::string& path, MeasuredSpectrum& points, std::string& reason);

// The line shape of unit area at x cm**-1 from the line's centre:
// Lorentzian (1/pi) (W/2) / (x^2 + (W/2)^2), Gaussian sqrt(4 ln 2 / pi) / W exp(-4 ln 2 x^2 / W^2).
double lineShapeAt(SpectrumShape shape, double x, double fwhm);

// The sticks and curve: one point per whole wavenumber from floor(S numin - 5W) (not below 0)
// to ceil(S numax + 5W) over the real modes, intensity sum_k I_k L(nu - S nu_k). A Gaussian
// line is summed within 12 W of its centre, beyond which it is below 1e-170 of its peak.
SpectrumData computeSpectrum(const TVibration& modes, const SpectrumSettings& settings);

// Whether the mode list has Raman activities (or IR intensities) for every mode.
bool hasIntensities(const TVibration& modes, SpectrumKind kind);

// "wavenumber,intensity" and one row per point of the curve.
void writeSpectrumCsv(std::ostream& out, const SpectrumData& data);
// "mode,symmetry,wavenumber,intensity" and one row per stick (mode numbered from 1).
void writeSticksCsv(std::ostream& out, const SpectrumData& data, const TVibration& modes);

// The symmetry label of a mode as its list line holds it, without blanks.
std::string modeSymmetry(const TVibration& modes, int mode);
