#include "readers/filetype.h"

#include <cstring>
#include <fstream>
#include <string_view>

#include "base/text.h"
#include "readers/lines.h"
#include "readers/readxyz.h"

namespace {

constexpr std::size_t kLineBuffer = 256;

// Texts of a Gaussian run's first lines: its banner (the "Entering" line comes first in
// every version, a job script's own lines may stand before it) and its geometry titles.
const char* const kGaussianMarks[] = {
    "Entering Gaussian System",
    "Gaussian, Inc.",
    "Standard orientation:",
    "Input orientation:",
};

// Record names (columns 1-6) that only a PDB file starts lines with, padded with blanks to six
// characters as the format writes them.
const char* const kPdbRecords[] = {
    "HEADER", "OBSLTE", "TITLE ", "SPLIT ", "CAVEAT", "COMPND", "SOURCE", "KEYWDS",
    "EXPDTA", "NUMMDL", "MDLTYP", "AUTHOR", "REVDAT", "SPRSDE", "JRNL  ", "REMARK",
    "DBREF ", "SEQRES", "CRYST1", "ORIGX1", "SCALE1", "MODEL ", "ATOM  ", "HETATM",
    "ANISOU", "TER   ", "ENDMDL", "CONECT", "MASTER",
};

// Columns 1-6 of the line against the record names; a short line reads as padded with
// blanks ("TER" alone on its line).
bool startsWithRecord(const char* line, std::size_t length) {
    char name[7] = "      ";
    std::memcpy(name, line, length < 6 ? length : 6);
    for (const char* record : kPdbRecords)
        if (std::strcmp(name, record) == 0)
            return true;
    return false;
}

bool hasGaussianMark(const char* line) {
    for (const char* mark : kGaussianMarks)
        if (std::strstr(line, mark))
            return true;
    return false;
}

// The atom count that starts an XYZ file, blanks before it allowed as ReadXYZ allows them.
bool startsWithCount(const char* line, std::size_t length) {
    long long count = -1;
    return text::Scanner(std::string_view(line, length)).integer(count) && count >= 0;
}

} // namespace

int InputTypeOf(std::istream& in) {
    LineReader lines(in, kLineBuffer);
    bool pdb = false;
    bool xyz = false;
    for (int i = 0; i < kTypeLines; ++i) {
        const char* line = lines.next();
        if (hasGaussianMark(line))
            return InputGaussianOutput;
        pdb = pdb || startsWithRecord(line, lines.length());
        xyz = xyz || (i == 0 && startsWithCount(line, lines.length()));
        if (lines.atEnd())
            break;
    }
    if (pdb)
        return InputPDB;
    return xyz ? InputXYZ : kNoInputType;
}

int InputTypeOfFile(const char* fileName) {
    std::ifstream in;
    if (!openRegularFile(fileName, in))
        return kNoInputType;
    return InputTypeOf(in);
}
