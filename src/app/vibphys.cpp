/*
 * Works out how far and how fast atoms move from a mode list and the animation settings.
 * modeAmplitude gives the length factor of one mode and phaseStep its angle per frame.
 * ThermalMotion evaluates both once per real mode when it is built, and afterwards only sums sines
 * for each frame. The displacement and arrow functions go through the same modeAmplitude, so the
 * text, the arrows and the motion agree. Functions that take an atom count check the list against
 * it before indexing.
 */
#include "app/vibphys.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kBoltzmann = 1.38066e-23f; // J/K
constexpr float kHbar = 1.05e-34f;         // J s
constexpr float kLight = 3.0e8f;           // m/s
constexpr double kTwoPi = 6.283185307179586;
// The largest phase step a frame can show without the motion seeming to stand or run back.
constexpr double kMaxStep = 90.0;
// The thermal motion's phases: the same at every press and on every machine (mt19937's
// output is fixed by the standard, its distributions are not).
constexpr std::uint32_t kPhaseSeed = 26u;

// Whether the mode list has a vector per atom of n for each mode.
bool vectorsFit(const TVibration& v, int n) {
    // Vectors lie mode after mode, so atom i of mode k is at k * n + i. The size must match
    // exactly: 9 modes of 5 atoms need 45 vectors, and a list made for another atom count is
    // refused.
    const std::size_t modes = v.nModes > 0 ? static_cast<std::size_t>(v.nModes) : 0;
    return n > 0 && modes > 0 && v.Displacement.size() == modes * static_cast<std::size_t>(n) &&
           v.ForceConstant.size() >= modes && v.Frequency.size() >= modes;
}

// hbar omega / 2 kB T; infinite at T = 0.
long double quantumRatio(float frequency, float temperature) {
    // The factor 100 turns cm**-1 into 1/m. For 1000 cm**-1 at 300 K, hbar omega is about 1.98e-20
    // J and the ratio about 2.39.
    const long double hbarOmega =
        static_cast<long double>(kHbar) * 100.0L * 2.0L * kPi * kLight * frequency;
    return hbarOmega / (2.0L * kBoltzmann * temperature);
}

} // namespace

float modeAmplitude(const MVibroStyle& style, float force, float frequency) {
    if (style.Mode < 1 || style.Mode > 3)
        return style.Amplitude;
    // Written as negated comparisons so that NaN takes this way out too.
    if (!(force > 0.0f) || !(frequency > 0.0f))
        return style.Amplitude;
    long double radicand;
    if (style.Mode == 1) {
        // With a force constant of 5 and 300 K the radicand is 4.14e-24 m^2, an amplitude of about
        // 0.0204 angstrom.
        radicand = static_cast<long double>(kBoltzmann) * 0.5L * style.Temperature / 100.0L / force;
    } else {
        // Mode 3 starts from the zero-point value, that is 0.5 quanta. At 1000 cm**-1 and a force
        // constant of 5 this gives about 0.0445 angstrom.
        const long double quants = style.Mode == 2 ? style.Quants + 0.5L : 0.5L;
        radicand = static_cast<long double>(frequency) * kHbar * 100.0L * 2.0L * kPi * kLight *
                   quants / 100.0L / force;
        // Dividing by tanh multiplies by coth. At 1000 cm**-1 and 300 K tanh is about 0.983, so
        // the radicand grows by under 2 percent. At T = 0 the factor would be 1, so skipping the
        // division leaves the zero-point value and avoids dividing by zero in the ratio.
        if (style.Mode == 3 && style.Temperature > 0.0f)
            radicand /= std::tanh(quantumRatio(frequency, style.Temperature));
    }
    // A negative temperature or quantum number can make the radicand negative; NaN fails the test
    // as well.
    if (!(radicand >= 0.0L))
        return style.Amplitude;
    // From metres to angstrom. The result is checked against FLT_MAX before the cast, since a
    // larger value does not fit the float returned.
    const long double a = 1e10L * std::sqrt(static_cast<double>(radicand));
    if (!(a <= static_cast<long double>(FLT_MAX)))
        return style.Amplitude;
    return static_cast<float>(a);
}

FrequencySpan realFrequencySpan(const TVibration& v) {
    FrequencySpan span;
    const std::size_t modes =
        std::min(v.Frequency.size(), static_cast<std::size_t>(std::max<int>(v.nModes, 0)));
    for (std::size_t k = 0; k < modes; ++k) {
        const double f = v.Frequency[k];
        if (!(f > 0.0) || !std::isfinite(f))
            continue;
        // A slowest of 0 means that none has been found yet; taking the minimum with it would keep
        // it at 0.
        span.slowest = span.slowest > 0.0 ? std::min(span.slowest, f) : f;
        span.fastest = std::max(span.fastest, f);
    }
    return span;
}

double phaseStep(const MVibroStyle& style, double frequency, const FrequencySpan& span,
                 double fastest) {
    if (style.Pace != 1 || !(frequency > 0.0) || !(span.slowest > 0.0))
        return style.Phase;
    // The reference is the slowest frequency the clock may be tied to without too large a step.
    // With Phase 10, slowest 100 and fastest 3000 it is 3000 * 10 / 90 = 333.3, so the fastest
    // mode steps by 90 degrees and the slowest by 3, still 30 to 1. With fastest 500 it is only
    // 55.6, so span.slowest is used and the steps are 50 and 10.
    const double reference = std::max({span.slowest, frequency, fastest}) *
                             std::min<double>(style.Phase, kMaxStep) / kMaxStep;
    return style.Phase * frequency / std::max(span.slowest, reference);
}

ThermalMotion::ThermalMotion(const MVibroStyle& style, const TVibration& v, int n) : n_(n) {
    if (!vectorsFit(v, n))
        return;
    MVibroStyle thermal = style;
    // A plain amplitude or a quantum number says nothing about temperature, so every choice but
    // Mode 3 becomes the classical one. Only the copy is changed.
    thermal.Mode = style.Mode == 3 ? 3 : 1;
    const FrequencySpan span = realFrequencySpan(v);
    std::mt19937 random(kPhaseSeed);
    for (int k = 0; k < v.nModes; ++k) {
        const std::size_t j = static_cast<std::size_t>(k);
        // Every mode draws its phase, so a mode's phase does not hang on the modes before it.
        const double phase = kTwoPi * (random() / 4294967296.0);
        const float force = v.ForceConstant[j], frequency = v.Frequency[j];
        if (!(force > 0.0f) || !(frequency > 0.0f))
            continue;
        // The vectors are pointed at, not copied: the mode list must outlive this object, and its
        // Displacement must not be resized or replaced while the object is used. The four arrays
        // grow together, so index k counts the modes kept, not the modes of the file.
        vectors_.push_back(&v.Displacement[j * static_cast<std::size_t>(n)]);
        amplitude_.push_back(modeAmplitude(thermal, force, frequency));
        phase_.push_back(phase);
        // All modes move at once, so the span's fastest sets the limit for each of them and they
        // share one clock.
        step_.push_back(phaseStep(style, frequency, span, span.fastest) / 360.0 * kTwoPi);
    }
}

void ThermalMotion::place(const TPoint* rest, TPoint* out, double t) const {
    const std::size_t n = static_cast<std::size_t>(std::max(n_, 0));
    // Sums are kept in double, three per atom, and rounded to float once at the end. With no modes
    // kept they stay 0 and out receives the rest positions.
    std::vector<double> sum(3 * n, 0.0);
    for (std::size_t k = 0; k < amplitude_.size(); ++k) {
        const double s = amplitude_[k] * std::sin(phase_[k] + step_[k] * t);
        const TPoint* d = vectors_[k];
        for (std::size_t i = 0; i < n; ++i) {
            sum[3 * i] += s * d[i].x;
            sum[3 * i + 1] += s * d[i].y;
            sum[3 * i + 2] += s * d[i].z;
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        out[i] = TPoint{static_cast<float>(rest[i].x + sum[3 * i]),
                        static_cast<float>(rest[i].y + sum[3 * i + 1]),
                        static_cast<float>(rest[i].z + sum[3 * i + 2])};
}

double ThermalMotion::largestRms() const {
    double largest = 0.0;
    for (int i = 0; i < n_; ++i) {
        double squares = 0.0;
        for (std::size_t k = 0; k < amplitude_.size(); ++k) {
            const TPoint& d = vectors_[k][i];
            // The time average of sin^2 is 1/2, and the products of modes with different
            // frequencies average out, so the squares simply add. Two modes of amplitude 0.03 and
            // 0.04 with unit vectors give sqrt(0.0025 / 2), about 0.035.
            squares += amplitude_[k] * amplitude_[k] *
                       (double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
        }
        largest = std::max(largest, std::sqrt(squares / 2.0));
    }
    return largest;
}

double largestDisplacement(const MVibroStyle& style, const TVibration& v, int n) {
    if (!vectorsFit(v, n) || v.CurrentMode < 0 || v.CurrentMode >= v.nModes)
        return 0.0;
    if (style.Thermal == 1)
        return ThermalMotion(style, v, n).largestRms();
    const std::size_t k = static_cast<std::size_t>(v.CurrentMode);
    const TPoint* d = &v.Displacement[k * static_cast<std::size_t>(n)];
    double longest = 0.0;
    for (int i = 0; i < n; ++i)
        longest = std::max(longest, std::sqrt(double(d[i].x) * d[i].x + double(d[i].y) * d[i].y +
                                              double(d[i].z) * d[i].z));
    // style.Amplitude can come back unchanged and may be negative; the displacement is a length,
    // hence fabs.
    return std::fabs(modeAmplitude(style, v.ForceConstant[k], v.Frequency[k])) * longest;
}

std::string largestDisplacementText(const MVibroStyle& style, const TVibration& v, int n) {
    if (!vectorsFit(v, n))
        return "No modes read";
    char text[64];
    std::snprintf(text, sizeof text, "Largest %sdisplacement %.4g \xC5",
                  style.Thermal == 1 ? "r.m.s. " : "", largestDisplacement(style, v, n));
    return text;
}

bool arrowVectors(const MVibroStyle& style, const TVibration& v, int n, std::vector<TPoint>& out) {
    out.clear();
    if (!vectorsFit(v, n) || v.CurrentMode < 0 || v.CurrentMode >= v.nModes)
        return false;
    const std::size_t k = static_cast<std::size_t>(v.CurrentMode);
    const TPoint* d = &v.Displacement[k * static_cast<std::size_t>(n)];
    // Unlike in largestDisplacement the sign is kept, so a negative amplitude turns the arrows
    // round. With a scale of 1 an arrow ends where the atom stands when the sine is 1.
    const double factor =
        static_cast<double>(modeAmplitude(style, v.ForceConstant[k], v.Frequency[k])) *
        style.ArrowScale;
    out.resize(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = TPoint(static_cast<float>(d[i].x * factor), static_cast<float>(d[i].y * factor),
                        static_cast<float>(d[i].z * factor));
    return true;
}

std::string displacementStatus(const MVibroStyle& style, const TVibration& v, int n) {
    if (!vectorsFit(v, n))
        return std::string();
    std::string utf8;
    for (const char c : largestDisplacementText(style, v, n)) {
        // Where char is signed, 0xC5 would be negative and pass for ASCII in the test below.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            utf8 += c;
        } else {
            // Latin-1 codes equal the Unicode code points and stay below 0x100, so two bytes are
            // enough: 0xC5 becomes 0xC3 0x85.
            utf8 += static_cast<char>(0xC0 | u >> 6);
            utf8 += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return utf8;
}
