// Reader dispatch, and the example files shipped with the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "model/molecule.h"
#include "readers/readvibr.h"
#include "readers/readxyz.h"

namespace {

const std::string Data = KELVANE_TEST_DATA;
const std::string Examples = std::string(KELVANE_SOURCE_DIR) + "/examples";

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string WriteTemp(const std::string& name, const std::string& bytes) {
    const std::string path = testing::TempDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// A molecule that a failed open must keep.
void loadWater(TMolecule& m) {
    ASSERT_EQ(ReadMolecule(InputXYZ, m, (Data + "/xyz_crlf_water.xyz").c_str()), 0);
    m.GenerateBonds();
    ASSERT_EQ(m.nAtoms, 3);
}

TEST(ReadMolecule, FileThatCannotBeOpenedKeepsTheMoleculeAndSaysWhy) {
    TMolecule m;
    loadWater(m);
    const int bonds = m.nBonds;
    // A folder, and a device that would never end, are no files to read.
    const struct Case {
        std::string name;
        const char* reason;
    } cases[] = {
        {Data + "/no-such-file.xyz", "No such file or directory"},
        {Data + "/xyz_crlf_water.xyz/water.xyz", "Not a directory"},
        {Data, "Is a directory"},
        {std::string(), "No such file or directory"},
        {"/dev/zero", "Not a regular file"},
    };
    for (const Case& c : cases) {
        ReadReport report;
        EXPECT_EQ(ReadMolecule(InputXYZ, m, c.name.c_str(), report), 2) << c.name;
        EXPECT_EQ(report.text(), c.reason) << c.name;
        EXPECT_EQ(m.nAtoms, 3);
        EXPECT_EQ(m.Atoms.size(), 3u);
        EXPECT_EQ(m.nBonds, bonds);
        EXPECT_EQ(m.Atoms[0].Element, 8);
    }
    EXPECT_EQ(ReadMolecule(InputXYZ, m, nullptr), 2);
    EXPECT_EQ(m.nAtoms, 3);
}

TEST(ReadMolecule, AFileWithoutReadPermissionGivesTheSystemsReason) {
    const std::string name = testing::TempDir() + "/unreadable.xyz";
    std::ofstream(name) << "1\nt\nC 0 0 0\n";
    std::filesystem::permissions(name, std::filesystem::perms::none);
    if (std::ifstream(name).is_open()) {
        std::filesystem::remove(name);
        GTEST_SKIP() << "this user reads files without permission";
    }
    TMolecule m;
    ReadReport report;
    EXPECT_EQ(ReadMolecule(InputXYZ, m, name.c_str(), report), 2);
    EXPECT_EQ(report.text(), "Permission denied");
    std::filesystem::remove(name);
}

TEST(ReadMolecule, AFailedReadLeavesTheMoleculeAsItWas) {
    const std::string water = Data + "/xyz_crlf_water.xyz";
    // Water saved as UTF-16 without a byte-order mark: every other byte is NUL.
    std::string utf16;
    for (char c : ReadAll(water)) {
        utf16 += c;
        utf16 += '\0';
    }
    const std::string utf16Water = WriteTemp("utf16-water.xyz", utf16);
    const char nulText[] = "1\nt\nC 0\0 0 0\n";
    const std::string nulLater =
        WriteTemp("nul-line-3.xyz", std::string(nulText, sizeof nulText - 1));
    const std::string noTable = "No geometry table (\"Standard orientation:\", \"Input "
                                "orientation:\" or \"Z-Matrix orientation:\")";
    struct Case {
        int type;
        std::string file;
        int code;
        std::string reason;
    } cases[] = {
        {InputTypeCount, water, 4, "Unknown input type 11"},
        {-1, water, 4, "Unknown input type -1"},
        {InputPDB, water, 3, "No \"ATOM\" or \"HETATM\" records"},
        {InputGaussianOutput, water, 4, noTable},
        {InputXYZ, utf16Water, 4, "The file is not text: it holds NUL bytes (line 1)"},
        {InputPDB, utf16Water, 4, "The file is not text: it holds NUL bytes (line 1)"},
        {InputXYZ, nulLater, 4, "The file is not text: it holds NUL bytes (line 3)"},
    };
    for (const Case& c : cases) {
        TMolecule m;
        loadWater(m);
        const TAtom first = m.Atoms[0];
        ReadReport report;
        EXPECT_EQ(ReadMolecule(c.type, m, c.file.c_str(), report), c.code) << c.reason;
        EXPECT_EQ(report.text(), c.reason);
        EXPECT_EQ(m.nAtoms, 3) << c.reason;
        ASSERT_EQ(m.Atoms.size(), 3u) << c.reason;
        EXPECT_EQ(m.nBonds, 2) << c.reason;
        EXPECT_EQ(m.Bonds.size(), 2u) << c.reason;
        EXPECT_EQ(m.Atoms[0].Element, first.Element) << c.reason;
        EXPECT_EQ(m.Atoms[0].z, first.z) << c.reason;
    }
}

TEST(ReadMolecule, ASuccessReplacesTheMoleculeAndReportsNothing) {
    TMolecule m;
    loadWater(m);
    ReadReport report;
    report.fail(ReadBadFormat, "left from before", 7);
    ASSERT_EQ(ReadMolecule(InputPDB, m, (Examples + "/tripeptide.ent").c_str(), report), 0);
    EXPECT_EQ(m.nAtoms, 18);
    EXPECT_EQ(m.nBonds, 0);
    EXPECT_EQ(report.text(), "");
    EXPECT_EQ(report.Line, 0);
}

TEST(ReadMolecule, ExampleFilesLoad) {
    struct Case {
        const char* file;
        int type;
        int atoms;
        int firstElement;
    } cases[] = {
        {"water.xyz", InputXYZ, 3, 8},
        {"benzene.xyz", InputXYZ, 12, 6},
        {"tripeptide.ent", InputPDB, 18, 7},
        {"formaldehyde-opt.out", InputGaussianOutput, 4, 6},
    };
    for (const Case& c : cases) {
        TMolecule m;
        EXPECT_EQ(ReadMolecule(c.type, m, (Examples + "/" + c.file).c_str()), 0) << c.file;
        EXPECT_EQ(m.nAtoms, c.atoms) << c.file;
        ASSERT_EQ(m.Atoms.size(), static_cast<size_t>(c.atoms)) << c.file;
        EXPECT_EQ(m.Atoms[0].Element, c.firstElement) << c.file;
    }
}

TEST(ReadMolecule, OptimisationOutputGivesTheFinalGeometry) {
    TMolecule m;
    ASSERT_EQ(ReadMolecule(InputGaussianOutput, m, (Examples + "/formaldehyde-opt.out").c_str()),
              0);
    const int elements[] = {6, 8, 1, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m.Atoms[i].Element, elements[i]);
    // The last table has C=O 1.1884 A.
    EXPECT_NEAR(m.Atoms[1].z - m.Atoms[0].z, 1.1884, 1e-5);
}

TEST(ReadMolecule, AByteOrderMarkAtTheStartIsSkipped) {
    // Editors on some systems save text with a UTF-8 byte-order mark in front.
    struct Case {
        const char* file;
        int type;
        int atoms;
        int firstElement;
    } cases[] = {
        {"xyz_crlf_water.xyz", InputXYZ, 3, 8},
        {"pdb_no_master.pdb", InputPDB, 8, 7},
        {"pdb_nmr_models.pdb", InputPDB, 3, 8},
        {"g16_water_freq.log", InputGaussianOutput, 3, 8},
        {"g16_water_g98.log", InputGaussianOutput, 3, 8},
        {"vib_water.out", InputGaussianOutput, 3, 8},
    };
    for (const Case& c : cases) {
        std::ifstream in(Data + "/" + c.file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        const std::string marked = testing::TempDir() + "/bom-" + c.file;
        std::ofstream(marked, std::ios::binary) << "\xEF\xBB\xBF" << text;
        TMolecule m;
        ASSERT_EQ(ReadMolecule(c.type, m, marked.c_str()), 0) << c.file;
        EXPECT_EQ(m.nAtoms, c.atoms) << c.file;
        EXPECT_EQ(m.Atoms[0].Element, c.firstElement) << c.file;
        if (c.type == InputGaussianOutput) {
            TVibration v;
            EXPECT_EQ(ReadFrequencies(c.type, v, m, marked.c_str()), 0) << c.file;
            EXPECT_EQ(v.nModes, 3) << c.file;
        }
    }
}

} // namespace
