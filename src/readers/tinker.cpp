/*
 * Reads a Tinker XYZ record into a molecule and recognises the format's atom and box lines.
 * ReadTinkerXYZRecord takes the records in file order, filling the same molecule each time, until
 * the wanted one has been read. Within a record the count line sizes the atom array, the atom
 * lines fill it, and the bonds are made last from the atom numbers noted on the way. Reader and
 * format checks share atomWords, so both accept the same line layout. A failure goes into the
 * report and comes back as a result code, which ends the read.
 */
#include "readers/tinker.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "base/text.h"
#include "model/chemistr.h"
#include "model/molecule.h"
#include "readers/bondlist.h"
#include "readers/lines.h"

namespace {

// Lines keep their first 1023 characters.
constexpr std::size_t kLineBuffer = 1024;

// Atom line words: number, name, x, y, z, type, then the bonded atoms.
constexpr std::size_t kNameWord = 1;
constexpr std::size_t kXWord = 2;
constexpr std::size_t kTypeWord = 5;
constexpr std::size_t kFirstBondWord = 6;
constexpr std::size_t kMostWords = kFirstBondWord + 32; // the rest of a line is not read
constexpr std::size_t kBoxWords = 6;

using Words = std::array<std::string_view, kMostWords>;

// The words of an atom line and its x, y, z, when it has the layout of one.
bool atomWords(std::string_view line, Words& words, std::size_t& count, long long& number,
               float xyz[3]) {
    // Six words are enough: an atom bonded to nothing ends at its type. The outputs may be partly
    // written when the answer is false.
    count = splitWords(line, words);
    if (count < kFirstBondWord || !text::wholeInteger(words[0], number))
        return false;
    float unused = 0.0f;
    // A number in the name's place means another layout, such as "6 0.0 0.0 0.0 0.1 0"; the parsed
    // value itself is not used.
    if (text::wholeReal(words[kNameWord], unused))
        return false;
    for (std::size_t k = 0; k < 3; ++k)
        if (!text::wholeReal(words[kXWord + k], xyz[k]))
            return false;
    long long type = 0;
    // The type must be an integer for the line to count as an atom line, but its value is not
    // kept.
    return text::wholeInteger(words[kTypeWord], type);
}

// Force-field names in capitals that name a two-letter element, not their first letter's.
const char* const kCapitalHalogens[] = {"CL", "BR"};

// The element of a force-field name: a capital and a small letter name a two-letter element
// ("Cl", "Na+"); two capitals name the first letter's element ("CA", "CT", "HW"), except for
// the halogens above and where the first letter alone is no element ("MG", "ZN").
int16_t elementOfName(std::string_view name) {
    // Only the first two characters matter, so "N3" gives nitrogen by its first letter and "Na+"
    // sodium by its pair.
    const int16_t one = elementOfSymbol(name.substr(0, 1));
    if (name.size() < 2 || !text::isLetter(name[1]))
        return one;
    const std::string_view pair = name.substr(0, 2);
    const int16_t two = elementOfSymbol(pair);
    if (!ChemistryInfo::hasEntry(two))
        return one;
    bool halogen = false;
    for (const char* h : kCapitalHalogens)
        halogen = halogen || pair == h;
    const bool small = name[1] >= 'a' && name[1] <= 'z';
    // "CA" also spells calcium, but its capital A, absence from the halogens and the valid "C"
    // leave it carbon; "MG" becomes magnesium because "M" is no element.
    return small || halogen || !ChemistryInfo::hasEntry(one) ? two : one;
}

// The atom array must already have the record's size: that size decides how many atom lines are
// read.
int readAtoms(TMolecule& molecule, LineReader& lines, ReadReport& report) {
    const std::size_t atoms = molecule.Atoms.size();
    AtomNumbers numbers;
    struct Written {
        int atom;
        long long partner;
        long line;
    };
    // Bonds wait here until all atoms are read, since a line may name later atoms: "1 O 0 0 0 1 2
    // 3" refers to atoms 2 and 3 before their lines come. The line number is kept so that a bad
    // bond can still be reported where it was written.
    std::vector<Written> written;
    Words words;
    for (std::size_t n = 0; n < atoms; ++n) {
        lines.next();
        if (lines.pastEnd())
            return report.fail(ReadBadFormat, "The file ends after " + std::to_string(n) +
                                                  " of its " + std::to_string(atoms) + " atoms");
        // The box is optional and can stand only before the first atom; its values are not stored.
        if (n == 0 && isTinkerBoxLine(lines.view()))
            lines.next();
        std::size_t count = 0;
        long long number = 0;
        float xyz[3];
        if (!atomWords(lines.view(), words, count, number, xyz))
            return report.fail(ReadBadFormat,
                               "An atom line without its number, name, x, y, z and type",
                               lines.lineNumber());
        TAtom& atom = molecule.Atoms[n];
        atom.x = xyz[0];
        atom.y = xyz[1];
        atom.z = xyz[2];
        atom.Element = elementOfName(words[kNameWord]);
        setLabel(atom, words[kNameWord]);
        // Ties the number written in the file to the atom's index, so that partners are looked up
        // by written number and not by position.
        numbers.add(number, static_cast<int>(n));
        for (std::size_t k = kFirstBondWord; k < count; ++k) {
            long long partner = 0;
            if (!text::wholeInteger(words[k], partner))
                return report.fail(ReadBadFormat, "A bonded atom that is no number",
                                   lines.lineNumber());
            written.push_back({static_cast<int>(n), partner, lines.lineNumber()});
        }
    }
    listedBonds bonds(static_cast<int>(atoms));
    for (const Written& w : written)
        if (const int code =
                bonds.add(w.atom, numbers.find(w.partner), static_cast<long long>(w.atom) + 1,
                          w.partner, w.line, report))
            return code;
    bonds.finish(molecule, TFileBonds::All);
    return ReadSuccess;
}

// One record from the reader's position: the count and title line, then the atoms.
int readRecord(TMolecule& molecule, LineReader& lines, ReadReport& report) {
    lines.next();
    text::Scanner first(lines.view());
    long long count = 0;
    if (lines.pastEnd() || !first.integer(count))
        return report.fail(ReadBadFormat, "No atom count at the start of the record",
                           lines.lineNumber());
    if (const int code = allocateAtoms(molecule, count, report, lines.lineNumber(), &lines))
        return code;
    // The title is what follows the count on the same line: "3 Water" gives "Water".
    const std::string_view title =
        text::trim(lines.view().substr(static_cast<std::size_t>(first.rest() - lines.text())));
    setTitle(molecule, title);
    return readAtoms(molecule, lines, report);
}

} // namespace

// The number must equal index, which rules out lines that merely look alike; partners are counted
// from 1, so in a record of 3 atoms a partner of 0 or 4 is refused.
bool isTinkerAtomLine(std::string_view line, long long index, long long count) {
    Words words;
    std::size_t n = 0;
    long long number = 0;
    float xyz[3];
    if (!atomWords(line, words, n, number, xyz) || number != index)
        return false;
    for (std::size_t k = kFirstBondWord; k < n; ++k) {
        long long partner = 0;
        if (!text::wholeInteger(words[k], partner) || partner < 1 || partner > count)
            return false;
    }
    return true;
}

bool isTinkerBoxLine(std::string_view line) {
    // One slot more than a box needs, so that a seventh word shows up in the count and the line is
    // refused.
    std::array<std::string_view, kBoxWords + 1> words;
    if (splitWords(line, words) != kBoxWords)
        return false;
    float value = 0.0f;
    for (std::size_t k = 0; k < kBoxWords; ++k)
        if (!text::wholeReal(words[k], value))
            return false;
    return true;
}

int ReadTinkerXYZRecord(TMolecule& molecule, std::istream& in, long record, ReadReport& report) {
    LineReader lines(in, kLineBuffer, LineReader::LongLines::Drop);
    int code = ReadSuccess;
    // Records have no index to jump by, so record 2 means parsing 0, 1 and 2, and a format error
    // in an earlier one fails the whole read.
    for (long k = 0; k <= record && code == ReadSuccess; ++k) {
        if (k > 0) {
            // Looks ahead without taking the line, which readRecord still needs as its count line.
            // Record 0 skips this, so an empty file is reported as lacking an atom count.
            lines.peek();
            if (lines.pastEnd()) {
                code = report.fail(ReadBadFormat, noRecordReason(record));
                break;
            }
        }
        code = readRecord(molecule, lines, report);
    }
    // The molecule may hold a half-read or an earlier record by now; releasing it keeps the caller
    // from taking that for the one asked for.
    if (code != ReadSuccess)
        molecule.release();
    return code;
}

int ReadTinkerXYZ(TMolecule& molecule, std::istream& in, ReadReport& report) {
    return ReadTinkerXYZRecord(molecule, in, 0, report);
}
