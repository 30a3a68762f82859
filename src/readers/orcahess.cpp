/*
 * Reads a sectioned ORCA Hessian file, either for its geometry or for its normal modes. One pass
 * stops at each line beginning with "$" and hands it to a section reader, which collects atoms,
 * frequencies, the mode table and the spectra in a shared record. The frequencies must come before
 * the mode table, because their count gives its size. After the pass, the geometry is copied into
 * the molecule, or the collected columns are matched against an existing molecule and cut down to
 * its vibrations. A repeated section replaces the values read before it.
 */
#include "readers/orcahess.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.h"
#include "readers/formats.h"
#include "readers/lines.h"
#include "readers/modes.h"
#include "readers/orca.h"
#include "readers/readvibr.h"
#include "readers/readxyz.h"

namespace {

// The fixed texts of the file.
constexpr std::string_view kAtoms = "$atoms";
constexpr std::string_view kFrequencies = "$vibrational_frequencies";
constexpr std::string_view kNormalModes = "$normal_modes";
constexpr std::string_view kIRSpectrum = "$ir_spectrum";
constexpr std::string_view kRamanSpectrum = "$raman_spectrum";
constexpr std::size_t kLineBuffer = 1024;
// "$ir_spectrum" rows: ORCA 5 and later "freq eps Int TX TY TZ", Int in km/mol; ORCA 4 prints
// five columns without it.
constexpr std::size_t kIRColumns = 6, kIRIntensity = 2;
constexpr std::size_t kRamanActivity = 1; // "freq activity depolarization"
constexpr int kFrequencyDecimals = 2;

constexpr const char* kNoAtoms = "No \"$atoms\" section";
constexpr const char* kDamaged = "A damaged section";
constexpr const char* kNoModes = "No \"$vibrational_frequencies\" and \"$normal_modes\" sections";

// What one pass over the file gathers. Each Has flag holds the outcome of the last section of its
// kind, so it is true only if that one was read through. ModesSeen is set as soon as a frequency
// or mode section begins, even if it then proves damaged.
struct HessData {
    std::vector<TAtom> Atoms;
    std::vector<float> Masses, Frequency, Table, IR, Raman;
    std::vector<std::string> Labels;
    bool HasAtoms = false, HasFrequencies = false, HasModes = false, HasIR = false,
         HasRaman = false;
    bool ModesSeen = false;
    bool WantModes = true; // false: the geometry alone is read
};

// The count line after a section's name.
bool countLine(LineReader& lines, long limit, long& count) {
    // The limit bounds the loop in rows before any row is read. A count of 0 passes and gives a
    // section without rows.
    return text::Scanner(lines.next()).integer(count) && count >= 0 && count <= limit &&
           !lines.pastEnd();
}

// count rows after the count line, each handed to take as its words.
template <typename Take> bool rows(LineReader& lines, long limit, Take take) {
    long count = 0;
    if (!countLine(lines, limit, count))
        return false;
    // A row that take refuses, or the end of the file before count rows, damages the whole
    // section. Rows handed over before that stay in the record, so callers go by the result and
    // not by the list.
    for (long i = 0; i < count; ++i) {
        const std::vector<std::string_view> w = text::words(lines.next());
        if (lines.pastEnd() || !take(i, w))
            return false;
    }
    return true;
}

// Reads the section whose title line is the current one and leaves the reader on its last line, so
// that the loop in readAll moves on to what follows. A name not handled here returns true, and its
// lines then go by in readAll as lines without "$". False means damage and ends the pass.
bool readSection(LineReader& lines, std::string_view name, HessData& d) {
    constexpr long kMaxRows = 3L * MaxAtoms;
    if (name == kAtoms) {
        d.Atoms.clear();
        d.Masses.clear();
        return d.HasAtoms = rows(lines, MaxAtoms, [&](long, const auto& w) {
                   TAtom a;
                   float mass = 0, x = 0, y = 0, z = 0;
                   if (w.size() != 5 || !text::wholeReal(w[1], mass) || !text::wholeReal(w[2], x) ||
                       !text::wholeReal(w[3], y) || !text::wholeReal(w[4], z))
                       return false;
                   a.Element = elementFromWord(w[0]);
                   // The file gives bohr and the molecule holds angstroms: a coordinate of 2
                   // becomes about 1.058.
                   a.x = static_cast<float>(x * kBohr);
                   a.y = static_cast<float>(y * kBohr);
                   a.z = static_cast<float>(z * kBohr);
                   d.Atoms.push_back(a);
                   d.Masses.push_back(mass);
                   return true;
               });
    }
    if (name == kFrequencies) {
        d.ModesSeen = true;
        d.Frequency.clear();
        return d.HasFrequencies = rows(lines, kMaxRows, [&](long i, const auto& w) {
                   long index = -1;
                   float f = 0;
                   // The rows must be numbered 0, 1, 2 and so on without a gap, since the position
                   // in the list later selects the column of the mode table.
                   if (w.size() != 2 || !text::wholeInteger(w[0], index) || index != i ||
                       !text::wholeReal(w[1], f))
                       return false;
                   d.Frequency.push_back(f);
                   return true;
               });
    }
    // When only the geometry is wanted the table is passed over unparsed, so damage in it cannot
    // fail that read.
    if (name == kNormalModes && d.WantModes) {
        d.ModesSeen = true;
        text::Scanner s(lines.next());
        long r = 0, c = 0;
        long bad = 0;
        // Read only once the frequencies gave the size, and only when it is square.
        if (!s.integer(r) || !s.integer(c) || r != c ||
            r != static_cast<long>(d.Frequency.size()) || !d.HasFrequencies)
            return false;
        return d.HasModes = readOrcaModeTable(lines, static_cast<int>(r), d.Table, d.Labels, bad);
    }
    if (name == kIRSpectrum || name == kRamanSpectrum) {
        const bool ir = name == kIRSpectrum;
        std::vector<float>& values = ir ? d.IR : d.Raman;
        values.clear();
        bool complete = true;
        const bool read = rows(lines, kMaxRows, [&](long, const auto& w) {
            float v = 0;
            const std::size_t column = ir ? kIRIntensity : kRamanActivity;
            // A row of another shape is no damage: it only clears complete, and the flag then
            // keeps the whole spectrum out of the modes. So the five columns of ORCA 4 give modes
            // without IR intensities. Once complete is false, v stays 0, and values still grows by
            // one for each row.
            complete = complete && (!ir || w.size() == kIRColumns) && w.size() > column &&
                       text::wholeReal(w[column], v);
            values.push_back(v);
            return true;
        });
        (ir ? d.HasIR : d.HasRaman) = read && complete;
        return read;
    }
    return true;
}

int readAll(std::istream& in, HessData& d, ReadReport& report) {
    LineReader lines(in, kLineBuffer, LineReader::LongLines::Drop);
    for (lines.next(); !lines.pastEnd(); lines.next()) {
        const std::string_view t = text::trim(lines.view());
        if (t.empty() || t[0] != '$')
            continue;
        // Kept for a section cut off by the end of the file: the report then names the line of its
        // title. Otherwise it names the line the reader stopped at.
        const long at = lines.lineNumber();
        if (!readSection(lines, t, d))
            return report.fail(ReadBadFormat, std::string(kDamaged) + " \"" + std::string(t) + "\"",
                               lines.pastEnd() ? at : lines.lineNumber());
    }
    return ReadSuccess;
}

int buildModes(TVibration& v, const TMolecule& molecule, const HessData& d, ReadReport& report) {
    std::vector<int16_t> elements;
    // Without "$atoms" this list stays empty, and the check below is given the molecule's own atom
    // count.
    for (const TAtom& a : d.Atoms)
        elements.push_back(a.Element);
    const std::size_t n = molecule.Atoms.size();
    const std::size_t rows = d.Frequency.size();
    // The table must be that of these frequencies: a later "$vibrational_frequencies" of
    // another count does not fit it.
    if (!sameAtoms(molecule, d.HasAtoms ? d.Atoms.size() : n, elements) || rows != 3 * n ||
        n == 0 || d.Table.size() != rows * rows)
        return report.fail(ReadBadFormat, kOtherMolecule);
    const int vibrations = vibrationCount(molecule);
    // The translations and rotations come first in the file and are skipped. For a bent molecule
    // of 3 atoms there are 9 rows and 3 vibrations, so first is 6 and columns 6 to 8 are kept.
    const std::size_t first = rows - static_cast<std::size_t>(vibrations);
    v.nModes = static_cast<int32_t>(vibrations);
    for (std::size_t j = first; j < rows; ++j) {
        // Column j starts at j * rows, with x, y, z of each atom in turn. With 9 rows, column 6
        // starts at 54 and its second atom at 57.
        const float* column = &d.Table[j * rows];
        for (std::size_t a = 0; a < n; ++a)
            v.Displacement.emplace_back(column[3 * a], column[3 * a + 1], column[3 * a + 2]);
        v.Frequency.push_back(d.Frequency[j]);
        v.ModeName.push_back(makeModeName(j < d.Labels.size() ? d.Labels[j] : std::string(),
                                          d.Frequency[j], kFrequencyDecimals));
        // A spectrum is used only with one row for each frequency, since j indexes both lists.
        // Otherwise the intensities stay empty.
        if (d.HasIR && d.IR.size() == rows)
            v.IRIntensity.push_back(d.IR[j]);
        if (d.HasRaman && d.Raman.size() == rows)
            v.RamanActivity.push_back(d.Raman[j]);
    }
    // The same Cartesian vectors of length 1 as ORCA's output, and the masses ORCA used.
    completeModes(v, molecule, d.HasAtoms ? d.Masses : std::vector<float>(), false, false);
    return ReadSuccess;
}

} // namespace

int ReadOrcaHessian(TMolecule& molecule, std::istream& in, ReadReport& report) {
    HessData d;
    d.WantModes = false;
    int code = readAll(in, d, report);
    // A file without "$atoms" can still be read to its end without error, so its absence has to be
    // tested here.
    if (code == ReadSuccess && !d.HasAtoms)
        code = report.fail(ReadBadFormat, kNoAtoms);
    if (code == ReadSuccess)
        code = allocateAtoms(molecule, static_cast<long long>(d.Atoms.size()), report);
    if (code != ReadSuccess) {
        molecule.release();
        return code;
    }
    std::copy(d.Atoms.begin(), d.Atoms.end(), molecule.Atoms.begin());
    return ReadSuccess;
}

int ReadOrcaHessianModes(TVibration& vibration, const TMolecule& molecule, std::istream& in,
                         ReadReport& report) {
    return replaceModes(vibration, molecule, report, [&](TVibration& read, bool& found) {
        HessData d;
        const int code = readAll(in, d, report);
        // On a damaged file, found tells replaceModes whether a section of modes had begun: damage
        // before one leaves the present modes as they were, later damage leaves none.
        found = d.ModesSeen;
        if (code != ReadSuccess)
            return code;
        // Without both sections the file has no usable modes: those shown stay.
        found = d.HasFrequencies && d.HasModes;
        return found ? buildModes(read, molecule, d, report) : report.fail(ReadBadFormat, kNoModes);
    });
}
