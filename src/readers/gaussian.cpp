#include "readers/gaussian.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "readers/lines.h"
#include "readers/readvibr.h"
#include "readers/readxyz.h"
#include "readers/text.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The texts and columns the readers look for.

// Lines hold at most 255 characters; a longer one is split and its rest read as the next line.
constexpr std::size_t kLineBuffer = 256;

// Geometry tables of the documented layout, recognised by comparing whole lines:
//   title (19 blanks, "Standard orientation:"), four header lines not examined, one line per
//   atom (center number, atomic number, x, y, z in angstrom), rule (one blank, 58 hyphens).
const std::string kDocumentedTitle = std::string(19, ' ') + "Standard orientation:";
const std::string kDocumentedRule = " " + std::string(58, '-');
constexpr int kDocumentedHeaderLines = 4;

// Geometry blocks of the current layout:
//   title, rule, two header lines, rule, one line per atom, rule.
// Atom lines: center number, atomic number, [atomic type,] x, y, z (angstrom); the type column
// is there when the header names it.
// Titles: 25 blanks, "Standard orientation:", 25 blanks (71 characters); 26 blanks,
// "Input orientation:", 26 blanks (70 characters); 25 blanks, "Z-Matrix orientation:", 25
// blanks (a z-matrix input run without symmetry prints only these); some jobs print the
// standard title with 19 blanks and nothing after it. The trailing blanks are not required, so
// that a file whose trailing blanks were stripped on the way still reads; the rule after the
// title tells these blocks from those of the documented layout.
const std::string kStandardTitle = std::string(25, ' ') + "Standard orientation:";
const std::string kInputTitle = std::string(26, ' ') + "Input orientation:";
const std::string kZMatrixTitle = std::string(25, ' ') + "Z-Matrix orientation:";
const std::string kRule = " " + std::string(69, '-'); // 70 characters
constexpr std::string_view kTypeColumn = "Type";

// Frequency sections. The documented layout is found by its marker line; it then has blocks
// of up to five modes, each:
//   mode numbers
//   symmetry labels          columns 26-35, 36-45, ...: one ten-character field per mode
//   frequencies              columns 24-33, 34-43, ...: one ten-character field per mode
//   labelled lines           "Red. masses --", "Frc consts  --" (reals from column 25 on), ...
//   "Coord Atom Element:"
//   3n coordinate lines      coordinate (1-3), atom (1-n), element, one real per mode
const std::string kMarker =
    " reduced masses (AMU), force constants (mDyne/A) and normal coordinates:";
constexpr int kSymmetryColumn = 26;
constexpr int kFrequencyColumn = 24;
constexpr int kForceColumn = 25;
constexpr int kFieldWidth = 10;
constexpr int kModesPerBlock = 5;

// The current layout prints the same blocks (five columns with freq=hpmodes, otherwise three
// columns) after a header whose wording varies with the job, so the section is found by its
// lines: a mode numbers line starting at 1, the symmetry labels, then "Frequencies --". Then:
//   labelled lines "Label --- values": "Frequencies", "Red. masses", "Frc consts", "IR Inten",
//   and, depending on the job, "Raman Activ", "Depolar (P)", "Depolar (U)", "IRC Coupling -"
//   and others; then
//   five-column: " Coord Atom Element:" and 3n lines "coordinate atom element v1 ... v5";
//   three-column: "  Atom  AN      X      Y      Z ..." and n lines "atom an x y z x y z ...".
// Values may lack a leading zero (".4551"), or be a field of asterisks when they overflow it.
constexpr std::string_view kFrequencyLabel = "Frequencies";
constexpr std::string_view kForceLabel = "Frc consts";
constexpr std::string_view kForceLabelLong = "Force constants";
// Optional lines, in the three-column and the five-column (freq=hpmodes) wording.
constexpr std::string_view kReducedMassLabels[] = {"Red. masses", "Reduced masses"};
constexpr std::string_view kIRLabels[] = {"IR Inten", "IR Intensities"};
constexpr std::string_view kRamanLabels[] = {"Raman Activ", "Raman Activities"};

bool isOneOf(std::string_view label, const std::string_view (&names)[2]) {
    return label == names[0] || label == names[1];
}
constexpr std::string_view kFiveColumnHeader = "Coord Atom Element:";
constexpr std::string_view kThreeColumnHeader[] = {"Atom", "AN"};
constexpr char kOverflowField = '*';
constexpr int kMaxLabelledLines = 32;

using ModeName = std::array<char, 21>;

// Reasons of the geometry readers' failures.
constexpr const char* kNoGeometry = "No geometry table (\"Standard orientation:\", \"Input "
                                    "orientation:\" or \"Z-Matrix orientation:\")";
constexpr const char* kEndsInTable = "The file ends inside a geometry table";
constexpr const char* kLargerTable = "A geometry table with more atoms than the first one";
constexpr const char* kCenterOutOfOrder = "A center number out of order in a geometry table";
constexpr const char* kNoRule = "A geometry table without the rule under its header";
constexpr const char* kNoAtomsInTable = "A geometry table without atoms";
const std::string kTooManyInTable =
    "A geometry table with more atoms than the limit of " + std::to_string(MaxAtoms);

// The next line, false when the input had none left.
bool nextLine(LineReader& lines) {
    lines.next();
    return !lines.pastEnd();
}

// Component c (1 x, 2 y, 3 z) of a displacement vector, as the coordinate lines number them.
void setComponent(TPoint& p, long c, float v) {
    if (c == 1)
        p.x = v;
    else if (c == 2)
        p.y = v;
    else
        p.z = v;
}

// ---------------------------------------------------------------------------------------------
// Geometry, documented layout.

// One atom line: center number, atomic number, x, y, z. False when the center number is
// missing or differs from number. A number that cannot be extracted after the center number
// leaves it and the rest at 0.
bool readDocumentedAtom(std::string_view line, int number, TAtom& atom) {
    text::Scanner s(line);
    long long center = 0;
    if (!s.integer(center) || center != number)
        return false;
    std::memset(atom.Label, 0, sizeof atom.Label);
    atom.Element = 0;
    atom.x = atom.y = atom.z = 0.0f;
    long long element = 0;
    if (!s.integer(element))
        return true;
    atom.Element = text::saturate16(element); // beyond 16 bits: an unknown element
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    s.real(xyz[0]) && s.real(xyz[1]) && s.real(xyz[2]);
    atom.x = xyz[0];
    atom.y = xyz[1];
    atom.z = xyz[2];
    return true;
}

void skipLines(LineReader& lines, int count) {
    for (int k = 0; k < count; ++k)
        lines.next();
}

// The atom array is sized from the first table; the last table is kept. A report with a line
// means that a table was found.
int readDocumentedGeometry(TMolecule& molecule, std::istream& in, ReadReport& report) {
    LineReader lines(in, kLineBuffer);
    // First pass: count the atom lines of the first table.
    for (;;) {
        lines.next();
        const bool title = lines.is(kDocumentedTitle);
        // A title that ends the file without a line end is the end of the file too.
        if (lines.atEnd())
            return report.fail(ReadBadFormat, kNoGeometry);
        if (title)
            break;
    }
    skipLines(lines, kDocumentedHeaderLines + 1);
    int count = 0;
    do {
        if (++count > MaxAtoms)
            return allocateAtoms(molecule, count, report);
        lines.next();
    } while (!lines.is(kDocumentedRule) && !lines.atEnd());
    if (!lines.rewind())
        return report.fail(ReadBadFormat, kCannotReread);
    if (const int code = allocateAtoms(molecule, count, report))
        return code;

    // Second pass: every table in turn restarts at atom 0.
    for (;;) {
        lines.next();
        if (!lines.is(kDocumentedTitle)) {
            if (lines.atEnd()) {
                // The last table may be smaller than the first.
                molecule.Atoms.resize(static_cast<std::size_t>(molecule.nAtoms));
                return ReadSuccess;
            }
            continue;
        }
        skipLines(lines, kDocumentedHeaderLines + 1);
        int n = 0;
        for (;;) {
            // A table that ends with the file, or has more atoms than the first one (an
            // output holding several molecules), is inconsistent.
            if (lines.atEnd())
                return report.fail(ReadBadFormat, kEndsInTable, lines.lineNumber());
            if (n == count)
                return report.fail(ReadBadFormat, kLargerTable, lines.lineNumber());
            TAtom& atom = molecule.Atoms[static_cast<std::size_t>(n)];
            ++n;
            molecule.nAtoms = static_cast<int16_t>(n);
            if (!readDocumentedAtom(lines.view(), n, atom))
                return report.fail(ReadBadFormat, kCenterOutOfOrder, lines.lineNumber());
            lines.next();
            if (lines.is(kDocumentedRule))
                break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Geometry, current layout.

enum BlockKind { kStandard = 0, kInput = 1, kZMatrix = 2, kKinds = 3, kNoBlock = 3 };

BlockKind titleKind(std::string_view title) {
    while (!title.empty() && title.back() == ' ')
        title.remove_suffix(1);
    if (title == kStandardTitle || title == kDocumentedTitle)
        return kStandard;
    if (title == kInputTitle)
        return kInput;
    if (title == kZMatrixTitle)
        return kZMatrix;
    return kNoBlock;
}

struct BlockAtom {
    long Center = 0;
    long Element = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// What the file holds of one kind of block.
struct KindState {
    bool Seen = false;
    bool Damaged = false;
    ReadReport Damage; // what was wrong with the first damaged block
    std::size_t FirstSize = 0;
    std::vector<BlockAtom> Last;

    void damage(const char* reason, long line) {
        if (!Damaged)
            Damage.fail(ReadBadFormat, reason, line);
        Damaged = true;
    }
};

// Reads the rest of a block whose title and first rule have been read. Returns the reason when
// the block is damaged (no second rule, a center number out of order, the end of the file
// before the closing rule, more atoms than a molecule can hold), nullptr otherwise. A line that
// ends a damaged block without belonging to it is kept for the caller to look at again.
const char* readCurrentBlock(LineReader& lines, std::vector<BlockAtom>& atoms) {
    atoms.clear();
    bool typeColumn = false;
    for (int i = 0; i < 2; ++i) {
        if (!nextLine(lines))
            return kEndsInTable;
        for (std::string_view w : text::words(lines.view()))
            typeColumn = typeColumn || w == kTypeColumn;
    }
    if (!nextLine(lines))
        return kEndsInTable;
    if (!lines.is(kRule)) {
        lines.keep();
        return kNoRule;
    }
    for (;;) {
        if (!nextLine(lines))
            return kEndsInTable;
        if (lines.is(kRule))
            return atoms.empty() ? kNoAtomsInTable : nullptr;
        if (static_cast<long>(atoms.size()) >= MaxAtoms)
            return kTooManyInTable.c_str();
        text::Scanner s(lines.view());
        BlockAtom a;
        if (!s.integer(a.Center) || a.Center != static_cast<long>(atoms.size()) + 1) {
            lines.keep();
            return kCenterOutOfOrder;
        }
        // As in the documented layout, a number that cannot be read leaves it and the rest 0.
        long type = 0;
        if (s.integer(a.Element) && (!typeColumn || s.integer(type)) && s.real(a.x) && s.real(a.y))
            s.real(a.z);
        atoms.push_back(a);
    }
}

void readCurrentBlocks(std::istream& in, KindState (&kinds)[kKinds]) {
    LineReader lines(in, kLineBuffer);
    std::vector<BlockAtom> block;
    while (nextLine(lines)) {
        const BlockKind kind = titleKind(lines.view());
        if (kind == kNoBlock)
            continue;
        if (!nextLine(lines))
            break;
        if (!lines.is(kRule)) {
            // A title of another layout; the line after it may start a block itself.
            lines.keep();
            continue;
        }
        KindState& state = kinds[kind];
        const bool first = !state.Seen;
        state.Seen = true;
        const long title = lines.lineNumber() - 1;
        if (const char* damage = readCurrentBlock(lines, block)) {
            state.damage(damage, lines.pastEnd() ? 0 : lines.lineNumber());
            continue;
        }
        if (first)
            state.FirstSize = block.size();
        else if (block.size() > state.FirstSize)
            state.damage(kLargerTable, title); // the atom array is sized from the first block
        state.Last.swap(block);
    }
}

} // namespace

int ReadGaussianCurrentGeometry(TMolecule& molecule, std::istream& in) {
    ReadReport report;
    return ReadGaussianCurrentGeometry(molecule, in, report);
}

int ReadGaussianCurrentGeometry(TMolecule& molecule, std::istream& in, ReadReport& report) {
    KindState kinds[kKinds];
    try {
        readCurrentBlocks(in, kinds);
    } catch (const std::bad_alloc&) {
        molecule.release();
        return report.fail(ReadNoMemory, "Not enough memory");
    }
    // Standard orientation where the job printed it, else the input's own orientation.
    const KindState* chosen = &kinds[kZMatrix];
    if (kinds[kStandard].Seen)
        chosen = &kinds[kStandard];
    else if (kinds[kInput].Seen)
        chosen = &kinds[kInput];
    if (chosen->Damaged) {
        molecule.release();
        report = chosen->Damage;
        return ReadBadFormat;
    }
    if (!chosen->Seen || chosen->Last.empty()) {
        molecule.release();
        return report.fail(ReadBadFormat, kNoGeometry);
    }
    const int n = static_cast<int>(chosen->Last.size());
    if (const int code = allocateAtoms(molecule, n, report))
        return code;
    for (int i = 0; i < n; ++i) {
        const BlockAtom& a = chosen->Last[static_cast<std::size_t>(i)];
        TAtom& atom = molecule.Atoms[static_cast<std::size_t>(i)];
        atom.x = a.x;
        atom.y = a.y;
        atom.z = a.z;
        atom.Element = text::saturate16(a.Element);
        std::memset(atom.Label, 0, sizeof atom.Label);
    }
    return ReadSuccess;
}

int ReadGaussianOutput(TMolecule& molecule, std::istream& in) {
    ReadReport report;
    return ReadGaussianOutput(molecule, in, report);
}

int ReadGaussianOutput(TMolecule& molecule, std::istream& in, ReadReport& report) {
    const std::streampos start = in.tellg();
    ReadReport documented;
    int code = readDocumentedGeometry(molecule, in, documented);
    report = documented;
    if (code == ReadBadFormat) {
        // Current Gaussian versions print their geometry blocks differently.
        in.clear();
        in.seekg(start);
        ReadReport current;
        code = ReadGaussianCurrentGeometry(molecule, in, current);
        // A damaged table of the documented layout says more than finding none of the current.
        if (documented.Line == 0 || current.Reason != kNoGeometry)
            report = current;
    }
    if (code != ReadSuccess)
        molecule.release();
    return code;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Labelled lines, shared by both layouts of the frequency section.

// A labelled line "  Label words --- values": the label with its blanks collapsed, the number
// of hyphens after it and the values. The hyphens are the first run of them that stands alone
// after a blank, so a negative value is never taken for them; most labels have two or three,
// " IRC Coupling -" has one.
struct Labelled {
    std::string Label;
    int Dashes = 0;
    std::vector<std::string_view> Values;
};

bool splitLabelled(std::string_view line, Labelled& out) {
    std::size_t pos = 0;
    std::size_t end = 0;
    for (;;) {
        pos = line.find('-', end);
        if (pos == std::string_view::npos)
            return false;
        end = pos;
        while (end < line.size() && line[end] == '-')
            ++end;
        if (pos > 0 && text::isSpace(line[pos - 1]) &&
            (end == line.size() || text::isSpace(line[end])))
            break;
    }
    out.Label.clear();
    for (std::string_view w : text::words(line.substr(0, pos))) {
        if (!out.Label.empty())
            out.Label += ' ';
        out.Label.append(w.data(), w.size());
    }
    if (out.Label.empty())
        return false;
    out.Dashes = static_cast<int>(end - pos);
    out.Values = text::words(line.substr(end));
    return true;
}

bool isForceLabel(std::string_view label) {
    return label == kForceLabel || label == kForceLabelLong;
}

// A value word: a real, or a field of asterisks (a value too wide for its field), which cannot
// be extracted and leaves value as it was.
bool valueWord(std::string_view word, float& value) {
    if (!word.empty() && word.find_first_not_of(kOverflowField) == std::string_view::npos)
        return true;
    return text::wholeReal(word, value);
}

bool values(const std::vector<std::string_view>& words, std::size_t from, std::size_t count,
            std::vector<float>& out) {
    if (words.size() < from + count)
        return false;
    out.assign(count, 0.0f);
    for (std::size_t i = 0; i < count; ++i)
        if (!valueWord(words[from + i], out[i]))
            return false;
    return true;
}

bool integerWord(const std::vector<std::string_view>& words, std::size_t i, long& value) {
    return i < words.size() && text::wholeInteger(words[i], value);
}

// A real from a line of the documented layout: a field of asterisks is skipped and leaves the
// target unchanged, so the values after it still read.
void readField(text::Scanner& s, float& value) {
    if (!s.skip(kOverflowField))
        s.real(value);
}

// Releases the four tables and sets nModes to 0, keeping the molecule the read was for.
void clearModes(TVibration& v, const TMolecule& molecule) {
    v.Molecule = &molecule;
    v.release();
}

// ---------------------------------------------------------------------------------------------
// Frequency section, documented layout.

// Copies a line into a padded 80-column buffer as PadLine leaves it.
void padded(std::string_view line, char (&buffer)[kLineBuffer]) {
    const std::size_t n = std::min(line.size(), kLineBuffer - 1);
    std::memcpy(buffer, line.data(), n);
    buffer[n] = '\0';
    PadLine(buffer);
}

long countMarkers(std::istream& in) {
    in.clear();
    in.seekg(0);
    LineReader lines(in, kLineBuffer);
    long markers = 0;
    while (nextLine(lines))
        if (lines.is(kMarker))
            ++markers;
    return markers;
}

// The mode numbers line of the block of modes first to last - 1: the integer for mode k must be
// k + 1. A linear molecule lists 3n - 5 modes, one more than the count the reader starts from:
// the mode after them, on this line or alone on the next one, is read too (extra is set).
bool readModeNumbers(std::string_view line, int first, int last, int nModes, bool& extra) {
    text::Scanner s(line);
    for (int k = first; k < last; ++k) {
        long number = 0;
        if (!s.integer(number) || number != k + 1)
            return false;
    }
    long number = 0;
    extra = last == nModes && last - first < kModesPerBlock && s.integer(number) &&
            number == last + 1 && text::trim(s.rest()).empty();
    return true;
}

// The labelled lines after the frequencies, up to the first coordinate line: force constants
// from the "Frc consts" line. The lines between vary with the job (Raman and IRC jobs add some).
bool readDocumentedLabelled(LineReader& lines, TVibration& v, int first, int last) {
    Labelled labelled;
    for (int count = 0; count < kMaxLabelledLines; ++count) {
        lines.next();
        if (!splitLabelled(lines.view(), labelled)) {
            if (text::trim(lines.view()) != kFiveColumnHeader)
                lines.keep(); // the first coordinate line
            return true;
        }
        std::vector<float>* table = isForceLabel(labelled.Label)                  ? &v.ForceConstant
                                    : isOneOf(labelled.Label, kReducedMassLabels) ? &v.ReducedMass
                                    : isOneOf(labelled.Label, kIRLabels)          ? &v.IRIntensity
                                    : isOneOf(labelled.Label, kRamanLabels)       ? &v.RamanActivity
                                                                                  : nullptr;
        if (table && lines.length() >= kForceColumn - 1) {
            // The optional tables take a value per mode once one block prints their line.
            table->resize(v.Frequency.size());
            text::Scanner s(lines.view().substr(kForceColumn - 1));
            for (int k = first; k < last; ++k)
                readField(s, (*table)[static_cast<std::size_t>(k)]);
        }
    }
    return false;
}

bool readDocumentedBlock(LineReader& lines, TVibration& v, int n, int first, int last) {
    char buffer[kLineBuffer];
    lines.next();
    padded(lines.view(), buffer);
    for (int k = first; k < last; ++k)
        std::memcpy(v.ModeName[static_cast<std::size_t>(k)].data(),
                    buffer + kSymmetryColumn - 1 + kFieldWidth * (k - first), kFieldWidth);

    lines.next();
    padded(lines.view(), buffer);
    for (int k = first; k < last; ++k)
        std::memcpy(v.ModeName[static_cast<std::size_t>(k)].data() + kFieldWidth,
                    buffer + kFrequencyColumn - 1 + kFieldWidth * (k - first), kFieldWidth);
    {
        text::Scanner s(std::string_view(buffer + kFrequencyColumn - 1));
        for (int k = first; k < last; ++k)
            readField(s, v.Frequency[static_cast<std::size_t>(k)]);
    }
    if (!readDocumentedLabelled(lines, v, first, last))
        return false;

    v.Displacement.resize(static_cast<std::size_t>(last) * static_cast<std::size_t>(n));
    for (long j = 0; j < 3L * n; ++j) {
        lines.next();
        text::Scanner s(lines.view());
        long c = 0, a = 0, e = 0;
        if (!s.integer(c) || !s.integer(a) || !s.integer(e) || c != j % 3 + 1 || a != j / 3 + 1)
            return false;
        for (int k = first; k < last; ++k) {
            float value = 0.0f;
            if (s.skip(kOverflowField))
                continue;
            if (!s.real(value))
                break; // the rest of the line stays 0
            setComponent(v.Displacement[static_cast<std::size_t>(k) * n + (a - 1)], c, value);
        }
    }
    return true;
}

// Whether the line holds nothing but the integer number.
bool onlyNumber(std::string_view line, long number) {
    const std::vector<std::string_view> w = text::words(line);
    long value = 0;
    return w.size() == 1 && text::wholeInteger(w[0], value) && value == number;
}

int readDocumentedBlocks(LineReader& lines, TVibration& v, int n, int nModes) {
    for (int first = 0;; first += kModesPerBlock) {
        int last = std::min(first + kModesPerBlock, nModes);
        bool extra = false;
        if (first >= nModes) {
            // A linear molecule's last mode may start a block of its own; when that block does
            // not read, the modes before it stand.
            if (first != nModes || !onlyNumber(lines.peek(), nModes + 1))
                return nModes;
            lines.next();
            extra = true;
        } else if (!readModeNumbers(lines.next(), first, last, nModes, extra)) {
            return -1;
        }
        const std::size_t listed = static_cast<std::size_t>(nModes + (extra ? 1 : 0));
        v.ModeName.resize(listed);
        v.Frequency.resize(listed);
        v.ForceConstant.resize(listed);
        for (std::vector<float>* table : {&v.ReducedMass, &v.IRIntensity, &v.RamanActivity})
            if (!table->empty())
                table->resize(listed);
        if (!readDocumentedBlock(lines, v, n, first, last + (extra ? 1 : 0)))
            return first >= nModes ? nModes : -1;
        if (extra)
            return nModes + 1;
    }
}

// The blocks after the second-to-last marker line, or the only one; the file has markers.
int readDocumentedModes(TVibration& v, const TMolecule& molecule, std::istream& in, long markers) {
    in.clear();
    in.seekg(0);
    LineReader lines(in, kLineBuffer);
    const long skip = std::max(markers - 1, 1L);
    for (long seen = 0; seen < skip && nextLine(lines);)
        if (lines.is(kMarker))
            ++seen;

    clearModes(v, molecule);
    const int n = molecule.nAtoms;
    const int nModes = 3 * n - 6;
    // A single atom has no modes.
    if (nModes < 0)
        return ReadBadFormat;
    try {
        v.ModeName.assign(static_cast<std::size_t>(nModes), ModeName{});
        v.Frequency.assign(static_cast<std::size_t>(nModes), 0.0f);
        v.ForceConstant.assign(static_cast<std::size_t>(nModes), 0.0f);
        // Displacement grows block by block, so a file too short for its molecule never sizes
        // the whole table.
        const int read = readDocumentedBlocks(lines, v, n, nModes);
        if (read < 0) {
            clearModes(v, molecule);
            return ReadBadFormat;
        }
        const std::size_t modes = static_cast<std::size_t>(read);
        v.ModeName.resize(modes);
        v.Frequency.resize(modes);
        v.ForceConstant.resize(modes);
        for (std::vector<float>* table : {&v.ReducedMass, &v.IRIntensity, &v.RamanActivity})
            if (!table->empty())
                table->resize(modes);
        v.Displacement.resize(modes * static_cast<std::size_t>(n));
        v.nModes = static_cast<int16_t>(read);
    } catch (const std::bad_alloc&) {
        clearModes(v, molecule);
        return ReadNoMemory;
    }
    return ReadSuccess;
}

// ---------------------------------------------------------------------------------------------
// Frequency section, current layout.

struct SectionStart {
    long Line = 0;  // blocks start after this line (counted from 1)
    long Epoch = 0; // geometry blocks printed before the section
};

struct SectionStarts {
    SectionStart Last, Previous;
    int Found = 0; // 0, 1 or 2 (two or more)
};

// Whether the words are the mode numbers from + 1, from + 2, ... (at most width of them); their
// count in m.
bool modeNumbers(const std::vector<std::string_view>& words, long from, std::size_t width,
                 std::size_t& m) {
    if (words.empty() || words.size() > width)
        return false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        long v = 0;
        if (!text::wholeInteger(words[i], v) || v != from + 1 + static_cast<long>(i))
            return false;
    }
    m = words.size();
    return true;
}

// First pass: where the last two sections start, and whether a geometry block lies between
// them (then they belong to different jobs).
SectionStarts findSections(std::istream& in) {
    in.clear();
    in.seekg(0);
    LineReader lines(in, kLineBuffer);
    SectionStarts starts;
    long epoch = 0;
    long numbersLine = -10; // the last line that holds the mode numbers of a first block
    Labelled labelled;
    while (nextLine(lines)) {
        const long number = lines.lineNumber();
        const std::string_view line = lines.view();
        std::size_t m = 0;
        if (titleKind(line) != kNoBlock) {
            ++epoch;
        } else if (number == numbersLine + 2 && splitLabelled(line, labelled) &&
                   labelled.Label == kFrequencyLabel) {
            starts.Previous = starts.Last;
            starts.Last.Line = numbersLine - 1;
            starts.Last.Epoch = epoch;
            starts.Found = std::min(starts.Found + 1, 2);
        } else if (line.find_first_not_of(" 12345") == std::string_view::npos &&
                   modeNumbers(text::words(line), 0, kModesPerBlock, m)) {
            numbersLine = number;
        }
    }
    return starts;
}

enum class Form { Unknown, Five, Three };

// What the labelled lines of one block give.
struct BlockValues {
    std::vector<std::string> FrequencyText;
    std::vector<float> Frequency;
    std::vector<float> Force;
    // Each with its flag: whether the block printed the line.
    std::vector<float> ReducedMass, IR, Raman;
    bool HasReducedMass = false, HasIR = false, HasRaman = false;
    Form Shape = Form::Unknown;
};

// The labelled lines of a block up to its coordinate header, which decides the block's form.
bool readLabelledLines(LineReader& lines, std::size_t m, BlockValues& block) {
    Labelled labelled;
    block.Force.assign(m, 0.0f);
    block.ReducedMass.assign(m, 0.0f);
    block.IR.assign(m, 0.0f);
    block.Raman.assign(m, 0.0f);
    block.HasReducedMass = block.HasIR = block.HasRaman = false;
    bool frequencies = false;
    for (int count = 0; count <= kMaxLabelledLines; ++count) {
        if (!nextLine(lines))
            return false;
        if (!splitLabelled(lines.view(), labelled)) {
            const std::string_view t = text::trim(lines.view());
            const std::vector<std::string_view> w = text::words(t);
            if (t == kFiveColumnHeader)
                block.Shape = Form::Five;
            else if (w.size() >= 2 && w[0] == kThreeColumnHeader[0] &&
                     w[1] == kThreeColumnHeader[1])
                block.Shape = Form::Three;
            return frequencies && block.Shape != Form::Unknown;
        }
        if (labelled.Label == kFrequencyLabel) {
            if (labelled.Values.size() != m || !values(labelled.Values, 0, m, block.Frequency))
                return false;
            block.FrequencyText.assign(labelled.Values.begin(), labelled.Values.end());
            frequencies = true;
        } else if (isForceLabel(labelled.Label)) {
            if (labelled.Values.size() != m || !values(labelled.Values, 0, m, block.Force))
                return false;
        } else {
            // Intensities and reduced masses: a line that does not read leaves them out.
            const std::pair<const std::string_view(*)[2], std::pair<std::vector<float>*, bool*>>
                optional[] = {
                    {&kReducedMassLabels, {&block.ReducedMass, &block.HasReducedMass}},
                    {&kIRLabels, {&block.IR, &block.HasIR}},
                    {&kRamanLabels, {&block.Raman, &block.HasRaman}},
                };
            for (const auto& [names, target] : optional)
                if (isOneOf(labelled.Label, *names))
                    *target.second =
                        labelled.Values.size() == m && values(labelled.Values, 0, m, *target.first);
        }
    }
    return false;
}

// Appends a block's optional values to the mode's table, which holds a value per mode read so
// far while every block printed the line, and none once one did not.
void appendOptional(std::vector<float>& table, const std::vector<float>& block, bool printed,
                    long total) {
    if (printed && table.size() == static_cast<std::size_t>(total))
        table.insert(table.end(), block.begin(), block.end());
    else
        table.clear();
}

// The coordinate rows of a block: every atom in every mode of the block, into the
// displacements of modes total to total + m - 1.
bool readCoordinateRows(LineReader& lines, Form shape, int n, std::size_t m, long total,
                        std::vector<TPoint>& displacement) {
    const std::size_t base = static_cast<std::size_t>(total) * static_cast<std::size_t>(n);
    displacement.resize(base + m * static_cast<std::size_t>(n));
    std::vector<float> row;
    const long rows = shape == Form::Five ? 3L * n : n;
    long c = 0, a = 0, e = 0;
    for (long j = 0; j < rows; ++j) {
        if (!nextLine(lines))
            return false;
        const std::vector<std::string_view> words = text::words(lines.view());
        if (shape == Form::Five) {
            if (words.size() != 3 + m || !integerWord(words, 0, c) || c != j % 3 + 1 ||
                !integerWord(words, 1, a) || a != j / 3 + 1 || !integerWord(words, 2, e) ||
                !values(words, 3, m, row))
                return false;
            for (std::size_t k = 0; k < m; ++k)
                setComponent(displacement[base + k * n + static_cast<std::size_t>(a - 1)], c,
                             row[k]);
        } else {
            if (words.size() != 2 + 3 * m || !integerWord(words, 0, a) || a != j + 1 ||
                !integerWord(words, 1, e) || !values(words, 2, 3 * m, row))
                return false;
            for (std::size_t k = 0; k < m; ++k)
                displacement[base + k * n + static_cast<std::size_t>(j)] =
                    TPoint(row[3 * k], row[3 * k + 1], row[3 * k + 2]);
        }
    }
    // A further coordinate line means the file's molecule has more atoms than this one.
    lines.peek();
    const std::vector<std::string_view> words = text::words(lines.view());
    if (shape == Form::Five && words.size() == 3 + m && integerWord(words, 0, c) && c >= 1 &&
        c <= 3 && integerWord(words, 1, a) && a == n + 1)
        return false;
    if (shape == Form::Three && words.size() == 2 + 3 * m && integerWord(words, 0, a) && a == n + 1)
        return false;
    return true;
}

// Reads the blocks of one section, from its first mode numbers line, into v.
int readSection(LineReader& lines, int n, TVibration& v, Form& shape) {
    const long maxModes = std::min<long>(3L * n, MaxAtoms);
    long total = 0;
    shape = Form::Unknown;
    BlockValues block;
    for (;;) {
        // Mode numbers: the block's modes, continuing the count. Any other line ends the
        // section.
        lines.peek();
        if (lines.pastEnd())
            break;
        std::size_t m = 0;
        if (!modeNumbers(text::words(lines.view()), total, shape == Form::Three ? 3 : 5, m))
            break;
        lines.next();
        if (total + static_cast<long>(m) > maxModes)
            return ReadBadFormat;

        // Symmetry labels, one per mode.
        if (!nextLine(lines))
            return ReadBadFormat;
        const std::vector<std::string_view> symmetryWords = text::words(lines.view());
        if (symmetryWords.size() != m)
            return ReadBadFormat;
        const std::vector<std::string> symmetry(symmetryWords.begin(), symmetryWords.end());

        if (!readLabelledLines(lines, m, block) ||
            (shape != Form::Unknown && block.Shape != shape) ||
            m > (block.Shape == Form::Three ? 3u : 5u))
            return ReadBadFormat;
        shape = block.Shape;
        if (!readCoordinateRows(lines, shape, n, m, total, v.Displacement))
            return ReadBadFormat;

        for (std::size_t k = 0; k < m; ++k) {
            ModeName name{};
            std::snprintf(name.data(), name.size(), "%10.10s%10.10s", symmetry[k].c_str(),
                          block.FrequencyText[k].c_str());
            v.ModeName.push_back(name);
            v.Frequency.push_back(block.Frequency[k]);
            v.ForceConstant.push_back(block.Force[k]);
        }
        appendOptional(v.ReducedMass, block.ReducedMass, block.HasReducedMass, total);
        appendOptional(v.IRIntensity, block.IR, block.HasIR, total);
        appendOptional(v.RamanActivity, block.Raman, block.HasRaman, total);
        total += static_cast<long>(m);
    }
    if (total == 0)
        return ReadBadFormat;
    v.nModes = static_cast<int16_t>(total);
    return ReadSuccess;
}

int readSectionAt(std::istream& in, const SectionStart& start, int n, TVibration& v, Form& shape) {
    in.clear();
    in.seekg(0);
    LineReader lines(in, kLineBuffer);
    v.release();
    shape = Form::Unknown;
    for (long k = 0; k < start.Line; ++k)
        if (!nextLine(lines))
            return ReadBadFormat;
    try {
        const int code = readSection(lines, n, v, shape);
        if (code != ReadSuccess)
            v.release();
        return code;
    } catch (const std::bad_alloc&) {
        v.release();
        return ReadNoMemory;
    }
}

// The modes of the last section (the five-column form when the same job prints both forms).
int readCurrentModes(TVibration& v, std::istream& in, const SectionStarts& starts, int n) {
    Form shape = Form::Unknown;
    const int code = readSectionAt(in, starts.Last, n, v, shape);
    if (code == ReadSuccess && shape == Form::Five)
        return code;
    if (starts.Found == 2 && starts.Previous.Epoch == starts.Last.Epoch) {
        // freq=hpmodes prints the five-column form first and the three-column form after it.
        TVibration five;
        if (readSectionAt(in, starts.Previous, n, five, shape) == ReadSuccess &&
            shape == Form::Five) {
            five.Molecule = v.Molecule;
            v = std::move(five);
            return ReadSuccess;
        }
    }
    return code;
}

// A kept CurrentMode that the new list has no line for becomes 0.
void keepCurrentMode(TVibration& v, int16_t current) {
    v.CurrentMode = current >= 0 && current < v.nModes ? current : 0;
}

} // namespace

int ReadGaussianVibro(TVibration& vibration, const TMolecule& molecule, std::istream& in) {
    const int16_t current = vibration.CurrentMode;
    const long markers = countMarkers(in);
    if (markers > 0) {
        const int code = readDocumentedModes(vibration, molecule, in, markers);
        if (code == ReadSuccess)
            keepCurrentMode(vibration, current);
        if (code == ReadSuccess || code == ReadNoMemory)
            return code;
    }

    // Current Gaussian versions print the section differently.
    const SectionStarts starts = findSections(in);
    if (starts.Found == 0)
        return ReadBadFormat; // nothing touched, unless a marker's section failed above
    clearModes(vibration, molecule);
    if (molecule.nAtoms <= 0)
        return ReadBadFormat;
    const int code = readCurrentModes(vibration, in, starts, molecule.nAtoms);
    if (code != ReadSuccess) {
        clearModes(vibration, molecule);
        return code;
    }
    keepCurrentMode(vibration, current);
    return ReadSuccess;
}
