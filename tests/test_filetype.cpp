// The input type a file's first lines show.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "readers/filetype.h"
#include "readers/readxyz.h"

namespace {

// Each text becomes a stream of its own, goes through inputTypeOf and is compared with the
// expected type. Many rows are near misses of another format, so a rule that accepts too much for
// one format shows up as a wrong type in the row of another.
TEST(InputType, ComesFromTheFirstLines) {
    struct Case {
        const char* what;
        std::string text;
        int type;
    };
    const std::string banner = " Entering Gaussian System, Link 0=g16\n Initial command:\n";
    // kTypeLines + 5 empty lines put the banner beyond the lines that count, so the row built from
    // this text expects no type. The parentheses matter: in braces the two values would be taken
    // as an initializer list of characters.
    const std::string manyBlank(kTypeLines + 5, '\n');
    // The byte-order mark is a literal of its own because a hex escape takes every hex digit that
    // follows, so the count 1 would otherwise join \xBF. With a count of 2, atom lines numbered 1
    // and 2 and bonded to each other give Tinker, while lines numbered 2 then 1, or a bond to atom
    // 3, give plain XYZ. One molfile starts with a number and has a PDB record on its third line,
    // yet the counts line on the fourth decides.
    const Case cases[] = {
        {"xyz", "3\nwater\nO 0 0 0\nH 1 0 0\nH 0 1 0\n", InputXYZ},
        {"xyz count after blanks, crlf", "  12\r\nbenzene\r\n", InputXYZ},
        {"xyz count and a byte-order mark",
         "\xEF\xBB\xBF"
         "1\n\nHe 0 0 0\n",
         InputXYZ},
        {"empty", "", kNoInputType},
        {"a text of another kind", "Notes on the water run\n3 atoms\n", kNoInputType},
        {"a negative count", "-3\nwater\n", kNoInputType},
        {"the count on the second line", "\n3\nwater\n", kNoInputType},
        {"gaussian banner", banner + " Copyright (c) 1988\n", InputGaussianOutput},
        {"job script lines before the banner", "Job Start Time: Tue\nSLURM Job ID: 1\n" + banner,
         InputGaussianOutput},
        {"copyright line only", "            Gaussian, Inc.  All Rights Reserved.\n",
         InputGaussianOutput},
        {"orientation title, crlf", "junk\r\n                         Standard orientation:\r\n",
         InputGaussianOutput},
        {"input orientation", "                          Input orientation:\n",
         InputGaussianOutput},
        {"pdb header", "HEADER    PLANT PROTEIN                           30-APR-81   1CRN\n",
         InputPDB},
        {"pdb atoms only",
         "ATOM      1  N   THR A   1      17.047  14.099   3.625  1.00 13.79           N\n",
         InputPDB},
        {"pdb cryst1 after remarks", "REMARK   1\nCRYST1   40.960   18.650   22.520\n", InputPDB},
        {"pdb hetatm", "HETATM    1  O   HOH     1       0.000   0.000   0.000\nEND\n", InputPDB},
        {"TER alone", "TER\n", InputPDB},
        {"ATOM without its blanks is no record", "3\nATOMS\nC 0 0 0\n", InputXYZ},
        {"an xyz title that names Gaussian", "1\nfrom a Gaussian run\nC 0 0 0\n", InputXYZ},
        {"marks past the first lines", manyBlank + banner, kNoInputType},
        {"molfile V2000",
         "water\n  program\n\n  3  2  0  0  0  0  0  0  0  0999 V2000\n    0.0000    0.0000",
         InputMolfile},
        {"molfile V3000, crlf", "ethene\r\n\r\n\r\n  0  0  0     0  0            999 V3000\r\n",
         InputMolfile},
        {"molfile whose name is a number and whose comment is a PDB record",
         "12345\n\nREMARK\n  1  0  0  0  0  0  0  0  0  0999 V2000\n", InputMolfile},
        {"V2000 on another line than the counts line", "V2000\n\n\nnot a counts line\n",
         kNoInputType},
        {"mol2 after comments", "# by hand\n\n@<TRIPOS>MOLECULE\nwater\n 3 2\n", InputMOL2},
        {"tinker", "  2  CO\n  1  C  0.0 0.0 0.0  1  2\n  2  O  0.0 0.0 1.1  2  1\n",
         InputTinkerXYZ},
        {"tinker, its box line, a title on the count line",
         "  1  helium\n 20.0 20.0 20.0 90.0 90.0 90.0\n  1  He  0.0 0.0 0.0  1\n", InputTinkerXYZ},
        // Plain XYZ files keep reading as XYZ, whatever their atom lines hold.
        {"xyz of element numbers", "2\nCO\n6 0.0 0.0 0.0\n8 0.0 0.0 1.1\n", InputXYZ},
        {"xyz whose title looks like a tinker atom line",
         "2\n1 C 0.0 0.0 0.0 1\nC 0.0 0.0 0.0\nO 0.0 0.0 1.1\n", InputXYZ},
        {"tinker-like lines numbered out of turn",
         "2\nCO\n  2  C  0.0 0.0 0.0  1  2\n  1  O  0.0 0.0 1.1  2  1\n", InputXYZ},
        {"tinker-like lines bonded past the count",
         "2  CO\n  1  C  0.0 0.0 0.0  1  3\n  2  O  0.0 0.0 1.1  2  1\n", InputXYZ},
        {"extended xyz", "1\nLattice=\"1 0 0\" Properties=species:S:1:pos:R:3\nHe 0 0 0 1 2\n",
         InputXYZ},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        // EXPECT lets the remaining rows run after a mismatch, and the label tells which row
        // failed.
        EXPECT_EQ(inputTypeOf(in), c.type) << c.what;
    }
}

// A path that gives no readable text is answered with the same kNoInputType as a text of no known
// kind, so a caller cannot tell the two apart by the result.
TEST(InputType, OfTheExamplesAndOfFilesThatCannotBeRead) {
    const std::string examples = std::string(KELVANE_SOURCE_DIR) + "/examples/";
    EXPECT_EQ(inputTypeOfFile((examples + "water.xyz").c_str()), InputXYZ);
    EXPECT_EQ(inputTypeOfFile((examples + "tripeptide.ent").c_str()), InputPDB);
    EXPECT_EQ(inputTypeOfFile((examples + "water-freq.out").c_str()), InputGaussianOutput);
    EXPECT_EQ(inputTypeOfFile((examples + "formaldehyde-opt.out").c_str()), InputGaussianOutput);
    // xtb's Gaussian 98 output of a frequency job, by the banner it writes
    EXPECT_EQ(inputTypeOfFile(KELVANE_TEST_DATA "/xtb_water_g98.out"), InputGaussianOutput);
    // The + operator needs a std::string on one side, because two string literals cannot be added;
    // the path above joins its literals without an operator instead.
    const std::string data = std::string(KELVANE_TEST_DATA) + "/";
    EXPECT_EQ(inputTypeOfFile((data + "sd_water_methanol.sdf").c_str()), InputMolfile);
    EXPECT_EQ(inputTypeOfFile((data + "mol_v3000_ethene.mol").c_str()), InputMolfile);
    EXPECT_EQ(inputTypeOfFile((data + "mol2_water_formaldehyde.mol2").c_str()), InputMOL2);
    EXPECT_EQ(inputTypeOfFile((data + "tinker_chloromethane.txyz").c_str()), InputTinkerXYZ);
    EXPECT_EQ(inputTypeOfFile((data + "pdb_conect_iron_water.pdb").c_str()), InputPDB);
    EXPECT_EQ(inputTypeOfFile((data + "xyz_crlf_water.xyz").c_str()), InputXYZ);
    // The name ends in .xyz and the result is still kNoInputType, so the extension does not stand
    // in for the contents.
    EXPECT_EQ(inputTypeOfFile((examples + "no-such-file.xyz").c_str()), kNoInputType);
    EXPECT_EQ(inputTypeOfFile(examples.c_str()), kNoInputType); // a folder
    // A null pointer is an accepted argument and has to be answered like an unreadable path.
    EXPECT_EQ(inputTypeOfFile(nullptr), kNoInputType);
}

} // namespace
