#include "readers/readxyz.h"

#include <array>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "model/chemistr.h"
#include "model/molecule.h"
#include "readers/lines.h"
#include "readers/mol2.h"
#include "readers/molfile.h"
#include "readers/pdbconect.h"
#include "readers/tinker.h"

namespace {

// Line buffers of the XYZ and PDB readers; a line holds one character less.
constexpr std::size_t kXyzLineBuffer = 129;
constexpr std::size_t kPdbLineBuffer = 81;

// Element number of a symbol that matches no table entry: the first number past the table.
constexpr int16_t kUnknownElement = ChemistryInfo::TableSize;

// PDB records and their fixed columns (1-based, inclusive).
constexpr const char* kPdbMaster = "MASTER";
constexpr const char* kPdbAtom = "ATOM  ";
constexpr const char* kPdbHetatm = "HETATM";
constexpr const char* kPdbModel = "MODEL ";
constexpr const char* kPdbEndModel = "ENDMDL";
constexpr const char* kPdbEnd = "END   "; // also "END" alone, as the name is padded to 6
constexpr int kPdbRecordWidth = 6;        // columns 1-6: record name
constexpr int kPdbCountColumn = 52;       // "MASTER" columns 52-57: number of coordinate records
constexpr int kPdbCountWidth = 6;         //   (readPdbCounted says why 52, not 51)
constexpr int kPdbElementColumn = 13;     // columns 13-14: element, the start of the atom name
constexpr int kPdbElementWidth = 2;       //
constexpr int kPdbXColumn = 31;           // columns 31-38, 39-46, 47-54: x, y, z in angstrom
constexpr int kPdbCoordinateWidth = 8;    //
constexpr int kPdbSymbolColumn = 77;      // columns 77-78: element symbol, right-justified
constexpr int kPdbSymbolWidth = 2;        //

// Reasons shared by several failures.
constexpr const char* kNoCoordinateRecords = "No \"ATOM\" or \"HETATM\" records";

// Symbols of one capital and at most one small letter, mapped to the first table entry that
// holds them; the symbols never change, so the map is built once.
class SymbolIndex {
public:
    SymbolIndex() {
        index_.fill(kUnknownElement);
        for (int n = ChemistryInfo::TableSize - 1; n >= 0; --n) {
            const int k = key(ChemistryInfo::Symbol[n]);
            if (k >= 0)
                index_[static_cast<std::size_t>(k)] = static_cast<int16_t>(n);
        }
    }
    // -1 when s is not such a symbol.
    static int key(const char* s) {
        if (s[0] < 'A' || s[0] > 'Z')
            return -1;
        if (s[1] == '\0')
            return (s[0] - 'A') * 27;
        if (s[1] < 'a' || s[1] > 'z' || s[2] != '\0')
            return -1;
        return (s[0] - 'A') * 27 + (s[1] - 'a' + 1);
    }
    int16_t operator[](int k) const { return index_[static_cast<std::size_t>(k)]; }

private:
    std::array<int16_t, 26 * 27> index_;
};

int16_t lookupSymbol(const char* s) {
    static const SymbolIndex index;
    const int k = SymbolIndex::key(s);
    if (k >= 0)
        return index[k];
    for (int n = 0; n < ChemistryInfo::TableSize; ++n)
        if (std::strcmp(s, ChemistryInfo::Symbol[n]) == 0)
            return static_cast<int16_t>(n);
    return kUnknownElement;
}

// x, y and z from the rest of a line, each after optional white space; a value that cannot be
// extracted leaves it and the following coordinates at 0.
void readCoordinates(std::string_view rest, TAtom& atom) {
    text::Scanner s(rest);
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    s.real(xyz[0]) && s.real(xyz[1]) && s.real(xyz[2]);
    atom.x = xyz[0];
    atom.y = xyz[1];
    atom.z = xyz[2];
}

// Copies columns [column, column + width) of a line, 1-based, into out; columns past the end
// of a shorter line read as blanks.
void copyField(const char* line, std::size_t length, int column, int width, char* out) {
    for (int k = 0; k < width; ++k) {
        const std::size_t at = static_cast<std::size_t>(column - 1 + k);
        out[k] = at < length ? line[at] : ' ';
    }
    out[width] = '\0';
}

bool isRecord(const char* line, const char* name) {
    return std::strncmp(line, name, kPdbRecordWidth) == 0;
}

// Record names that may stand alone on a line ("END"): compared with the name padded to six
// columns.
bool isPaddedRecord(std::string_view line, const char* name) {
    char field[kPdbRecordWidth + 1];
    copyField(line.data(), line.size(), 1, kPdbRecordWidth, field);
    return std::strncmp(field, name, kPdbRecordWidth) == 0;
}

bool isCoordinateRecord(const char* line) {
    return isRecord(line, kPdbAtom) || isRecord(line, kPdbHetatm);
}

// Columns 77-78, right-justified, either case: an element of the table, or D and T (deuterium,
// tritium) for hydrogen; 0 for a blank field or one that names no element.
int16_t elementFromSymbolColumns(const char* field) {
    char symbol[3] = {'\0', '\0', '\0'};
    if (field[0] == ' ' && text::isLetter(field[1])) {
        symbol[0] = text::toUpper(field[1]);
    } else if (text::isLetter(field[0]) && text::isLetter(field[1])) {
        symbol[0] = text::toUpper(field[0]);
        symbol[1] = text::toLower(field[1]);
    } else {
        return 0;
    }
    if ((symbol[0] == 'D' || symbol[0] == 'T') && symbol[1] == '\0')
        return 1;
    const int16_t element = lookupSymbol(symbol);
    return ChemistryInfo::HasEntry(element) ? element : 0;
}

// One atom line of an XYZ file: a token of letters and digits (symbol or element number) and
// up to three reals.
void readXyzAtom(std::string_view line, TAtom& atom) {
    std::memset(atom.Label, 0, sizeof atom.Label);
    const char* end = line.data() + line.size();
    const char* p = text::skipSpace(line.data(), end);
    const char* token = p;
    while (p < end && (text::isLetter(*p) || text::isDigit(*p)))
        ++p;
    const std::size_t length = static_cast<std::size_t>(p - token);
    std::memcpy(atom.Label, token, length < 6 ? length : 6);
    // The character that ends the token goes with it, so in "C-1.5 0 0" x is 1.5.
    if (p < end)
        ++p;
    atom.Element = ElementFromSymbol(atom.Label);
    if (text::isDigit(atom.Label[0]))
        std::memset(atom.Label, 0, sizeof atom.Label);
    readCoordinates(std::string_view(p, static_cast<std::size_t>(end - p)), atom);
}

int readXyz(TMolecule& molecule, std::istream& in, ReadReport& report) {
    // Extended XYZ files write long title and atom lines: their rest is dropped.
    LineReader lines(in, kXyzLineBuffer, LineReader::LongLines::Drop);
    long long count = 0;
    lines.next();
    if (!text::Scanner(lines.view()).integer(count))
        return report.fail(ReadBadFormat, "No atom count on the first line", 1);
    if (const int code = allocateAtoms(molecule, count, report, 1))
        return code;
    lines.next();
    std::memset(molecule.Title, 0, sizeof molecule.Title);
    std::memcpy(molecule.Title, lines.text(), lines.length());
    // A missing or blank atom line (a file shorter than its count) is no atom at the origin.
    for (std::size_t n = 0; n < molecule.Atoms.size(); ++n) {
        lines.next();
        if (lines.pastEnd())
            return report.fail(ReadBadFormat, "The file ends after " + std::to_string(n) +
                                                  " of its " + std::to_string(count) + " atoms");
        if (text::trim(lines.view()).empty())
            return report.fail(ReadBadFormat, "A blank line where an atom should be",
                               lines.lineNumber());
        readXyzAtom(lines.view(), molecule.Atoms[n]);
    }
    return ReadSuccess;
}

// The element of a coordinate record. Columns 77-78, where a file fills them, name it; many do.
// Otherwise the atom name in columns 13-14 gives it, except that the older hydrogen names put
// a digit first ("1HB", "2HB", "3HG2"): the letter after the digit is the element, not the
// digit's number (2HB is a hydrogen, not helium).
int16_t pdbElement(std::string_view line) {
    char field[kPdbCoordinateWidth + 1];
    copyField(line.data(), line.size(), kPdbSymbolColumn, kPdbSymbolWidth, field);
    if (const int16_t element = elementFromSymbolColumns(field))
        return element;
    copyField(line.data(), line.size(), kPdbElementColumn, kPdbElementWidth, field);
    if (text::isDigit(field[0]) && text::isLetter(field[1]))
        field[0] = ' ';
    return ElementFromSymbol(field);
}

// One "ATOM  " or "HETATM" record.
void readPdbAtom(std::string_view line, TAtom& atom) {
    char field[kPdbCoordinateWidth + 1];
    atom.Element = pdbElement(line);
    std::memset(atom.Label, 0, sizeof atom.Label);
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 3; ++k) {
        copyField(line.data(), line.size(), kPdbXColumn + k * kPdbCoordinateWidth,
                  kPdbCoordinateWidth, field);
        text::Scanner(field).real(xyz[k]);
    }
    atom.x = xyz[0];
    atom.y = xyz[1];
    atom.z = xyz[2];
}

// The coordinate records of the first model: every record up to the first "ENDMDL" or "END"
// record, or the end of the file. Structure libraries and simulation programs write no
// "MASTER" record, and an NMR entry holds many models of one molecule, which drawn together
// would pile up and bond to each other. Returns -1, and leaves the molecule as it is, when
// there is no record at all.
int readPdbFirstModel(TMolecule& molecule, LineReader& lines, ReadReport& report) {
    auto endOfModel = [&lines] {
        return isPaddedRecord(lines.view(), kPdbEndModel) || isPaddedRecord(lines.view(), kPdbEnd);
    };
    if (!lines.rewind())
        return report.fail(ReadBadFormat, kCannotReread);
    long count = 0;
    do {
        if (isCoordinateRecord(lines.next()))
            ++count;
        else if (endOfModel())
            break;
    } while (!lines.atEnd() && count <= MaxAtoms);
    if (count == 0)
        return -1;
    if (const int code = allocateAtoms(molecule, count, report))
        return code;
    if (!lines.rewind())
        return report.fail(ReadBadFormat, kCannotReread);
    std::size_t n = 0;
    while (n < molecule.Atoms.size()) {
        const char* line = lines.next();
        if (isCoordinateRecord(line))
            readPdbAtom(lines.view(), molecule.Atoms[n++]);
        if (lines.atEnd())
            break;
    }
    return ReadSuccess;
}

// The records as the first "MASTER" record counts them. models is set when the file has
// "MODEL" records.
int readPdbCounted(TMolecule& molecule, LineReader& lines, bool& models, ReadReport& report) {
    for (;;) {
        if (isRecord(lines.next(), kPdbMaster))
            break;
        if (lines.atEnd())
            return report.fail(ReadNoMaster, kNoCoordinateRecords);
    }
    const long masterLine = lines.lineNumber();
    // A standard "MASTER" record right-justifies the coordinate count in columns 51-55, with
    // the TER count after it in 56-60; reading 52-57 gives the right count up to 9999 records
    // while there are fewer than 1000 TER records. Where it does not, the records disagree with
    // the count and readPdb reads the first model instead.
    char field[kPdbCountWidth + 1];
    copyField(lines.text(), lines.length(), kPdbCountColumn, kPdbCountWidth, field);
    long long count = 0; // no digits give 0
    text::Scanner(field).integer(count);
    if (const int code = allocateAtoms(molecule, count, report, masterLine))
        return code;
    if (!lines.rewind())
        return report.fail(ReadBadFormat, kCannotReread);

    const int expected = molecule.nAtoms;
    int n = 0; // records seen, held at expected + 1 once there are too many
    do {
        const char* line = lines.next();
        if (!isCoordinateRecord(line)) {
            models = models || isRecord(line, kPdbModel);
            continue;
        }
        if (n < expected)
            readPdbAtom(lines.view(), molecule.Atoms[static_cast<std::size_t>(n)]);
        if (n <= expected)
            ++n;
    } while (!lines.atEnd());
    // Records other than counted are read as the first model; readPdb gives the reason when
    // there are none.
    return n == expected ? ReadSuccess : ReadCountDiffers;
}

int readPdb(TMolecule& molecule, std::istream& in, ReadReport& report) {
    // Lines longer than 80 characters (some programs append their own columns) lose the rest.
    LineReader lines(in, kPdbLineBuffer, LineReader::LongLines::Drop);
    bool models = false;
    ReadReport counted;
    const int code = readPdbCounted(molecule, lines, models, counted);
    // Without a "MASTER" record, with a count that does not fit the records (or no atom count
    // at all), and in files of several models, the first model is read instead.
    if (code == ReadBadFormat || (code == ReadSuccess && !models)) {
        report = counted;
        return code;
    }
    const int firstModel = readPdbFirstModel(molecule, lines, report);
    if (firstModel >= 0)
        return firstModel;
    // No coordinate record at all: the file has no atoms, whatever its count says.
    if (code == ReadNoMaster || code == ReadCountDiffers)
        return report.fail(code, kNoCoordinateRecords);
    report = counted;
    return code;
}

} // namespace

int16_t ElementFromSymbol(const char* t) {
    if (!t)
        return 0;
    if (text::isDigit(t[0])) {
        uint16_t v = 0; // cut to 16 bits
        for (const char* p = t; text::isDigit(*p); ++p)
            v = static_cast<uint16_t>(v * 10u + static_cast<unsigned>(*p - '0'));
        return static_cast<int16_t>(v);
    }
    char symbol[3] = {'\0', '\0', '\0'};
    if (text::isLetter(t[0])) {
        symbol[0] = text::toUpper(t[0]);
        if (text::isLetter(t[1]))
            symbol[1] = text::toLower(t[1]);
    } else if (text::isSpace(t[0])) {
        symbol[0] = text::toUpper(t[1]);
    }
    return lookupSymbol(symbol);
}

int ReadXYZ(TMolecule& molecule, std::istream& in, ReadReport& report) {
    const int code = readXyz(molecule, in, report);
    if (code != ReadSuccess)
        molecule.release();
    return code;
}

int ReadXYZ(TMolecule& molecule, std::istream& in) {
    ReadReport report;
    return ReadXYZ(molecule, in, report);
}

int ReadPDB(TMolecule& molecule, std::istream& in, ReadReport& report) {
    const int code = readPdb(molecule, in, report);
    if (code != ReadSuccess)
        molecule.release();
    return code;
}

int ReadPDB(TMolecule& molecule, std::istream& in) {
    ReadReport report;
    return ReadPDB(molecule, in, report);
}

namespace {

int readOpenFile(int type, TMolecule& molecule, std::istream& in, ReadReport& report) {
    if (!IsInputType(type))
        return report.fail(ReadBadFormat, "Unknown input type " + std::to_string(type));
    if (const long line = firstNulLine(in))
        return report.fail(ReadBadFormat, "The file is not text: it holds NUL bytes", line);
    switch (type) {
    case InputXYZ:
        return ReadXYZ(molecule, in, report);
    case InputPDB: {
        // "CONECT" records are read only for the option that uses their bonds: without it a
        // PDB file reads as its coordinate records alone.
        const std::streampos start = in.tellg();
        if (const int code = ReadPDB(molecule, in, report))
            return code;
        if (ChemistryInfo::BondsFromFile == 0)
            return ReadSuccess;
        in.clear();
        in.seekg(start);
        return ReadPDBConect(molecule, in, report);
    }
    // The small-molecule block.
    case InputMolfile:
        return ReadMolfile(molecule, in, report);
    case InputMOL2:
        return ReadMOL2(molecule, in, report);
    case InputTinkerXYZ:
        return ReadTinkerXYZ(molecule, in, report);
    // End of the small-molecule block.
    default:
        return ReadGaussianOutput(molecule, in, report);
    }
}

} // namespace

int ReadMolecule(int type, TMolecule& molecule, const char* fileName, ReadReport& report) {
    report = ReadReport();
    std::ifstream in;
    if (!openRegularFile(fileName, in, &report.Reason))
        return ReadCannotOpen;
    // The file is read into a molecule of its own, which replaces the one given only when the
    // whole read succeeds: a failed read leaves the molecule shown as it is.
    try {
        TMolecule read;
        const int code = readOpenFile(type, read, in, report);
        if (code == ReadSuccess)
            molecule = std::move(read);
        return code;
    } catch (const std::bad_alloc&) {
        return report.fail(ReadNoMemory, "Not enough memory");
    }
}

int ReadMolecule(int type, TMolecule& molecule, const char* fileName) {
    ReadReport report;
    return ReadMolecule(type, molecule, fileName, report);
}
