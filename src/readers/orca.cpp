#include "readers/orca.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "model/chemistr.h"
#include "model/frames.h"
#include "readers/formats.h"
#include "readers/framelist.h"
#include "readers/lines.h"
#include "readers/modes.h"
#include "readers/readvibr.h"
#include "readers/readxyz.h"
#include "readers/trajectory.h"

namespace {

// The fixed texts of an ORCA output, each a section title on a line of its own (ORCA pads some
// with blanks) under or between rules of dashes.
constexpr std::string_view kAngstromTitle = "CARTESIAN COORDINATES (ANGSTROEM)";
constexpr std::string_view kAtomicUnitsTitle = "CARTESIAN COORDINATES (A.U.)";
constexpr std::string_view kFrequenciesTitle = "VIBRATIONAL FREQUENCIES";
constexpr std::string_view kNormalModesTitle = "NORMAL MODES";
constexpr std::string_view kIRTitle = "IR SPECTRUM";
constexpr std::string_view kRamanTitle = "RAMAN SPECTRUM";
constexpr std::string_view kFrequencyUnit = "cm**-1";
constexpr std::string_view kIntensityColumn = "Int";     // IR SPECTRUM header, km/mol
constexpr std::string_view kActivityColumn = "Activity"; // RAMAN SPECTRUM header
constexpr std::string_view kModeColumn = "Mode";
constexpr std::size_t kLineBuffer = 1024;
constexpr int kAtomicUnitsMassWord = 4; // "NO LB ZA FRAG MASS X Y Z"
constexpr int kAtomicUnitsWords = 8;

constexpr const char* kNoGeometry = "No \"CARTESIAN COORDINATES (ANGSTROEM)\" block";
constexpr const char* kDamagedGeometry = "A damaged \"CARTESIAN COORDINATES (ANGSTROEM)\" block";
constexpr const char* kNoFrequencies = "No \"VIBRATIONAL FREQUENCIES\" section";
constexpr const char* kDamagedFrequencies = "A damaged \"VIBRATIONAL FREQUENCIES\" section";
constexpr const char* kNoNormalModes = "No \"NORMAL MODES\" after the frequencies";
constexpr const char* kDamagedNormalModes = "A damaged \"NORMAL MODES\" table";

bool isTitle(std::string_view line, std::string_view title) {
    // A quick look at the first character before the comparison: most lines are no title.
    return !line.empty() && line[0] == title[0] && text::trim(line) == title;
}

bool isRule(std::string_view line) {
    const std::string_view t = text::trim(line);
    return !t.empty() && t.find_first_not_of('-') == std::string_view::npos;
}

// One atom line of the angstrom block: symbol, x, y, z.
bool atomLine(std::string_view line, TAtom& atom) {
    const std::vector<std::string_view> w = text::words(line);
    if (w.size() != 4 || !text::isLetter(w[0][0]) || !text::wholeReal(w[1], atom.x) ||
        !text::wholeReal(w[2], atom.y) || !text::wholeReal(w[3], atom.z))
        return false;
    atom.Element = elementFromWord(w[0]);
    return true;
}

// The atoms of a block, from the line after its title to the blank line that ends it.
bool readAngstromBlock(LineReader& lines, std::vector<TAtom>& atoms, long& bad) {
    atoms.clear();
    lines.next();
    if (!isRule(lines.view())) {
        bad = lines.lineNumber();
        return false;
    }
    for (;;) {
        lines.next();
        // The blank line that ends the block; at the end of the file, one without its line feed
        // is what is left of a line cut short.
        if (text::trim(lines.view()).empty() && !atoms.empty() && !lines.atEnd())
            return true;
        TAtom atom;
        if (lines.pastEnd() || !atomLine(lines.view(), atom) ||
            atoms.size() >= static_cast<std::size_t>(MaxAtoms)) {
            bad = lines.lineNumber();
            return false;
        }
        atoms.push_back(atom);
    }
}

// What the mode sections of one frequency job hold.
struct OrcaModes {
    std::vector<float> Frequency;         // all 3n, as listed
    std::vector<std::string> Text, Label; // the frequencies as printed, the symmetry labels
    std::vector<float> Table;             // 3n x 3n, column j at j * 3n
    std::vector<std::string> TableLabels;
    std::vector<float> IR, Raman; // by mode number, where printed
    std::vector<bool> HasIR, HasRaman;
    bool Modes = false;
};

// "k:" at the start of a row: the mode number k.
bool rowNumber(std::string_view word, long& k) {
    return word.size() >= 2 && word.back() == ':' &&
           text::wholeInteger(word.substr(0, word.size() - 1), k) && k >= 0;
}

// The frequency list: rows "k: value cm**-1 [label]" (imaginary modes add
// "***imaginary mode***"), numbered from 0, after a few lines of text.
bool readFrequencyList(LineReader& lines, OrcaModes& m, long& bad) {
    m = OrcaModes();
    for (;;) {
        lines.next();
        const std::vector<std::string_view> w = text::words(lines.view());
        long k = -1;
        float value = 0.0f;
        if (w.size() >= 3 && rowNumber(w[0], k) && text::wholeReal(w[1], value) &&
            w[2] == kFrequencyUnit) {
            if (k != static_cast<long>(m.Frequency.size()) || k >= 3L * MaxAtoms) {
                bad = lines.lineNumber();
                return false;
            }
            m.Frequency.push_back(value);
            m.Text.emplace_back(w[1]);
            m.Label.emplace_back(w.size() >= 4 && w[3][0] != '*' ? w[3] : std::string_view());
            continue;
        }
        if (lines.pastEnd() || (!m.Frequency.empty())) {
            if (m.Frequency.empty() || m.Frequency.size() % 3 != 0) {
                bad = lines.lineNumber();
                return false;
            }
            return true;
        }
    }
}

// The column of a header word among the values after "k:", -1 when the header has none. Units
// in parentheses ("freq (cm**-1)") name no column.
int valueColumn(const std::vector<std::string_view>& header, std::string_view name) {
    int column = 0;
    for (std::size_t i = 1; i < header.size(); ++i) {
        if (header[i] == name)
            return column;
        column += header[i][0] != '(';
    }
    return -1;
}

// An IR or Raman table: a header naming its columns ("Mode freq ... Int ..."), perhaps a line
// of units, a rule, then rows "k: v v ..." up to the first other line, which is kept for the
// caller. The value of the named column goes to values[k]. ORCA 4 prints no intensity column:
// the table is then left alone.
void readSpectrum(LineReader& lines, std::string_view column, std::vector<float>& values,
                  std::vector<bool>& has) {
    constexpr int kHeaderLines = 4;
    int index = -1;
    for (int i = 0; i < kHeaderLines && index < 0; ++i) {
        const std::vector<std::string_view> w = text::words(lines.next());
        if (!w.empty() && w[0] == kModeColumn) {
            index = valueColumn(w, column);
            break;
        }
    }
    if (index < 0)
        return;
    for (int i = 0; i < kHeaderLines && !isRule(lines.view()); ++i)
        lines.next();
    const std::size_t word = static_cast<std::size_t>(index) + 1;
    for (;;) {
        lines.next();
        const std::vector<std::string_view> w = text::words(lines.view());
        long k = -1;
        float value = 0.0f;
        if (lines.pastEnd() || w.size() <= word || !rowNumber(w[0], k) ||
            static_cast<std::size_t>(k) >= values.size() || !text::wholeReal(w[word], value)) {
            lines.keep();
            return;
        }
        values[static_cast<std::size_t>(k)] = value;
        has[static_cast<std::size_t>(k)] = true;
    }
}

// The atomic-units block: element and mass of each atom, "NO LB ZA FRAG MASS X Y Z".
void readAtomicUnits(LineReader& lines, std::vector<int16_t>& elements,
                     std::vector<float>& masses) {
    elements.clear();
    masses.clear();
    constexpr int kHeaderLines = 3; // the rule and the header
    for (int i = 0; i < kHeaderLines + MaxAtoms; ++i) {
        const std::vector<std::string_view> w = text::words(lines.next());
        long number = 0;
        float mass = 0.0f;
        if (w.size() == kAtomicUnitsWords && text::wholeInteger(w[0], number) &&
            text::wholeReal(w[kAtomicUnitsMassWord], mass)) {
            elements.push_back(elementFromWord(w[1]));
            masses.push_back(mass);
        } else if (!elements.empty() || lines.pastEnd() || i >= kHeaderLines) {
            lines.keep();
            return;
        }
    }
}

// The modes of m for the molecule, vibrations only, into v.
int buildModes(const OrcaModes& m, const TMolecule& molecule, const std::vector<float>& masses,
               TVibration& v, ReadReport& report) {
    const int rows = static_cast<int>(m.Frequency.size());
    const int n = molecule.nAtoms;
    const int vibrations = vibrationCount(molecule);
    const int first = rows - vibrations;
    if (rows != 3 * n || first < 0)
        return report.fail(ReadBadFormat, kOtherMolecule);
    v.nModes = static_cast<int32_t>(vibrations);
    v.Displacement.resize(static_cast<std::size_t>(vibrations) * static_cast<std::size_t>(n));
    bool ir = true, raman = true;
    for (int k = 0; k < vibrations; ++k) {
        const std::size_t j = static_cast<std::size_t>(first + k);
        const float* column = &m.Table[j * static_cast<std::size_t>(rows)];
        for (int a = 0; a < n; ++a)
            v.Displacement[static_cast<std::size_t>(k) * n + a] =
                TPoint(column[3 * a], column[3 * a + 1], column[3 * a + 2]);
        const std::string& label =
            j < m.TableLabels.size() && !m.TableLabels[j].empty() ? m.TableLabels[j] : m.Label[j];
        v.ModeName.push_back(makeModeName(label, m.Text[j]));
        v.Frequency.push_back(m.Frequency[j]);
        ir = ir && m.HasIR[j];
        raman = raman && m.HasRaman[j];
        v.IRIntensity.push_back(m.IR[j]);
        v.RamanActivity.push_back(m.Raman[j]);
    }
    if (!ir)
        v.IRIntensity.clear();
    if (!raman)
        v.RamanActivity.clear();
    // ORCA prints Cartesian displacements of length 1 (its mass-weighted eigenvectors times
    // M^-1/2, normalised again) and neither reduced masses nor force constants: both come from
    // the masses ORCA used, as completeModes derives them.
    completeModes(v, molecule, masses, false, false);
    return ReadSuccess;
}

int readModes(TVibration& read, const TMolecule& molecule, std::istream& in, ReadReport& report,
              bool& found) {
    LineReader lines(in, kLineBuffer);
    OrcaModes m;
    std::vector<int16_t> elements;
    std::vector<float> masses;
    long bad = 0;
    for (lines.next(); !lines.pastEnd(); lines.next()) {
        const std::string_view line = lines.view();
        if (isTitle(line, kAtomicUnitsTitle)) {
            readAtomicUnits(lines, elements, masses);
        } else if (isTitle(line, kFrequenciesTitle) && isRule(lines.peek())) {
            found = true;
            if (!readFrequencyList(lines, m, bad))
                return report.fail(ReadBadFormat, kDamagedFrequencies, bad);
            const std::size_t rows = m.Frequency.size();
            m.IR.assign(rows, 0.0f);
            m.Raman.assign(rows, 0.0f);
            m.HasIR.assign(rows, false);
            m.HasRaman.assign(rows, false);
        } else if (found && isTitle(line, kNormalModesTitle) && isRule(lines.peek())) {
            lines.next();
            // The table is 3n x 3n: it is read only for the molecule it belongs to.
            if (m.Frequency.size() != 3 * static_cast<std::size_t>(molecule.Atoms.size()))
                return report.fail(ReadBadFormat, kOtherMolecule, lines.lineNumber());
            if (!readOrcaModeTable(lines, static_cast<int>(m.Frequency.size()), m.Table,
                                   m.TableLabels, bad))
                return report.fail(ReadBadFormat, kDamagedNormalModes, bad);
            m.Modes = true;
        } else if (found && isTitle(line, kIRTitle) && isRule(lines.peek())) {
            readSpectrum(lines, kIntensityColumn, m.IR, m.HasIR);
        } else if (found && isTitle(line, kRamanTitle) && isRule(lines.peek())) {
            readSpectrum(lines, kActivityColumn, m.Raman, m.HasRaman);
        }
    }
    if (!found)
        return report.fail(ReadBadFormat, kNoFrequencies);
    if (!m.Modes)
        return report.fail(ReadBadFormat, kNoNormalModes);
    // The atomic-units block names the atoms and their masses, unless it is that of another
    // geometry.
    if (elements.size() * 3 != m.Frequency.size()) {
        elements.clear();
        masses.clear();
    }
    if (!sameAtoms(molecule, m.Frequency.size() / 3, elements))
        return report.fail(ReadBadFormat, kOtherMolecule);
    return buildModes(m, molecule, masses, read, report);
}

} // namespace

bool readOrcaModeTable(LineReader& lines, int rows, std::vector<float>& table,
                       std::vector<std::string>& labels, long& line) {
    // The table grows block by block, so a file that ends early never sizes it whole.
    table.clear();
    labels.assign(static_cast<std::size_t>(rows), std::string());
    std::vector<long> columns;
    for (int done = 0; done < rows;) {
        // Column numbers, after blank or text lines before the first block.
        std::vector<std::string_view> w = text::words(lines.next());
        line = lines.lineNumber();
        if (lines.pastEnd())
            return false;
        long c = 0;
        columns.clear();
        for (std::string_view word : w)
            if (text::wholeInteger(word, c))
                columns.push_back(c);
        // Blank lines stand between blocks (ORCA 6), text lines before the first one.
        if (w.empty() || (done == 0 && columns.empty() && !text::isDigit(w[0][0])))
            continue;
        if (columns.size() != w.size())
            return false;
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i] != done + static_cast<long>(i) || done + static_cast<long>(i) >= rows)
                return false;
        table.resize((static_cast<std::size_t>(done) + columns.size()) *
                     static_cast<std::size_t>(rows));
        // The symmetry labels of newer versions: a line whose first word is no number.
        w = text::words(lines.peek());
        if (w.size() == columns.size() && !text::wholeInteger(w[0], c)) {
            lines.next();
            for (std::size_t i = 0; i < w.size(); ++i)
                labels[static_cast<std::size_t>(done) + i] = std::string(w[i]);
        }
        for (int r = 0; r < rows; ++r) {
            lines.next();
            line = lines.lineNumber();
            text::Scanner s(lines.view());
            long index = -1;
            if (!s.integer(index) || index != r)
                return false;
            for (std::size_t i = 0; i < columns.size(); ++i) {
                float value = 0.0f;
                if (!s.real(value))
                    return false;
                table[(static_cast<std::size_t>(done) + i) * static_cast<std::size_t>(rows) +
                      static_cast<std::size_t>(r)] = value;
            }
        }
        done += static_cast<int>(columns.size());
    }
    return true;
}

int ReadOrcaOutput(TMolecule& molecule, std::istream& in, ReadReport& report) {
    LineReader lines(in, kLineBuffer);
    std::vector<TAtom> atoms, block;
    bool found = false;
    long bad = 0;
    for (lines.next(); !lines.pastEnd(); lines.next()) {
        if (!isTitle(lines.view(), kAngstromTitle))
            continue;
        if (!readAngstromBlock(lines, block, bad)) {
            molecule.release();
            return report.fail(ReadBadFormat, kDamagedGeometry, bad);
        }
        atoms.swap(block);
        found = true;
    }
    if (!found) {
        molecule.release();
        return report.fail(ReadBadFormat, kNoGeometry);
    }
    if (const int code = allocateAtoms(molecule, static_cast<long long>(atoms.size()), report))
        return code;
    std::copy(atoms.begin(), atoms.end(), molecule.Atoms.begin());
    return ReadSuccess;
}

int ReadOrcaOutputModes(TVibration& vibration, const TMolecule& molecule, std::istream& in,
                        ReadReport& report) {
    return replaceModes(vibration, molecule, report, [&](TVibration& read, bool& found) {
        return readModes(read, molecule, in, report, found);
    });
}

int ReadOrcaOutputFrames(TFrames& frames, std::istream& in, ReadReport& report) {
    // "FINAL SINGLE POINT ENERGY      -382.055108639488": printed once for each geometry (each
    // step of an optimisation or scan, each IRC point), after its SCF and any correlation.
    constexpr std::string_view kEnergy = "FINAL SINGLE POINT ENERGY";
    LineReader lines(in, kLineBuffer);
    GeometryFrames gather(frames);
    std::vector<TAtom> block;
    long bad = 0;
    double energy = 0.0;
    try {
        for (lines.next(); !lines.pastEnd(); lines.next()) {
            const std::string_view line = lines.view();
            if (line.empty() || (line[0] != kEnergy[0] && line[0] != kAngstromTitle[0] &&
                                 line[0] != kFrequenciesTitle[0]))
                continue;
            if (text::startsWith(line, kEnergy)) {
                if (energyAfter(line, kEnergy, energy))
                    gather.energy(energy);
            } else if (isTitle(line, kFrequenciesTitle)) {
                gather.modes();
            } else if (isTitle(line, kAngstromTitle)) {
                if (!readAngstromBlock(lines, block, bad)) {
                    if ((lines.pastEnd() || lines.atEnd()) && gather.count() > 0) {
                        frames.Note = kLastFrameCut;
                        return ReadSuccess;
                    }
                    return report.fail(ReadBadFormat, kDamagedGeometry, bad);
                }
                if (!gather.geometry(block))
                    return report.fail(ReadNoMemory, "Not enough memory");
            }
        }
    } catch (const std::bad_alloc&) {
        return report.fail(ReadNoMemory, "Not enough memory");
    }
    return gather.count() > 0 ? ReadSuccess : report.fail(ReadBadFormat, kNoGeometry);
}
