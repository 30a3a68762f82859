/*
 * Reads molecules from MOL2 text, either one chosen record or all records as frames. findRecord
 * moves to a record's opening tag and readRecord takes over from the next line: counts first, then
 * the sections in whatever order they come. Bonds are held as the file numbers them and turned
 * into atom indices after the last section. One LineReader is shared throughout, and readRecord
 * puts the next record's tag line back so that findRecord meets it again.
 */
#include "readers/mol2.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "model/frames.h"
#include "model/molecule.h"
#include "readers/bondlist.h"
#include "readers/lines.h"
#include "readers/trajectory.h"

namespace {

// Lines keep their first 1023 characters.
constexpr std::size_t kLineBuffer = 1024;

// Section tags, each at the start of its line.
constexpr std::string_view kTag = "@<TRIPOS>";
constexpr std::string_view kMoleculeTag = "@<TRIPOS>MOLECULE";
constexpr std::string_view kAtomTag = "@<TRIPOS>ATOM";
constexpr std::string_view kBondTag = "@<TRIPOS>BOND";
constexpr char kComment = '#';
// "@<TRIPOS>MOLECULE": the name on the next line, then "atoms [bonds [...]]".
// Atom line: "id name x y z type [...]"; bond line: "id atom1 atom2 type [...]".
constexpr std::size_t kAtomWords = 6;
// The bond type is not read, so a line with just the number and the two atoms is enough.
constexpr std::size_t kBondWords = 3;
constexpr char kTypeEnd = '.'; // "N.am": element, dot, hybridisation

// A tag line, compared without the blanks some writers leave after it.
bool isTag(std::string_view line, std::string_view tag) {
    // The rest after the tag must be blank, so a longer section name that merely begins like this
    // one is not taken for it.
    return text::startsWith(line, tag) && text::trim(line.substr(tag.size())).empty();
}

// The next line that holds something other than a comment; an empty view at the end.
std::string_view nextContent(LineReader& lines) {
    // Content lines are not empty, so callers can take an empty view for the end of the file. A
    // last line without its line feed is still returned, because atEnd is asked after the content
    // test.
    for (;;) {
        lines.next();
        const std::string_view line = text::trim(lines.view());
        if (lines.pastEnd())
            return {};
        if (!line.empty() && line[0] != kComment)
            return line;
        if (lines.atEnd())
            return {};
    }
}

// A bond as the file numbers its atoms, with its line, resolved once every atom is read.
struct WrittenBond {
    long long atom1;
    long long atom2;
    // Kept for the message: an unknown atom number shows up after the reader has moved past this
    // line.
    long line;
};

// Fills the atoms that readCounts allocated, one content line for each. Meeting any section tag
// before the last atom is an error, while lines beyond the count are left to readRecord, which
// passes over them.
int readAtoms(TMolecule& molecule, LineReader& lines, AtomNumbers& numbers, ReadReport& report) {
    const std::size_t atoms = molecule.Atoms.size();
    for (std::size_t n = 0; n < atoms; ++n) {
        const std::string_view line = nextContent(lines);
        if (line.empty() || text::startsWith(line, kTag))
            return report.fail(ReadBadFormat,
                               "The atom section ends after " + std::to_string(n) + " of its " +
                                   std::to_string(atoms) + " atoms",
                               lines.lineNumber());
        std::array<std::string_view, kAtomWords> words;
        long long number = 0;
        float xyz[3];
        // For "7 N1 1.2 0.0 -0.5 N.am" the number is 7, the coordinates are words 2 to 4 and the
        // type is word 5. The name in word 1 is not used.
        bool ok = splitWords(line, words) == kAtomWords && text::wholeInteger(words[0], number);
        for (std::size_t k = 0; k < 3 && ok; ++k)
            ok = text::wholeReal(words[k + 2], xyz[k]);
        if (!ok)
            return report.fail(ReadBadFormat,
                               "An atom line without its number, name, x, y, z and type",
                               lines.lineNumber());
        TAtom& atom = molecule.Atoms[n];
        atom.x = xyz[0];
        atom.y = xyz[1];
        atom.z = xyz[2];
        // Without a dot, find gives npos and substr keeps the whole word: "N.am" becomes "N", "H"
        // stays "H".
        const std::string_view type = words[5].substr(0, words[5].find(kTypeEnd));
        atom.Element = elementOfSymbol(type);
        setLabel(atom, type);
        // The file may number its atoms in any way; this ties the written number to the index n
        // for the bonds.
        numbers.add(number, static_cast<int>(n));
    }
    return ReadSuccess;
}

int readBonds(std::vector<WrittenBond>& bonds, long long count, LineReader& lines,
              ReadReport& report) {
    // The numbers are stored without a lookup, since the bond section may stand before the atoms.
    // No space is reserved for count, which is just what the file claims.
    for (long long n = 0; n < count; ++n) {
        const std::string_view line = nextContent(lines);
        if (line.empty() || text::startsWith(line, kTag))
            return report.fail(ReadBadFormat,
                               "The bond section ends after " + std::to_string(n) + " of its " +
                                   std::to_string(count) + " bonds",
                               lines.lineNumber());
        std::array<std::string_view, kBondWords> words;
        WrittenBond bond{0, 0, lines.lineNumber()};
        if (splitWords(line, words) < kBondWords || !text::wholeInteger(words[1], bond.atom1) ||
            !text::wholeInteger(words[2], bond.atom2))
            return report.fail(ReadBadFormat, "A bond line without its two atom numbers",
                               lines.lineNumber());
        bonds.push_back(bond);
    }
    return ReadSuccess;
}

// The counts line after the name: atoms, then bonds (0 when not given).
int readCounts(TMolecule& molecule, LineReader& lines, long long& bondCount, ReadReport& report) {
    // The name is read with next rather than nextContent: it may be blank or begin with "#", and
    // skipping it would take the counts line for the name.
    lines.next();
    setTitle(molecule, lines.view());
    lines.next();
    text::Scanner counts(lines.view());
    long long atoms = 0;
    if (lines.pastEnd() || !counts.integer(atoms))
        return report.fail(ReadBadFormat, "No atom count after the molecule's name",
                           lines.lineNumber());
    bondCount = 0;
    counts.integer(bondCount);
    if (bondCount < 0)
        return report.fail(ReadBadFormat, "A negative bond count", lines.lineNumber());
    // The size set here is what readAtoms later takes as its number of atoms.
    return allocateAtoms(molecule, atoms, report, lines.lineNumber(), &lines);
}

// One record, from just after its "@<TRIPOS>MOLECULE" line up to the next one or the end.
int readRecord(TMolecule& molecule, LineReader& lines, ReadReport& report) {
    long long bondCount = 0;
    if (const int code = readCounts(molecule, lines, bondCount, report))
        return code;
    AtomNumbers numbers;
    std::vector<WrittenBond> written;
    // Just the first section of each kind is read; the lines of a repeated one fall through the
    // loop like those of an unknown section.
    bool atomsRead = false;
    bool bondsRead = false;
    for (;;) {
        const std::string_view line = nextContent(lines);
        if (line.empty())
            break;
        if (isTag(line, kMoleculeTag)) {
            // Without this, findRecord would miss the tag and skip a whole record.
            lines.keep(); // the next record's
            break;
        }
        int code = ReadSuccess;
        if (isTag(line, kAtomTag) && !atomsRead) {
            code = readAtoms(molecule, lines, numbers, report);
            atomsRead = true;
        } else if (isTag(line, kBondTag) && !bondsRead) {
            code = readBonds(written, bondCount, lines, report);
            bondsRead = true;
        }
        if (code)
            return code;
    }
    // A missing section is an error only when the counts line promised something in it, so a
    // record with 0 atoms and 0 bonds passes.
    if (!atomsRead && molecule.nAtoms > 0)
        return report.fail(ReadBadFormat, "No \"@<TRIPOS>ATOM\" section");
    if (!bondsRead && bondCount > 0)
        return report.fail(ReadBadFormat, "No \"@<TRIPOS>BOND\" section for its " +
                                              std::to_string(bondCount) + " bonds");
    // By now the atom numbers are known, whichever section came first. The written numbers and the
    // line go along for the error report.
    listedBonds bonds(molecule.nAtoms);
    for (const WrittenBond& b : written)
        if (const int code = bonds.add(numbers.find(b.atom1), numbers.find(b.atom2), b.atom1,
                                       b.atom2, b.line, report))
            return code;
    bonds.finish(molecule, TFileBonds::All);
    return ReadSuccess;
}

// Passes over lines up to and including the next "@<TRIPOS>MOLECULE" line. False at the end.
bool findRecord(LineReader& lines) {
    for (;;) {
        const std::string_view line = nextContent(lines);
        if (line.empty())
            return false;
        if (isTag(line, kMoleculeTag))
            return true;
    }
}

} // namespace

int ReadMOL2Record(TMolecule& molecule, std::istream& in, long record, ReadReport& report) {
    LineReader lines(in, kLineBuffer, LineReader::LongLines::Drop);
    int code = ReadSuccess;
    // Record 2 takes three calls, the last of which stops at the wanted tag. Earlier records are
    // skipped unparsed, so damage inside them does not matter.
    for (long k = 0; k <= record && code == ReadSuccess; ++k)
        if (!findRecord(lines))
            code = report.fail(ReadBadFormat, k == 0 ? std::string("No \"@<TRIPOS>MOLECULE\" line")
                                                     : noRecordReason(record));
    if (code == ReadSuccess)
        code = readRecord(molecule, lines, report);
    // A failure inside the record can come after the atoms were allocated and partly filled.
    if (code != ReadSuccess)
        molecule.release();
    return code;
}

int ReadMOL2(TMolecule& molecule, std::istream& in, ReadReport& report) {
    return ReadMOL2Record(molecule, in, 0, report);
}

int ReadMOL2Frames(TFrames& frames, std::istream& in, ReadReport& report) {
    LineReader lines(in, kLineBuffer, LineReader::LongLines::Drop);
    // Reused for every record; each is added to frames before the next one overwrites it.
    TMolecule molecule;
    while (findRecord(lines)) {
        // A failure with more lines to come is real damage and ends the read, even after good
        // frames.
        if (const int code = readRecord(molecule, lines, report)) {
            // The file ends inside the record: at its end, or in a last line cut short.
            if (frames.count() == 0 || !(lines.pastEnd() || lines.atEnd()))
                return code;
            frames.Note = kLastFrameCut;
            // Clears the reason and line of the dropped record, as the read now counts as a
            // success with a note.
            report = ReadReport();
            return ReadSuccess;
        }
        if (!frames.add(molecule))
            return report.fail(ReadNoMemory, "Not enough memory");
    }
    return frames.count() > 0 ? ReadSuccess
                              : report.fail(ReadBadFormat, "No \"@<TRIPOS>MOLECULE\" line");
}
