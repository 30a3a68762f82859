#include "readers/molfile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "base/text.h"
#include "model/frames.h"
#include "model/molecule.h"
#include "readers/bondlist.h"
#include "readers/lines.h"
#include "readers/trajectory.h"

namespace {

// Lines keep their first 1023 characters (V3000 lines may run long; they continue with "-").
constexpr std::size_t kLineBuffer = 1024;

// Header: lines 1-3 (name, program, comment), then the counts line as line 4.
constexpr int kHeaderLines = 3;
// Counts line, V2000 (1-based columns): atoms 1-3, bonds 4-6, version 35-39.
constexpr int kAtomCountColumn = 1;
constexpr int kBondCountColumn = 4;
constexpr int kCountWidth = 3;
constexpr const char* kVersion3000 = "V3000";
// V2000 atom line: x 1-10, y 11-20, z 21-30, symbol 32-34.
constexpr int kXColumn = 1;
constexpr int kCoordinateWidth = 10;
constexpr int kSymbolColumn = 32;
constexpr int kSymbolWidth = 3;
// V2000 bond line: first atom 1-3, second atom 4-6.
constexpr int kBondAtom1Column = 1;
constexpr int kBondAtom2Column = 4;
constexpr int kBondAtomWidth = 3;
// Lines that end a record's parts.
constexpr std::string_view kRecordEnd = "$$$$";
// V3000: every line of the connection table starts "M  V30 "; one that ends with "-" goes on
// in the next line.
constexpr std::string_view kV30 = "M  V30 ";
constexpr std::string_view kV30Counts = "COUNTS";
constexpr std::string_view kV30BeginAtom = "BEGIN ATOM";
constexpr std::string_view kV30EndAtom = "END ATOM";
constexpr std::string_view kV30BeginBond = "BEGIN BOND";
constexpr std::string_view kV30EndBond = "END BOND";
constexpr std::string_view kV30EndCtab = "END CTAB";

// Columns [column, column + width) of a line, 1-based, cut to the line and trimmed.
std::string_view field(std::string_view line, int column, int width) {
    const std::size_t start = static_cast<std::size_t>(column - 1);
    if (start >= line.size())
        return {};
    return text::trim(line.substr(start, static_cast<std::size_t>(width)));
}

bool fieldInteger(std::string_view line, int column, int width, long long& value) {
    return text::wholeInteger(field(line, column, width), value);
}

std::string endsOfFile(const char* what, std::size_t n, long long count) {
    return "The file ends after " + std::to_string(n) + " of its " + std::to_string(count) + " " +
           what;
}

// One V2000 atom line: the fixed columns, or, where a writer did not keep to them, x, y, z and
// the symbol as the first four words.
bool readV2000Atom(std::string_view line, TAtom& atom) {
    float xyz[3];
    bool fixed = line.size() >= static_cast<std::size_t>(kSymbolColumn);
    for (int k = 0; k < 3 && fixed; ++k)
        fixed =
            text::wholeReal(field(line, kXColumn + k * kCoordinateWidth, kCoordinateWidth), xyz[k]);
    std::string_view symbol = field(line, kSymbolColumn, kSymbolWidth);
    if (!fixed || symbol.empty()) {
        std::array<std::string_view, 4> words;
        if (splitWords(line, words) < 4)
            return false;
        for (int k = 0; k < 3; ++k)
            if (!text::wholeReal(words[static_cast<std::size_t>(k)], xyz[k]))
                return false;
        float number = 0.0f;
        if (text::wholeReal(words[3], number))
            return false; // the next number, not a symbol
        symbol = words[3];
    }
    atom.x = xyz[0];
    atom.y = xyz[1];
    atom.z = xyz[2];
    atom.Element = elementOfSymbol(symbol);
    setLabel(atom, symbol);
    return true;
}

// The atom and bond blocks of a V2000 record, after its counts line.
int readV2000(TMolecule& molecule, LineReader& lines, long long bondCount, ReadReport& report) {
    const std::size_t atoms = molecule.Atoms.size();
    for (std::size_t n = 0; n < atoms; ++n) {
        lines.next();
        if (lines.pastEnd())
            return report.fail(ReadBadFormat,
                               endsOfFile("atoms", n, static_cast<long long>(atoms)));
        if (!readV2000Atom(lines.view(), molecule.Atoms[n]))
            return report.fail(ReadBadFormat, "An atom line without x, y, z and a symbol",
                               lines.lineNumber());
    }
    listedBonds bonds(static_cast<int>(atoms));
    for (long long n = 0; n < bondCount; ++n) {
        lines.next();
        if (lines.pastEnd())
            return report.fail(ReadBadFormat,
                               endsOfFile("bonds", static_cast<std::size_t>(n), bondCount));
        long long a = 0;
        long long b = 0;
        if (!fieldInteger(lines.view(), kBondAtom1Column, kBondAtomWidth, a) ||
            !fieldInteger(lines.view(), kBondAtom2Column, kBondAtomWidth, b))
            return report.fail(ReadBadFormat, "A bond line without its two atom numbers",
                               lines.lineNumber());
        if (const int code = bonds.add(static_cast<int>(a - 1), static_cast<int>(b - 1), a, b,
                                       lines.lineNumber(), report))
            return code;
    }
    bonds.finish(molecule, TFileBonds::All);
    return ReadSuccess;
}

// One logical V3000 line, its continuations joined, without "M  V30 ". False at a line of
// another kind ("M  END", the end of the file); the line is then held for the caller.
bool nextV30(LineReader& lines, std::string& out, long& line) {
    out.clear();
    lines.next();
    line = lines.lineNumber();
    if (!text::startsWith(lines.view(), kV30)) {
        lines.keep();
        return false;
    }
    out.append(lines.view().substr(kV30.size()));
    while (!out.empty() && out.back() == '-') {
        out.pop_back();
        lines.next();
        if (!text::startsWith(lines.view(), kV30)) {
            lines.keep();
            break;
        }
        out.append(lines.view().substr(kV30.size()));
    }
    return true;
}

// "index type x y z ..." of a V3000 atom.
bool readV3000Atom(std::string_view line, TAtom& atom, long long& number) {
    std::array<std::string_view, 5> words;
    float xyz[3];
    if (splitWords(line, words) < 5 || !text::wholeInteger(words[0], number))
        return false;
    for (int k = 0; k < 3; ++k)
        if (!text::wholeReal(words[static_cast<std::size_t>(k) + 2], xyz[k]))
            return false;
    atom.x = xyz[0];
    atom.y = xyz[1];
    atom.z = xyz[2];
    atom.Element = elementOfSymbol(words[1]);
    setLabel(atom, words[1]);
    return true;
}

int readV3000Atoms(TMolecule& molecule, LineReader& lines, AtomNumbers& numbers,
                   ReadReport& report) {
    std::string line;
    long at = 0;
    const std::size_t atoms = molecule.Atoms.size();
    for (std::size_t n = 0; n < atoms; ++n) {
        long long number = 0;
        if (!nextV30(lines, line, at) || line == kV30EndAtom)
            return report.fail(ReadBadFormat,
                               "The atom block ends after " + std::to_string(n) + " of its " +
                                   std::to_string(atoms) + " atoms",
                               at);
        if (!readV3000Atom(line, molecule.Atoms[n], number))
            return report.fail(ReadBadFormat, "An atom line without its number, type, x, y and z",
                               at);
        numbers.add(number, static_cast<int>(n));
    }
    if (!nextV30(lines, line, at) || line != kV30EndAtom)
        return report.fail(ReadBadFormat, "More atoms than the counts line gives", at);
    return ReadSuccess;
}

// "index type atom1 atom2 ..." lines up to "END BOND".
int readV3000Bonds(listedBonds& bonds, LineReader& lines, const AtomNumbers& numbers,
                   ReadReport& report) {
    std::string line;
    long at = 0;
    for (;;) {
        if (!nextV30(lines, line, at) || line == kV30EndCtab)
            return report.fail(ReadBadFormat, "A bond block without \"END BOND\"", at);
        if (line == kV30EndBond)
            return ReadSuccess;
        std::array<std::string_view, 4> words;
        long long a = 0;
        long long b = 0;
        if (splitWords(line, words) < 4 || !text::wholeInteger(words[2], a) ||
            !text::wholeInteger(words[3], b))
            return report.fail(ReadBadFormat, "A bond line without its two atom numbers", at);
        if (const int code = bonds.add(numbers.find(a), numbers.find(b), a, b, at, report))
            return code;
    }
}

// The connection table of a V3000 record, after its counts line: "COUNTS", the atom block and
// the bond block; other blocks are passed over.
int readV3000(TMolecule& molecule, LineReader& lines, ReadReport& report) {
    std::string line;
    long at = 0;
    long counted = 0; // the "COUNTS" line
    bool atomsRead = false;
    AtomNumbers numbers;
    listedBonds bonds(0);
    while (nextV30(lines, line, at) && line != kV30EndCtab) {
        if (text::startsWith(line, kV30Counts)) {
            std::array<std::string_view, 3> words;
            long long atoms = 0;
            long long count = 0;
            if (splitWords(line, words) < 3 || !text::wholeInteger(words[1], atoms) ||
                !text::wholeInteger(words[2], count))
                return report.fail(ReadBadFormat, "No atom and bond counts after \"COUNTS\"", at);
            if (const int code = allocateAtoms(molecule, atoms, report, at, &lines))
                return code;
            bonds = listedBonds(molecule.nAtoms);
            counted = at;
        } else if (line == kV30BeginAtom || line == kV30BeginBond) {
            if (!counted)
                return report.fail(ReadBadFormat, "A block before the \"COUNTS\" line", at);
            atomsRead = atomsRead || line == kV30BeginAtom;
            const int code = line == kV30BeginAtom
                                 ? readV3000Atoms(molecule, lines, numbers, report)
                                 : readV3000Bonds(bonds, lines, numbers, report);
            if (code)
                return code;
        }
    }
    if (!counted)
        return report.fail(ReadBadFormat, "A V3000 record without its \"COUNTS\" line",
                           lines.lineNumber());
    if (!atomsRead && molecule.nAtoms > 0)
        return report.fail(ReadBadFormat, "No atom block for the atoms of the \"COUNTS\" line",
                           counted);
    bonds.finish(molecule, TFileBonds::All);
    return ReadSuccess;
}

// One record from the reader's position: the header, the counts line and the connection
// table. The rest of the record stays unread. blank is set when the file ends before the
// counts line with nothing but blank lines: no record, only the end of the file.
int readRecord(TMolecule& molecule, LineReader& lines, ReadReport& report, bool& blank) {
    lines.next();
    setTitle(molecule, lines.view());
    blank = text::trim(lines.view()).empty();
    for (int k = 0; k < kHeaderLines; ++k) {
        lines.next();
        blank = blank && text::trim(lines.view()).empty();
    }
    const long countsLine = lines.lineNumber();
    if (lines.pastEnd())
        return report.fail(ReadBadFormat, "The file ends before the counts line");
    blank = false;
    const std::string_view counts = lines.view();
    if (counts.find(kVersion3000) != std::string_view::npos)
        return readV3000(molecule, lines, report);
    long long atoms = 0;
    long long bonds = 0;
    if (!fieldInteger(counts, kAtomCountColumn, kCountWidth, atoms) ||
        !fieldInteger(counts, kBondCountColumn, kCountWidth, bonds))
        return report.fail(ReadBadFormat, "No atom and bond counts on the counts line", countsLine);
    if (const int code = allocateAtoms(molecule, atoms, report, countsLine, &lines))
        return code;
    return readV2000(molecule, lines, bonds, report);
}

// Passes over the rest of the current record, up to and including its "$$$$" line. False at
// the end of the file.
bool skipRecord(LineReader& lines) {
    do {
        lines.next();
        if (text::trim(lines.view()) == kRecordEnd)
            return true;
    } while (!lines.atEnd());
    return false;
}

} // namespace

int ReadMolfileRecord(TMolecule& molecule, std::istream& in, long record, ReadReport& report) {
    LineReader lines(in, kLineBuffer, LineReader::LongLines::Drop);
    bool found = true;
    for (long k = 0; k < record && found; ++k)
        found = skipRecord(lines);
    bool blank = false;
    int code = found ? readRecord(molecule, lines, report, blank) : ReadBadFormat;
    // Past the last "$$$$" there is no record, only the end of the file (blank lines perhaps).
    if (!found || (record > 0 && blank))
        code = report.fail(ReadBadFormat, noRecordReason(record));
    if (code != ReadSuccess)
        molecule.release();
    return code;
}

int ReadMolfile(TMolecule& molecule, std::istream& in, ReadReport& report) {
    return ReadMolfileRecord(molecule, in, 0, report);
}

int ReadMolfileFrames(TFrames& frames, std::istream& in, ReadReport& report) {
    LineReader lines(in, kLineBuffer, LineReader::LongLines::Drop);
    TMolecule molecule;
    for (;;) {
        bool blank = false;
        const int code = readRecord(molecule, lines, report, blank);
        if (code == ReadSuccess) {
            if (!frames.add(molecule))
                return report.fail(ReadNoMemory, "Not enough memory");
        } else if (frames.count() > 0 && (blank || lines.pastEnd() || lines.atEnd())) {
            // Blank lines after the last "$$$$", or a last record the file ends inside.
            if (!blank)
                frames.Note = kLastFrameCut;
            report = ReadReport();
            return ReadSuccess;
        } else {
            return code;
        }
        if (!skipRecord(lines) || lines.atEnd())
            return ReadSuccess;
    }
}
