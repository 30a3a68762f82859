#include "readers/nwchem.h"

#include <cmath>
#include <limits>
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

// The fixed texts of an NWChem output.
constexpr std::string_view kAngstromUnit = "Output coordinates in angstroms";
constexpr std::string_view kAtomicUnitsUnit = "Output coordinates in a.u.";
constexpr std::string_view kModesTitle = "NORMAL MODE EIGENVECTORS IN CARTESIAN COORDINATES";
constexpr std::string_view kFrequencyRow = "Frequency";            // unprojected modes
constexpr std::string_view kProjectedFrequencyRow = "P.Frequency"; // projected ones
constexpr std::string_view kIRTitle = "Infra Red Intensities";     // after "Normal Eigenvalue ||"
constexpr std::string_view kIRHead = "Normal Eigenvalue ||";
constexpr std::string_view kColumnRule = "||"; // "  7   49.010 ||  0.000030  0.001  0.030  0.068"
constexpr std::size_t kIRWord = 5;             // the (KM/mol) column
constexpr std::size_t kLineBuffer = 1024;
constexpr int kLinesBeforeVectors = 4; // blank, frequencies, blank
// "    1 C                    6.0000     0.23680554     1.41416660     0.00000000"
constexpr AtomRowLayout kGeometryRow = {
    6, 6, 1, 2, 3, false, "A damaged \"Output coordinates\" block"};

constexpr const char* kNoGeometry = "No \"Output coordinates in angstroms\" block";
constexpr const char* kNoModes = "No \"NORMAL MODE EIGENVECTORS IN CARTESIAN COORDINATES\"";
constexpr const char* kDamagedModes =
    "A damaged \"NORMAL MODE EIGENVECTORS IN CARTESIAN COORDINATES\" table";

// One block, from its line of mode numbers (the line read): the frequencies between blank
// lines, then a row per Cartesian coordinate ("   1   v v v ..."), 3n of them, and a blank line.
bool readBlock(LineReader& lines, ModeColumns& c, long& bad, bool& other) {
    const std::size_t count = text::words(lines.view()).size();
    bad = lines.lineNumber();
    if (!c.startBlock(count)) {
        other = true;
        return false;
    }
    std::vector<std::string_view> w;
    for (int i = 0;; ++i) {
        w = text::words(lines.next());
        bad = lines.lineNumber();
        if (lines.pastEnd() || i > kLinesBeforeVectors)
            return false;
        if (!w.empty() && (w[0] == kFrequencyRow || w[0] == kProjectedFrequencyRow)) {
            if (w.size() != count + 1)
                return false;
            for (std::size_t j = 0; j < count; ++j)
                if (!frequencyWord(w[j + 1], c.Frequency[c.First + j], c.Text[c.First + j]))
                    return false;
        } else if (!w.empty() && !std::isnan(c.Frequency[c.First])) {
            break;
        }
    }
    for (std::size_t r = 0;; ++r) {
        long index = 0;
        const bool row = w.size() == count + 1 && text::wholeInteger(w[0], index) &&
                         index == static_cast<long>(r) + 1;
        if (r == 3 * c.Atoms || !row) {
            // The rows end where the file's atoms do: after 3n of them for the molecule's n.
            other = row || (r != 3 * c.Atoms && w.empty());
            return r == 3 * c.Atoms && w.empty() && !lines.atEnd();
        }
        const std::size_t a = r / 3;
        for (std::size_t j = 0; j < count; ++j)
            if (!text::wholeReal(w[j + 1], c.vector(j, a)[r % 3]))
                return false;
        w = text::words(lines.next());
        bad = lines.lineNumber();
        if (lines.pastEnd())
            return false;
    }
}

// The IR table's rows: "  7   49.010 ||  0.000030  0.001  0.030  0.068", one per mode; the
// table stands after the modes, so it is read for them alone.
void readIR(LineReader& lines, ModeColumns& c) {
    constexpr int kHeaderLines = 2; // the column names and their rule
    std::vector<float> ir(c.Frequency.size(), std::numeric_limits<float>::quiet_NaN());
    for (int i = 0; i < kHeaderLines; ++i)
        lines.next();
    for (std::size_t k = 0; k < ir.size(); ++k) {
        const std::vector<std::string_view> w = text::words(lines.next());
        long mode = 0;
        if (lines.pastEnd() || w.size() <= kIRWord || w[2] != kColumnRule ||
            !text::wholeInteger(w[0], mode) || mode != static_cast<long>(k) + 1 ||
            !text::wholeReal(w[kIRWord], ir[k])) {
            lines.keep();
            return;
        }
    }
    c.IR.swap(ir);
}

// A geometry block's title, and the scale of its coordinates to angstrom.
const AtomRowLayout* geometryTitle(std::string_view line, double& scale) {
    scale = text::startsWith(line, kAtomicUnitsUnit) ? kBohr : 1.0;
    return text::startsWith(line, kAngstromUnit) || text::startsWith(line, kAtomicUnitsUnit)
               ? &kGeometryRow
               : nullptr;
}

int readModes(TVibration& read, const TMolecule& molecule, std::istream& in, ReadReport& report,
              bool& found) {
    LineReader lines(in, kLineBuffer);
    ModeColumns c;
    long bad = 0;
    bool inSection = false;
    std::vector<int16_t> elements; // of the last geometry, which the modes belong to
    double scale = 1.0;
    for (lines.next(); !lines.pastEnd(); lines.next()) {
        const std::string_view line = text::trim(lines.view());
        if (!inSection && geometryTitle(line, scale)) {
            elements = blockElements(lines, kGeometryRow);
        } else if (line == kModesTitle) {
            inSection = true;
            found = true;
            c = ModeColumns();
            c.Atoms = molecule.Atoms.size();
            c.Elements = elements;
        } else if (inSection && isColumnNumberRow(line, c)) {
            bool other = false;
            if (!readBlock(lines, c, bad, other))
                return blockFailure(report, other, kDamagedModes, bad);
            inSection = c.Frequency.size() < 3 * c.Atoms;
        } else if (found && !inSection && text::startsWith(line, kIRHead) &&
                   line.find(kIRTitle) != std::string_view::npos) {
            readIR(lines, c);
        }
    }
    if (!found)
        return report.fail(ReadBadFormat, kNoModes);
    if (c.Frequency.size() != 3 * c.Atoms || c.Atoms == 0)
        return report.fail(ReadBadFormat, kDamagedModes);
    // NWChem prints all 3n modes as Cartesian displacements and no reduced masses or force
    // constants: the translations and rotations are the modes of smallest absolute frequency,
    // and the reduced masses come from the element table's masses (1 / |d|**2 for d = M^-1/2 L,
    // as completeModes derives them).
    return buildColumnModes(c, molecule, {}, -1, -1, read, report);
}

// The title the frequency section starts with.
bool modesTitle(std::string_view line) {
    return text::startsWith(line, kModesTitle);
}

// "Total DFT energy =     -382.308236371958" ("Total SCF energy =" for Hartree-Fock): the
// energy of each SCF. The driver prints the new geometry of a step and then its energy; the
// line search's trial energies after it belong to the geometry of the next step, whose summary
// prints its energy again, so the first energy after a geometry is the one kept.
bool energyLine(std::string_view line, double& hartree) {
    return (text::startsWith(line, "Total DFT energy") ||
            text::startsWith(line, "Total SCF energy")) &&
           energyAfter(line, "=", hartree);
}

} // namespace

int ReadNWChemOutput(TMolecule& molecule, std::istream& in, ReadReport& report) {
    return readLastGeometry(molecule, in, report, geometryTitle, kNoGeometry);
}

int ReadNWChemOutputModes(TVibration& vibration, const TMolecule& molecule, std::istream& in,
                          ReadReport& report) {
    return replaceModes(vibration, molecule, report, [&](TVibration& read, bool& found) {
        return readModes(read, molecule, in, report, found);
    });
}

int ReadNWChemOutputFrames(TFrames& frames, std::istream& in, ReadReport& report) {
    return readGeometryFrames(frames, in, report,
                              {geometryTitle, energyLine, modesTitle, kNoGeometry});
}
