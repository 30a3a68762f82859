#include "readers/filetype.h"

#include <cstring>
#include <string_view>

#include "base/text.h"
#include "readers/input.h"
#include "readers/lines.h"
#include "readers/readxyz.h"
#include "readers/tinker.h"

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

// A CIF file starts with its first data block, "data_" and the block's name (either case),
// after comments ("#") and blank lines.
constexpr std::string_view kCifData = "data_";

bool isCifStart(std::string_view line) {
    const std::string_view t = text::trim(line);
    return t.size() > kCifData.size() && text::equalNoCase(t.substr(0, kCifData.size()), kCifData);
}

bool isCifComment(std::string_view line) {
    const std::string_view t = text::trim(line);
    return t.empty() || t[0] == '#';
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

// Small-molecule formats. An MDL molfile's counts line (line 4) names its version in columns
// 35-39; the first record of an SD file is such a molfile. A MOL2 file's records start with
// their tag, after comments perhaps.
constexpr int kMolfileCountsLine = 4;
const char* const kMolfileVersions[] = {"V2000", "V3000"};
constexpr std::size_t kMolfileVersionColumn = 35;
constexpr std::string_view kMol2Tag = "@<TRIPOS>MOLECULE";

// The counts line of a molfile: the version at column 35 or, where a writer shifted the
// columns, ending the line.
bool isMolfileCounts(std::string_view line) {
    const std::string_view trimmed = text::trim(line);
    for (const char* version : kMolfileVersions) {
        const std::string_view v(version);
        if ((line.size() >= kMolfileVersionColumn &&
             line.substr(kMolfileVersionColumn - 1, v.size()) == v) ||
            (trimmed.size() > v.size() && trimmed.substr(trimmed.size() - v.size()) == v))
            return true;
    }
    return false;
}

// Tinker XYZ: the count and a title on the first line, then (after a periodic box line
// perhaps) atom lines numbered 1, 2, 3, ... with a name, x, y, z, a type and bonded atoms
// within the count. A plain XYZ file's second line is its title and its atoms start with a
// symbol or an element number followed by x: every atom line among the first lines must have
// the Tinker layout, so no plain XYZ file is taken for one.
class TinkerLayout {
public:
    // Line i (0-based) of the file.
    void see(int i, std::string_view line) {
        if (i == 0) {
            text::Scanner s(line);
            possible_ = s.integer(count_) && count_ > 0;
            return;
        }
        if (!possible_ || atoms_ >= count_)
            return;
        if (i == 1 && atoms_ == 0 && isTinkerBoxLine(line))
            return;
        possible_ = isTinkerAtomLine(line, atoms_ + 1, count_);
        atoms_ += possible_ ? 1 : 0;
    }
    bool matches() const { return possible_ && atoms_ > 0; }

private:
    long long count_ = 0;
    long long atoms_ = 0; // atom lines seen
    bool possible_ = false;
};

// The atom count that starts an XYZ file, blanks before it allowed as ReadXYZ allows them.
bool startsWithCount(const char* line, std::size_t length) {
    long long count = -1;
    return text::Scanner(std::string_view(line, length)).integer(count) && count >= 0;
}

} // namespace

int inputTypeOf(std::istream& in) {
    LineReader lines(in, kLineBuffer);
    bool pdb = false;
    bool xyz = false;
    bool tagged = false;    // the first line that is not blank has been looked at
    bool cifTagged = false; // the first line that is no comment has been looked at
    TinkerLayout tinker;
    for (int i = 0; i < kTypeLines; ++i) {
        const char* line = lines.next();
        if (!tagged && !text::trim(lines.view()).empty()) {
            tagged = true;
            if (const int type = firstTagType(lines.view()); type != kNoInputType)
                return type;
        }
        if (!cifTagged && !isCifComment(lines.view())) {
            cifTagged = true;
            if (isCifStart(lines.view()))
                return InputMmCIF;
        }
        if (i + 1 == kFchkHeaderLine && isFchkHeader(lines.view()))
            return InputGaussianFchk;
        if (hasOrcaMark(line))
            return InputOrcaOutput;
        if (const int type = bannerType(line); type != kNoInputType)
            return type;
        if (hasGaussianMark(line))
            return InputGaussianOutput;
        if (i + 1 == kMolfileCountsLine && isMolfileCounts(lines.view()))
            return InputMolfile;
        if (lines.view().substr(0, kMol2Tag.size()) == kMol2Tag)
            return InputMOL2;
        pdb = pdb || startsWithRecord(line, lines.length());
        xyz = xyz || (i == 0 && startsWithCount(line, lines.length()));
        tinker.see(i, lines.view());
        if (lines.atEnd())
            break;
    }
    if (pdb)
        return InputPDB;
    if (xyz && tinker.matches())
        return InputTinkerXYZ;
    return xyz ? InputXYZ : kNoInputType;
}

int inputTypeOfFile(const char* fileName) {
    InputFile in;
    if (!in.open(fileName))
        return kNoInputType;
    return inputTypeOf(in.stream());
}
