/*
 * Turns a mode list into sticks and a broadened curve sampled at whole wavenumbers, writes both as
 * CSV and reads measured spectra from text files. computeSpectrum parts real from imaginary modes,
 * checks the settings, sizes the curve from the outermost sticks and has addLines sum one line
 * shape per stick over it, on several threads when the sum is long. The measured reader looks at
 * the first non-blank line to choose between JCAMP-DX and plain columns, and fills the caller's
 * list only on success.
 */
#include "ui/spectrum.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <system_error>
#include <thread>
#include <vector>

#include "base/text.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFourLn2 = 2.772588722239781; // 4 ln 2
// The curve runs this many widths beyond the outermost lines.
constexpr double kMarginWidths = 5.0;
constexpr double kGaussianReach = 12.0;
// Sums of fewer line-points than this stay on the calling thread; at most this many bands.
constexpr double kWorkPerBand = 250000.0;
constexpr int kBandsMax = 8;

// The smaller of the declared count and the frequencies held, so that an index below it is valid
// in Frequency; a negative nModes counts as 0.
std::size_t modeCount(const TVibration& modes) {
    return std::min(modes.Frequency.size(),
                    static_cast<std::size_t>(std::max<int>(modes.nModes, 0)));
}

const std::vector<float>& intensities(const TVibration& modes, SpectrumKind kind) {
    return kind == SpectrumKind::Raman ? modes.RamanActivity : modes.IRIntensity;
}

// One line added into the points band to bandEnd - 1 of the curve.
void addLine(SpectrumData& data, const SpectrumSettings& settings, const SpectrumStick& stick,
             int band, int bandEnd) {
    // from and to are inclusive curve indices. A Gaussian narrows them to its reach: width 10,
    // line at 1000 and first = 950 give a reach of 120, so indices -70 to 170 before the band's
    // limits apply. A line that misses the band leaves from above to, and the loop adds nothing. A
    // Lorentzian falls off slowly and is summed over the whole band.
    int from = band, to = bandEnd - 1;
    if (settings.shape == SpectrumShape::Gaussian) {
        const double reach = kGaussianReach * settings.fwhm;
        from = std::max(from, static_cast<int>(std::floor(stick.wavenumber - reach)) - data.first);
        to = std::min(to, static_cast<int>(std::ceil(stick.wavenumber + reach)) - data.first);
    }
    const double w = settings.fwhm;
    if (settings.shape == SpectrumShape::Lorentzian) {
        // The constant factors are taken out of the loop. For width 10 and intensity 1, height is
        // 1.59 and half2 is 25, so the peak is 0.0637.
        const double half2 = 0.25 * w * w;
        const double height = stick.intensity * 0.5 * w / kPi;
        // The hottest loop of a redraw: plain arrays, so that it vectorises.
        double* curve = data.curve.data();
        const double x0 = data.first - stick.wavenumber;
        for (int i = from; i <= to; ++i) {
            const double x = x0 + i;
            curve[i] += height / (x * x + half2);
        }
    } else {
        // For width 10 and intensity 1 the peak is 0.0939; 5 from the centre the exponent is -ln
        // 2, which gives half of it.
        const double height = stick.intensity * std::sqrt(kFourLn2 / kPi) / w;
        const double rate = kFourLn2 / (w * w);
        for (int i = from; i <= to; ++i) {
            const double x = data.first + i - stick.wavenumber;
            data.curve[static_cast<std::size_t>(i)] += height * std::exp(-rate * x * x);
        }
    }
}

// All lines into the curve. A long sum is split into bands of wavenumbers, one a thread; each
// point still adds its lines in the same order, so the result does not depend on the bands.
// A band whose thread cannot start is summed on the calling thread.
void addLines(SpectrumData& data, const SpectrumSettings& settings) {
    const int n = static_cast<int>(data.curve.size());
    const double work = static_cast<double>(n) * static_cast<double>(data.sticks.size());
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // Dividing by 256 keeps each band of a split sum at least 256 points long. For example, 4000
    // points and 100 lines are 400000 line-points, above the threshold; 4000 / 256 allows 15
    // bands, so the cores or kBandsMax decide.
    const int bands = work < kWorkPerBand ? 1 : std::min({cores, kBandsMax, std::max(1, n / 256)});
    auto sum = [&](int band) {
        // One band's end is computed as the next one's start, so the bands cover the curve without
        // gap or overlap: 1000 points in 3 bands give 0-333, 333-666 and 666-1000, ends excluded.
        // No two threads write the same point, hence no lock.
        const int from = static_cast<int>(static_cast<long long>(n) * band / bands);
        const int to = static_cast<int>(static_cast<long long>(n) * (band + 1) / bands);
        for (const SpectrumStick& s : data.sticks)
            addLine(data, settings, s, from, to);
    };
    std::vector<std::thread> threads;
    std::vector<int> left;
    for (int band = 1; band < bands; ++band) {
        try {
            threads.emplace_back(sum, band);
        } catch (const std::system_error&) {
            left.push_back(band);
        }
    }
    sum(0);
    for (int band : left)
        sum(band);
    // The threads work through references to data and to the local sum, so they must be finished
    // before this function returns.
    for (std::thread& t : threads)
        t.join();
}

} // namespace

// The formula of addLine for a single point, without the intensity. fwhm must be above 0, as it
// divides.
double lineShapeAt(SpectrumShape shape, double x, double fwhm) {
    if (shape == SpectrumShape::Lorentzian)
        return (1.0 / kPi) * (fwhm / 2.0) / (x * x + fwhm * fwhm / 4.0);
    return std::sqrt(kFourLn2 / kPi) / fwhm * std::exp(-kFourLn2 * x * x / (fwhm * fwhm));
}

// All or nothing: a list shorter than the modes counts as having none, so computeSpectrum gives
// every stick the height 1 instead of mixing real and missing values. An empty list fails even
// when there are no modes.
bool hasIntensities(const TVibration& modes, SpectrumKind kind) {
    const std::vector<float>& values = intensities(modes, kind);
    return !values.empty() && values.size() >= modeCount(modes);
}

// Failures are told through data.error with the curve left empty; the sticks and imaginary modes
// gathered by then stay in the result.
SpectrumData computeSpectrum(const TVibration& modes, const SpectrumSettings& settings) {
    SpectrumData data;
    const std::size_t count = modeCount(modes);
    const std::vector<float>& values = intensities(modes, settings.kind);
    data.equalHeights = !hasIntensities(modes, settings.kind);
    for (std::size_t k = 0; k < count; ++k) {
        const double nu = modes.Frequency[k];
        // Written as a negated test so that NaN is caught along with zero and negative values.
        // Both lists keep the index k of the mode list, so a stick's position and its mode number
        // differ once a mode has been set apart.
        if (!(nu > 0.0) || !std::isfinite(nu)) {
            data.imaginary.push_back(static_cast<int>(k));
            continue;
        }
        double intensity = data.equalHeights ? 1.0 : values[k];
        // A mode with an unusable intensity keeps its stick, at height 0, so it is still listed
        // and can still be found by position.
        if (!std::isfinite(intensity) || intensity < 0.0)
            intensity = 0.0;
        data.sticks.push_back({static_cast<int>(k), settings.scale * nu, intensity});
        data.stickMaximum = std::max(data.stickMaximum, intensity);
    }
    if (data.sticks.empty()) {
        data.error = count == 0 ? "No vibrational information in the file"
                                : "The file has no real modes to plot";
        return data;
    }
    // The tests ask for being inside the bounds and negate that, because a NaN width or scale
    // would slip through tests for being outside them.
    if (!(settings.fwhm >= kFwhmMin && settings.fwhm <= kFwhmMax) ||
        !(settings.scale >= kScaleMin && settings.scale <= kScaleMax)) {
        data.error = "The width or the scale is out of range";
        return data;
    }
    double low = data.sticks.front().wavenumber, high = low;
    for (const SpectrumStick& s : data.sticks) {
        low = std::min(low, s.wavenumber);
        high = std::max(high, s.wavenumber);
    }
    // Lines at 1000 and 1500 with width 10 give 950 to 1550, that is 601 points. Near zero the
    // lower end stops at 0.
    const double first = std::max(0.0, std::floor(low - kMarginWidths * settings.fwhm));
    const double last = std::ceil(high + kMarginWidths * settings.fwhm);
    // Tested in double, ahead of the allocation, so a huge span is turned away before any memory
    // is asked for.
    if (last - first + 1.0 > kSpectrumRowsMax) {
        data.error = "The modes span too wide a range to plot";
        return data;
    }
    data.first = static_cast<int>(first);
    data.curve.assign(static_cast<std::size_t>(last - first) + 1, 0.0);
    addLines(data, settings);
    // At least one point exists here, so the iterator may be dereferenced.
    data.curveMaximum = *std::max_element(data.curve.begin(), data.curve.end());
    return data;
}

void writeSpectrumCsv(std::ostream& out, const SpectrumData& data) {
    out << "wavenumber,intensity\n";
    char line[64];
    for (std::size_t i = 0; i < data.curve.size(); ++i) {
        std::snprintf(line, sizeof line, "%d,%.6g\n", data.first + static_cast<int>(i),
                      data.curve[i]);
        out << line;
    }
}

std::string modeSymmetry(const TVibration& modes, int mode) {
    if (mode < 0 || static_cast<std::size_t>(mode) >= modes.ModeName.size())
        return {};
    const std::array<char, 21>& line = modes.ModeName[static_cast<std::size_t>(mode)];
    // Only the first 10 characters are looked at, and fewer if the text ends sooner; length()
    // needs the array to hold a terminating null. "  B2u     " has a = 2 and b = 4, which gives
    // "B2u"; all blanks give an empty string.
    std::string s(line.data(),
                  std::min<std::size_t>(10, std::char_traits<char>::length(line.data())));
    const std::size_t a = s.find_first_not_of(' ');
    const std::size_t b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

void writeSticksCsv(std::ostream& out, const SpectrumData& data, const TVibration& modes) {
    out << "mode,symmetry,wavenumber,intensity\n";
    char line[128];
    for (const SpectrumStick& s : data.sticks) {
        std::snprintf(line, sizeof line, "%d,%s,%.4f,%.6g\n", s.mode + 1,
                      modeSymmetry(modes, s.mode).c_str(), s.wavenumber, s.intensity);
        out << line;
    }
}

namespace {

// A measured file is not read past this many points.
constexpr std::size_t kMeasuredPointsMax = 10000000;

// The numbers at the start of a line, separated by blanks, commas, semicolons or tabs; stops
// at the first word that is not a number.
std::vector<double> leadingNumbers(const std::string& line) {
    std::vector<double> numbers;
    const char* p = line.c_str();
    while (*p) {
        while (*p == ' ' || *p == '\t' || *p == ',' || *p == ';' || *p == '\r')
            ++p;
        if (!*p)
            break;
        char* end = nullptr;
        const double value = std::strtod(p, &end);
        // end == p means that nothing was converted. "nan" and "inf" do convert, but end the list
        // as a word would, so the callers see finite numbers only. "1600.5; 0.12 abc" gives 1600.5
        // and 0.12.
        if (end == p || !std::isfinite(value))
            break;
        numbers.push_back(value);
        p = end;
    }
    return numbers;
}

// The value of a "##LABEL=value" line, or "" for another label.
bool labelValue(const std::string& line, const char* label, std::string& value) {
    // The label is compared as a prefix that includes its "=", whatever the case. value is written
    // only on a match, so the caller can try label after label on one line.
    const std::string l(label);
    if (line.size() < l.size() || !text::equalNoCase(line.substr(0, l.size()), l))
        return false;
    value = line.substr(l.size());
    return true;
}

// A small state machine: "##" lines set the factors and ranges or open a table, and other lines
// are data of the open table. Factors and ranges apply from the line they stand on, so they must
// come before the data they describe.
bool readJcamp(std::istream& in, MeasuredSpectrum& points, std::string& reason) {
    double xFactor = 1.0, yFactor = 1.0, firstX = 0.0, lastX = 0.0;
    long long count = 0;
    enum class Table { None, XPlusY, XYPairs } table = Table::None;
    std::string line, value;
    // The limit is checked once a line, so the last line read may carry the list a little past it.
    while (std::getline(in, line) && points.size() < kMeasuredPointsMax) {
        if (line.rfind("##", 0) == 0) {
            // Any label closes the table in progress, also one not handled below, so text after
            // the data is not taken for points.
            table = Table::None;
            if (labelValue(line, "##XFACTOR=", value))
                xFactor = std::atof(value.c_str());
            else if (labelValue(line, "##YFACTOR=", value))
                yFactor = std::atof(value.c_str());
            else if (labelValue(line, "##FIRSTX=", value))
                firstX = std::atof(value.c_str());
            else if (labelValue(line, "##LASTX=", value))
                lastX = std::atof(value.c_str());
            else if (labelValue(line, "##NPOINTS=", value))
                count = std::atoll(value.c_str());
            else if (labelValue(line, "##XYDATA=", value))
                table = Table::XPlusY;
            else if (labelValue(line, "##XYPOINTS=", value) ||
                     labelValue(line, "##PEAK TABLE=", value))
                table = Table::XYPairs;
            continue;
        }
        if (table == Table::None)
            continue;
        // E and e are absent from this set because plain numbers use them for exponents, as in
        // 1.2E-3.
        if (line.find_first_of("@%ABCDFGHIJKLMNOPQRSTUVWXYZabcdfghijklmnopqrs") !=
            std::string::npos) {
            reason = "The JCAMP-DX data are compressed; only plain numbers are read";
            return false;
        }
        const std::vector<double> numbers = leadingNumbers(line);
        if (table == Table::XYPairs) {
            // Numbers are taken two at a time; an odd one at the end of the line is dropped.
            for (std::size_t i = 0; i + 1 < numbers.size(); i += 2)
                points.emplace_back(numbers[i] * xFactor, numbers[i + 1] * yFactor);
            continue;
        }
        // X++(Y..Y): a line's x, then its y values at steps of (LASTX - FIRSTX) / (NPOINTS - 1).
        const double step = count > 1 ? (lastX - firstX) / static_cast<double>(count - 1) : 0.0;
        for (std::size_t j = 1; j < numbers.size(); ++j)
            points.emplace_back(numbers[0] * xFactor + static_cast<double>(j - 1) * step,
                                numbers[j] * yFactor);
    }
    return true;
}

} // namespace

// points is emptied first and filled by the swap at the end, so after a failure the caller holds
// an empty list, not half a file.
bool readMeasuredSpectrum(const std::string& path, MeasuredSpectrum& points, std::string& reason) {
    points.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reason = "The file cannot be opened";
        return false;
    }
    std::string line;
    bool jcamp = false;
    while (std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        jcamp = line.rfind("##", 0) == 0;
        break;
    }
    // Looking for the first line may have run into the end of the file; seekg fails while the fail
    // bit is set, so the state is cleared first.
    in.clear();
    in.seekg(0);
    MeasuredSpectrum read;
    if (jcamp) {
        if (!readJcamp(in, read, reason))
            return false;
    } else {
        while (std::getline(in, line) && read.size() < kMeasuredPointsMax) {
            const std::vector<double> numbers = leadingNumbers(line);
            // Columns after the second are ignored.
            if (numbers.size() >= 2)
                read.emplace_back(numbers[0], numbers[1]);
        }
    }
    if (read.size() < 2) {
        reason = "The file holds no spectrum of two columns (wavenumber, value) or JCAMP-DX";
        return false;
    }
    points.swap(read);
    return true;
}
