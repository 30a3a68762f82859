#include "readers/psi4.h"

#include <string>
#include <string_view>
#include <vector>

#include "readers/formats.h"
#include "readers/lines.h"
#include "readers/modecolumns.h"
#include "readers/modes.h"
#include "readers/readvibr.h"
#include "readers/text.h"

namespace {

// The fixed texts of a Psi4 output.
constexpr std::string_view kGeometryTitle = "Geometry (in "; // "Angstrom), charge = 0, ..."
constexpr std::string_view kBohrUnit = "Geometry (in Bohr)";
constexpr std::string_view kAnalysisTitle = "==> Harmonic Vibrational Analysis <==";
constexpr std::string_view kVibrationRow = "Vibration";
constexpr std::string_view kFrequencyRow = "Freq [cm^-1]";
constexpr std::string_view kIrrepRow = "Irrep";
constexpr std::string_view kReducedMassRow = "Reduced mass [u]";
constexpr std::string_view kForceRow = "Force const [mDyne/A]";
constexpr std::string_view kIRRow = "IR activ [km/mol]";
constexpr std::size_t kLineBuffer = 1024;
constexpr int kRowsBeforeVectors = 16; // the labelled rows of a block, at most
// "C   -2.674441177480   0.435056122520   0.000000000000   12.000000000000" (no mass
// before 1.4)
constexpr AtomRowLayout kGeometryRow = {4, 5, 0, -1, 1, false};

constexpr const char* kNoGeometry = "No \"Geometry (in Angstrom)\" block";
constexpr const char* kDamagedGeometry = "A damaged \"Geometry\" block";
constexpr const char* kNoModes = "No \"Harmonic Vibrational Analysis\" section";
constexpr const char* kDamagedModes = "A damaged \"Harmonic Vibrational Analysis\" section";

bool startsWith(std::string_view line, std::string_view head) {
    return line.substr(0, head.size()) == head;
}

// One block: "Vibration" with its mode numbers (the line read), the labelled rows up to a
// rule, then a row per atom ("1   C   x y z   x y z ...").
bool readBlock(LineReader& lines, ModeColumns& c, long& bad, bool& other) {
    const std::size_t count = text::words(lines.view()).size() - 1;
    bad = lines.lineNumber();
    if (!c.startBlock(count)) {
        other = c.Frequency.size() + count > 3 * c.Atoms;
        return false;
    }
    for (int i = 0;; ++i) {
        const std::string_view line = text::trim(lines.next());
        const std::vector<std::string_view> w = text::words(line);
        bad = lines.lineNumber();
        if (lines.pastEnd() || i > kRowsBeforeVectors)
            return false;
        if (IsRuleLine(line))
            break;
        if (startsWith(line, kFrequencyRow)) {
            if (w.size() != count + 2)
                return false;
            for (std::size_t j = 0; j < count; ++j)
                if (!FrequencyWord(w[j + 2], c.Frequency[c.First + j], c.Text[c.First + j]))
                    return false;
        } else if (startsWith(line, kIrrepRow) && w.size() == count + 1) {
            for (std::size_t j = 0; j < count; ++j)
                c.Label[c.First + j] = std::string(w[j + 1]);
        } else if ((startsWith(line, kForceRow) &&
                    !TrailingReals(w, count, c.ForceConstant, c.First)) ||
                   (startsWith(line, kReducedMassRow) &&
                    !TrailingReals(w, count, c.ReducedMass, c.First)) ||
                   (startsWith(line, kIRRow) && !TrailingReals(w, count, c.IR, c.First))) {
            return false;
        }
    }
    for (std::size_t a = 0; a <= c.Atoms; ++a) {
        const std::vector<std::string_view> w = text::words(lines.next());
        bad = lines.lineNumber();
        if (lines.pastEnd() || lines.atEnd())
            return false;
        long index = 0;
        const bool row = w.size() == 3 * count + 2 && text::wholeInteger(w[0], index) &&
                         index == static_cast<long>(a) + 1 && text::isLetter(w[1][0]);
        // The displacements end where the file's atoms do: after as many as the molecule's.
        if (a == c.Atoms) {
            other = row;
            return !row;
        }
        if (!row) {
            other = w.empty();
            return false;
        }
        if (c.First == 0)
            c.Elements.push_back(ElementFromWord(w[1]));
        for (std::size_t j = 0; j < count; ++j) {
            float* d = c.vector(j, a);
            for (std::size_t x = 0; x < 3; ++x)
                if (!text::wholeReal(w[2 + 3 * j + x], d[x]))
                    return false;
        }
    }
    return false;
}

bool isVibrationRow(std::string_view line) {
    const std::vector<std::string_view> w = text::words(line);
    long k = 0;
    return w.size() >= 2 && w[0] == kVibrationRow && text::wholeInteger(w[1], k);
}

int readModes(TVibration& read, const TMolecule& molecule, std::istream& in, ReadReport& report,
              bool& found) {
    LineReader lines(in, kLineBuffer);
    ModeColumns c;
    long bad = 0;
    bool inSection = false;
    for (lines.next(); !lines.pastEnd(); lines.next()) {
        const std::string_view line = text::trim(lines.view());
        if (line == kAnalysisTitle) {
            inSection = true;
            found = true;
            c = ModeColumns();
            c.Atoms = molecule.Atoms.size();
        } else if (inSection && isVibrationRow(line)) {
            bool other = false;
            if (!readBlock(lines, c, bad, other))
                return other ? report.fail(ReadBadFormat, kOtherMolecule, bad)
                             : report.fail(ReadBadFormat, kDamagedModes, bad);
        } else if (startsWith(line, "==>")) {
            inSection = false;
        }
    }
    if (!found)
        return report.fail(ReadBadFormat, kNoModes);
    if (c.Frequency.empty())
        return report.fail(ReadBadFormat, kDamagedModes);
    // Psi4 lists the vibrations alone, as Cartesian displacements (two decimals) with their
    // reduced masses and force constants; the vectors are scaled to length 1.
    return BuildColumnModes(c, molecule, {}, -1, -1, read, report);
}

} // namespace

int ReadPsi4Output(TMolecule& molecule, std::istream& in, ReadReport& report) {
    LineReader lines(in, kLineBuffer);
    std::vector<TAtom> atoms, block;
    bool found = false;
    long bad = 0;
    for (lines.next(); !lines.pastEnd(); lines.next()) {
        const std::string_view line = text::trim(lines.view());
        if (!startsWith(line, kGeometryTitle))
            continue;
        const double scale = startsWith(line, kBohrUnit) ? kBohr : 1.0;
        if (!ReadAtomBlock(lines, kGeometryRow, scale, block, bad)) {
            molecule.release();
            return report.fail(ReadBadFormat, kDamagedGeometry, bad);
        }
        atoms.swap(block);
        found = true;
    }
    return AcceptAtoms(molecule, atoms, found, kNoGeometry, report);
}

int ReadPsi4OutputModes(TVibration& vibration, const TMolecule& molecule, std::istream& in,
                        ReadReport& report) {
    return ReplaceModes(vibration, molecule, report, [&](TVibration& read, bool& found) {
        return readModes(read, molecule, in, report, found);
    });
}
