#include "readers/pdbconect.h"

#include <string>
#include <string_view>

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

// One "CONECT" record: its atom and up to four bonded atoms.
int readConect(std::string_view line, long number, const AtomNumbers& serials, listedBonds& bonds,
               ReadReport& report) {
    long long atom = 0;
    if (!text::wholeInteger(serialField(line, kSerialColumn), atom))
        return report.fail(ReadBadFormat, "A \"CONECT\" record without its atom's serial number",
                           number);
    for (int k = 0; k < kPartners; ++k) {
        const std::string_view field = serialField(line, kPartnerColumn + k * kSerialWidth);
        if (field.empty())
            continue;
        long long partner = 0;
        if (!text::wholeInteger(field, partner))
            return report.fail(ReadBadFormat, "A \"CONECT\" field that is no serial number",
                               number);
        if (const int code =
                bonds.add(serials.find(atom), serials.find(partner), atom, partner, number, report))
            return code;
    }
    return ReadSuccess;
}

int readAll(TMolecule& molecule, std::istream& in, ReadReport& report) {
    LineReader lines(in, kLineBuffer, LineReader::LongLines::Drop);
    AtomNumbers serials;
    listedBonds bonds(molecule.nAtoms);
    int atoms = 0;
    bool listed = false;
    do {
        const std::string_view line = (lines.next(), lines.view());
        if (isRecord(line, kAtom) || isRecord(line, kHetatm)) {
            long long serial = 0;
            if (atoms < molecule.nAtoms &&
                text::wholeInteger(serialField(line, kSerialColumn), serial))
                serials.add(serial, atoms);
            ++atoms;
        } else if (isRecord(line, kConect)) {
            listed = true;
            if (const int code = readConect(line, lines.lineNumber(), serials, bonds, report))
                return code;
        }
    } while (!lines.atEnd());
    if (listed)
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
