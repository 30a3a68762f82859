#include "readers/readxyz.h"

#include <array>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include "model/chemistr.h"
#include "model/molecule.h"
#include "readers/gaussian.h"
#include "readers/lines.h"

namespace {

// Line buffers of the three readers; a line holds one character less.
constexpr std::size_t XyzLineBuffer = 129;
constexpr std::size_t PdbLineBuffer = 81;
constexpr std::size_t GaussianLineBuffer = 256;

// Element number of a symbol that matches no table entry.
constexpr int16_t UnknownElement = 104;

// PDB records and their fixed columns (1-based, inclusive).
constexpr const char* PdbMaster = "MASTER";
constexpr const char* PdbAtom = "ATOM  ";
constexpr const char* PdbHetatm = "HETATM";
constexpr int PdbRecordWidth = 6;     // columns 1-6: record name
constexpr int PdbCountColumn = 52;    // "MASTER" columns 52-57: number of coordinate records
constexpr int PdbCountWidth = 6;      //   (readPdb says why 52 and not 51)
constexpr int PdbElementColumn = 13;  // columns 13-14: element, the start of the atom name
constexpr int PdbElementWidth = 2;    //
constexpr int PdbXColumn = 31;        // columns 31-38, 39-46, 47-54: x, y, z in angstrom
constexpr int PdbCoordinateWidth = 8; //

// Gaussian geometry tables, recognised by comparing whole lines.
constexpr const char* GaussianTitle = "                   Standard orientation:";
constexpr const char* GaussianRule = " ----------------------------------------------------------";
constexpr int GaussianHeaderLines = 4;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
char toUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char toLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
const char* skipSpace(const char* p) {
    while (isSpace(*p))
        ++p;
    return p;
}

// Symbols of one capital and at most one small letter, mapped to the first table entry that
// holds them; the symbols never change, so the map is built once.
class SymbolIndex {
public:
    SymbolIndex() {
        index_.fill(UnknownElement);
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
    return UnknownElement;
}

// Integer after optional white space: optional sign, then at least one digit. Values beyond
// the range of long long are held at its limit. Returns the end, or nullptr when there is none.
const char* parseInteger(const char* p, long long& value) {
    p = skipSpace(p);
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (!isDigit(*p))
        return nullptr;
    constexpr long long limit = std::numeric_limits<long long>::max() / 10 - 1;
    long long v = 0;
    for (; isDigit(*p); ++p)
        if (v < limit)
            v = v * 10 + (*p - '0');
    value = negative ? -v : v;
    return p;
}

// Decimal real after optional white space: optional sign, digits with an optional decimal
// point, optional exponent; at least one digit before the exponent. Nothing else is accepted
// (no "inf", "nan" or hexadecimal forms), and the conversion does not depend on the locale.
// A value beyond the float range becomes the largest float of its sign, one too small for it
// becomes 0. Returns the end, or nullptr when no real starts here.
const char* parseReal(const char* p, float& value) {
    p = skipSpace(p);
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    const char* first = p;
    // Roughly the decimal exponent of the value, kept only to tell overflow from underflow.
    long magnitude = 0;
    bool significant = false;
    int digits = 0;
    for (; isDigit(*p); ++p, ++digits) {
        significant = significant || *p != '0';
        if (significant)
            ++magnitude;
    }
    if (*p == '.') {
        for (++p; isDigit(*p); ++p, ++digits) {
            if (!significant) {
                significant = *p != '0';
                --magnitude;
            }
        }
    }
    if (digits == 0)
        return nullptr;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        const bool negativeExponent = *e == '-';
        if (*e == '+' || *e == '-')
            ++e;
        if (isDigit(*e)) {
            long exponent = 0;
            for (; isDigit(*e); ++e)
                if (exponent < 100000)
                    exponent = exponent * 10 + (*e - '0');
            magnitude += negativeExponent ? -exponent : exponent;
            p = e;
        }
    }
    float v = 0.0f;
    const std::from_chars_result r = std::from_chars(first, p, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range)
        v = magnitude > 0 ? std::numeric_limits<float>::max() : 0.0f;
    value = negative ? -v : v;
    return p;
}

// x, y and z from the rest of a line, each after optional white space; a value that cannot be
// extracted leaves it and the following coordinates at 0.
void readCoordinates(const char* p, TAtom& atom) {
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    for (float& v : xyz)
        if (!(p = parseReal(p, v)))
            break;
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
    return std::strncmp(line, name, PdbRecordWidth) == 0;
}

int clampCount(long long count) {
    if (count < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (count > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(count);
}

// One atom line of an XYZ file: a token of letters and digits (symbol or element number) and
// up to three reals.
void readXyzAtom(const char* p, TAtom& atom) {
    std::memset(atom.Label, 0, sizeof atom.Label);
    p = skipSpace(p);
    const char* token = p;
    while (isLetter(*p) || isDigit(*p))
        ++p;
    const std::size_t length = static_cast<std::size_t>(p - token);
    std::memcpy(atom.Label, token, length < 6 ? length : 6);
    // The character that ends the token goes with it, so in "C-1.5 0 0" x is 1.5.
    if (*p != '\0')
        ++p;
    atom.Element = ElementFromSymbol(atom.Label);
    if (isDigit(atom.Label[0]))
        std::memset(atom.Label, 0, sizeof atom.Label);
    readCoordinates(p, atom);
}

int readXyz(TMolecule& molecule, std::istream& in) {
    LineReader lines(in, XyzLineBuffer);
    long long count = 0;
    if (!parseInteger(lines.next(), count))
        return ReadBadFormat;
    if (!molecule.allocate(clampCount(count)))
        return ReadNoMemory;
    lines.next();
    std::memset(molecule.Title, 0, sizeof molecule.Title);
    std::memcpy(molecule.Title, lines.text(), lines.length());
    // Atom lines missing at the end of the file read as empty lines: element 0 at the origin.
    for (TAtom& atom : molecule.Atoms)
        readXyzAtom(lines.next(), atom);
    return ReadSuccess;
}

// One "ATOM  " or "HETATM" record.
void readPdbAtom(const char* line, TAtom& atom) {
    const std::size_t length = std::strlen(line);
    char field[PdbCoordinateWidth + 1];
    copyField(line, length, PdbElementColumn, PdbElementWidth, field);
    atom.Element = ElementFromSymbol(field);
    std::memset(atom.Label, 0, sizeof atom.Label);
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 3; ++k) {
        copyField(line, length, PdbXColumn + k * PdbCoordinateWidth, PdbCoordinateWidth, field);
        parseReal(field, xyz[k]);
    }
    atom.x = xyz[0];
    atom.y = xyz[1];
    atom.z = xyz[2];
}

int readPdb(TMolecule& molecule, std::istream& in) {
    LineReader lines(in, PdbLineBuffer);
    for (;;) {
        if (isRecord(lines.next(), PdbMaster))
            break;
        if (lines.atEnd())
            return ReadNoMaster;
    }
    // A standard "MASTER" record right-justifies the coordinate count in columns 51-55, with
    // the TER count after it in 56-60; reading 52-57 gives the right count up to 9999 records
    // while there are fewer than 1000 TER records.
    char field[PdbCountWidth + 1];
    copyField(lines.text(), lines.length(), PdbCountColumn, PdbCountWidth, field);
    long long count = 0; // no digits give 0
    parseInteger(field, count);
    if (!molecule.allocate(clampCount(count)))
        return ReadNoMemory;
    if (!lines.rewind())
        return ReadBadFormat;

    const int expected = molecule.nAtoms;
    int n = 0; // records seen, held at expected + 1 once there are too many
    do {
        const char* line = lines.next();
        if (!isRecord(line, PdbAtom) && !isRecord(line, PdbHetatm))
            continue;
        if (n < expected)
            readPdbAtom(line, molecule.Atoms[static_cast<std::size_t>(n)]);
        if (n <= expected)
            ++n;
    } while (!lines.atEnd());
    return n == expected ? ReadSuccess : ReadCountDiffers;
}

// One atom line of a geometry table: center number, atomic number, x, y, z. False when the
// center number is missing or differs from number.
bool readGaussianAtom(const char* p, int number, TAtom& atom) {
    long long center = 0;
    p = parseInteger(p, center);
    if (!p || center != number)
        return false;
    std::memset(atom.Label, 0, sizeof atom.Label);
    atom.Element = 0;
    atom.x = atom.y = atom.z = 0.0f;
    long long element = 0;
    p = parseInteger(p, element);
    // An atomic number beyond 16 bits cannot be held; it reads like a missing one.
    if (!p || element < std::numeric_limits<int16_t>::min() ||
        element > std::numeric_limits<int16_t>::max())
        return true;
    atom.Element = static_cast<int16_t>(element);
    readCoordinates(p, atom);
    return true;
}

// The geometry tables as documented: center number, atomic number, x, y, z per line. The
// atom array is sized from the first table; the last table is kept.
int readGaussianStandardOrientation(TMolecule& molecule, std::istream& in) {
    LineReader lines(in, GaussianLineBuffer);
    // First pass: count the atom lines of the first table.
    for (;;) {
        lines.next();
        const bool title = lines.is(GaussianTitle);
        // A title that ends the file without a line end is the end of the file too.
        if (lines.atEnd())
            return ReadBadFormat;
        if (title)
            break;
    }
    for (int k = 0; k <= GaussianHeaderLines; ++k)
        lines.next();
    int count = 0;
    do {
        if (++count > std::numeric_limits<int16_t>::max())
            return ReadNoMemory;
        lines.next();
    } while (!lines.is(GaussianRule) && !lines.atEnd());
    if (!lines.rewind())
        return ReadBadFormat;
    if (!molecule.allocate(count))
        return ReadNoMemory;

    // Second pass: every table in turn restarts at atom 0.
    for (;;) {
        lines.next();
        if (!lines.is(GaussianTitle)) {
            if (lines.atEnd()) {
                // The last table may be smaller than the first.
                molecule.Atoms.resize(static_cast<std::size_t>(molecule.nAtoms));
                return ReadSuccess;
            }
            continue;
        }
        for (int k = 0; k <= GaussianHeaderLines; ++k)
            lines.next();
        int n = 0;
        for (;;) {
            // A table that ends with the file, or has more atoms than the first one (an
            // output holding several molecules), is inconsistent.
            if (lines.atEnd() || n == count)
                return ReadBadFormat;
            TAtom& atom = molecule.Atoms[static_cast<std::size_t>(n)];
            ++n;
            molecule.nAtoms = static_cast<int16_t>(n);
            if (!readGaussianAtom(lines.text(), n, atom))
                return ReadBadFormat;
            lines.next();
            if (lines.is(GaussianRule))
                break;
        }
    }
}

} // namespace

int16_t ElementFromSymbol(const char* text) {
    if (!text)
        return 0;
    if (isDigit(text[0])) {
        uint16_t v = 0; // cut to 16 bits
        for (const char* p = text; isDigit(*p); ++p)
            v = static_cast<uint16_t>(v * 10u + static_cast<unsigned>(*p - '0'));
        return static_cast<int16_t>(v);
    }
    char symbol[3] = {'\0', '\0', '\0'};
    if (isLetter(text[0])) {
        symbol[0] = toUpper(text[0]);
        if (isLetter(text[1]))
            symbol[1] = toLower(text[1]);
    } else if (isSpace(text[0])) {
        symbol[0] = toUpper(text[1]);
    }
    return lookupSymbol(symbol);
}

int ReadXYZ(TMolecule& molecule, std::istream& in) {
    const int code = readXyz(molecule, in);
    if (code != ReadSuccess)
        molecule.release();
    return code;
}

int ReadPDB(TMolecule& molecule, std::istream& in) {
    const int code = readPdb(molecule, in);
    if (code != ReadSuccess)
        molecule.release();
    return code;
}

int ReadGaussianOutput(TMolecule& molecule, std::istream& in) {
    const std::streampos start = in.tellg();
    int code = readGaussianStandardOrientation(molecule, in);
    if (code == ReadBadFormat) {
        // Current Gaussian versions print their geometry blocks differently.
        in.clear();
        in.seekg(start);
        code = ReadGaussianCurrentGeometry(molecule, in);
    }
    if (code != ReadSuccess)
        molecule.release();
    return code;
}

int ReadMolecule(int type, TMolecule& molecule, const char* fileName) {
    if (!fileName)
        return ReadCannotOpen;
    // Only a regular file is read. A folder opens on some systems but holds no text, and a
    // device or pipe (/dev/zero, a FIFO) could block or never end; each counts as a file that
    // cannot be opened, so the molecule shown stays.
    std::error_code error;
    const auto status = std::filesystem::status(fileName, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return ReadCannotOpen;
    std::ifstream in(fileName);
    if (!in.is_open())
        return ReadCannotOpen;
    molecule.release();
    switch (type) {
    case InputXYZ:
        return ReadXYZ(molecule, in);
    case InputPDB:
        return ReadPDB(molecule, in);
    case InputGaussianOutput:
        return ReadGaussianOutput(molecule, in);
    default:
        return ReadBadFormat;
    }
}
