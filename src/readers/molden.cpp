/*
 * Reads geometries and normal modes from Molden files and writes them. readAll walks the section
 * headers and readSection collects each known section in a MoldenData, still unchecked against the
 * others. ReadMolden then copies the atoms that geometryOf picks, while ReadMoldenModes, run
 * inside replaceModes, lets buildModes match the collected modes with the molecule on show and
 * bring them to the common form. WriteMolden writes sections in the layout and units this reader
 * expects.
 */
#include "readers/molden.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/saturate.h"
#include "base/text.h"
#include "model/chemistr.h"
#include "readers/formats.h"
#include "readers/lines.h"
#include "readers/modes.h"
#include "readers/readvibr.h"
#include "readers/readxyz.h"

namespace {

// The fixed texts of the format; section names are compared without regard to case.
constexpr std::string_view kFormat = "[Molden Format]";
// The section names must be in capitals here, because sectionHeader converts a header's name to
// capitals before it is compared.
constexpr std::string_view kAtoms = "ATOMS";
constexpr std::string_view kGeometries = "GEOMETRIES";
constexpr std::string_view kFrequencies = "FREQ";
constexpr std::string_view kModeCoordinates = "FR-COORD";
constexpr std::string_view kModes = "FR-NORM-COORD";
constexpr std::string_view kIntensities = "INT";
constexpr std::string_view kAtomicUnits = "AU";
constexpr std::string_view kAngstrom = "Angs";
constexpr std::string_view kVibration = "vibration";
constexpr std::size_t kLineBuffer = 512;
constexpr int kFrequencyDecimals = 4;

constexpr const char* kNoGeometry = "No \"[Atoms]\", \"[GEOMETRIES]\" or \"[FR-COORD]\" section";
constexpr const char* kDamaged = "A damaged section";
constexpr const char* kNoModes = "No \"[FREQ]\" and \"[FR-NORM-COORD]\" sections";
constexpr const char* kModeCount = "The frequencies and the vectors differ in number";

// The sections as the file gives them. A repeated section replaces the earlier one, and the tables
// may differ in length until buildModes compares them.
struct MoldenData {
    std::vector<TAtom> Atoms, LastFrame, ModeAtoms; // [Atoms], [GEOMETRIES], [FR-COORD]
    std::vector<float> Frequency;
    std::vector<std::string> FrequencyText;
    // One inner list for each "vibration" line, with one point for each atom.
    std::vector<std::vector<TPoint>> Vectors;
    std::vector<float> IR, Raman;
    bool HasAtoms = false, HasFrame = false, HasModeAtoms = false, HasFrequencies = false,
         HasVectors = false;
    // Lets a failure before the end of the file still tell whether modes had been met;
    // ReadMoldenModes passes it on as found.
    bool ModesSeen = false; // a [FREQ] or [FR-NORM-COORD] header was met
};

// A section header: "[NAME] option"; false for any other line.
bool sectionHeader(std::string_view line, std::string& name, std::string_view& option) {
    const std::string_view t = text::trim(line);
    if (t.empty() || t[0] != '[')
        return false;
    const std::size_t close = t.find(']');
    if (close == std::string_view::npos)
        return false;
    // " [Atoms] AU" gives the name "ATOMS" and the option "AU". The option is a view into line, so
    // it has to be used before the reader moves on.
    name.clear();
    for (char c : t.substr(1, close - 1))
        name += text::toUpper(c);
    option = text::trim(t.substr(close + 1));
    return true;
}

// Reads lines up to the next section header (kept for the caller) or the end; each line that
// is not blank goes to take, which answers false for a damaged one. With whole set, a last line
// without its line feed is taken for one cut short, which would give a wrong number.
template <typename Take>
bool readBody(LineReader& lines, long& bad, Take take, bool whole = false) {
    std::string name;
    std::string_view option;
    for (;;) {
        lines.next();
        // The end of the file is a normal end of a section.
        if (lines.pastEnd())
            return true;
        const std::string_view line = lines.view();
        if (sectionHeader(line, name, option)) {
            // Kept so that the loop in readAll reads the header again and starts its section.
            lines.keep();
            return true;
        }
        const std::vector<std::string_view> w = text::words(line);
        // Blank lines stop here, so take can use w[0] without a check.
        if (w.empty())
            continue;
        // With whole set, even a line that take accepts is refused when it has no line feed:
        // "0.52" may be the start of "0.529177".
        if (!take(w) || (whole && lines.atEnd())) {
            bad = lines.lineNumber();
            return false;
        }
    }
}

// Reads three words from index from on and scales them in double before rounding to float. p
// changes only on success, and for an atom only its coordinates are set, so the element is left to
// the caller.
bool point(const std::vector<std::string_view>& w, std::size_t from, TPoint& p, double scale) {
    float x = 0, y = 0, z = 0;
    if (w.size() < from + 3 || !text::wholeReal(w[from], x) || !text::wholeReal(w[from + 1], y) ||
        !text::wholeReal(w[from + 2], z))
        return false;
    p = TPoint(static_cast<float>(x * scale), static_cast<float>(y * scale),
               static_cast<float>(z * scale));
    return true;
}

// "[Atoms]" lines: name, number, atomic number, x, y, z.
bool atomsLine(const std::vector<std::string_view>& w, double scale, std::vector<TAtom>& atoms) {
    TAtom a;
    long long z = 0;
    // Exactly six words are needed; the running number in w[1] is not checked, as atoms are taken
    // in file order.
    if (w.size() != 6 || !text::wholeInteger(w[2], z) || !point(w, 3, a, scale) ||
        atoms.size() >= static_cast<std::size_t>(MaxAtoms))
        return false;
    // A positive atomic number wins over the name, cut to the 16-bit range. With 0 or less, as for
    // a dummy atom, the name decides.
    a.Element = z > 0 ? base::saturate16(z) : elementFromWord(w[0]);
    atoms.push_back(a);
    return true;
}

// "[GEOMETRIES] XYZ": XYZ frames one after another, each a count, a title line and the atoms.
bool readFrames(LineReader& lines, MoldenData& d, long& bad) {
    std::string name;
    std::string_view option;
    for (;;) {
        lines.next();
        if (lines.pastEnd())
            return true;
        if (sectionHeader(lines.view(), name, option)) {
            lines.keep();
            return true;
        }
        long long count = 0;
        // Blank lines may stand between frames, but not among a frame's atoms, where they count as
        // damage.
        if (text::trim(lines.view()).empty())
            continue;
        if (!text::wholeInteger(text::trim(lines.view()), count) || count < 0 || count > MaxAtoms) {
            bad = lines.lineNumber();
            return false;
        }
        // Skipped whatever it holds, so a title that starts with "[" is not mistaken for a section
        // header.
        lines.next(); // title
        // Each frame replaces the one before, which leaves the last one in the file. Damage in any
        // frame fails the whole read all the same.
        d.LastFrame.clear();
        for (long long i = 0; i < count; ++i) {
            const std::vector<std::string_view> w = text::words(lines.next());
            TAtom a;
            // A last line without its line feed may have lost digits, so it is refused here as
            // well.
            if (lines.atEnd() || w.size() < 4 || !point(w, 1, a, 1.0)) {
                bad = lines.lineNumber();
                return false;
            }
            a.Element = elementFromWord(w[0]);
            d.LastFrame.push_back(a);
        }
        d.HasFrame = true;
    }
}

// Chooses the treatment by section name. On return the reader stands before the next header or at
// the end; on failure bad holds the line at fault.
bool readSection(LineReader& lines, const std::string& name, std::string_view option, MoldenData& d,
                 long& bad) {
    if (name == kAtoms) {
        // Worked out before readBody moves on, since option belongs to the header line. Only its
        // first two letters count, in either case; anything else, or no option, means angstrom.
        const double scale = text::equalNoCase(option.substr(0, 2), kAtomicUnits) ? kBohr : 1.0;
        d.Atoms.clear();
        d.HasAtoms = true;
        return readBody(
            lines, bad, [&](const auto& w) { return atomsLine(w, scale, d.Atoms); }, true);
    }
    if (name == kGeometries)
        return readFrames(lines, d, bad);
    if (name == kModeCoordinates) {
        d.ModeAtoms.clear();
        d.HasModeAtoms = true;
        return readBody(
            lines, bad,
            [&](const auto& w) {
                TAtom a;
                // This section has no unit option and is taken as bohr, hence the fixed scale.
                if (w.size() != 4 || !point(w, 1, a, kBohr) ||
                    d.ModeAtoms.size() >= static_cast<std::size_t>(MaxAtoms))
                    return false;
                a.Element = elementFromWord(w[0]);
                d.ModeAtoms.push_back(a);
                return true;
            },
            true);
    }
    if (name == kFrequencies) {
        // Set before the body is read, so that a damaged section still counts as met.
        d.ModesSeen = d.HasFrequencies = true;
        d.Frequency.clear();
        d.FrequencyText.clear();
        return readBody(lines, bad, [&](const auto& w) {
            float f = 0.0f;
            // The first word alone is read. The limit is three frequencies for each of MaxAtoms
            // atoms, the most that 3n coordinates allow.
            if (!text::wholeReal(w[0], f) || d.Frequency.size() >= 3u * MaxAtoms)
                return false;
            d.Frequency.push_back(f);
            // The printed text is kept for the mode list, which then shows the file's own digits.
            d.FrequencyText.emplace_back(w[0]);
            return true;
        });
    }
    if (name == kModes) {
        d.ModesSeen = d.HasVectors = true;
        d.Vectors.clear();
        return readBody(
            lines, bad,
            [&](const auto& w) {
                TPoint p;
                // The word must be in lower case. The number after it is not read: vectors belong
                // to frequencies by their order in the file.
                if (w[0] == kVibration) {
                    if (d.Vectors.size() >= 3u * MaxAtoms)
                        return false;
                    d.Vectors.emplace_back();
                    return true;
                }
                // A vector line before the first "vibration" line has no mode to go to and counts
                // as damage.
                if (d.Vectors.empty() || !point(w, 0, p, 1.0) ||
                    d.Vectors.back().size() >= static_cast<std::size_t>(MaxAtoms))
                    return false;
                d.Vectors.back().push_back(p);
                return true;
            },
            true);
    }
    if (name == kIntensities) {
        d.IR.clear();
        d.Raman.clear();
        return readBody(lines, bad, [&](const auto& w) {
            float ir = 0.0f, raman = 0.0f;
            if (!text::wholeReal(w[0], ir))
                return false;
            d.IR.push_back(ir);
            // Raman is optional on each line. If only some lines have it, the list ends up shorter
            // than the frequencies and buildModes leaves it out.
            if (w.size() >= 2 && text::wholeReal(w[1], raman))
                d.Raman.push_back(raman);
            return true;
        });
    }
    // Unknown sections are read and dropped up to the next header. The opening "[Molden Format]"
    // line has the shape of a header and also ends up here.
    return readBody(lines, bad, [](const auto&) { return true; });
}

int readAll(std::istream& in, MoldenData& d, ReadReport& report) {
    LineReader lines(in, kLineBuffer, LineReader::LongLines::Drop);
    std::string name;
    std::string_view option;
    long bad = 0;
    for (lines.next(); !lines.pastEnd(); lines.next()) {
        if (!sectionHeader(lines.view(), name, option))
            continue;
        // Noted before readSection moves the reader, for a failure that names no line of its own.
        const long at = lines.lineNumber();
        if (!readSection(lines, name, option, d, bad))
            return report.fail(ReadBadFormat, std::string(kDamaged) + " \"[" + name + "]\"",
                               bad ? bad : at);
    }
    return ReadSuccess;
}

// Order of preference: [Atoms], the last frame, then the mode coordinates. An empty section is
// passed over for the next. The pointer leads into d and holds as long as d does.
const std::vector<TAtom>* geometryOf(const MoldenData& d) {
    if (d.HasAtoms && !d.Atoms.empty())
        return &d.Atoms;
    if (d.HasFrame && !d.LastFrame.empty())
        return &d.LastFrame;
    if (d.HasModeAtoms && !d.ModeAtoms.empty())
        return &d.ModeAtoms;
    return nullptr;
}

// Indices of the modes kept: all, or without the extra ones of the smallest frequencies.
std::vector<std::size_t> keptModes(const MoldenData& d, int vibrations) {
    std::vector<std::size_t> order(d.Frequency.size());
    std::iota(order.begin(), order.end(), 0);
    // Fewer frequencies than vibrations are accepted as they are.
    if (static_cast<int>(order.size()) <= vibrations)
        return order;
    // Absolute values keep a strong imaginary mode: with nine frequencies for water, six near 0 go
    // and one of -500 stays. The stable sort drops the earlier listed of equal values first.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::fabs(d.Frequency[a]) < std::fabs(d.Frequency[b]);
    });
    order.erase(order.begin(), order.end() - vibrations);
    // Back to file order, since sorting by size has shuffled the indices.
    std::sort(order.begin(), order.end());
    return order;
}

int buildModes(TVibration& v, const TMolecule& molecule, const MoldenData& d, ReadReport& report) {
    const std::vector<TAtom>* atoms = geometryOf(d);
    std::vector<int16_t> elements;
    if (atoms)
        for (const TAtom& a : *atoms)
            elements.push_back(a.Element);
    const std::size_t n = molecule.Atoms.size();
    // Without a geometry in the file, the molecule's own count and no elements are passed, so this
    // test passes and the vector lengths below are what can still tell a different molecule.
    if (!sameAtoms(molecule, atoms ? atoms->size() : n, elements) || n == 0)
        return report.fail(ReadBadFormat, kOtherMolecule);
    if (d.Vectors.size() != d.Frequency.size())
        return report.fail(ReadBadFormat, kModeCount);
    for (const std::vector<TPoint>& vector : d.Vectors)
        if (vector.size() != n)
            return report.fail(ReadBadFormat, kOtherMolecule);
    const std::vector<std::size_t> kept = keptModes(d, vibrationCount(molecule));
    if (kept.empty())
        return report.fail(ReadBadFormat, kNoModes);
    // Intensities are compared with all frequencies, before any mode is dropped, because k below
    // indexes the file's lists. Three intensities beside nine frequencies are left out.
    const bool ir = d.IR.size() == d.Frequency.size();
    const bool raman = d.Raman.size() == d.Frequency.size();
    v.nModes = static_cast<int32_t>(kept.size());
    for (std::size_t k : kept) {
        // Vectors go end to end, so mode j of the new table starts at j * n, as completeModes
        // expects.
        v.Displacement.insert(v.Displacement.end(), d.Vectors[k].begin(), d.Vectors[k].end());
        v.Frequency.push_back(d.Frequency[k]);
        v.ModeName.push_back(makeModeName("", d.FrequencyText[k]));
        if (ir)
            v.IRIntensity.push_back(d.IR[k]);
        if (raman)
            v.RamanActivity.push_back(d.Raman[k]);
    }
    // The format does not say how the vectors are normalised; writers print Cartesian
    // displacements (Gaussian's and ORCA's of length 1, others of other lengths). They are
    // taken as Cartesian, scaled to length 1, and the reduced masses and force constants
    // derived from the averaged atomic masses.
    completeModes(v, molecule, {}, false, false);
    return ReadSuccess;
}

// A mode's frequency as the file printed it (the list line's field) when that text reads as
// the frequency held, else with four decimals.
std::string frequencyText(const TVibration& v, std::size_t k) {
    // The frequency field is characters 10 to 19 of the list line. Comparing the value catches a
    // text that was cut to ten characters and now reads as another number; a field that is no
    // plain number also gets the four decimals.
    if (k < v.ModeName.size()) {
        const std::string_view field = text::trim(std::string_view(v.ModeName[k].data() + 10, 10));
        float value = 0.0f;
        if (text::wholeReal(field, value) && value == v.Frequency[k])
            return std::string(field);
    }
    char line[64];
    std::snprintf(line, sizeof line, "%.*f", kFrequencyDecimals,
                  static_cast<double>(v.Frequency[k]));
    return line;
}

void writeAtoms(std::ostream& out, const TMolecule& molecule, double scale, bool numbered) {
    char line[1400]; // room for the largest floats
    for (std::size_t i = 0; i < molecule.Atoms.size(); ++i) {
        const TAtom& a = molecule.Atoms[i];
        const char* symbol = ChemistryInfo::symbolOf(a.Element);
        // An empty symbol would leave the line one word short, and the reader insists on an exact
        // number of words.
        if (!*symbol)
            symbol = "X";
        // The numbered form has the six words atomsLine asks for, the other the four of
        // [FR-COORD]. An element without a table entry is written as 0, which makes the reader go
        // by the symbol.
        if (numbered)
            std::snprintf(line, sizeof line, "%-2s %5zu %3d %12.6f %12.6f %12.6f\n", symbol, i + 1,
                          ChemistryInfo::hasEntry(a.Element) ? a.Element : 0, a.x * scale,
                          a.y * scale, a.z * scale);
        else
            std::snprintf(line, sizeof line, "%-2s %12.6f %12.6f %12.6f\n", symbol, a.x * scale,
                          a.y * scale, a.z * scale);
        out << line;
    }
}

} // namespace

int ReadMolden(TMolecule& molecule, std::istream& in, ReadReport& report) {
    MoldenData d;
    // The whole file is parsed, so a damaged mode section makes the geometry read fail too.
    if (const int code = readAll(in, d, report)) {
        molecule.release();
        return code;
    }
    const std::vector<TAtom>* atoms = geometryOf(d);
    if (!atoms) {
        molecule.release();
        return report.fail(ReadBadFormat, kNoGeometry);
    }
    if (const int code = allocateAtoms(molecule, static_cast<long long>(atoms->size()), report))
        return code;
    std::copy(atoms->begin(), atoms->end(), molecule.Atoms.begin());
    return ReadSuccess;
}

int ReadMoldenModes(TVibration& vibration, const TMolecule& molecule, std::istream& in,
                    ReadReport& report) {
    return replaceModes(vibration, molecule, report, [&](TVibration& read, bool& found) {
        MoldenData d;
        const int code = readAll(in, d, report);
        // Set before the code is looked at: if a section is damaged after a mode header was met,
        // replaceModes then clears the old modes.
        found = d.ModesSeen;
        if (code != ReadSuccess)
            return code;
        // Narrowed once the file has been read: with just one of the two sections it holds no
        // usable modes, and the ones on show stay.
        found = d.HasFrequencies && d.HasVectors;
        return found ? buildModes(read, molecule, d, report) : report.fail(ReadBadFormat, kNoModes);
    });
}

void WriteMolden(std::ostream& out, const TMolecule& molecule, const TVibration* modes) {
    out << kFormat << "\n[Atoms] " << kAngstrom << "\n";
    writeAtoms(out, molecule, 1.0, true);
    const std::size_t n = molecule.Atoms.size();
    // Tables that do not match in size are not written, so the indexing below stays in range and
    // the file then holds the geometry alone.
    if (!modes || modes->nModes <= 0 || n == 0 ||
        modes->Displacement.size() != static_cast<std::size_t>(modes->nModes) * n ||
        modes->Frequency.size() != static_cast<std::size_t>(modes->nModes))
        return;
    const std::size_t count = static_cast<std::size_t>(modes->nModes);
    char line[1400];
    out << "[FREQ]\n";
    for (std::size_t k = 0; k < count; ++k)
        out << frequencyText(*modes, k) << "\n";
    out << "[FR-COORD]\n";
    // The reader multiplies this section by kBohr, so it is written in bohr: 1 A becomes 1.889726.
    writeAtoms(out, molecule, 1.0 / kBohr, false);
    out << "[FR-NORM-COORD]\n";
    for (std::size_t k = 0; k < count; ++k) {
        out << kVibration << " " << k + 1 << "\n";
        for (std::size_t i = 0; i < n; ++i) {
            const TPoint& d = modes->Displacement[k * n + i];
            std::snprintf(line, sizeof line, "%12.8f %12.8f %12.8f\n", static_cast<double>(d.x),
                          static_cast<double>(d.y), static_cast<double>(d.z));
            out << line;
        }
    }
    const bool ir = modes->IRIntensity.size() == count;
    const bool raman = modes->RamanActivity.size() == count;
    // Without either table the section is left out, rather than written as zeros.
    if (!ir && !raman)
        return;
    out << "[INT]\n";
    for (std::size_t k = 0; k < count; ++k) {
        // The first number is the infrared one by position, so a 0 fills its place when there is
        // Raman alone; read back, it becomes a table of zeros.
        std::snprintf(line, sizeof line, "%.6f",
                      ir ? static_cast<double>(modes->IRIntensity[k]) : 0.0);
        out << line;
        if (raman) {
            std::snprintf(line, sizeof line, " %.6f", static_cast<double>(modes->RamanActivity[k]));
            out << line;
        }
        out << "\n";
    }
}
