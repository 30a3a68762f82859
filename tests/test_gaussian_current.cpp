// Gaussian output as current versions print it: geometry blocks between 70-character rules and
// frequency sections in the three- and five-column forms.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/text.h"
#include "model/molecule.h"
#include "readers/gaussian.h"
#include "readers/readvibr.h"
#include "readers/readxyz.h"
#include "support/readers.h"

namespace {

using namespace support;

// Calls the reader of the current layout directly, so these tests see its own result code and
// reason without the fallback between layouts that ReadGaussianOutput adds.
int ReadGeometry(TMolecule& m, const std::string& text, std::string* reason = nullptr) {
    return ReadText(ReadGaussianCurrentGeometry, m, text, reason);
}

// One blank and 69 hyphens make the 70 characters of a rule in the current layout. The length
// matters, since the tests below expect rules of other lengths to be told apart from it.
const std::string kRule = " " + std::string(69, '-');
// The title carries 25 blanks on both sides and no newline, so a text built from it has to add
// one.
const std::string kStandard = std::string(25, ' ') + "Standard orientation:" + std::string(25, ' ');

// Each file holds geometry blocks whose kind and order differ, and the last atom shows which block
// was taken. In g16_water_opt.log the first input block ends with y = -0.793769, while the
// expected -0.764765 comes from the last standard block.
TEST(CurrentGeometry, TakesTheLastBlockOfTheRightKind) {
    struct Case {
        const char* file;
        int atoms;
        int lastElement;
        float y, z; // of the last atom
    };
    const Case cases[] = {
        // standard and input blocks alternate; the last standard one counts
        {"g16_water_opt.log", 3, 1, -0.764765f, -0.478001f},
        // NoSymm: input blocks only
        {"g16_water_nosymm.log", 3, 1, -0.763239f, -0.477047f},
        // standard title of 19 blanks without the trailing ones
        {"g16_water_short_title.log", 3, 1, -0.763239f, -0.477047f},
        // no "Type" column: five numbers per atom line
        {"g16_water_g98.log", 3, 1, -0.763239f, -0.477047f},
        {"g16_formaldehyde_hpmodes.log", 4, 1, -0.938318f, -1.114614f},
        {"g16_nh3_ts.log", 4, 1, -0.5f, 0.0f},
        // a z-matrix input run with NoSymm: z-matrix blocks only
        {"g16_water_zmatrix.log", 3, 1, -0.763239f, -0.477047f},
        // a compound job whose later molecule has more atoms
        {"g16_larger_later_block.log", 4, 1, -0.938318f, -1.114614f},
        // xtb's g98.out: rules of 69 characters
        {"xtb_water_g98.out", 3, 1, -0.761532f, -0.467768f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TMolecule m;
        ASSERT_EQ(ReadGeometry(m, Load(c.file)), ReadSuccess);
        ASSERT_EQ(m.nAtoms, c.atoms);
        // The count and the vector's size are separate members and must agree; the checks stop
        // here on a mismatch, because back() on an empty vector is undefined.
        ASSERT_EQ(m.Atoms.size(), static_cast<std::size_t>(c.atoms));
        EXPECT_EQ(m.Atoms.back().Element, c.lastElement);
        EXPECT_FLOAT_EQ(m.Atoms.back().y, c.y);
        EXPECT_FLOAT_EQ(m.Atoms.back().z, c.z);
        // The geometry table gives neither labels nor bonds, so the reader has to leave the label
        // empty and the bond count at 0.
        EXPECT_STREQ(m.Atoms.back().Label, "");
        EXPECT_EQ(m.nBonds, 0);
    }
    TMolecule m;
    ASSERT_EQ(ReadGeometry(m, Load("g16_water_opt.log")), ReadSuccess);
    EXPECT_EQ(m.Atoms[0].Element, 8);
    EXPECT_FLOAT_EQ(m.Atoms[0].z, 0.119501f);
    // The same file after a tool stripped the titles' trailing blanks.
    TMolecule stripped;
    // The pattern is 25 blanks followed by a newline, so the blanks in front of the title stay and
    // only those behind it go.
    ASSERT_EQ(ReadGeometry(stripped, ReplaceAll(Load("g16_water_opt.log"),
                                                std::string(25, ' ') + "\n", "\n")),
              ReadSuccess);
    ASSERT_EQ(stripped.nAtoms, 3);
    EXPECT_FLOAT_EQ(stripped.Atoms[0].z, 0.119501f);
    // Z-matrix blocks count only where there is no block of the other kinds.
    const std::string zmatrix = Load("g16_water_zmatrix.log");
    const std::string input = Load("g16_water_nosymm.log");
    const std::string standard = Load("g16_water_opt.log");
    // The text is cut before the frequency section, and the y value is changed to 0.9 so that a
    // z-matrix block taken by mistake can be recognised.
    const std::string later =
        ReplaceAll(zmatrix.substr(0, zmatrix.find(" Harmonic")), "0.763239", "0.900000");
    for (const std::string& other : {input, standard}) {
        TMolecule both;
        // The z-matrix block comes last in the joined text. Being last must not help it: the
        // result has to equal that of the other text read alone, which m holds after the next
        // read.
        ASSERT_EQ(ReadGeometry(both, other + later), ReadSuccess);
        ASSERT_EQ(ReadGeometry(m, other), ReadSuccess);
        EXPECT_FLOAT_EQ(both.Atoms[2].y, m.Atoms[2].y);
        EXPECT_NE(both.Atoms[2].y, -0.9f);
    }
    // The same file read by its path through ReadMolecule must also arrive at the z-matrix blocks.
    ASSERT_EQ(ReadMolecule(InputGaussianOutput, m, DataPath("g16_water_zmatrix.log").c_str()),
              ReadSuccess);
    EXPECT_FLOAT_EQ(m.Atoms[0].z, 0.119262f);
}

// Every case starts from a molecule that already has atoms, so a reader that returned its error
// and left the old contents in place would fail here.
TEST(CurrentGeometry, FailuresLeaveNoAtoms) {
    const std::string water = Load("g16_water_freq.log");
    // The whole line of atom 2, newline included. It serves both to renumber the atom from 2 to 3
    // and to mark where the text is cut off.
    const std::string atom2 =
        "      2          1           0        0.000000    0.763239   -0.477047\n";
    // A block of the older layout: 19-blank title and a 58-hyphen rule.
    const std::string older = std::string(19, ' ') + "Standard orientation:\n " +
                              std::string(58, '-') + "\n header\n header\n " +
                              std::string(58, '-') + "\n    1    8    0.0 0.0 0.0\n " +
                              std::string(58, '-') + "\n";
    // Shared by the cases in which no block is recognised at all. A block that is recognised but
    // damaged gets a message of its own instead.
    const std::string none = "No geometry table (\"Standard orientation:\", \"Input "
                             "orientation:\" or \"Z-Matrix orientation:\")";
    struct Case {
        const char* what;
        std::string text;
        int code;
        std::string reason;
    };
    const Case cases[] = {
        {"no block", "3\nwater\nO 0 0 0\n", ReadBadFormat, none},
        {"center numbers 1, 3", ReplaceAll(water, atom2, Replace(atom2, "  2  ", "  3  ")),
         ReadBadFormat, "A center number out of order in a geometry table (line 22)"},
        {"file ends inside the last block", water.substr(0, water.find(atom2)), ReadBadFormat,
         "The file ends inside a geometry table"},
        {"older layout block", older, ReadBadFormat, none},
        {"an xtb block closed by a 70-character rule",
         Replace(Load("xtb_water_g98.out"), " " + std::string(68, '-') + "\n     1 basis",
                 kRule + "\n     1 basis"),
         ReadBadFormat, "A center number out of order in a geometry table (line 14)"},
        {"the title of the older layout with other blanks",
         Replace(older, std::string(19, ' ') + "Standard orientation:\n", kStandard + "\n"),
         ReadBadFormat, none},
        {"block without atoms",
         kStandard + "\n" + kRule + "\n h\n h\n" + kRule + "\n" + kRule + "\n", ReadBadFormat,
         "A geometry table without atoms (line 6)"},
        {"no rule under the header", kStandard + "\n" + kRule + "\n h\n h\n    1 8 0 0 0\n",
         ReadBadFormat, "A geometry table without the rule under its header (line 5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMolecule m = MoleculeOf(5);
        m.nBonds = 0;
        std::string reason;
        EXPECT_EQ(ReadGeometry(m, c.text, &reason), c.code);
        // The reason is compared as a whole, so a change to a message in the reader has to be made
        // here as well.
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(m.nAtoms, 0);
        EXPECT_TRUE(m.Atoms.empty());
        EXPECT_TRUE(m.Bonds.empty());
        EXPECT_EQ(m.nBonds, 0);
    }
}

// Reads the files through ReadMolecule with the general Gaussian type, as opposed to the direct
// call above, so the older layout is tried and has to give way to the current one.
TEST(CurrentGeometry, GaussianOutputFallsBackToTheCurrentLayout) {
    struct Case {
        const char* file;
        int code;
        int atoms;
    };
    const Case cases[] = {
        {"g16_water_opt.log", ReadSuccess, 3},
        {"g16_water_nosymm.log", ReadSuccess, 3},
        {"g16_formaldehyde_hpmodes.log", ReadSuccess, 4},
        {"g16_larger_later_block.log", ReadSuccess, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TMolecule m;
        EXPECT_EQ(ReadMolecule(InputGaussianOutput, m, DataPath(c.file).c_str()), c.code);
        EXPECT_EQ(m.nAtoms, c.atoms);
    }
    // Older-layout blocks under a title with other blanks stay unrecognised.
    const std::string rule = " " + std::string(58, '-') + "\n";
    // Mixes the 25-blank title of the current layout with the 58-hyphen rules of the older one.
    // Neither reader may accept such a block, so the result is an error and no atoms.
    std::istringstream older(kStandard + "\n" + rule + " h\n h\n" + rule +
                             "    1    8    0.0 0.0 0.0\n" + rule);
    TMolecule m;
    EXPECT_EQ(ReadGaussianOutput(m, older), ReadBadFormat);
    EXPECT_EQ(m.nAtoms, 0);
}

TEST(CurrentGeometry, DamagedInputBlocksDoNotMatterWhenStandardOnesExist) {
    std::string text = Load("g16_water_opt.log");
    // Cut the first input block short: its closing rule is missing.
    const std::string first =
        "      3          1           0        0.000000   -0.793769   -0.496129\n" + kRule;
    text = Replace(text, first,
                   "      3          1           0        0.000000   -0.793769   -0.496129");
    TMolecule m;
    ASSERT_EQ(ReadGeometry(m, text), ReadSuccess);
    EXPECT_EQ(m.nAtoms, 3);
    // This is y of the last standard block, the same value as for the undamaged file. An error in
    // a block of a kind that is not used must not make the whole read fail.
    EXPECT_FLOAT_EQ(m.Atoms[2].y, -0.764765f);
}

// Displacements lie in one flat vector, mode by mode: the entry for an atom is at mode * atoms +
// atom, both counted from 0. Three modes of three atoms give 9 entries.
TEST(CurrentModes, ThreeColumnWater) {
    const TMolecule water = MoleculeOf(3);
    TVibration v;
    ASSERT_EQ(ReadModes(v, water, Load("g16_water_freq.log")), ReadSuccess);
    ASSERT_EQ(v.nModes, 3);
    // The vibration keeps the address of the molecule and not a copy, so the molecule has to
    // outlive it.
    EXPECT_EQ(v.Molecule, &water);
    // A mode name is the symmetry label set to the right in 10 columns, followed by the frequency
    // in 10 columns with four decimals.
    EXPECT_EQ(Name(v, 0), "        A1 1601.2044");
    EXPECT_EQ(Name(v, 2), "        B2 3751.3898");
    EXPECT_FLOAT_EQ(v.Frequency[1], 3651.3932f);
    EXPECT_FLOAT_EQ(v.ForceConstant[2], 8.9657f);
    ASSERT_EQ(v.Displacement.size(), 9u);
    ExpectPoint(v.Displacement[0 * 3 + 1], 0.0f, 0.47f, 0.52f);
    ExpectPoint(v.Displacement[1 * 3 + 0], -0.0f, -0.0f, 0.06f);
    ExpectPoint(v.Displacement[2 * 3 + 2], 0.0f, 0.56f, 0.43f);
}

// Each row checks one mode of one file: its name, its force constant and the displacement of one
// atom. Files that print the same modes in different forms share their expected numbers, so a
// difference points to the form and not to the chemistry.
TEST(CurrentModes, FormsAndJobsOfTheCurrentLayout) {
    struct Case {
        const char* file;
        int atoms;
        // For n atoms a bent molecule has 3n - 6 modes and a linear one 3n - 5: water gives 3,
        // formaldehyde 6, and carbon dioxide 4.
        int modes;
        int mode; // one mode to look at
        const char* name;
        float force;
        int atom;
        TPoint displacement;
    };
    const Case cases[] = {
        // freq=hpmodes: the five-column form, printed first, wins over the three-column one
        {"g16_formaldehyde_hpmodes.log", 4, 6, 5, "        B2 3046.4491", 6.1535f, 2,
         TPoint(0.0f, 0.60332f, -0.36146f)},
        {"g16_formaldehyde_hpmodes.log", 4, 6, 0, "        B1  817.1001", 0.5375f, 0,
         TPoint(-0.17365f, 0.0f, 0.0f)},
        // Raman adds labelled lines between the frequencies and the coordinates
        {"g16_water_raman.log", 3, 3, 1, "        A1 3651.3932", 8.2820f, 2,
         TPoint(-0.0f, -0.55f, -0.44f)},
        // a linear molecule keeps all 3n - 5 modes
        {"g16_co2_linear.log", 3, 4, 3, "       SGU 2399.3870", 43.6771f, 0,
         TPoint(0.0f, 0.0f, 0.88f)},
        // an imaginary mode has a negative frequency
        {"g16_nh3_ts.log", 4, 6, 0, "       A2\" -488.7536", 0.1698f, 1, TPoint(0.0f, 0.0f, 0.57f)},
        {"g16_nh3_ts.log", 4, 6, 4, "        E' 3488.8616", 7.9987f, 3,
         TPoint(0.62f, -0.34f, 0.0f)},
        // NoSymm labels every mode A
        {"g16_water_nosymm.log", 3, 3, 2, "         A 3751.3898", 8.9657f, 1,
         TPoint(0.0f, 0.56f, -0.43f)},
        // Gaussian 98 ends the header with the older marker line
        {"g16_water_g98.log", 3, 3, 0, "        A1 1601.2044", 1.6207f, 1,
         TPoint(0.0f, 0.47f, 0.52f)},
        {"examples/water-freq-g16.out", 3, 3, 2, "        B2 3751.3898", 8.9657f, 0,
         TPoint(0.0f, -0.07f, -0.0f)},
        // z-matrix input: the modes read as after any geometry
        {"g16_water_zmatrix.log", 3, 3, 0, "         A 1601.2044", 1.6207f, 1,
         TPoint(0.0f, 0.47f, 0.52f)},
        // an IRC coupling job: another header, "IRC Coupling -" and Raman lines, values without
        // a leading zero; a displacement of asterisks reads as 0 and the rest of its row reads
        {"g16_water_irc_coupling.log", 3, 3, 0, "        A1 1601.2044", 0.6207f, 2,
         TPoint(0.0f, -0.47f, 0.52f)},
        {"g16_water_irc_coupling.log", 3, 3, 1, "        A1 3651.3932", 8.2820f, 1,
         TPoint(-0.0f, 0.0f, -0.44f)},
        // xtb prints no force constants: k = (2 pi c nu)^2 mu from the reduced mass
        {"xtb_water_g98.out", 3, 3, 0, "         a 1537.8162", 2.9644838f, 1,
         TPoint(0.0f, -0.42f, 0.56f)},
        {"xtb_water_g98.out", 3, 3, 2, "         a 3697.4561", 16.783040f, 2,
         TPoint(0.0f, -0.56f, -0.43f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " mode " + std::to_string(c.mode));
        const TMolecule m = MoleculeOf(c.atoms);
        TVibration v;
        ASSERT_EQ(ReadModes(v, m, Load(c.file)), ReadSuccess);
        ASSERT_EQ(v.nModes, c.modes);
        // The sizes are asserted before any element is read, because the indices below are not
        // checked by the vectors themselves.
        ASSERT_EQ(v.Displacement.size(), static_cast<std::size_t>(c.modes * c.atoms));
        ASSERT_EQ(v.ModeName.size(), static_cast<std::size_t>(c.modes));
        ASSERT_EQ(v.Frequency.size(), static_cast<std::size_t>(c.modes));
        ASSERT_EQ(v.ForceConstant.size(), static_cast<std::size_t>(c.modes));
        EXPECT_EQ(Name(v, c.mode), c.name);
        EXPECT_FLOAT_EQ(v.ForceConstant[c.mode], c.force);
        // For mode 5 and atom 2 of formaldehyde this is entry 5 * 4 + 2 = 22 of 24.
        const TPoint& d = v.Displacement[c.mode * c.atoms + c.atom];
        ExpectPoint(d, c.displacement.x, c.displacement.y, c.displacement.z);
    }
    const TMolecule ammonia = MoleculeOf(4);
    TVibration v;
    ASSERT_EQ(ReadModes(v, ammonia, Load("g16_nh3_ts.log")), ReadSuccess);
    EXPECT_FLOAT_EQ(v.Frequency[0], -488.7536f);
    // The sign belongs to the first mode alone; the second must come out positive.
    EXPECT_GT(v.Frequency[1], 0.0f);
}

// These values are optional in the output. The rows cover files with and without Raman activities
// and the different wording of the five-column form.
TEST(CurrentModes, IntensitiesAndReducedMassesWherePrinted) {
    struct Case {
        const char* file;
        int atoms;
        std::vector<float> reducedMass, ir, raman; // empty: not printed
    };
    const Case cases[] = {
        {"g16_water_freq.log", 3, {1.0730f, 1.0544f, 1.0814f}, {10.0f, 17.0f, 24.0f}, {}},
        {"g16_water_raman.log",
         3,
         {1.0730f, 1.0544f, 1.0814f},
         {10.0f, 17.0f, 24.0f},
         {2.0f, 3.0f, 4.0f}},
        // an overflowing intensity, printed as asterisks, reads as 0
        {"g16_water_irc_coupling.log", 3, {}, {10.0f, 0.0f, 24.0f}, {2.0f, 3.0f, 4.0f}},
        // freq=hpmodes: the five-column form's own wording
        {"g16_formaldehyde_hpmodes.log",
         4,
         {1.3665f, 1.3344f, 1.3024f, 3.1498f, 1.0968f, 1.1254f},
         {10.0f, 17.0f, 24.0f, 31.0f, 38.0f, 45.0f},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const TMolecule m = MoleculeOf(c.atoms);
        TVibration v;
        ASSERT_EQ(ReadModes(v, m, Load(c.file)), 0);
        // An empty list in the table skips the check for reduced masses, whereas empty intensities
        // below are compared and so demand an empty vector.
        if (!c.reducedMass.empty()) {
            // Whole vectors are compared exactly, without a tolerance, so each parsed number has
            // to become the same float as the literal in the table.
            EXPECT_EQ(v.ReducedMass, c.reducedMass);
        }
        EXPECT_EQ(v.IRIntensity, c.ir);
        EXPECT_EQ(v.RamanActivity, c.raman);
    }
}

// The five-column form wins within one job, but it must not win over a later job that has the
// three-column form alone.
TEST(CurrentModes, TheLastJobCounts) {
    // A second job at another geometry, three-column form only, after a freq=hpmodes job.
    const std::string hp = Load("g16_formaldehyde_hpmodes.log");
    const std::size_t geometry = hp.find(kStandard);
    // The five-column section is printed first, so searching from the end finds the header of the
    // three-column one.
    const std::size_t three = hp.rfind(" Harmonic frequencies");
    // Takes the geometry block up to and including the blank line after it, hence the 2 added for
    // its two newlines, and appends the three-column section.
    std::string second =
        hp.substr(geometry, hp.find("\n\n", geometry) + 2 - geometry) + hp.substr(three);
    // The changed frequency marks the second job; without it both jobs would give the same first
    // name.
    second = Replace(second, "817.1001", "900.0000");
    const TMolecule m = MoleculeOf(4);
    TVibration v;
    ASSERT_EQ(ReadModes(v, m, hp + second), ReadSuccess);
    ASSERT_EQ(v.nModes, 6);
    EXPECT_EQ(Name(v, 0), "        B1  900.0000");
    EXPECT_FLOAT_EQ(v.Displacement[0].x, -0.17f); // two decimals: the three-column form
}

// Both parts describe water, so the first frequency is altered in the current one: 1601.2044 means
// the older layout was read and 1700.0000 the current one.
TEST(CurrentModes, ReadOnlyWhenTheOlderLayoutFindsNoUsableSection) {
    const std::string current = Replace(Load("g16_water_freq.log"), " Frequencies --   1601.2044",
                                        " Frequencies --   1700.0000");
    const TMolecule water = MoleculeOf(3);
    TVibration v;
    // The older section stands first in the text and still wins, so the order of the layouts
    // counts here and not their position.
    ASSERT_EQ(ReadModes(v, water, Load("vib_water.out") + current), ReadSuccess);
    EXPECT_EQ(Name(v, 0), "        A1 1601.2044");
    // A damaged section of the older layout gives way to the current one.
    const std::string damaged = Replace(Load("vib_water.out"), "   1   1   8", "   1   2   8");
    ASSERT_EQ(ReadModes(v, water, damaged + current), ReadSuccess);
    EXPECT_EQ(Name(v, 0), "        A1 1700.0000");
}

TEST(CurrentModes, AsterisksGluedToTheHyphensAreAValueThatCannotBeRead) {
    // Gaussian prints a first value too wide for its field as asterisks right after the
    // hyphens; the line stays a labelled line and the rest of the block reads.
    const std::string stars(11, '*');
    struct Case {
        const char* what;
        std::string text;
        int atoms;
        int modes;
        // Where a force constant is overwritten it reads as 0 and the next one keeps its value. In
        // the other rows both stay as printed, since the asterisks stand in the intensity line.
        float force[2]; // of the first two modes
    };
    const Case cases[] = {
        {"three-column IR intensity",
         Replace(Load("g16_water_freq.log"), " IR Inten    --     10.0000",
                 " IR Inten    --" + stars),
         3,
         3,
         {1.6207f, 8.2820f}},
        {"three-column force constant",
         Replace(Load("g16_water_freq.log"), " Frc consts  --      1.6207",
                 " Frc consts  --" + stars),
         3,
         3,
         {0.0f, 8.2820f}},
        {"five-column IR intensity",
         Replace(Load("g16_formaldehyde_hpmodes.log"), "    IR Intensities ---   10.0000",
                 "    IR Intensities ---" + stars.substr(1)),
         4,
         6,
         {0.5375f, 0.8411f}},
        {"older layout IR intensity",
         Replace(Load("vib_water.out"), " IR Inten    --           10.0000",
                 " IR Inten    --" + stars + "10.0000"),
         3,
         3,
         {1.6207f, 8.2820f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TMolecule m = MoleculeOf(c.atoms);
        TVibration v;
        ASSERT_EQ(ReadModes(v, m, c.text), ReadSuccess);
        ASSERT_EQ(v.nModes, c.modes);
        EXPECT_EQ(v.Displacement.size(), static_cast<std::size_t>(c.modes * c.atoms));
        EXPECT_FLOAT_EQ(v.ForceConstant[0], c.force[0]);
        EXPECT_FLOAT_EQ(v.ForceConstant[1], c.force[1]);
        // The frequencies are not altered in these texts, so a first value of 0 or a wrong order
        // would mean that the asterisks had disturbed other lines.
        EXPECT_GT(v.Frequency[c.modes - 1], v.Frequency[0]);
        EXPECT_GT(v.Frequency[0], 0.0f);
    }
}

// Two kinds of failure are told apart. If no section is found, the earlier modes stay; once a
// section has been entered, an error in it clears them, so that no half-read modes remain.
TEST(CurrentModes, FailuresInsideASectionLeaveNoModes) {
    const std::string water = Load("g16_water_freq.log");
    const std::string atom3 =
        "     3   1     0.00  -0.47   0.52    -0.00  -0.55  -0.44     0.00   0.56   0.43\n";
    struct Case {
        const char* what;
        std::string text;
        int atoms;
        // True where the vibration must still hold what it had before the failed read.
        bool kept;
    };
    // The molecule has to have exactly as many atoms as the section, so both 2 and 4 fail for
    // water. The bad frequency has a letter O in place of a zero, which shows that a number
    // followed by other characters is refused and not cut short.
    const Case cases[] = {
        {"no frequency section", Load("g16_water_opt.log"), 3, true},
        {"fewer atoms in the molecule", water, 2, false},
        {"more atoms in the molecule", water, 4, false},
        {"atom lines out of order", Replace(water, "     3   1", "     2   1"), 3, false},
        {"a frequency that is no number",
         Replace(water, " Frequencies --   1601.2044", " Frequencies --   1601.2O44"), 3, false},
        {"a missing displacement", Replace(water, atom3, "     3   1     0.00  -0.47   0.52\n"), 3,
         false},
        {"file ends inside the block", water.substr(0, water.find(atom3)), 3, false},
        // Without blocks, or with blocks that do not start at mode 1, there is no section.
        {"header without blocks", water.substr(0, water.find("                      1")), 3, true},
        {"mode numbers not starting at 1",
         Replace(water, "                      1                      2                      3",
                 "                      2                      3                      4"),
         3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the vibration and in the same scope, because the vibration goes on
        // pointing to it when the failed read leaves the modes in place.
        const TMolecule before = MoleculeOf(3);
        TVibration v;
        ASSERT_EQ(ReadModes(v, before, water), ReadSuccess);
        // Marks the state before the failing read: the checks for kept modes look for this 1
        // again.
        v.CurrentMode = 1;
        const TMolecule m = MoleculeOf(c.atoms);
        EXPECT_EQ(ReadModes(v, m, c.text), ReadBadFormat);
        if (c.kept) {
            EXPECT_EQ(v.nModes, 3);
            EXPECT_EQ(v.CurrentMode, 1);
            EXPECT_EQ(v.Displacement.size(), 9u);
        } else {
            ExpectNoModes(v);
        }
    }
}

// Each call takes the next token and skips the blanks before it, so the calls have to follow the
// order of the text. Values beyond the range of a float count as read: 1e999 is held at FLT_MAX,
// -1e999 at -FLT_MAX, and 1e-999 becomes 0.
TEST(Scanner, ExtractsLikeATextStream) {
    text::Scanner s("  12 -3.5e2 .5 7.  1e999 -1e999 1e-999 x 4");
    long i = 0;
    float f = 0.0f;
    ASSERT_TRUE(s.integer(i));
    EXPECT_EQ(i, 12);
    ASSERT_TRUE(s.real(f));
    EXPECT_FLOAT_EQ(f, -350.0f);
    ASSERT_TRUE(s.real(f));
    EXPECT_FLOAT_EQ(f, 0.5f);
    ASSERT_TRUE(s.real(f));
    EXPECT_FLOAT_EQ(f, 7.0f);
    ASSERT_TRUE(s.real(f));
    EXPECT_EQ(f, FLT_MAX);
    ASSERT_TRUE(s.real(f));
    EXPECT_EQ(f, -FLT_MAX);
    ASSERT_TRUE(s.real(f));
    EXPECT_EQ(f, 0.0f);
    // A marker value: the failed read at the letter x must leave the variable as it was.
    f = 42.0f;
    EXPECT_FALSE(s.real(f));
    EXPECT_EQ(f, 42.0f);
    // The 4 behind the x is not reached, because a failure is not cleared by the next call.
    EXPECT_FALSE(s.integer(i)); // stays failed, like a stream
    EXPECT_TRUE(s.failed());
}

} // namespace
