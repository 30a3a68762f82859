// Reader dispatch, and the example files shipped with the program.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "model/molecule.h"
#include "readers/readvibr.h"
#include "readers/readxyz.h"

namespace {

const std::string Data = KELVANE_TEST_DATA;
const std::string Examples = std::string(KELVANE_SOURCE_DIR) + "/examples";

// A molecule that a failed open must keep.
void loadWater(TMolecule& m) {
    ASSERT_EQ(ReadMolecule(InputXYZ, m, (Data + "/xyz_crlf_water.xyz").c_str()), 0);
    m.GenerateBonds();
    ASSERT_EQ(m.nAtoms, 3);
}

TEST(ReadMolecule, FileThatCannotBeOpenedKeepsTheMolecule) {
    TMolecule m;
    loadWater(m);
    const int bonds = m.nBonds;
    // A folder, and a device that would never end, are no files to read.
    for (const std::string& name :
         {Data + "/no-such-file.xyz", Data, std::string(), std::string("/dev/zero")}) {
        EXPECT_EQ(ReadMolecule(InputXYZ, m, name.c_str()), 2) << name;
        EXPECT_EQ(m.nAtoms, 3);
        EXPECT_EQ(m.Atoms.size(), 3u);
        EXPECT_EQ(m.nBonds, bonds);
        EXPECT_EQ(m.Atoms[0].Element, 8);
    }
    EXPECT_EQ(ReadMolecule(InputXYZ, m, nullptr), 2);
    EXPECT_EQ(m.nAtoms, 3);
}

TEST(ReadMolecule, OnceTheFileIsOpenAFailureLeavesNothing) {
    struct Case {
        int type;
        int code;
    } cases[] = {
        {3, 4},  // no such input type
        {-1, 4}, //
        {InputPDB, 3},
        {InputGaussianOutput, 4},
    };
    for (const Case& c : cases) {
        TMolecule m;
        loadWater(m);
        EXPECT_EQ(ReadMolecule(c.type, m, (Data + "/xyz_crlf_water.xyz").c_str()), c.code)
            << c.type;
        EXPECT_EQ(m.nAtoms, 0);
        EXPECT_EQ(m.nBonds, 0);
        EXPECT_TRUE(m.Atoms.empty());
        EXPECT_TRUE(m.Bonds.empty());
    }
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
