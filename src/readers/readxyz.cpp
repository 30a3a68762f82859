#include "readers/readxyz.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "model/chemistr.h"
#include "model/frames.h"
#include "model/molecule.h"
#include "readers/formats.h"
#include "readers/framelist.h"
#include "readers/input.h"
#include "readers/lines.h"
#include "readers/mmcif.h"
#include "readers/mol2.h"
#include "readers/molfile.h"
#include "readers/pdbconect.h"
#include "readers/tinker.h"
#include "readers/trajectory.h"

namespace {

// Line buffers of the XYZ and PDB readers; a line holds one character less.
constexpr std::size_t kXyzLineBuffer = 129;
constexpr std::size_t kPdbLineBuffer = 81;

// Element number of a symbol that matches no table entry: the first number past the table.
constexpr int16_t kUnknownElement = ChemistryInfo::kTableSize;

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
constexpr int kPdbNameWidth = 4;          // columns 13-16: atom name
constexpr int kPdbResidueColumn = 18;     // columns 18-21: residue name (CHARMM uses the 21st)
constexpr int kPdbResidueWidth = 4;       //
constexpr int kPdbXColumn = 31;           // columns 31-38, 39-46, 47-54: x, y, z in angstrom
constexpr int kPdbCoordinateWidth = 8;    //
constexpr int kPdbSymbolColumn = 77;      // columns 77-78: element symbol, right-justified
constexpr int kPdbSymbolWidth = 2;        //
constexpr int kPdbNameColumn = 13;        // columns 13-16: atom name
constexpr int kPdbChainColumn = 22;       // column 22: chain
constexpr int kPdbNumberColumn = 23;      // columns 23-26: residue number
constexpr int kPdbNumberWidth = 4;        //

// Residues of proteins (with the protonation variants of AMBER, CHARMM and GROMACS), nucleic
// acids and water, whose atom names hold no element of two letters: in their "ATOM  " records
// the first letter of the name, after any digits, is the element.
constexpr std::string_view kStandardResidues[] = {
    // amino acids
    "ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "HIS", "ILE", "LEU", "LYS", "MET",
    "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL",
    // their protonation and bridge variants
    "HSD", "HSE", "HSP", "HID", "HIE", "HIP", "HISA", "HISB", "HISD", "HISE", "HISH", "CYX", "CYM",
    "CYS2", "ASH", "ASPP", "GLH", "GLUP", "LYN", "LSN", "LYSH", "ARN",
    // nucleotides, with the 5' and 3' ends of AMBER and the names of CHARMM
    "A", "C", "G", "U", "T", "DA", "DC", "DG", "DT", "DU", "RA", "RC", "RG", "RU", "A5", "A3", "C5",
    "C3", "G5", "G3", "U5", "U3", "DA5", "DA3", "DC5", "DC3", "DG5", "DG3", "DT5", "DT3", "ADE",
    "CYT", "GUA", "THY", "URA",
    // water
    "HOH", "WAT", "TIP3", "TIP4", "TIP5", "SOL", "SPC", "T3P"};

// The elements the atom names of those residues start with.
constexpr std::string_view kStandardNameElements = "CNOSHP";

// Reasons shared by several failures.
constexpr const char* kNoCoordinateRecords = "No \"ATOM\" or \"HETATM\" records";

// Symbols of one capital and at most one small letter, mapped to the first table entry that
// holds them; the symbols never change, so the map is built once.
class SymbolIndex {
public:
    SymbolIndex() {
        index_.fill(kUnknownElement);
        for (int n = ChemistryInfo::kTableSize - 1; n >= 0; --n) {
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
    for (int n = 0; n < ChemistryInfo::kTableSize; ++n)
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
    return ChemistryInfo::hasEntry(element) ? element : 0;
}

// D and T (deuterium, tritium), either case, alone or before a digit as in "D1": hydrogen.
bool isHydrogenIsotope(const char* token) {
    const char c = text::toUpper(token[0]);
    return (c == 'D' || c == 'T') && !text::isLetter(token[1]);
}

// The element of an XYZ atom token: its symbol or number (ElementFromSymbol), or hydrogen for
// D and T.
int16_t xyzElement(const char* token) {
    return isHydrogenIsotope(token) ? int16_t{1} : ElementFromSymbol(token);
}

// A word of one or two letters, ended by white space or the line's end, that names an element
// of the table (or D, T); its length, or 0 for any other text.
std::size_t symbolWordAt(const char* p, const char* end) {
    std::size_t length = 0;
    while (p + length < end && text::isLetter(p[length]))
        ++length;
    if (length == 0 || length > 2 || (p + length < end && !text::isSpace(p[length])))
        return 0;
    char symbol[3] = {p[0], length == 2 ? p[1] : '\0', '\0'};
    const int16_t element = xyzElement(symbol);
    return element > 0 && ChemistryInfo::hasEntry(element) ? length : 0;
}

// One atom line of an XYZ file: a token of letters and digits (symbol or element number) and
// up to three reals. Some tools write an index column first ("4<TAB>C x y z"): an integer
// token followed by an element symbol is that index, and the symbol names the element.
void readXyzAtom(std::string_view line, TAtom& atom) {
    std::memset(atom.Label, 0, sizeof atom.Label);
    const char* end = line.data() + line.size();
    const char* p = text::skipSpace(line.data(), end);
    const char* token = p;
    while (p < end && (text::isLetter(*p) || text::isDigit(*p)))
        ++p;
    std::size_t length = static_cast<std::size_t>(p - token);
    if (length > 0 && text::isDigit(*token) && p < end && text::isSpace(*p)) {
        bool digits = true;
        for (const char* q = token; q < p; ++q)
            digits = digits && text::isDigit(*q);
        const char* next = text::skipSpace(p, end);
        if (const std::size_t symbol = digits ? symbolWordAt(next, end) : 0) {
            token = next;
            length = symbol;
            p = next + symbol;
        }
    }
    std::memcpy(atom.Label, token, length < 6 ? length : 6);
    // The character that ends the token goes with it, so in "C-1.5 0 0" x is 1.5.
    if (p < end)
        ++p;
    atom.Element = xyzElement(atom.Label);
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
    // Each atom takes a line of at least one byte: a count beyond the bytes left cannot be met,
    // and no more atoms than those bytes are allocated for it.
    const long long room = lines.bytesLeft();
    const bool fits = count < 0 || count > MaxAtoms || room < 0 || count <= room;
    if (const int code = allocateAtoms(molecule, fits ? count : room, report, 1))
        return code;
    lines.next();
    std::memset(molecule.Title, 0, sizeof molecule.Title);
    std::memcpy(molecule.Title, lines.text(), lines.length());
    // A missing or blank atom line (a file shorter than its count) is no atom at the origin.
    for (std::size_t n = 0; n < static_cast<std::size_t>(count); ++n) {
        lines.next();
        if (lines.pastEnd() || n == molecule.Atoms.size())
            return report.fail(ReadBadFormat, "The file ends after " + std::to_string(n) +
                                                  " of its " + std::to_string(count) + " atoms");
        if (text::trim(lines.view()).empty())
            return report.fail(ReadBadFormat, "A blank line where an atom should be",
                               lines.lineNumber());
        readXyzAtom(lines.view(), molecule.Atoms[n]);
    }
    return ReadSuccess;
}

bool isStandardResidue(std::string_view name) {
    for (std::string_view residue : kStandardResidues)
        if (name == residue)
            return true;
    return false;
}

// The element of an "ATOM  " record of a standard residue from its atom name (columns 13-16):
// the first letter after blanks and digits, when it is one of kStandardNameElements; 0
// otherwise. CHARMM and some set-up tools start every name in column 13 ("CA  ", "HG1 ",
// "HN  "), where columns 13-14 would read calcium, mercury or radon.
int16_t standardResidueElement(std::string_view line) {
    if (!isPaddedRecord(line, kPdbAtom))
        return 0;
    char field[kPdbNameWidth + 1];
    copyField(line.data(), line.size(), kPdbResidueColumn, kPdbResidueWidth, field);
    if (!isStandardResidue(text::trim(field)))
        return 0;
    copyField(line.data(), line.size(), kPdbElementColumn, kPdbNameWidth, field);
    const char* p = field;
    while (*p == ' ' || text::isDigit(*p))
        ++p;
    if (*p == '\0' || kStandardNameElements.find(*p) == std::string_view::npos)
        return 0;
    const char symbol[2] = {*p, '\0'};
    return lookupSymbol(symbol);
}

// The element of a coordinate record. Columns 77-78, where a file fills them, name it; many do.
// Otherwise the atom name gives it: in standard residues its first letter
// (standardResidueElement), elsewhere columns 13-14, except that the older hydrogen names put
// a digit first ("1HB", "2HB", "3HG2"): the letter after the digit is the element, not the
// digit's number (2HB is a hydrogen, not helium).
int16_t pdbElement(std::string_view line) {
    char field[kPdbCoordinateWidth + 1];
    copyField(line.data(), line.size(), kPdbSymbolColumn, kPdbSymbolWidth, field);
    if (const int16_t element = elementFromSymbolColumns(field))
        return element;
    if (const int16_t element = standardResidueElement(line))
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

// The names of one coordinate record's atom, blanks taken off.
void readPdbNames(std::string_view line, TAtomName& name) {
    char field[kPdbCoordinateWidth + 1];
    auto take = [&](int column, int width, char* out, std::size_t size) {
        copyField(line.data(), line.size(), column, width, field);
        const std::string_view text = text::trim(field);
        const std::size_t n = std::min(text.size(), size - 1);
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
    };
    take(kPdbNameColumn, kPdbNameWidth, name.Atom, sizeof name.Atom);
    take(kPdbResidueColumn, kPdbResidueWidth, name.Residue, sizeof name.Residue);
    take(kPdbNumberColumn, kPdbNumberWidth, name.Number, sizeof name.Number);
    take(kPdbChainColumn, 1, name.Chain, sizeof name.Chain);
}

// Room for the names of the atoms; without memory for them the molecule has none.
void allocateNames(TMolecule& molecule) {
    try {
        molecule.Names.assign(molecule.Atoms.size(), TAtomName());
    } catch (const std::bad_alloc&) {
        std::vector<TAtomName>().swap(molecule.Names);
    }
}

// One coordinate record: the atom, and its names where there is room for them.
void readPdbRecord(std::string_view line, TMolecule& molecule, std::size_t i) {
    readPdbAtom(line, molecule.Atoms[i]);
    if (i < molecule.Names.size())
        readPdbNames(line, molecule.Names[i]);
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
    allocateNames(molecule);
    if (!lines.rewind())
        return report.fail(ReadBadFormat, kCannotReread);
    std::size_t n = 0;
    while (n < molecule.Atoms.size()) {
        const char* line = lines.next();
        if (isCoordinateRecord(line))
            readPdbRecord(lines.view(), molecule, n++);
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
    allocateNames(molecule);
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
            readPdbRecord(lines.view(), molecule, static_cast<std::size_t>(n));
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

// ---------------------------------------------------------------------------------------------
// Frames of XYZ and PDB files.

namespace {

constexpr std::string_view kEnergyKeys[] = {"energy", "e"};

bool isWordCharacter(char c) {
    return text::isLetter(c) || text::isDigit(c) || c == '_';
}

// The energy after a key that starts the word at p.
bool keyedEnergy(const char* p, const char* end, double& hartree) {
    for (std::string_view key : kEnergyKeys) {
        if (static_cast<std::size_t>(end - p) < key.size() ||
            !text::equalNoCase(std::string_view(p, key.size()), key))
            continue;
        const char* q = p + key.size();
        if (q < end && isWordCharacter(*q))
            continue;
        if (energyAfter(std::string_view(q, static_cast<std::size_t>(end - q)), "", hartree))
            return true;
    }
    return false;
}

// One frame's count, comment and atoms. Returns ReadSuccess with cut set when the file ends
// inside the frame.
int readXyzFrame(LineReader& lines, TMolecule& molecule, long long count, double& energy, bool& cut,
                 ReadReport& report) {
    if (const int code = allocateAtoms(molecule, count, report, lines.lineNumber()))
        return code;
    lines.next();
    cut = lines.pastEnd();
    if (cut)
        return ReadSuccess;
    energy = TFrames::kNoEnergy;
    xyzCommentEnergy(lines.text(), energy);
    for (std::size_t n = 0; n < molecule.Atoms.size(); ++n) {
        lines.next();
        cut = lines.pastEnd();
        if (cut)
            return ReadSuccess;
        if (text::trim(lines.view()).empty())
            return report.fail(ReadBadFormat, "A blank line where an atom should be",
                               lines.lineNumber());
        readXyzAtom(lines.view(), molecule.Atoms[n]);
    }
    return ReadSuccess;
}

} // namespace

bool xyzCommentEnergy(const char* comment, double& hartree) {
    const std::string_view line(comment);
    const std::string_view t = text::trim(line);
    double bare = 0.0;
    if (!t.empty() && scanHartree(t.data(), t.data() + t.size(), bare) == t.data() + t.size()) {
        hartree = bare;
        return true;
    }
    const char* end = line.data() + line.size();
    for (const char* p = line.data(); p < end; ++p)
        if ((p == line.data() || !isWordCharacter(p[-1])) && keyedEnergy(p, end, hartree))
            return true;
    return false;
}

int ReadXYZFrames(TFrames& frames, std::istream& in, ReadReport& report) {
    LineReader lines(in, kXyzLineBuffer, LineReader::LongLines::Drop);
    TMolecule molecule;
    for (;;) {
        lines.next();
        if (lines.pastEnd())
            break;
        if (frames.count() > 0 && text::trim(lines.view()).empty())
            continue;
        long long count = 0;
        if (!text::Scanner(lines.view()).integer(count)) {
            if (frames.count() == 0)
                return report.fail(ReadBadFormat, "No atom count on the first line",
                                   lines.lineNumber());
            frames.Note = "Line " + std::to_string(lines.lineNumber()) +
                          " starts no frame: the text from there on is left out";
            break;
        }
        const long countLine = lines.lineNumber();
        double energy = TFrames::kNoEnergy;
        bool cut = false;
        if (const int code = readXyzFrame(lines, molecule, count, energy, cut, report))
            return code;
        if (cut) {
            if (frames.count() == 0)
                return report.fail(ReadBadFormat, "The file ends inside the frame of line " +
                                                      std::to_string(countLine));
            frames.Note = kLastFrameCut;
            break;
        }
        if (!frames.add(molecule, energy))
            return report.fail(ReadNoMemory, "Not enough memory");
    }
    return ReadSuccess;
}

namespace {

// The coordinate records of one PDB model as they are read.
struct PdbModel {
    TMolecule molecule;
    std::vector<TAtom> atoms;
    std::vector<TAtomName> names;
    bool open = false; // after a "MODEL" record that no "ENDMDL" has closed yet
};

// Ends the model read so far: frame 0 is first itself, a later model of first's atoms shares
// its bonds. False when memory runs out.
bool addPdbModel(TFrames& frames, const TMolecule& first, PdbModel& model) {
    if (model.atoms.empty())
        return true;
    if (frames.count() == 0) {
        model.atoms.clear();
        return frames.add(first);
    }
    TMolecule& m = model.molecule;
    if (!m.allocate(static_cast<int32_t>(model.atoms.size())))
        return false;
    std::copy(model.atoms.begin(), model.atoms.end(), m.Atoms.begin());
    m.Names.swap(model.names);
    m.Bonds.clear();
    m.FileBonds = TFileBonds::None;
    const bool sameAtoms =
        m.Atoms.size() == first.Atoms.size() &&
        std::equal(m.Atoms.begin(), m.Atoms.end(), first.Atoms.begin(),
                   [](const TAtom& a, const TAtom& b) { return a.Element == b.Element; });
    if (sameAtoms && first.FileBonds != TFileBonds::None) {
        m.Bonds = first.Bonds;
        m.FileBonds = first.FileBonds;
    }
    m.nBonds = static_cast<int32_t>(m.Bonds.size());
    model.atoms.clear();
    model.names.clear();
    return frames.add(m);
}

} // namespace

int ReadPDBFrames(TFrames& frames, const TMolecule& first, std::istream& in, ReadReport& report) {
    LineReader lines(in, kPdbLineBuffer, LineReader::LongLines::Drop);
    PdbModel model;
    int32_t firstCount = -1;
    auto endModel = [&] {
        if (firstCount < 0 && !model.atoms.empty())
            firstCount = static_cast<int32_t>(model.atoms.size());
        model.open = false;
        return addPdbModel(frames, first, model);
    };
    bool memory = true;
    do {
        const char* line = lines.next();
        if (isCoordinateRecord(line)) {
            if (model.atoms.size() >= static_cast<std::size_t>(MaxAtoms))
                return report.fail(ReadNoMemory, "A model of more atoms than a molecule holds",
                                   lines.lineNumber());
            model.atoms.emplace_back();
            model.names.emplace_back();
            readPdbAtom(lines.view(), model.atoms.back());
            readPdbNames(lines.view(), model.names.back());
        } else if (isRecord(line, kPdbModel)) {
            memory = endModel();
            model.open = true;
        } else if (isPaddedRecord(lines.view(), kPdbEndModel) ||
                   isPaddedRecord(lines.view(), kPdbEnd)) {
            memory = endModel();
        }
    } while (memory && !lines.atEnd());
    if (memory && !model.atoms.empty()) {
        if (model.open && frames.count() > 0)
            frames.Note = kLastFrameCut;
        else
            memory = endModel();
    }
    if (!memory)
        return report.fail(ReadNoMemory, "Not enough memory");
    // A "MASTER" count over every model reads them all as one structure.
    if (firstCount != first.nAtoms)
        return report.fail(ReadBadFormat, "The models are not the structure read");
    return ReadSuccess;
}

namespace {

int readOpenFile(int type, TMolecule& molecule, std::istream& in, ReadReport& report) {
    if (!isInputType(type))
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
    case InputGaussianOutput:
        return ReadGaussianOutput(molecule, in, report);
    // The small-molecule block.
    case InputMolfile:
        return ReadMolfile(molecule, in, report);
    case InputMOL2:
        return ReadMOL2(molecule, in, report);
    case InputTinkerXYZ:
        return ReadTinkerXYZ(molecule, in, report);
    // End of the small-molecule block.
    case InputMmCIF:
        return ReadMmCIF(molecule, in, report);
    default:
        return readFormat(type, molecule, in, report);
    }
}

} // namespace

namespace {

// Every structure of the open file into frames, after the structure reader's code for it.
int readOpenFileFrames(int type, TMolecule& read, std::istream& in, std::streampos start, int code,
                       ReadReport& report, TFrames& frames) {
    in.clear();
    in.seekg(start);
    if (code == ReadSuccess)
        return readFileFrames(type, read, in, report, frames);
    // An output cut short inside its last geometry opens at the geometry before it.
    if (code == ReadBadFormat && readCutOutputFrames(type, in, read, frames)) {
        report = ReadReport();
        return ReadSuccess;
    }
    return code;
}

int readMoleculeFile(int type, TMolecule& molecule, const char* fileName, ReadReport& report,
                     TFrames* frames) {
    report = ReadReport();
    InputFile in;
    if (!in.open(fileName, &report.Reason))
        return ReadCannotOpen;
    // The file is read into a molecule of its own, which replaces the one given only when the
    // whole read succeeds: a failed read leaves the molecule shown as it is.
    try {
        TMolecule read;
        std::istream& stream = in.stream();
        const std::streampos start = stream.tellg();
        int code = readOpenFile(type, read, stream, report);
        TFrames all;
        if (frames)
            code = readOpenFileFrames(type, read, stream, start, code, report, all);
        code = inputEnding(in, code, report);
        if (code == ReadSuccess) {
            molecule = std::move(read);
            if (frames)
                *frames = std::move(all);
        }
        return code;
    } catch (const std::bad_alloc&) {
        return report.fail(ReadNoMemory, "Not enough memory");
    }
}

} // namespace

int ReadMolecule(int type, TMolecule& molecule, const char* fileName, ReadReport& report) {
    return readMoleculeFile(type, molecule, fileName, report, nullptr);
}

int ReadMolecule(int type, TMolecule& molecule, const char* fileName, ReadReport& report,
                 TFrames& frames) {
    return readMoleculeFile(type, molecule, fileName, report, &frames);
}

int ReadMolecule(int type, TMolecule& molecule, const char* fileName) {
    ReadReport report;
    return ReadMolecule(type, molecule, fileName, report);
}
