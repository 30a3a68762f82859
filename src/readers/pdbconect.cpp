#include "readers/pdbconect.h"

#include <array>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/text.h"
#include "model/molecule.h"
#include "readers/bondlist.h"
#include "readers/lines.h"

namespace {

// Lines keep their first 80 characters, as ReadPDB reads them.
constexpr std::size_t kLineBuffer = 81;

// Records (columns 1-6) and their fixed columns (1-based).
constexpr std::string_view kAtom = "ATOM  ";
constexpr std::string_view kHetatm = "HETATM";
constexpr std::string_view kConect = "CONECT";
constexpr int kSerialColumn = 7; // "ATOM  ", "HETATM", "CONECT": columns 7-11, serial number
constexpr int kSerialWidth = 5;
constexpr int kPartnerColumn = 12; // "CONECT": columns 12-16, 17-21, 22-26, 27-31, bonded atoms
constexpr int kPartners = 4;

bool isRecord(std::string_view line, std::string_view name) {
    return line.substr(0, name.size()) == name;
}

// The serial field at column, trimmed; empty for a blank field.
std::string_view serialField(std::string_view line, int column) {
    const std::size_t start = static_cast<std::size_t>(column - 1);
    if (start >= line.size())
        return {};
    return text::trim(line.substr(start, kSerialWidth));
}

// A serial field as the file writes it: decimal up to 99,999, hybrid-36 past it ("A0000" is
// 100,000, "a0000" follows "ZZZZZ"); wrapped serials repeat and starred ones ("*****") are no
// number at all.
struct Serial {
    enum class Kind { Blank, Number, Other } Kind = Kind::Blank;
    long long Number = 0;
};

// The value of a hybrid-36 field of kSerialWidth digits of 0-9 and one case of letters; false
// for other text.
bool hybrid36(std::string_view field, long long& value) {
    if (field.size() != static_cast<std::size_t>(kSerialWidth))
        return false;
    const bool upper = field[0] >= 'A' && field[0] <= 'Z';
    const bool lower = field[0] >= 'a' && field[0] <= 'z';
    if (!upper && !lower)
        return false;
    long long pure = 0, place = 1;
    for (int k = 1; k < kSerialWidth; ++k)
        place *= 36;
    for (const char c : field) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (upper && c >= 'A' && c <= 'Z')
            digit = c - 'A' + 10;
        else if (lower && c >= 'a' && c <= 'z')
            digit = c - 'a' + 10;
        if (digit < 0)
            return false;
        pure = pure * 36 + digit;
    }
    constexpr long long kDecimalEnd = 100000; // 10 ** kSerialWidth
    value = pure - 10 * place + kDecimalEnd + (lower ? 26 * place : 0);
    return true;
}

Serial serialAt(std::string_view line, int column) {
    const std::string_view field = serialField(line, column);
    Serial s;
    if (field.empty())
        return s;
    s.Kind = text::wholeInteger(field, s.Number) || hybrid36(field, s.Number) ? Serial::Kind::Number
                                                                              : Serial::Kind::Other;
    return s;
}

// One "CONECT" record, its fields read; resolved once every atom's serial is known.
struct Conect {
    long Line = 0;
    Serial Atom;
    std::array<Serial, kPartners> Partners;
};

// The atoms' serials. A file of more than 99,999 atoms may write them wrapped, starred or
// twice: such a file is loose, and its records' bonds that name no single atom are left out.
// Elsewhere such a bond is a format error, as it always was.
struct Serials {
    AtomNumbers Numbers;
    std::unordered_set<long long> Repeated;
    bool Loose = false;

    void add(const Serial& s, int atom) {
        if (s.Kind != Serial::Kind::Number) {
            Loose = true;
            return;
        }
        if (Numbers.find(s.Number) >= 0) {
            Loose = true;
            Repeated.insert(s.Number);
        }
        Numbers.add(s.Number, atom);
    }
    // The one atom of s, or -1.
    int atomOf(const Serial& s) const {
        if (s.Kind != Serial::Kind::Number || Repeated.count(s.Number) > 0)
            return -1;
        return Numbers.find(s.Number);
    }
};

int addConect(const Conect& c, const Serials& serials, listedBonds& bonds, ReadReport& report) {
    const int atom = serials.atomOf(c.Atom);
    if (serials.Loose) {
        for (const Serial& partner : c.Partners) {
            const int other = serials.atomOf(partner);
            if (atom >= 0 && other >= 0 && other != atom)
                bonds.add(atom, other, c.Atom.Number, partner.Number, c.Line, report);
        }
        return ReadSuccess;
    }
    if (c.Atom.Kind != Serial::Kind::Number)
        return report.fail(ReadBadFormat, "A \"CONECT\" record without its atom's serial number",
                           c.Line);
    for (const Serial& partner : c.Partners) {
        if (partner.Kind == Serial::Kind::Blank)
            continue;
        if (partner.Kind == Serial::Kind::Other)
            return report.fail(ReadBadFormat, "A \"CONECT\" field that is no serial number",
                               c.Line);
        if (const int code = bonds.add(atom, serials.Numbers.find(partner.Number), c.Atom.Number,
                                       partner.Number, c.Line, report))
            return code;
    }
    return ReadSuccess;
}

int readAll(TMolecule& molecule, std::istream& in, ReadReport& report) {
    LineReader lines(in, kLineBuffer, LineReader::LongLines::Drop);
    Serials serials;
    std::vector<Conect> records;
    int atoms = 0;
    do {
        const std::string_view line = (lines.next(), lines.view());
        if (isRecord(line, kAtom) || isRecord(line, kHetatm)) {
            if (atoms < molecule.nAtoms)
                serials.add(serialAt(line, kSerialColumn), atoms);
            ++atoms;
        } else if (isRecord(line, kConect)) {
            Conect c;
            c.Line = lines.lineNumber();
            c.Atom = serialAt(line, kSerialColumn);
            for (int k = 0; k < kPartners; ++k)
                c.Partners[static_cast<std::size_t>(k)] =
                    serialAt(line, kPartnerColumn + k * kSerialWidth);
            records.push_back(c);
        }
    } while (!lines.atEnd());
    if (records.empty())
        return ReadSuccess;
    listedBonds bonds(molecule.nAtoms);
    for (const Conect& c : records)
        if (const int code = addConect(c, serials, bonds, report))
            return code;
    bonds.finish(molecule, TFileBonds::Further);
    return ReadSuccess;
}

} // namespace

int ReadPDBConect(TMolecule& molecule, std::istream& in, ReadReport& report) {
    const int code = readAll(molecule, in, report);
    if (code != ReadSuccess)
        molecule.release();
    return code;
}
