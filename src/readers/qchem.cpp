#include "readers/qchem.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "readers/formats.h"
#include "readers/lines.h"
#include "readers/modecolumns.h"
#include "readers/modes.h"
#include "readers/readvibr.h"
#include "readers/text.h"

namespace {

// The fixed texts of a Q-Chem output.
constexpr std::string_view kOrientationTitle = "Standard Nuclear Orientation";
constexpr std::string_view kOptimizedTitle = "Coordinates (Angstroms)";
constexpr std::string_view kBohrUnit = "(Bohr)";
constexpr std::string_view kAnalysisTitle = "VIBRATIONAL ANALYSIS"; // between "**" borders
constexpr std::string_view kModeRow = "Mode:";
constexpr std::string_view kFrequencyRow = "Frequency:";
constexpr std::string_view kForceRow = "Force Cnst:";
constexpr std::string_view kReducedMassRow = "Red. Mass:";
constexpr std::string_view kIRRow = "IR Intens:";       // km/mol
constexpr std::string_view kRamanRow = "Raman Intens:"; // A**4/amu
constexpr std::string_view kSymmetryRow = "Symmetry:";
constexpr std::string_view kDipoleRow = "TransDip"; // the row after the displacements
constexpr std::size_t kLineBuffer = 1024;
constexpr int kRowsBeforeVectors = 12; // the labelled rows of a block, at most
// "    1      O      -0.0000000000     0.0000000000     0.1191593746"
constexpr AtomRowLayout kOrientationRow = {5, 5, 1, -1, 2, false};
// The optimiser's steps end the block with "Point Group: c2h   Number of degrees of freedom:".
constexpr AtomRowLayout kOptimizedRow = {5, 5, 1, -1, 2, false, "Point Group:"};

constexpr const char* kNoGeometry = "No \"Standard Nuclear Orientation\" block";
constexpr const char* kDamagedOrientation = "A damaged \"Standard Nuclear Orientation\" block";
constexpr const char* kDamagedOptimized = "A damaged \"Coordinates (Angstroms)\" block";
constexpr const char* kNoModes = "No \"VIBRATIONAL ANALYSIS\" section with normal modes";
constexpr const char* kDamagedModes = "A damaged \"VIBRATIONAL ANALYSIS\" section";

bool startsWith(std::string_view line, std::string_view head) {
    return line.substr(0, head.size()) == head;
}

bool isAnalysisTitle(std::string_view line) {
    const std::string_view t = text::trim(line);
    return startsWith(t, "**") && t.find(kAnalysisTitle) != std::string_view::npos;
}

// One block: "Mode:" with its column numbers (the line read), the labelled rows, the "X Y Z"
// header, a row per atom ("O  x y z  x y z ..."), then "TransDip".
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
        if (w.size() == 3 * count && w[0] == "X")
            break;
        if (startsWith(line, kFrequencyRow)) {
            if (w.size() != count + 1)
                return false;
            for (std::size_t j = 0; j < count; ++j)
                if (!FrequencyWord(w[j + 1], c.Frequency[c.First + j], c.Text[c.First + j]))
                    return false;
        } else if (startsWith(line, kSymmetryRow) && w.size() == count + 1) {
            for (std::size_t j = 0; j < count; ++j)
                c.Label[c.First + j] = std::string(w[j + 1]);
        } else if ((startsWith(line, kForceRow) &&
                    !TrailingReals(w, count, c.ForceConstant, c.First)) ||
                   (startsWith(line, kReducedMassRow) &&
                    !TrailingReals(w, count, c.ReducedMass, c.First)) ||
                   (startsWith(line, kIRRow) && !TrailingReals(w, count, c.IR, c.First)) ||
                   (startsWith(line, kRamanRow) && !TrailingReals(w, count, c.Raman, c.First))) {
            return false;
        }
    }
    for (std::size_t a = 0; a <= c.Atoms; ++a) {
        const std::vector<std::string_view> w = text::words(lines.next());
        bad = lines.lineNumber();
        if (lines.pastEnd() || lines.atEnd())
            return false;
        const bool row = w.size() == 3 * count + 1 && text::isLetter(w[0][0]) && w[0] != kDipoleRow;
        // The displacements end where the file's atoms do: after as many as the molecule's.
        if (a == c.Atoms) {
            other = row;
            return !row;
        }
        if (!row) {
            other = !w.empty() && w[0] == kDipoleRow;
            return false;
        }
        if (c.First == 0)
            c.Elements.push_back(ElementFromWord(w[0]));
        for (std::size_t j = 0; j < count; ++j) {
            float* d = c.vector(j, a);
            for (std::size_t x = 0; x < 3; ++x)
                if (!text::wholeReal(w[1 + 3 * j + x], d[x]))
                    return false;
        }
    }
    return false;
}

int readModes(TVibration& read, const TMolecule& molecule, std::istream& in, ReadReport& report,
              bool& found) {
    LineReader lines(in, kLineBuffer);
    ModeColumns last, section;
    long bad = 0;
    bool inSection = false;
    for (lines.next(); !lines.pastEnd(); lines.next()) {
        const std::string_view line = text::trim(lines.view());
        if (isAnalysisTitle(line)) {
            inSection = true;
            // A section that prints no modes (the first one of an anharmonic job) keeps those
            // of the one before.
            if (!section.Frequency.empty())
                last = std::move(section);
            section = ModeColumns();
            section.Atoms = molecule.Atoms.size();
        } else if (inSection && startsWith(line, kModeRow)) {
            found = true;
            bool other = false;
            if (!readBlock(lines, section, bad, other))
                return other ? report.fail(ReadBadFormat, kOtherMolecule, bad)
                             : report.fail(ReadBadFormat, kDamagedModes, bad);
        } else if (inSection && !section.Frequency.empty() && !line.empty()) {
            inSection = false; // the blocks end at the first other text
        }
    }
    if (!found)
        return report.fail(ReadBadFormat, kNoModes);
    // Q-Chem prints Cartesian displacements of length 1 with reduced masses and force
    // constants, as Gaussian does.
    return BuildColumnModes(section.Frequency.empty() ? last : section, molecule, {}, -1, -1, read,
                            report);
}

} // namespace

int ReadQChemOutput(TMolecule& molecule, std::istream& in, ReadReport& report) {
    LineReader lines(in, kLineBuffer);
    std::vector<TAtom> atoms, block;
    bool found = false;
    long bad = 0;
    for (lines.next(); !lines.pastEnd(); lines.next()) {
        const std::string_view line = text::trim(lines.view());
        const bool orientation = startsWith(line, kOrientationTitle);
        if (!orientation && line != kOptimizedTitle)
            continue;
        const double scale = line.find(kBohrUnit) != std::string_view::npos ? kBohr : 1.0;
        if (!ReadAtomBlock(lines, orientation ? kOrientationRow : kOptimizedRow, scale, block,
                           bad)) {
            molecule.release();
            return report.fail(ReadBadFormat, orientation ? kDamagedOrientation : kDamagedOptimized,
                               bad);
        }
        atoms.swap(block);
        found = true;
    }
    return AcceptAtoms(molecule, atoms, found, kNoGeometry, report);
}

int ReadQChemOutputModes(TVibration& vibration, const TMolecule& molecule, std::istream& in,
                         ReadReport& report) {
    return ReplaceModes(vibration, molecule, report, [&](TVibration& read, bool& found) {
        return readModes(read, molecule, in, report, found);
    });
}
