// Normal modes from the older Gaussian frequency layout (marker line " reduced masses (AMU),
// force constants (mDyne/A) and normal coordinates:"), the reader's dispatch and the state it
// leaves on every kind of failure.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/molecule.h"
#include "readers/modes.h"
#include "readers/readvibr.h"
#include "readers/readxyz.h"
#include "support/readers.h"

namespace {

using namespace support;

// The reader of normal modes on text, in either layout.
int Read(TVibration& v, const TMolecule& m, const std::string& text) {
    return ReadModes(v, m, text);
}

// The padding lets code that cuts fixed columns out of a line read up to column 80 without
// checking how long the line was.
TEST(PadLine, FillsToEightyColumnsAndReturnsTheOldLength) {
    struct Case {
        std::string text;
        int length;
    };
    // The rows stand on both sides of the limit: empty, short, exactly 80 and too long. "
    // Frequencies --" has 15 characters and must gain 65 blanks, while the line of 120 loses its
    // last 40.
    const Case cases[] = {
        {"", 0}, {" Frequencies --", 15}, {std::string(80, 'x'), 80}, {std::string(120, 'y'), 120}};
    for (const Case& c : cases) {
        // The buffer starts out all zero, so the text copied in without its terminator still ends
        // as a C string. It has to be larger than the longest case, 120 characters and the end.
        char line[256] = {};
        std::memcpy(line, c.text.data(), c.text.size());
        // The length before the change is returned, so the line of 120 gives 120 although only 80
        // characters are left of it.
        EXPECT_EQ(PadLine(line), c.length);
        EXPECT_EQ(std::strlen(line), 80u);
        const std::string kept = c.text.substr(0, 80);
        EXPECT_EQ(std::string(line, kept.size()), kept);
        // For 80 and 120 characters kept.size() is 80, so this expects an empty rest: no blank may
        // follow a line that is already full.
        EXPECT_EQ(std::string(line + kept.size()), std::string(80 - kept.size(), ' '));
    }
}

TEST(ReadGaussianVibro, WaterGivesThreeModesWithTheOutputsOwnText) {
    // The reader stores the address of the molecule and not a copy, so the molecule has to live as
    // long as v is used. Only its number of atoms matters for these reads.
    const TMolecule water = MoleculeOf(3);
    TVibration v;
    ASSERT_EQ(Read(v, water, Load("vib_water.out")), ReadSuccess);
    ASSERT_EQ(v.nModes, 3);
    ExpectConsistent(v, 3);
    EXPECT_EQ(v.Molecule, &water);
    // A name joins the symmetry label and the frequency as printed, both with their leading
    // blanks, in 20 characters. The columns line up in a list this way, so the blanks are part of
    // the result.
    EXPECT_EQ(Name(v, 0), "        A1 1601.2044");
    EXPECT_EQ(Name(v, 1), "        A1 3651.3932");
    EXPECT_EQ(Name(v, 2), "        B2 3751.3898");
    EXPECT_FLOAT_EQ(v.Frequency[0], 1601.2044f);
    EXPECT_FLOAT_EQ(v.Frequency[2], 3751.3898f);
    // Each labelled line holds one value per mode, so these three values come from one line and
    // show that each went to its own mode.
    EXPECT_FLOAT_EQ(v.ForceConstant[0], 1.6207f);
    EXPECT_FLOAT_EQ(v.ForceConstant[1], 8.2820f);
    EXPECT_FLOAT_EQ(v.ForceConstant[2], 8.9657f);
    // mode k, atom i at k * 3 + i
    ExpectPoint(v.Displacement[0 * 3 + 0], 0.0f, 0.0f, -0.06594f);
    ExpectPoint(v.Displacement[0 * 3 + 1], 0.0f, 0.47333f, 0.52324f);
    // Index 2 * 3 + 2 = 8 is the last of the 9 points. Its y of 0.55584 stands in the third value
    // column, because a coordinate line holds one axis of one atom for all modes of the block.
    ExpectPoint(v.Displacement[2 * 3 + 2], 0.0f, 0.55584f, 0.43427f);
}

TEST(ReadGaussianVibro, CarriageReturnsDoNotChangeTheResult) {
    std::string text = Load("vib_water.out");
    std::string crlf;
    for (char c : text) {
        // A carriage return goes in front of each newline, as in a file saved on Windows, so it
        // directly follows the last value of every line.
        if (c == '\n') {
            crlf += '\r';
        }
        crlf += c;
    }
    const TMolecule water = MoleculeOf(3);
    TVibration v;
    ASSERT_EQ(Read(v, water, crlf), ReadSuccess);
    ASSERT_EQ(v.nModes, 3);
    EXPECT_EQ(Name(v, 1), "        A1 3651.3932");
    // The third mode's values stand at the end of their lines, next to the carriage return, so
    // they would be the first to suffer if it were taken as part of the number.
    ExpectPoint(v.Displacement[2 * 3 + 2], 0.0f, 0.55584f, 0.43427f);
}

// Four atoms have 3 * 4 - 6 = 6 modes and a block holds at most five, so the sixth stands alone in
// a second block. The reader has to find that block and go on counting from the first.
TEST(ReadGaussianVibro, FourAtomsReadTwoBlocksOfFiveModesAndOne) {
    const TMolecule formaldehyde = MoleculeOf(4);
    TVibration v;
    ASSERT_EQ(Read(v, formaldehyde, Load("vib_formaldehyde.out")), ReadSuccess);
    ASSERT_EQ(v.nModes, 6);
    ExpectConsistent(v, 4);
    EXPECT_EQ(Name(v, 0), "        B1  817.1001");
    // Modes 4 and 5 lie on the two sides of the block border. A column counter that did not
    // restart, or a mode offset that did, would spoil one of them.
    EXPECT_EQ(Name(v, 4), "        A1 2966.2869");
    EXPECT_EQ(Name(v, 5), "        B2 3046.4491");
    EXPECT_FLOAT_EQ(v.ForceConstant[5], 6.1535f);
    // The points of one mode are as many as the atoms, so the step is 4 here: index 4 * 4 + 3 = 19
    // closes the first block, and 5 * 4 + 2 = 22 lies in the second.
    ExpectPoint(v.Displacement[4 * 4 + 3], 0.0f, -0.58299f, -0.39512f);
    ExpectPoint(v.Displacement[5 * 4 + 2], 0.0f, 0.60332f, -0.36146f);
}

TEST(ReadGaussianVibro, LinearMoleculesTakeEveryModeTheFileLists) {
    {
        // Two atoms: the one mode, in a block of its own.
        const TMolecule co = MoleculeOf(2);
        TVibration v;
        ASSERT_EQ(Read(v, co, Load("vib_diatomic.out")), ReadSuccess);
        // 3 * 2 - 6 would be 0, so the usual count cannot be used for two atoms; 3 * 2 - 5 gives
        // the one stretching mode.
        ASSERT_EQ(v.nModes, 1);
        ExpectConsistent(v, 2);
        EXPECT_EQ(Name(v, 0), "        SG 2169.8000");
        EXPECT_FLOAT_EQ(v.ForceConstant[0], 19.0227f);
        ExpectPoint(v.Displacement[1], 0.0f, 0.0f, -0.65490f);
    }
    {
        // A linear molecule lists 3n - 5 modes, the last one after the 3n - 6 of the others.
        const TMolecule co2 = MoleculeOf(3);
        TVibration v;
        ASSERT_EQ(Read(v, co2, Load("vib_co2.out")), ReadSuccess);
        // Carbon dioxide and water are both read with MoleculeOf(3), so the number of modes, 4
        // against 3, has to come from the file and not from the atoms' places.
        ASSERT_EQ(v.nModes, 4);
        ExpectConsistent(v, 3);
        EXPECT_EQ(Name(v, 0), "       PIU  667.2273");
        EXPECT_EQ(Name(v, 2), "       SGG 1350.9778");
        EXPECT_EQ(Name(v, 3), "       SGU 2399.3870");
        EXPECT_FLOAT_EQ(v.Frequency[3], 2399.3870f);
        EXPECT_FLOAT_EQ(v.ForceConstant[3], 43.6771f);
        ExpectPoint(v.Displacement[2 * 3 + 1], 0.0f, 0.0f, 0.70711f);
        ExpectPoint(v.Displacement[3 * 3 + 0], 0.0f, 0.0f, 0.88339f);
        // Index 3 * 3 + 2 = 11 is the last point of the fourth mode, so the list must have grown
        // from 9 to 12 points for it.
        ExpectPoint(v.Displacement[3 * 3 + 2], 0.0f, 0.0f, -0.33138f);
    }
    {
        // A bent molecule's 3n - 6 modes are all there are; nothing after them is read.
        const TMolecule water = MoleculeOf(3);
        TVibration v;
        // The added line looks like the start of another block, headed by mode number 4, but no
        // frequencies or coordinates follow. Taking it for a mode would turn a good file into a
        // failure.
        ASSERT_EQ(Read(v, water, Load("vib_water.out") + "    4\n"), ReadSuccess);
        EXPECT_EQ(v.nModes, 3);
    }
}

// With one marker its own section is read, otherwise the section after the last but one. The
// frequency of the first mode tells which it was: two markers give the first section, 1601.2044,
// and four give the third, 1621.2044.
TEST(ReadGaussianVibro, SectionAfterTheSecondToLastMarker) {
    struct Case {
        const char* file;
        const char* first;
    };
    // The sections of each file differ only in their frequencies.
    const Case cases[] = {{"vib_water.out", "        A1 1601.2044"},
                          {"vib_two_markers.out", "        A1 1601.2044"},
                          {"vib_four_markers.out", "        A1 1621.2044"}};
    const TMolecule water = MoleculeOf(3);
    for (const Case& c : cases) {
        TVibration v;
        ASSERT_EQ(Read(v, water, Load(c.file)), ReadSuccess) << c.file;
        ASSERT_EQ(v.nModes, 3) << c.file;
        EXPECT_EQ(Name(v, 0), c.first) << c.file;
    }
    // The only marker as the file's very first line.
    std::string text = Load("vib_water.out");
    // The text is cut so that the marker starts at its first byte. A search that needs a newline
    // before the marker, or that treats position 0 as not found, would miss it.
    text = text.substr(text.find(" reduced masses (AMU)"));
    TVibration v;
    EXPECT_EQ(Read(v, water, text), ReadSuccess);
    EXPECT_EQ(v.nModes, 3);
}

TEST(ReadGaussianVibro, OnlyTheExactMarkerLineCounts) {
    // The last of the four markers spoiled: three remain, so the section after the second one
    // is read.
    const std::string marker =
        " reduced masses (AMU), force constants (mDyne/A) and normal coordinates:";
    const std::string four = Load("vib_four_markers.out");
    // The last marker is the one to spoil, since that shifts the choice by one section. The
    // position is looked up once and used on a new copy of the text for each line.
    const std::size_t last = four.rfind(marker);
    // Without a marker last would be npos, and the replace in the loop would throw instead of
    // giving a readable failure.
    ASSERT_NE(last, std::string::npos);
    // The variants add or drop a single blank, add a tab, change the case of one letter or append
    // a word. Trimming the line or looking only for a part of it would accept at least one of
    // them.
    const std::string spoiled[] = {
        marker + " ",
        marker + "\t",
        " " + marker,
        marker.substr(1),
        " Reduced masses (AMU), force constants (mDyne/A) and normal coordinates:",
        marker + " 1",
    };
    const TMolecule water = MoleculeOf(3);
    for (const std::string& line : spoiled) {
        SCOPED_TRACE("[" + line + "]");
        std::string text = four;
        text.replace(last, marker.size(), line);
        TVibration v;
        ASSERT_EQ(Read(v, water, text), ReadSuccess);
        ASSERT_EQ(v.nModes, 3);
        // Three markers lead to the second section, 1611.2044. If the spoiled line still counted,
        // there would be four and the first mode would be 1621.2044.
        EXPECT_EQ(Name(v, 0), "        A1 1611.2044");
    }
}

// A previous successful read, so that a failure shows whether it kept the modes.
void Prepare(TVibration& v, const TMolecule& water) {
    // An ASSERT returns from this helper only, not from the test that called it, and it needs a
    // function returning void.
    ASSERT_EQ(Read(v, water, Load("vib_water.out")), ReadSuccess);
    // A value other than 0 is needed, so that a reset of the current mode by a failed read can be
    // seen.
    v.CurrentMode = 2;
}

// The dividing line is the marker. A text without one leaves the earlier modes untouched, while a
// failure after a marker was found releases them, so that half-read modes never stay behind.
TEST(ReadGaussianVibro, FailuresKeepOrReleaseTheModes) {
    const std::string water = Load("vib_water.out");
    // A coordinate line starts with the axis, the atom and the atomic number, followed by one
    // value per mode. This is x of atom 3, and the next one is y of atom 2.
    const std::string third = "   1   3   1   0.00000  -0.00000   0.00000\n";
    const std::string second = "   2   2   1   0.47333   0.55039   0.55584\n";
    struct Case {
        const char* what;
        std::string text;
        // The same text is read for molecules of other sizes. Five atoms ask for 3 * 5 - 6 = 9
        // modes where the file has 3, and 13,000 atoms would ask for 38,994. Zero and one atom
        // have no vibration at all.
        int atoms;
        int code;
        bool kept; // the previous modes are still there
    };
    const Case cases[] = {
        {"no marker", "3\nwater\nO 0 0 0\nH 0.96 0 0\nH -0.24 0.93 0\n", 3, ReadBadFormat, true},
        {"empty file", "", 3, ReadBadFormat, true},
        {"mode numbers out of order",
         Replace(water, "         1         2         3\n", "         1         2         4\n"), 3,
         ReadBadFormat, false},
        {"missing mode number",
         Replace(water, "         1         2         3\n", "         1         2\n"), 3,
         ReadBadFormat, false},
        {"coordinate lines out of order", Replace(water, second, "   2   3   1   0.1 0.2 0.3\n"), 3,
         ReadBadFormat, false},
        {"atom line missing", Replace(water, third, ""), 3, ReadBadFormat, false},
        {"file ends inside the block", water.substr(0, water.find(second)), 3, ReadBadFormat,
         false},
        {"molecule with more atoms", water, 5, ReadBadFormat, false},
        {"one atom", water, 1, ReadBadFormat, false},
        {"no atoms", water, 0, ReadBadFormat, false},
        {"more modes than a list can hold", water, 13000, ReadBadFormat, false},
    };
    // This molecule stands outside the loop because v keeps pointing to it through each case in
    // which the modes are kept.
    const TMolecule waterMolecule = MoleculeOf(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TVibration v;
        // The state is built anew for each row, because a failure that releases the modes would
        // leave the next row nothing to keep.
        Prepare(v, waterMolecule);
        // A molecule of its own for the failing read makes the pointer check meaningful: if the
        // reader stored m before it failed, v.Molecule would no longer be waterMolecule.
        const TMolecule m = MoleculeOf(c.atoms);
        EXPECT_EQ(Read(v, m, c.text), c.code);
        if (c.kept) {
            EXPECT_EQ(v.nModes, 3);
            EXPECT_EQ(v.CurrentMode, 2);
            EXPECT_EQ(v.Molecule, &waterMolecule);
            ExpectConsistent(v, 3);
            EXPECT_EQ(Name(v, 2), "        B2 3751.3898");
        } else {
            ExpectNoModes(v);
        }
    }
}

TEST(ReadGaussianVibro, KeepsTheCurrentModeWhileTheListHasIt) {
    const TMolecule water = MoleculeOf(3);
    TVibration v;
    // The mode is chosen before anything has been read, so a successful read must not set it back
    // to 0 as a matter of course.
    v.CurrentMode = 2;
    ASSERT_EQ(Read(v, water, Load("vib_water.out")), ReadSuccess);
    EXPECT_EQ(v.CurrentMode, 2);
    // Left from a larger molecule: the new list has no line 4.
    v.CurrentMode = 4;
    ASSERT_EQ(Read(v, water, Load("vib_water.out")), ReadSuccess);
    // A mode the new list does not have falls back to 0 and not to the last mode, so code that
    // uses it cannot reach past the three modes.
    EXPECT_EQ(v.CurrentMode, 0);
}

// Reading a line ends at the first value that is no number. That value and those after it stay 0,
// the ones before it are kept, and the read as a whole still succeeds.
TEST(ReadGaussianVibro, UnreadableNumbersLeaveTheirTargetsAtZero) {
    std::string text = Load("vib_water.out");
    text = Replace(text, "   2   2   1   0.47333   0.55039   0.55584",
                   "   2   2   1   0.47333   ?         0.55584");
    text = Replace(text, " Frc consts  --            1.6207", " Frc consts  --               x  ");
    const TMolecule water = MoleculeOf(3);
    TVibration v;
    // Both replacements keep the width of the text they replace, so the other values stay in their
    // columns and only the unreadable one makes a difference.
    ASSERT_EQ(Read(v, water, text), ReadSuccess);
    EXPECT_FLOAT_EQ(v.Displacement[0 * 3 + 1].y, 0.47333f);
    EXPECT_FLOAT_EQ(v.Displacement[1 * 3 + 1].y, 0.0f);
    // The third column still holds 0.55584 in the text, but it comes after the "?" and is not
    // reached.
    EXPECT_FLOAT_EQ(v.Displacement[2 * 3 + 1].y, 0.0f);
    EXPECT_FLOAT_EQ(v.ForceConstant[0], 0.0f);
    // The same rule on a labelled line: the "x" stands in the first column, so the second mode's
    // 8.2820 is lost too. The frequencies stand on a line of their own and are not affected.
    EXPECT_FLOAT_EQ(v.ForceConstant[1], 0.0f);
    EXPECT_FLOAT_EQ(v.Frequency[1], 3651.3932f);
}

TEST(ReadGaussianVibro, TheLabelledLinesOfAnyJob) {
    // Raman and IRC coupling jobs print more labelled lines between the frequencies and the
    // coordinates ("Depolar (P) --", "Depolar (U) --", "IRC Coupling -"), values without a
    // leading zero and, for a value too wide for its field, asterisks.
    const TMolecule water = MoleculeOf(3);
    TVibration v;
    ASSERT_EQ(Read(v, water, Load("vib_water_irc_coupling.out")), ReadSuccess);
    ASSERT_EQ(v.nModes, 3);
    ExpectConsistent(v, 3);
    EXPECT_EQ(Name(v, 1), "        A1 3651.3932");
    EXPECT_FLOAT_EQ(v.ForceConstant[0], 0.6207f);
    EXPECT_FLOAT_EQ(v.ForceConstant[2], 8.9657f);
    ExpectPoint(v.Displacement[0 * 3 + 1], 0.0f, 0.47333f, 0.52324f);
    ExpectPoint(v.Displacement[1 * 3 + 1], 0.0f, 0.0f, -0.44217f); // asterisks: 0
    // Unlike the "?" of the test above, a field full of asterisks costs only its own value: the
    // third mode, to the right of it on the same line, still gets its y of 0.55584.
    ExpectPoint(v.Displacement[2 * 3 + 1], 0.0f, 0.55584f, -0.43427f);
    ExpectPoint(v.Displacement[2 * 3 + 2], 0.0f, 0.55584f, 0.43427f);
}

TEST(ReadGaussianVibro, IntensitiesOfTheDocumentedLayout) {
    const TMolecule water = MoleculeOf(3);
    TVibration v;
    ASSERT_EQ(Read(v, water, Load("vib_water.out")), 0);
    // The floats can be compared exactly because the printed decimals and the literals here are
    // the same numbers and convert to the same float.
    EXPECT_EQ(v.ReducedMass, (std::vector<float>{1.0730f, 1.0544f, 1.0814f}));
    EXPECT_EQ(v.IRIntensity, (std::vector<float>{10.0f, 17.0f, 24.0f}));
    EXPECT_EQ(v.RamanActivity, (std::vector<float>{2.0f, 3.0f, 4.0f}));
    // release has to empty these three lists as well, or the intensities of an old file could be
    // shown beside the modes of the next one.
    v.release();
    EXPECT_TRUE(v.ReducedMass.empty() && v.IRIntensity.empty() && v.RamanActivity.empty());
}

TEST(CommonForm, ForceConstantsFromFrequencyAndReducedMassAsGaussianPrintsThem) {
    struct Case {
        float frequency, reducedMass, force;
    };
    // Gaussian's own water and formaldehyde values; an imaginary mode's is positive too.
    const Case cases[] = {{1601.2044f, 1.0730f, 1.6207f},
                          {3651.3932f, 1.0544f, 8.2820f},
                          {1869.3597f, 3.1498f, 6.4847f},
                          {-488.7536f, 1.2067f, 0.1698f}};
    // The tolerance has two parts: a relative one for the rounding of the mass that goes in, and
    // half of the last printed decimal of the force. For 1.6207 that is 0.00016 + 0.00005, about
    // 0.0002.
    for (const Case& c : cases)
        // The printed reduced mass and force constant have four decimals.
        EXPECT_NEAR(forceConstantOf(c.frequency, c.reducedMass), c.force, 1e-4 * c.force + 5e-5)
            << c.frequency;
}

TEST(CommonForm, CompleteModesScalesToUnitLengthAndDerivesMassAndForce) {
    TMolecule water = MoleculeOf(3);
    // The elements are needed because the masses are looked up by them when the file gives none.
    const int16_t elements[] = {8, 1, 1};
    for (int i = 0; i < 3; ++i)
        water.Atoms[static_cast<std::size_t>(i)].Element = elements[i];
    TVibration v;
    v.nModes = 2;
    v.Frequency = {1601.2044f, 3651.3932f};
    // Mode 0 at twice its length; mode 1 already of length 1 (to rounding) stays as read.
    v.Displacement = {
        TPoint(0, 0, 0.14f), TPoint(0, 0.94666f, -1.04648f), TPoint(0, -0.94666f, -1.04648f),
        TPoint(0, 0, 0.05f), TPoint(0, 0.582f, -0.40f),      TPoint(0, -0.582f, -0.40f)};
    // Index 1 * 3 + 1 = 4 is the second atom of mode 1. The squares of that mode add up to
    // 0.99995, close enough to 1 to be left alone.
    const TPoint kept = v.Displacement[4];
    // The empty list means that the file gave no masses. The two flags say whether the reduced
    // masses and the force constants were printed; false for both has them derived.
    completeModes(v, water, {}, false, false);
    double length = 0;
    for (int i = 0; i < 3; ++i) {
        const TPoint& d = v.Displacement[static_cast<std::size_t>(i)];
        // The length of a mode runs over all its atoms together, not over one atom. Before the
        // call this sum was about 4.002 for mode 0, so every displacement had to be halved.
        length += d.x * d.x + d.y * d.y + d.z * d.z;
    }
    EXPECT_NEAR(length, 1.0, 1e-6);
    // Exact equality is meant here: even a division by 0.99997 would change the digits that the
    // file printed.
    EXPECT_EQ(v.Displacement[4].y, kept.y);
    // mu = sum m |d|^2 / sum |d|^2 with the averaged masses O 15.999, H 1.008.
    const double d0 = 0.14 * 0.14, dh = 0.94666 * 0.94666 + 1.04648 * 1.04648;
    // The values from before the scaling can be used because the factor cancels in the quotient.
    // With d0 = 0.0196 and dh = 1.9913 the reduced mass is about 1.081.
    EXPECT_NEAR(v.ReducedMass[0], (15.999 * d0 + 2 * 1.008 * dh) / (d0 + 2 * dh), 1e-5);
    // The force constant is derived from the reduced mass just found, so the mass has to be
    // completed first.
    EXPECT_NEAR(v.ForceConstant[0], forceConstantOf(1601.2044f, v.ReducedMass[0]), 1e-6);
    // Masses from the file win over the table's; printed values are kept.
    v.ReducedMass = {1.0f, 2.0f};
    v.ForceConstant = {3.0f, 4.0f};
    completeModes(v, water, {16.0f, 2.0f, 2.0f}, true, true);
    EXPECT_EQ(v.ReducedMass, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(v.ForceConstant, (std::vector<float>{3.0f, 4.0f}));
    completeModes(v, water, {16.0f, 2.0f, 2.0f}, false, true);
    // With the file's masses the quotient is about 2.07, against 1.08 with the table's. A result
    // above 2 therefore shows that the kept 1.0 was replaced and that the given masses were used.
    EXPECT_GT(v.ReducedMass[0], 2.0f);
}

TEST(CommonForm, LinearMoleculesHaveOneVibrationMore) {
    struct Case {
        std::vector<TPoint> atoms;
        int vibrations;
    };
    // The rows give 0 for one atom, 3n - 5 on a line and 3n - 6 otherwise. In the fourth row one
    // atom lies about 0.0004 off the line, which still counts as linear: 3 * 4 - 5 = 7.
    const Case cases[] = {
        {{TPoint(0, 0, 0)}, 0},
        {{TPoint(0, 0, 0), TPoint(0, 0, 1.1f)}, 1},
        {{TPoint(0, 0, -1.16f), TPoint(0, 0, 0), TPoint(0, 0, 1.16f)}, 4},
        {{TPoint(1, 1, 1), TPoint(2, 2, 2), TPoint(3, 3, 3.0005f), TPoint(5, 5, 5)}, 7},
        {{TPoint(0, 0, 0.12f), TPoint(0, 0.76f, -0.48f), TPoint(0, -0.76f, -0.48f)}, 3},
    };
    for (const Case& c : cases) {
        TMolecule m = MoleculeOf(static_cast<int>(c.atoms.size()));
        // The cast assigns only the point part of each atom, so its other fields stay as
        // MoleculeOf made them.
        for (std::size_t i = 0; i < c.atoms.size(); ++i)
            static_cast<TPoint&>(m.Atoms[i]) = c.atoms[i];
        EXPECT_EQ(vibrationCount(m), c.vibrations) << c.atoms.size();
    }
}

TEST(ReadFrequencies, OpensTheFileAndReadsOnlyGaussianOutput) {
    const TMolecule water = MoleculeOf(3);
    TVibration v;
    Prepare(v, water);
    const TMolecule other = MoleculeOf(4);
    // A null path must be refused with a code like any file that cannot be opened, and not be
    // handed to a function that needs a string.
    EXPECT_EQ(ReadFrequencies(InputGaussianOutput, v, other, nullptr), ReadCannotOpen);
    // The output saved as UTF-16 without a byte-order mark: every other byte NUL.
    std::string utf16;
    // Each character is followed by a NUL, the form plain English text takes in little-endian
    // UTF-16. The NUL check has to come before the search for a marker, or the reason would be a
    // missing section.
    for (char c : Load("vib_water.out")) {
        utf16 += c;
        utf16 += '\0';
    }
    const std::string utf16Path = testing::TempDir() + "/utf16-vib_water.out";
    // Binary mode keeps the bytes as they are, and the temporary stream closes the file before the
    // loop reads it.
    std::ofstream(utf16Path, std::ios::binary) << utf16;
    struct Case {
        int type;
        std::string file;
        int code;
        const char* reason;
    } cases[] = {
        {InputGaussianOutput, DataPath("no_such_file.out"), ReadCannotOpen,
         "No such file or directory"},
        {InputGaussianOutput, KELVANE_TEST_DATA, ReadCannotOpen, "Is a directory"},
        {InputGaussianOutput, "/dev/zero", ReadCannotOpen,
         "Not a regular file"}, // a device without end
        {InputXYZ, DataPath("vib_water.out"), ReadBadFormat,
         "XYZ and PDB files hold no normal modes"},
        {InputPDB, DataPath("vib_water.out"), ReadBadFormat,
         "XYZ and PDB files hold no normal modes"},
        {InputGaussianOutput, utf16Path, ReadBadFormat,
         "The file is not text: it holds NUL bytes (line 1)"},
    };
    // The same v goes through all the failing calls, so the checks after the loop cover every row
    // at once: none of them may change the modes or the pointer set by Prepare.
    for (const Case& c : cases) {
        ReadReport report;
        EXPECT_EQ(ReadFrequencies(c.type, v, other, c.file.c_str(), report), c.code) << c.file;
        EXPECT_EQ(report.text(), c.reason) << c.file;
    }
    EXPECT_EQ(v.nModes, 3);
    EXPECT_EQ(v.Molecule, &water);
    EXPECT_EQ(
        ReadFrequencies(InputGaussianOutput, v, other, DataPath("vib_formaldehyde.out").c_str()),
        ReadSuccess);
    // Success replaces everything together: four atoms have 3 * 4 - 6 = 6 modes, and the pointer
    // moves to the new molecule with them.
    EXPECT_EQ(v.nModes, 6);
    EXPECT_EQ(v.Molecule, &other);
}

TEST(Examples, WaterFrequencyOutputOpensAndHasItsModes) {
    for (const char* name : {"/examples/water-freq.out", "/examples/water-freq-g16.out"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(KELVANE_SOURCE_DIR) + name;
        TMolecule m;
        // The same file is read twice, first for its atoms and then for its modes. The order
        // matters because the number of atoms decides how many displacement lines belong to a
        // mode.
        ASSERT_EQ(ReadMolecule(InputGaussianOutput, m, path.c_str()), ReadSuccess);
        ASSERT_EQ(m.nAtoms, 3);
        EXPECT_EQ(m.Atoms[0].Element, 8);
        TVibration v;
        ASSERT_EQ(ReadFrequencies(InputGaussianOutput, v, m, path.c_str()), ReadSuccess);
        ASSERT_EQ(v.nModes, 3);
        EXPECT_EQ(Name(v, 0), "        A1 1601.2044");
        EXPECT_GT(v.ForceConstant[0], 0.0f);
        float sum = 0.0f;
        for (int i = 0; i < 3; ++i) {
            // With three atoms the first three points are the whole of mode 0, so the sum of their
            // squares is the square of its length. The wide tolerance allows for outputs that
            // print only a few decimals.
            const TPoint& d = v.Displacement[i];
            sum += d.x * d.x + d.y * d.y + d.z * d.z;
        }
        EXPECT_NEAR(sum, 1.0f, 0.02f); // normalised displacements
    }
}

// Vibro is shared by the whole program, and this holds only while no test in the process has read
// into it. The other tests here each use a TVibration of their own.
TEST(Vibro, StartsWithoutModes) {
    EXPECT_EQ(Vibro.nModes, 0);
    EXPECT_EQ(Vibro.CurrentMode, 0);
    EXPECT_TRUE(Vibro.Displacement.empty());
    EXPECT_EQ(Vibro.Molecule, nullptr);
}

} // namespace
