#include "readers/filetype.h"

#include <cstring>
#include <fstream>
#include <string_view>

#include "readers/lines.h"
#include "readers/readxyz.h"
#include "readers/text.h"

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

// The banner of an ORCA output (every version since 2.x), anywhere in a line.
const char* const kOrcaMarks[] = {
    "* O   R   C   A *",
};

// The banners of other programs' outputs, anywhere in a line of the first ones.
struct Banner {
    const char* Text;
    int Type;
};
const Banner kBanners[] = {
    {"Welcome to Q-Chem", InputQChemOutput},
    {"Psi4: An Open-Source Ab Initio Electronic Structure Package", InputPsi4Output},
    {"GAMESS VERSION =", InputGamessOutput},
    {"Firefly version", InputGamessOutput},
    {"Northwest Computational Chemistry Package (NWChem)", InputNWChemOutput},
};

int bannerType(const char* line) {
    for (const Banner& banner : kBanners)
        if (std::strstr(line, banner.Text))
            return banner.Type;
    return kNoInputType;
}

// The first tag of a format: its first line that is not blank starts with it (blanks before it
// allowed), compared without regard to case.
struct FirstTag {
    std::string_view Tag;
    int Type;
};
const FirstTag kFirstTags[] = {
    {"$orca_hessian_file", InputOrcaHessian},
    {"[Molden Format]", InputMolden},
};

// A formatted checkpoint has no banner: its third line (after the title and the job line) is
// the first section header, "Number of atoms" with the type I in column 44.
constexpr int kFchkHeaderLine = 3;
constexpr std::string_view kFchkAtomCount = "Number of atoms";
constexpr std::size_t kFchkTypeColumn = 43;

bool hasOrcaMark(const char* line) {
    for (const char* mark : kOrcaMarks)
        if (std::strstr(line, mark))
            return true;
    return false;
}

int firstTagType(std::string_view line) {
    const std::string_view t = text::trim(line);
    for (const FirstTag& tag : kFirstTags)
        if (t.size() >= tag.Tag.size() && text::equalNoCase(t.substr(0, tag.Tag.size()), tag.Tag))
            return tag.Type;
    return kNoInputType;
}

bool isFchkHeader(std::string_view line) {
    return line.size() > kFchkTypeColumn &&
           line.substr(0, kFchkAtomCount.size()) == kFchkAtomCount && line[kFchkTypeColumn] == 'I';
}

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
    bool tagged = false; // the first line that is not blank has been looked at
    for (int i = 0; i < kTypeLines; ++i) {
        const char* line = lines.next();
        if (!tagged && !text::trim(lines.view()).empty()) {
            tagged = true;
            if (const int type = firstTagType(lines.view()); type != kNoInputType)
                return type;
        }
        if (i + 1 == kFchkHeaderLine && isFchkHeader(lines.view()))
            return InputGaussianFchk;
        if (hasOrcaMark(line))
            return InputOrcaOutput;
        if (const int type = bannerType(line); type != kNoInputType)
            return type;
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
