// Gaussian output reader: geometry tables headed "Standard orientation:".
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "model/molecule.h"
#include "readers/readxyz.h"
#include "support/readers.h"

namespace {

// Gaussian output text is built in memory and handed to ReadGaussianOutput, and the resulting
// molecule or failure reason is checked. Rows of atoms go through table(), which prints them as a
// geometry table; readGaussian() feeds the joined text to the reader and returns its code. The
// cases show that the last table decides the molecule, but that a fault in any table tried here,
// even after a good one, fails the read. The expected line numbers depend on the exact number of
// lines table() writes.
const std::string Title = "                   Standard orientation:\n";
const std::string Rule = " " + std::string(58, '-') + "\n";

struct Row {
    int center;
    int element;
    float x, y, z;
};

// One geometry table: title, four header lines, the atom lines and the closing rule.
std::string table(const std::vector<Row>& rows, const std::string& title = Title) {
    std::string s = title + Rule +
                    " Center     Atomic              Coordinates (Angstroms)\n"
                    " Number     Number             X           Y           Z\n" +
                    Rule;
    for (const Row& r : rows) {
        char line[96];
        std::snprintf(line, sizeof line, "%5d %10d %15.6f %11.6f %11.6f\n", r.center, r.element,
                      r.x, r.y, r.z);
        s += line;
    }
    return s + Rule;
}

// The shift moves the oxygen and the first hydrogen but not the second, which stays at z = 0.587.
// With a shift of 0.3 the z values are 0.3, 0.887 and 0.587.
std::vector<Row> water(float shift) {
    return {{1, 8, 0, 0, shift}, {2, 1, 0.757f, 0, 0.587f + shift}, {3, 1, -0.757f, 0, 0.587f}};
}

// This calls the Gaussian reader through the support helper and not through ReadMolecule, so the
// tests see the molecule exactly as the reader leaves it.
int readGaussian(TMolecule& m, const std::string& text, std::string* reason = nullptr) {
    return support::ReadText(ReadGaussianOutput, m, text, reason);
}

const std::string Preamble = " Entering Gaussian System\n #P opt hf/sto-3g\n\n";
const std::string Ending = " Normal termination of Gaussian\n";

TEST(ReadGaussianOutput, TakesTheLastOfSeveralTables) {
    // The second and third tables follow each other with no text between them, so the closing rule
    // of one is directly followed by the title of the next. Each shift differs, which tells from
    // the oxygen's z which table was taken.
    const std::string text = Preamble + table(water(0.1f)) + " Optimization step\n" +
                             table(water(0.2f)) + table(water(0.3f)) + Ending;
    TMolecule m;
    ASSERT_EQ(readGaussian(m, text), ReadSuccess);
    ASSERT_EQ(m.nAtoms, 3);
    EXPECT_EQ(m.Atoms[0].Element, 8);
    EXPECT_EQ(m.Atoms[2].Element, 1);
    EXPECT_FLOAT_EQ(m.Atoms[0].z, 0.3f);
    EXPECT_FLOAT_EQ(m.Atoms[1].z, 0.887f);
    EXPECT_FLOAT_EQ(m.Atoms[2].x, -0.757f);
    for (const TAtom& a : m.Atoms)
        EXPECT_STREQ(a.Label, "");
}

TEST(ReadGaussianOutput, AtomicNumbersAreKeptAsPrinted) {
    TMolecule m;
    ASSERT_EQ(
        readGaussian(
            m, table({{1, 6, 0, 0, 0}, {2, -1, 1, 0, 0}, {3, 0, 2, 0, 0}, {4, 200, 3, 0, 0}})),
        ReadSuccess);
    // None of these is forced into the range of real elements: -1, 0 and 200 come back unchanged,
    // and their rows still count as atoms.
    const int elements[] = {6, -1, 0, 200};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m.Atoms[i].Element, elements[i]);
    EXPECT_FLOAT_EQ(m.Atoms[3].x, 3);
}

TEST(ReadGaussianOutput, InconsistentTablesFailWithCode4) {
    // What the message says, and the line of the table at fault: each table has a title and
    // four header lines before its atoms.
    const std::string none = "No geometry table (\"Standard orientation:\", \"Input "
                             "orientation:\" or \"Z-Matrix orientation:\")";
    const std::string order = "A center number out of order in a geometry table";
    const std::string ends = "The file ends inside a geometry table";
    struct Case {
        const char* what;
        std::string text;
        std::string reason;
    } cases[] = {
        {"numbered 1, 2, 4", table({{1, 6, 0, 0, 0}, {2, 1, 1, 0, 0}, {4, 1, 0, 1, 0}}),
         order + " (line 8)"},
        {"numbered 2, 1", table({{2, 6, 0, 0, 0}, {1, 1, 1, 0, 0}}), order + " (line 6)"},
        {"no table", Preamble + Ending, none},
        {"empty file", "", none},
        {"title with a trailing blank",
         table(water(0), "                   Standard orientation: \n"), none},
        {"title with 18 leading blanks",
         table(water(0), "                  Standard orientation:\n"), none},
        {"other title", table(water(0), "                   Input orientation:\n"), none},
        {"title ending the file", Preamble + Title.substr(0, Title.size() - 1), none},
        {"file ending inside a table", (Title + Rule + Rule + Rule + Rule + "    1 6 0 0 0\n"),
         ends + " (line 7)"},
        {"a bad later table", table(water(0)) + table({{1, 8, 0, 0, 0}, {3, 1, 1, 0, 0}}),
         order + " (line 16)"},
        {"missing center number", Title + Rule + Rule + Rule + Rule + "  x 6 0 0 0\n" + Rule,
         order + " (line 6)"},
        {"empty table", Title + Rule + Rule + Rule + Rule + Rule, order + " (line 6)"},
    };
    for (const Case& c : cases) {
        // A fresh molecule for each case shows that atoms read before the fault, or from an
        // earlier good table, are not left behind.
        TMolecule m;
        std::string reason;
        EXPECT_EQ(readGaussian(m, c.text, &reason), ReadBadFormat) << c.what;
        EXPECT_EQ(reason, c.reason) << c.what;
        EXPECT_EQ(m.nAtoms, 0) << c.what;
        EXPECT_TRUE(m.Atoms.empty()) << c.what;
        EXPECT_TRUE(m.Bonds.empty()) << c.what;
    }
}

TEST(ReadGaussianOutput, ALaterTableMayBeSmaller) {
    TMolecule m;
    // The one chlorine must replace all three atoms of water; keeping the longer list would leave
    // two stale hydrogens behind it.
    ASSERT_EQ(readGaussian(m, table(water(0)) + table({{1, 17, 1, 2, 3}})), ReadSuccess);
    ASSERT_EQ(m.nAtoms, 1);
    EXPECT_EQ(m.Atoms.size(), 1u);
    EXPECT_EQ(m.Atoms[0].Element, 17);
    EXPECT_FLOAT_EQ(m.Atoms[0].z, 3);
}

TEST(ReadGaussianOutput, ACompoundJobOpensWithItsLastMolecule) {
    // Later molecules of a compound job may have more atoms than the first.
    const std::vector<Row> methane = {
        {1, 6, 0, 0, 0}, {2, 1, 1, 0, 0}, {3, 1, 0, 1, 0}, {4, 1, 0, 0, 1}, {5, 1, 1, 1, 1}};
    struct Case {
        const char* what;
        std::string text;
        int atoms;
        int lastElement;
        // In the second case this is 0.587 although the table is shifted by 0.5, because water()
        // leaves its third atom unshifted.
        float z; // of the last atom
    } cases[] = {
        {"larger last", table(water(0)) + table(methane), 5, 1, 1},
        {"larger, then the first again", table(water(0)) + table(methane) + table(water(0.5f)), 3,
         1, 0.587f},
        {"two larger ones", table({{1, 17, 0, 0, 2}}) + table(water(0)) + table(methane), 5, 1, 1},
    };
    for (const Case& c : cases) {
        TMolecule m;
        ASSERT_EQ(readGaussian(m, Preamble + c.text + Ending), 0) << c.what;
        ASSERT_EQ(m.nAtoms, c.atoms) << c.what;
        ASSERT_EQ(m.Atoms.size(), static_cast<std::size_t>(c.atoms)) << c.what;
        EXPECT_EQ(m.Atoms.back().Element, c.lastElement) << c.what;
        EXPECT_FLOAT_EQ(m.Atoms.back().z, c.z) << c.what;
        EXPECT_EQ(m.Atoms[0].Element, c.atoms == 5 ? 6 : 8) << c.what;
    }
}

TEST(ReadGaussianOutput, NumbersThatCannotBeReadAfterTheCenterNumber) {
    // Plain rules stand in for the two heading lines, so the reader must pass over four header
    // lines without depending on their words.
    const std::string head = Title + Rule + Rule + Rule + Rule;
    TMolecule m;
    // Only the center number is required. In row 1 the unreadable element stops the row, so the
    // element and x stay 0 despite the numbers after it. Row 2 ends after x, so y stays 0. In row
    // 3 the element is too large but the coordinates are still read, and in row 4 whatever follows
    // z is ignored.
    ASSERT_EQ(readGaussian(m, head + "    1 X 1 2 3\n    2 7 1.5\n    3 99999 1 2 3\n" +
                                  "    4 8 1 2 3 4 trailing text\n" + Rule),
              ReadSuccess);
    ASSERT_EQ(m.nAtoms, 4);
    EXPECT_EQ(m.Atoms[0].Element, 0);
    EXPECT_EQ(m.Atoms[0].x, 0);
    EXPECT_EQ(m.Atoms[1].Element, 7);
    EXPECT_FLOAT_EQ(m.Atoms[1].x, 1.5f);
    EXPECT_EQ(m.Atoms[1].y, 0);
    EXPECT_EQ(m.Atoms[2].Element, 32767); // beyond 16 bits: held at the limit, no element
    EXPECT_FLOAT_EQ(m.Atoms[2].z, 3);
    EXPECT_EQ(m.Atoms[3].Element, 8);
    EXPECT_FLOAT_EQ(m.Atoms[3].z, 3);
}

TEST(ReadGaussianOutput, CarriageReturnsAndAMissingLastLineEnd) {
    std::string crlf;
    for (char c : Preamble + table(water(0.5f)))
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    TMolecule m;
    // The same molecule is read into twice, so the second read also has to replace the first one's
    // atoms.
    ASSERT_EQ(readGaussian(m, crlf), ReadSuccess);
    EXPECT_FLOAT_EQ(m.Atoms[0].z, 0.5f);
    std::string text = table(water(0.5f));
    text.pop_back(); // the rule line ends the file
    ASSERT_EQ(readGaussian(m, text), ReadSuccess);
    EXPECT_EQ(m.nAtoms, 3);
}

} // namespace
