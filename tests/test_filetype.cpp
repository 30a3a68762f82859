// The input type a file's first lines show.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "readers/filetype.h"
#include "readers/readxyz.h"

namespace {

TEST(InputType, ComesFromTheFirstLines) {
    struct Case {
        const char* what;
        std::string text;
        int type;
    };
    const std::string banner = " Entering Gaussian System, Link 0=g16\n Initial command:\n";
    const std::string manyBlank(kTypeLines + 5, '\n');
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
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        EXPECT_EQ(InputTypeOf(in), c.type) << c.what;
    }
}

TEST(InputType, OfTheExamplesAndOfFilesThatCannotBeRead) {
    const std::string examples = std::string(KELVANE_SOURCE_DIR) + "/examples/";
    EXPECT_EQ(InputTypeOfFile((examples + "water.xyz").c_str()), InputXYZ);
    EXPECT_EQ(InputTypeOfFile((examples + "tripeptide.ent").c_str()), InputPDB);
    EXPECT_EQ(InputTypeOfFile((examples + "water-freq.out").c_str()), InputGaussianOutput);
    EXPECT_EQ(InputTypeOfFile((examples + "formaldehyde-opt.out").c_str()), InputGaussianOutput);
    // xtb's Gaussian 98 output of a frequency job, by the banner it writes
    EXPECT_EQ(InputTypeOfFile(KELVANE_TEST_DATA "/xtb_water_g98.out"), InputGaussianOutput);
    EXPECT_EQ(InputTypeOfFile((examples + "no-such-file.xyz").c_str()), kNoInputType);
    EXPECT_EQ(InputTypeOfFile(examples.c_str()), kNoInputType); // a folder
    EXPECT_EQ(InputTypeOfFile(nullptr), kNoInputType);
}

} // namespace
