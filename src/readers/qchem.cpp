#include "readers/qchem.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.h"
#include "readers/formats.h"
#include "readers/framelist.h"
#include "readers/lines.h"
#include "readers/modecolumns.h"
#include "readers/modes.h"
#include "readers/readvibr.h"
#include "readers/trajectory.h"

namespace {

// The fixed texts of a Q-Chem output.
constexpr std::string_view kOrientationTitle = "Standard Nuclear Orientation";
constexpr std::string_view kOptimizedTitle = "Coordinates (Angstroms)";
constexpr std::string_view kBohrUnit = "(Bohr)";
constexpr std::string_view kAnalysisTitle = "VIBRATIONAL ANALYSIS"; // between kBorder's
constexpr std::string_view kBorder = "**";
constexpr std::string_view kModeRow = "Mode:";
constexpr std::string_view kFrequencyRow = "Frequency:";
constexpr std::string_view kForceRow = "Force Cnst:";
constexpr std::string_view kReducedMassRow = "Red. Mass:";
constexpr std::string_view kIRRow = "IR Intens:";       // km/mol
constexpr std::string_view kRamanRow = "Raman Intens:"; // A**4/amu
constexpr std::string_view kSymmetryRow = "Symmetry:";
constexpr std::string_view kDipoleRow = "TransDip"; // the row after the displacements
constexpr std::string_view kAxisHeader = "X";       // "X Y Z  X Y Z ..." above the displacements
constexpr std::size_t kLineBuffer = 1024;
constexpr int kRowsBeforeVectors = 12; // the labelled rows of a block, at most
// "    1      O      -0.0000000000     0.0000000000     0.1191593746"
constexpr AtomRowLayout kOrientationRow = {
    5, 5, 1, -1, 2, false, "A damaged \"Standard Nuclear Orientation\" block"};
// The optimiser's steps end the block with "Point Group: c2h   Number of degrees of freedom:".
constexpr AtomRowLayout kOptimizedRow = {
    5, 5, 1, -1, 2, false, "A damaged \"Coordinates (Angstroms)\" block", "Point Group:"};
const std::vector<LabelledRow> kRows = {
    {kFrequencyRow, LabelledRow::Kind::Frequency},
    {kSymmetryRow, LabelledRow::Kind::Symmetry},
    {kForceRow, LabelledRow::Kind::Values, &ModeColumns::ForceConstant},
    {kReducedMassRow, LabelledRow::Kind::Values, &ModeColumns::ReducedMass},
    {kIRRow, LabelledRow::Kind::Values, &ModeColumns::IR},
    {kRamanRow, LabelledRow::Kind::Values, &ModeColumns::Raman},
};

constexpr const char* kNoGeometry = "No \"Standard Nuclear Orientation\" block";
constexpr const char* kNoModes = "No \"VIBRATIONAL ANALYSIS\" section with normal modes";
constexpr const char* kDamagedModes = "A damaged \"VIBRATIONAL ANALYSIS\" section";

bool isAnalysisTitle(std::string_view line) {
    const std::string_view t = text::trim(line);
    return text::startsWith(t, kBorder) && t.find(kAnalysisTitle) != std::string_view::npos;
}

// One block: "Mode:" with its column numbers (the line read), the labelled rows, the "X Y Z"
// header, a row per atom ("O  x y z  x y z ..."), then "TransDip".
bool readBlock(LineReader& lines, ModeColumns& c, long& bad, bool& other) {
    const std::size_t count = text::words(lines.view()).size() - 1;
    bad = lines.lineNumber();
    if (!c.startBlock(count)) {
        other = count > 0; // more columns than the molecule has coordinates
        return false;
    }
    for (int i = 0;; ++i) {
        const std::string_view line = text::trim(lines.next());
        const std::vector<std::string_view> w = text::words(line);
        bad = lines.lineNumber();
        if (lines.pastEnd() || i > kRowsBeforeVectors)
            return false;
        if (w.size() == 3 * count && w[0] == kAxisHeader)
            return readAtomRows(lines, c, count, false, kDipoleRow, bad, other);
        if (!readLabelledRow(line, c, count, kRows))
            return false;
    }
}

const AtomRowLayout* geometryTitle(std::string_view line, double& scale) {
    scale = line.find(kBohrUnit) != std::string_view::npos ? kBohr : 1.0;
    if (text::startsWith(line, kOrientationTitle))
        return &kOrientationRow;
    return line == kOptimizedTitle ? &kOptimizedRow : nullptr;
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
        } else if (inSection && text::startsWith(line, kModeRow)) {
            found = true;
            bool other = false;
            if (!readBlock(lines, section, bad, other))
                return blockFailure(report, other, kDamagedModes, bad);
        } else if (inSection && !section.Frequency.empty() && !line.empty()) {
            inSection = false; // the blocks end at the first other text
        }
    }
    if (!found)
        return report.fail(ReadBadFormat, kNoModes);
    // Q-Chem prints Cartesian displacements of length 1 with reduced masses and force
    // constants, as Gaussian does.
    return buildColumnModes(section.Frequency.empty() ? last : section, molecule, {}, -1, -1, read,
                            report);
}

// "Total energy in the final basis set =     -382.3003620829": the SCF energy, once for each
// geometry (each step of an optimisation or scan, each IRC point).
bool energyLine(std::string_view line, double& hartree) {
    return text::startsWith(line, "Total energy in the final basis set") &&
           energyAfter(line, "=", hartree);
}

} // namespace

int ReadQChemOutput(TMolecule& molecule, std::istream& in, ReadReport& report) {
    return readLastGeometry(molecule, in, report, geometryTitle, kNoGeometry);
}

int ReadQChemOutputModes(TVibration& vibration, const TMolecule& molecule, std::istream& in,
                         ReadReport& report) {
    return replaceModes(vibration, molecule, report, [&](TVibration& read, bool& found) {
        return readModes(read, molecule, in, report, found);
    });
}

int ReadQChemOutputFrames(TFrames& frames, std::istream& in, ReadReport& report) {
    return readGeometryFrames(frames, in, report,
                              {geometryTitle, energyLine, isAnalysisTitle, kNoGeometry});
}
