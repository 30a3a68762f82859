#include "readers/psi4.h"

#include <string>
#include <string_view>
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

// The fixed texts of a Psi4 output.
constexpr std::string_view kGeometryTitle = "Geometry (in "; // "Angstrom), charge = 0, ..."
constexpr std::string_view kBohrUnit = "Geometry (in Bohr)";
constexpr std::string_view kAnalysisTitle = "==> Harmonic Vibrational Analysis <==";
constexpr std::string_view kSectionMark = "==>"; // starts every section's title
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
constexpr AtomRowLayout kGeometryRow = {4, 5, 0, -1, 1, false, "A damaged \"Geometry\" block"};
const std::vector<LabelledRow> kRows = {
    {kFrequencyRow, LabelledRow::Kind::Frequency},
    {kIrrepRow, LabelledRow::Kind::Symmetry},
    {kForceRow, LabelledRow::Kind::Values, &ModeColumns::ForceConstant},
    {kReducedMassRow, LabelledRow::Kind::Values, &ModeColumns::ReducedMass},
    {kIRRow, LabelledRow::Kind::Values, &ModeColumns::IR},
};

constexpr const char* kNoGeometry = "No \"Geometry (in Angstrom)\" block";
constexpr const char* kNoModes = "No \"Harmonic Vibrational Analysis\" section";
constexpr const char* kDamagedModes = "A damaged \"Harmonic Vibrational Analysis\" section";

// One block: "Vibration" with its mode numbers (the line read), the labelled rows up to a
// rule, then a row per atom ("1   C   x y z   x y z ...").
bool readBlock(LineReader& lines, ModeColumns& c, long& bad, bool& other) {
    const std::size_t count = text::words(lines.view()).size() - 1;
    bad = lines.lineNumber();
    if (!c.startBlock(count)) {
        other = count > 0; // more columns than the molecule has coordinates
        return false;
    }
    for (int i = 0;; ++i) {
        const std::string_view line = text::trim(lines.next());
        bad = lines.lineNumber();
        if (lines.pastEnd() || i > kRowsBeforeVectors)
            return false;
        if (isRuleLine(line))
            return readAtomRows(lines, c, count, true, {}, bad, other);
        if (!readLabelledRow(line, c, count, kRows))
            return false;
    }
}

bool isVibrationRow(std::string_view line) {
    const std::vector<std::string_view> w = text::words(line);
    long k = 0;
    return w.size() >= 2 && w[0] == kVibrationRow && text::wholeInteger(w[1], k);
}

const AtomRowLayout* geometryTitle(std::string_view line, double& scale) {
    scale = text::startsWith(line, kBohrUnit) ? kBohr : 1.0;
    return text::startsWith(line, kGeometryTitle) ? &kGeometryRow : nullptr;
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
                return blockFailure(report, other, kDamagedModes, bad);
        } else if (text::startsWith(line, kSectionMark)) {
            inSection = false;
        }
    }
    if (!found)
        return report.fail(ReadBadFormat, kNoModes);
    if (c.Frequency.empty())
        return report.fail(ReadBadFormat, kDamagedModes);
    // Psi4 lists the vibrations alone, as Cartesian displacements (two decimals) with their
    // reduced masses and force constants; the vectors are scaled to length 1.
    return buildColumnModes(c, molecule, {}, -1, -1, read, report);
}

// The title the frequency section starts with.
bool modesTitle(std::string_view line) {
    return text::startsWith(line, kAnalysisTitle);
}

// "@DF-RKS Final Energy:  -382.30822439326533" (also "@RHF", "@DF-UHF", ...): the SCF energy,
// once for each geometry of an optimisation.
bool energyLine(std::string_view line, double& hartree) {
    constexpr std::string_view kFinal = "Final Energy:";
    return !line.empty() && line[0] == '@' && line.find(kFinal) != std::string_view::npos &&
           energyAfter(line, kFinal, hartree);
}

} // namespace

int ReadPsi4Output(TMolecule& molecule, std::istream& in, ReadReport& report) {
    return readLastGeometry(molecule, in, report, geometryTitle, kNoGeometry);
}

int ReadPsi4OutputModes(TVibration& vibration, const TMolecule& molecule, std::istream& in,
                        ReadReport& report) {
    return replaceModes(vibration, molecule, report, [&](TVibration& read, bool& found) {
        return readModes(read, molecule, in, report, found);
    });
}

int ReadPsi4OutputFrames(TFrames& frames, std::istream& in, ReadReport& report) {
    return readGeometryFrames(frames, in, report,
                              {geometryTitle, energyLine, modesTitle, kNoGeometry});
}
