#include "readers/gamess.h"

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

// The fixed texts of a GAMESS-US or Firefly output.
// "ATOM      ATOMIC                      COORDINATES (BOHR)": its first word and its end.
constexpr std::string_view kBohrTitleStart = "ATOM";
constexpr std::string_view kBohrTitle = "COORDINATES (BOHR)";
constexpr std::string_view kAngstromTitle = "COORDINATES OF ALL ATOMS ARE (ANGS)";
constexpr std::string_view kAnalysisTitle = "NORMAL COORDINATE ANALYSIS IN THE HARMONIC";
// "MODES 1 TO 6 ARE TAKEN AS ROTATIONS AND TRANSLATIONS.": the words before the numbers.
constexpr std::string_view kModesWord = "MODES";
constexpr std::string_view kToWord = "TO";
constexpr std::string_view kRotationsText = "ARE TAKEN AS ROTATIONS AND TRANSLATIONS";
constexpr std::string_view kFrequencyRow = "FREQUENCY:";
constexpr std::string_view kSymmetryRow = "SYMMETRY:";
constexpr std::string_view kReducedMassRow = "REDUCED MASS:";
constexpr std::string_view kIRRow = "IR INTENSITY:"; // Debye**2/amu-A**2
constexpr std::string_view kRamanRow = "RAMAN ACTIVITY:";
constexpr std::string_view kImaginaryWord = "I"; // after an imaginary mode's frequency
constexpr std::string_view kAxes = "XYZ";        // the rows of each atom
// Debye**2/(amu A**2) in km/mol: N_A pi / (3 c**2) with the units converted.
constexpr float kKmPerMolPerDebyeSquared = 42.2561f;
constexpr std::size_t kLineBuffer = 1024;
constexpr int kRowsBeforeVectors = 10; // the labelled rows of a block and a blank line
// " C           6.0     2.6723873767       -0.4474975755        0.0000000000": the name is
// free text, the element the nuclear charge's.
constexpr AtomRowLayout kGeometryRow = {5, 5, 0, 1, 2, true, "A damaged \"COORDINATES\" block"};

const std::vector<LabelledRow> kRows = {
    {kSymmetryRow, LabelledRow::Kind::Symmetry},
    {kReducedMassRow, LabelledRow::Kind::Values, &ModeColumns::ReducedMass},
    {kIRRow, LabelledRow::Kind::Values, &ModeColumns::IR},
    {kRamanRow, LabelledRow::Kind::Values, &ModeColumns::Raman},
};

constexpr const char* kNoGeometry = "No \"COORDINATES OF ALL ATOMS ARE (ANGS)\" block";
constexpr const char* kNoModes = "No \"NORMAL COORDINATE ANALYSIS\" section";
constexpr const char* kDamagedModes = "A damaged \"NORMAL COORDINATE ANALYSIS\" section";

// "FREQUENCY:   123.45 I   678.90 ...": the values after the label, each perhaps followed by
// "I".
bool frequencyRow(const std::vector<std::string_view>& w, ModeColumns& c, std::size_t count) {
    std::size_t j = 0;
    for (std::size_t i = 1; i < w.size(); ++i) {
        if (w[i] == kImaginaryWord && j > 0) {
            float& value = c.Frequency[c.First + j - 1];
            value = -value;
            c.Text[c.First + j - 1].insert(0, "-");
            continue;
        }
        if (j >= count || !frequencyWord(w[i], c.Frequency[c.First + j], c.Text[c.First + j]))
            return false;
        ++j;
    }
    return j == count;
}

bool labelledRow(std::string_view line, ModeColumns& c, std::size_t count) {
    if (text::startsWith(line, kFrequencyRow))
        return frequencyRow(text::words(line), c, count);
    if (!readLabelledRow(line, c, count, kRows))
        return false;
    if (text::startsWith(line, kIRRow))
        for (std::size_t j = 0; j < count; ++j)
            c.IR[c.First + j] *= kKmPerMolPerDebyeSquared;
    return true;
}

// The x, y or z row of atom a: "  1   C            X v v ..." (X) or "   Y v v ..." after it.
bool axisRow(const std::vector<std::string_view>& w, ModeColumns& c, std::size_t count,
             std::size_t a, std::size_t axis) {
    const std::size_t head = axis == 0 ? 3 : 1;
    if (w.size() != head + count || w[head - 1] != kAxes.substr(axis, 1))
        return false;
    long index = 0;
    if (axis == 0 && (!text::wholeInteger(w[0], index) || index != static_cast<long>(a) + 1))
        return false;
    for (std::size_t j = 0; j < count; ++j)
        if (!text::wholeReal(w[head + j], c.vector(j, a)[axis]))
            return false;
    return true;
}

// One block, from its line of mode numbers (the line read): the labelled rows, a blank line,
// three rows per atom, a blank line.
bool readBlock(LineReader& lines, ModeColumns& c, long& bad, bool& other) {
    const std::size_t count = text::words(lines.view()).size();
    bad = lines.lineNumber();
    if (!c.startBlock(count)) {
        other = true;
        return false;
    }
    std::vector<std::string_view> w;
    for (int i = 0;; ++i) {
        const std::string_view line = text::trim(lines.next());
        w = text::words(line);
        bad = lines.lineNumber();
        if (lines.pastEnd() || i > kRowsBeforeVectors)
            return false;
        if (w.size() == count + 3 && w[2] == kAxes.substr(0, 1))
            break;
        if (!labelledRow(line, c, count))
            return false;
    }
    for (std::size_t a = 0;; ++a) {
        if (text::words(lines.view()).empty()) {
            other = a != c.Atoms;
            return !other;
        }
        if (a == c.Atoms) {
            other = true;
            return false;
        }
        for (std::size_t axis = 0; axis < kAxes.size(); ++axis) {
            w = text::words(lines.view());
            bad = lines.lineNumber();
            if (lines.pastEnd() || lines.atEnd() || !axisRow(w, c, count, a, axis))
                return false;
            lines.next();
        }
    }
}

// The numbers of "MODES 1 TO 6 ARE TAKEN AS ROTATIONS AND TRANSLATIONS.", 0-based.
bool rotationRange(std::string_view line, int& first, int& last) {
    const std::vector<std::string_view> w = text::words(line);
    long m = 0, n = 0;
    if (w.size() < 4 || w[0] != kModesWord || w[2] != kToWord ||
        line.find(kRotationsText) == std::string_view::npos || !text::wholeInteger(w[1], m) ||
        !text::wholeInteger(w[3], n) || m < 1 || n < m || n > 3L * MaxAtoms)
        return false;
    first = static_cast<int>(m - 1);
    last = static_cast<int>(n - 1);
    return true;
}

// A geometry block's title, and the scale of its coordinates to angstrom.
const AtomRowLayout* geometryTitle(std::string_view line, double& scale) {
    scale = line == kAngstromTitle ? 1.0 : kBohr;
    if (line == kAngstromTitle ||
        (text::startsWith(line, kBohrTitleStart) && line.size() >= kBohrTitle.size() &&
         line.substr(line.size() - kBohrTitle.size()) == kBohrTitle))
        return &kGeometryRow;
    return nullptr;
}

int readModes(TVibration& read, const TMolecule& molecule, std::istream& in, ReadReport& report,
              bool& found) {
    LineReader lines(in, kLineBuffer);
    ModeColumns c;
    long bad = 0;
    bool inSection = false;
    int dropFirst = -1, dropLast = -1;
    std::vector<int16_t> elements; // of the last geometry, which the modes belong to
    double scale = 1.0;
    for (lines.next(); !lines.pastEnd(); lines.next()) {
        const std::string_view line = text::trim(lines.view());
        if (!inSection && geometryTitle(line, scale)) {
            elements = blockElements(lines, kGeometryRow);
        } else if (text::startsWith(line, kAnalysisTitle)) {
            inSection = true;
            found = true;
            c = ModeColumns();
            c.Atoms = molecule.Atoms.size();
            c.Elements = elements;
            dropFirst = dropLast = -1;
        } else if (inSection && rotationRange(line, dropFirst, dropLast)) {
            continue; // the modes to leave out, noted
        } else if (inSection && isColumnNumberRow(line, c)) {
            bool other = false;
            if (!readBlock(lines, c, bad, other))
                return blockFailure(report, other, kDamagedModes, bad);
            inSection = c.Frequency.size() < 3 * c.Atoms;
        }
    }
    if (!found)
        return report.fail(ReadBadFormat, kNoModes);
    if (c.Frequency.size() != 3 * c.Atoms || c.Atoms == 0)
        return report.fail(ReadBadFormat, kDamagedModes);
    // GAMESS prints all 3n modes as Cartesian displacements normalised with the masses
    // (sum m x**2 = 1, d = M^-1/2 L) and their reduced masses; the rotations and translations it
    // names are left out, the vectors scaled to length 1 and the force constants derived.
    return buildColumnModes(c, molecule, {}, dropFirst, dropLast, read, report);
}

// The title the frequency section starts with.
bool modesTitle(std::string_view line) {
    return text::startsWith(line, kAnalysisTitle);
}

// "FINAL R-B3LYP ENERGY IS     -382.0506353326 AFTER  17 ITERATIONS" (Firefly: "FINAL ENERGY
// IS"): the SCF energy, once for each point of an optimisation, a scan or an IRC.
bool energyLine(std::string_view line, double& hartree) {
    constexpr std::string_view kIs = "ENERGY IS";
    return text::startsWith(line, "FINAL ") && energyAfter(line, kIs, hartree);
}

} // namespace

int ReadGamessOutput(TMolecule& molecule, std::istream& in, ReadReport& report) {
    return readLastGeometry(molecule, in, report, geometryTitle, kNoGeometry);
}

int ReadGamessOutputModes(TVibration& vibration, const TMolecule& molecule, std::istream& in,
                          ReadReport& report) {
    return replaceModes(vibration, molecule, report, [&](TVibration& read, bool& found) {
        return readModes(read, molecule, in, report, found);
    });
}

int ReadGamessOutputFrames(TFrames& frames, std::istream& in, ReadReport& report) {
    return readGeometryFrames(frames, in, report,
                              {geometryTitle, energyLine, modesTitle, kNoGeometry});
}
