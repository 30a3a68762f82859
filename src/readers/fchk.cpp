#include "readers/fchk.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/saturate.h"
#include "base/text.h"
#include "readers/lines.h"
#include "readers/modes.h"
#include "readers/readvibr.h"

namespace {

// The fixed texts and columns of a formatted checkpoint.
constexpr std::string_view kAtomCount = "Number of atoms";
constexpr std::string_view kAtomicNumbers = "Atomic numbers";
constexpr std::string_view kCoordinates = "Current cartesian coordinates";
constexpr std::string_view kAtomicWeights = "Real atomic weights";
constexpr std::string_view kVibE2 = "Vib-E2";
constexpr std::string_view kVibModes = "Vib-Modes";
constexpr std::string_view kCountMark = "N=";
constexpr std::size_t kNameWidth = 40;  // columns 1-40
constexpr std::size_t kTypeColumn = 43; // column 44, 0-based
constexpr std::size_t kLineBuffer = 256;
// Vib-E2 holds tables of nModes values in this order; Raman activities are all 0 without a
// Raman job.
constexpr std::size_t kE2Frequency = 0, kE2ReducedMass = 1, kE2ForceConstant = 2, kE2IR = 3,
                      kE2Raman = 4;
constexpr int kFrequencyDecimals = 4; // as Gaussian's output prints them

constexpr const char* kNoGeometry =
    "No \"Atomic numbers\" and \"Current cartesian coordinates\" sections";
constexpr const char* kDamagedSection = "A damaged section";
constexpr const char* kNoModes = "No \"Vib-E2\" and \"Vib-Modes\" sections";
constexpr const char* kSizesDiffer = "Sections of sizes that do not fit the atoms";

// One section header: its name, type and count (1 for a single value, which is then in value).
struct Header {
    std::string_view Name;
    char Type = 0;
    long long Count = 0;
    bool Array = false;
    std::string_view Value;
};

bool header(std::string_view line, Header& h) {
    if (line.size() <= kTypeColumn || !text::isLetter(line[0]) || line[kTypeColumn - 1] != ' ')
        return false;
    h.Name = text::trim(line.substr(0, kNameWidth));
    h.Type = line[kTypeColumn];
    const std::string_view rest = text::trim(line.substr(kTypeColumn + 1));
    h.Array = rest.substr(0, kCountMark.size()) == kCountMark;
    h.Value = h.Array ? text::trim(rest.substr(kCountMark.size())) : rest;
    h.Count = 1;
    if (h.Array && (!text::wholeInteger(h.Value, h.Count) || h.Count < 0))
        return false;
    return true;
}

// Values of an array section: count numbers on the lines after its header.
template <typename T>
bool readValues(LineReader& lines, long long count, std::vector<T>& out, long limit) {
    if (count > limit)
        return false;
    out.clear();
    // A count larger than the file's values must not reserve memory for them all.
    out.reserve(static_cast<std::size_t>(std::min<long long>(count, 1 << 20)));
    while (static_cast<long long>(out.size()) < count) {
        lines.next();
        // The next header, where values should be, ends the section too soon.
        if (lines.pastEnd() || (lines.length() > 0 && text::isLetter(lines.text()[0])))
            return false;
        for (std::string_view word : text::words(lines.view())) {
            if (static_cast<long long>(out.size()) == count)
                return false;
            if constexpr (std::is_same_v<T, float>) {
                float v = 0.0f;
                // Fortran writes a huge exponent without its E ("1.0-100"): too small to matter.
                if (!text::wholeReal(word, v))
                    v = 0.0f;
                out.push_back(v);
            } else {
                long long v = 0;
                if (!text::wholeInteger(word, v))
                    return false;
                out.push_back(v);
            }
        }
    }
    return true;
}

// Every section the readers use, each read once (the first of its name).
struct FchkData {
    long long Atoms = -1;
    std::vector<long long> Numbers;
    std::vector<float> Coordinates, Weights, E2, Modes;
    bool HasNumbers = false, HasCoordinates = false, HasE2 = false, HasModes = false;
    bool VibSeen = false; // a Vib-E2 or Vib-Modes header was met
};

int readSections(std::istream& in, FchkData& d, ReadReport& report) {
    LineReader lines(in, kLineBuffer, LineReader::LongLines::Drop);
    // The largest array a file for the largest molecule holds: Vib-E2's tables.
    constexpr long kLimit = 3L * MaxAtoms * 3L * MaxAtoms;
    Header h;
    for (lines.next(); !lines.pastEnd(); lines.next()) {
        // Values lines start with a blank or a sign: the fast way past the large sections.
        const std::string_view line = lines.view();
        if (line.empty() || !text::isLetter(line[0]) || !header(line, h))
            continue;
        const long at = lines.lineNumber();
        bool ok = true;
        if (h.Name == kAtomCount && !h.Array) {
            ok = text::wholeInteger(h.Value, d.Atoms);
        } else if (h.Name == kAtomicNumbers && h.Array && !d.HasNumbers) {
            ok = d.HasNumbers = readValues(lines, h.Count, d.Numbers, MaxAtoms);
        } else if (h.Name == kCoordinates && h.Array && !d.HasCoordinates) {
            ok = d.HasCoordinates = readValues(lines, h.Count, d.Coordinates, 3L * MaxAtoms);
        } else if (h.Name == kAtomicWeights && h.Array && d.Weights.empty()) {
            ok = readValues(lines, h.Count, d.Weights, MaxAtoms);
        } else if (h.Name == kVibE2 && h.Array && !d.HasE2) {
            d.VibSeen = true;
            ok = d.HasE2 = readValues(lines, h.Count, d.E2, kLimit);
        } else if (h.Name == kVibModes && h.Array && !d.HasModes) {
            d.VibSeen = true;
            ok = d.HasModes = readValues(lines, h.Count, d.Modes, kLimit);
        }
        if (!ok)
            return report.fail(ReadBadFormat, kDamagedSection, at);
    }
    return ReadSuccess;
}

int readGeometry(TMolecule& molecule, const FchkData& d, ReadReport& report) {
    if (!d.HasNumbers || !d.HasCoordinates)
        return report.fail(ReadBadFormat, kNoGeometry);
    const std::size_t n = d.Numbers.size();
    if (d.Coordinates.size() != 3 * n || (d.Atoms >= 0 && static_cast<std::size_t>(d.Atoms) != n))
        return report.fail(ReadBadFormat, kSizesDiffer);
    if (const int code = allocateAtoms(molecule, static_cast<long long>(n), report))
        return code;
    for (std::size_t i = 0; i < n; ++i) {
        TAtom& a = molecule.Atoms[i];
        a.Element = base::saturate16(d.Numbers[i]);
        a.x = static_cast<float>(d.Coordinates[3 * i] * kBohr);
        a.y = static_cast<float>(d.Coordinates[3 * i + 1] * kBohr);
        a.z = static_cast<float>(d.Coordinates[3 * i + 2] * kBohr);
    }
    return ReadSuccess;
}

int buildModes(TVibration& v, const TMolecule& molecule, const FchkData& d, ReadReport& report) {
    std::vector<int16_t> elements;
    for (long long z : d.Numbers)
        elements.push_back(base::saturate16(z));
    const std::size_t n = molecule.Atoms.size();
    if (!sameAtoms(molecule, d.HasNumbers ? d.Numbers.size() : n, elements) || n == 0)
        return report.fail(ReadBadFormat, kOtherMolecule);
    const std::size_t modes = d.Modes.size() / (3 * n);
    if (modes == 0 || modes * 3 * n != d.Modes.size() || modes > 3 * n ||
        d.E2.size() < (kE2IR + 1) * modes)
        return report.fail(ReadBadFormat, kSizesDiffer);
    v.nModes = static_cast<int32_t>(modes);
    v.Displacement.resize(modes * n);
    for (std::size_t k = 0; k < modes; ++k) {
        for (std::size_t a = 0; a < n; ++a) {
            const float* p = &d.Modes[(k * n + a) * 3];
            v.Displacement[k * n + a] = TPoint(p[0], p[1], p[2]);
        }
        const float frequency = d.E2[kE2Frequency * modes + k];
        v.Frequency.push_back(frequency);
        v.ModeName.push_back(makeModeName("", frequency, kFrequencyDecimals));
        v.ReducedMass.push_back(d.E2[kE2ReducedMass * modes + k]);
        v.ForceConstant.push_back(d.E2[kE2ForceConstant * modes + k]);
        v.IRIntensity.push_back(d.E2[kE2IR * modes + k]);
    }
    if (d.E2.size() >= (kE2Raman + 1) * modes) {
        const float* raman = &d.E2[kE2Raman * modes];
        // Values of 1e-22 and less are rounding noise where the job computed none.
        bool any = false;
        for (std::size_t k = 0; k < modes; ++k)
            any = any || std::fabs(raman[k]) > 1e-6f;
        if (any)
            v.RamanActivity.assign(raman, raman + modes);
    }
    // Gaussian stores the vectors of length 1 with the reduced masses and force constants it
    // derived from them: completeModes keeps those and only rescales a vector that is not.
    completeModes(v, molecule, {}, true, true);
    return ReadSuccess;
}

} // namespace

int ReadFchk(TMolecule& molecule, std::istream& in, ReadReport& report) {
    FchkData d;
    int code = readSections(in, d, report);
    if (code == ReadSuccess)
        code = readGeometry(molecule, d, report);
    if (code != ReadSuccess)
        molecule.release();
    return code;
}

int ReadFchkModes(TVibration& vibration, const TMolecule& molecule, std::istream& in,
                  ReadReport& report) {
    return replaceModes(vibration, molecule, report, [&](TVibration& read, bool& found) {
        FchkData d;
        const int code = readSections(in, d, report);
        // Damage before the mode sections leaves the modes as they were.
        found = d.VibSeen;
        if (code != ReadSuccess)
            return code;
        // Both sections or nothing: one alone is no usable mode table.
        found = d.HasE2 && d.HasModes;
        return found ? buildModes(read, molecule, d, report) : report.fail(ReadBadFormat, kNoModes);
    });
}
