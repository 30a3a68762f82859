// XYZ reader, symbol lookup and the line reader all readers share.
#include <gtest/gtest.h>

#include <cfloat>
#include <sstream>
#include <string>

#include "model/chemistr.h"
#include "model/molecule.h"
#include "readers/lines.h"
#include "readers/readxyz.h"
#include "support/readers.h"

namespace {

int readXyz(TMolecule& m, const std::string& text, std::string* reason = nullptr) {
    return support::ReadText(ReadXYZ, m, text, reason);
}

TEST(ElementFromSymbol, LooksAtTheFirstTwoCharactersOnly) {
    struct Case {
        const char* text;
        int element;
    } cases[] = {
        {"", 0},           // empty symbol: entry 0
        {" C", 6},         // blank first: the second character alone
        {"\tO", 8},        // any white space counts as the blank
        {" B", 5},         // boron is a single letter
        {" ", 0},          // blank then end: empty symbol
        {" 1", 104},       // blank then a digit: a symbol nothing matches
        {" c", 6},         // the second character goes to upper case
        {"1H", 1},         // a leading number is the element number
        {"2H", 2},         //
        {"12", 12},        //
        {"65542", 6},      // cut to 16 bits
        {"40000", -25536}, //
        {"*", 0},          // neither letter nor blank: empty symbol
        {"*C", 0},         //
        {"C", 6},          //
        {"C12", 6},        // a digit is not a second letter
        {"cl", 17},        // case of the text does not matter
        {"CL3", 17},       //
        {"CA", 20},        // calcium, not the alpha carbon
        {"FE", 26},        //
        {"He", 2},         //
        {"h", 1},          //
        {"Xx", 104},       // no such element
        {"Lr", 103},       // last entry
        {"Carbon", 20},    // only "Ca" is looked at
    };
    for (const Case& c : cases)
        EXPECT_EQ(ElementFromSymbol(c.text), c.element) << '"' << c.text << '"';
}

TEST(ReadXYZ, WaterGivesThreeLabelledAtoms) {
    TMolecule m;
    ASSERT_EQ(readXyz(m, "3\nwater\nO 0.0 0.0 0.0\nH 0.96 0.0 0.0\nH -0.24 0.93 0.0\n"),
              ReadSuccess);
    ASSERT_EQ(m.nAtoms, 3);
    ASSERT_EQ(m.Atoms.size(), 3u);
    EXPECT_STREQ(m.Title, "water");
    const int elements[] = {8, 1, 1};
    const char* labels[] = {"O", "H", "H"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.Atoms[i].Element, elements[i]);
        EXPECT_STREQ(m.Atoms[i].Label, labels[i]);
    }
    EXPECT_FLOAT_EQ(m.Atoms[1].x, 0.96f);
    EXPECT_FLOAT_EQ(m.Atoms[2].x, -0.24f);
    EXPECT_FLOAT_EQ(m.Atoms[2].y, 0.93f);
    EXPECT_EQ(m.nBonds, 0);
    EXPECT_TRUE(m.Bonds.empty());
}

TEST(ReadXYZ, AtomLineTokensAndCoordinates) {
    struct Case {
        const char* line;
        int element;
        const char* label;
        float x, y, z;
    } cases[] = {
        {"C12 1 2 3", 6, "C12", 1, 2, 3},
        {"cl 0 0 0", 17, "cl", 0, 0, 0},
        {"CL3 1 1 1", 17, "CL3", 1, 1, 1},
        {"6 1.5 2.5 3.5", 6, "", 1.5f, 2.5f, 3.5f}, // element by number: no label
        {"Xx 1 2 3", 104, "Xx", 1, 2, 3},
        {"Abcdefghij 1 2 3", 104, "Abcdef", 1, 2, 3}, // label keeps six characters
        {"1234567 0 0 0", -7616, "", 0, 0, 0},        // 123456 cut to 16 bits
        {"C-1.5 0 0", 6, "C", 1.5f, 0, 0},            // the minus ends the token
        {"O 1 2", 8, "O", 1, 2, 0},                   // two numbers: z stays 0
        {"N 1 abc 3", 7, "N", 1, 0, 0},               // a value that cannot be read ends the line
        {"N 1e39 -1e39 1e-50", 7, "N", FLT_MAX, -FLT_MAX, 0},
        {"H +.5 -2. 3E1", 1, "H", 0.5f, -2, 30},
        {"H 1.5e 2 3", 1, "H", 1.5f, 0, 0}, // an exponent without digits is not part of it
        {"*1 2 3", 0, "", 1, 2, 3},         // empty token; the asterisk goes with it
        {"Fe,1,2,3", 26, "Fe", 1, 0, 0},
        {"C inf 1 1", 6, "C", 0, 0, 0}, // only decimal forms are numbers
        {"C 0x10 1 1", 6, "C", 0, 0, 0},
        {"\tS\t1\t2\t3  trailing text", 16, "S", 1, 2, 3},
        // deuterium and tritium are hydrogen; symbols that start with D or T are not
        {"D 1 2 3", 1, "D", 1, 2, 3},
        {"t 1 2 3", 1, "t", 1, 2, 3},
        {"D1 1 2 3", 1, "D1", 1, 2, 3},
        {"Ti 1 2 3", 22, "Ti", 1, 2, 3},
        {"Db 1 2 3", 104, "Db", 1, 2, 3}, // past the table's last entry
        // an index column before the symbol
        {"4\tC 1 2 3", 6, "C", 1, 2, 3},
        {"  12  cl -1 -2 -3", 17, "cl", -1, -2, -3},
        {"1 D 0 0 1", 1, "D", 0, 0, 1},
        {"7 N", 7, "N", 0, 0, 0},
        {"3 Xx 1 2 3", 3, "", 0, 0, 0}, // no element symbol: the number is the element
        {"2 C1 1 2 3", 2, "", 0, 0, 0},
        {"2 Cl2 1 2 3", 2, "", 0, 0, 0},
        {"6 1 2 3", 6, "", 1, 2, 3},
        {"6a C 1 2 3", 6, "", 0, 0, 0}, // not an integer token
    };
    for (const Case& c : cases) {
        TMolecule m;
        ASSERT_EQ(readXyz(m, std::string("1\ntitle\n") + c.line + "\n"), ReadSuccess) << c.line;
        ASSERT_EQ(m.nAtoms, 1);
        const TAtom& a = m.Atoms[0];
        EXPECT_EQ(a.Element, c.element) << c.line;
        EXPECT_STREQ(a.Label, c.label) << c.line;
        EXPECT_FLOAT_EQ(a.x, c.x) << c.line;
        EXPECT_FLOAT_EQ(a.y, c.y) << c.line;
        EXPECT_FLOAT_EQ(a.z, c.z) << c.line;
    }
}

TEST(ReadXYZ, CountLine) {
    const std::string noCount = "No atom count on the first line (line 1)";
    const std::string tooMany = "More atoms than the limit of 268435455 (line 1)";
    struct Case {
        const char* text;
        int code;
        int atoms;
        std::string reason;
    } cases[] = {
        {"0\n", ReadSuccess, 0, ""},
        {"  2 atoms follow\nt\nH 0 0 0\nH 0.7 0 0\n", ReadSuccess, 2, ""},
        {"+2\nt\nH 0 0 0\nH 0.7 0 0\n", ReadSuccess, 2, ""},
        {"", ReadBadFormat, 0, noCount},        // no count at all
        {"water\n", ReadBadFormat, 0, noCount}, // first line without an integer
        {"\n3\n", ReadBadFormat, 0, noCount},
        {"-1\n", ReadNoMemory, 0, "A negative atom count (line 1)"}, // cannot be allocated
        {"32768\n", ReadBadFormat, 0, "The file ends after 0 of its 32768 atoms"}, // past 16 bits
        {"268435455\n", ReadBadFormat, 0, "The file ends after 0 of its 268435455 atoms"},
        {"268435456\n", ReadNoMemory, 0, tooMany}, // beyond what the 32-bit indices hold
        {"99999999999999999999999\n", ReadNoMemory, 0, tooMany},
    };
    for (const Case& c : cases) {
        TMolecule m;
        std::string reason;
        EXPECT_EQ(readXyz(m, c.text, &reason), c.code) << c.text;
        EXPECT_EQ(reason, c.reason) << c.text;
        EXPECT_EQ(m.nAtoms, c.atoms) << c.text;
        EXPECT_EQ(m.Atoms.size(), static_cast<size_t>(c.atoms)) << c.text;
    }
}

// Past the old 16-bit count: 40,000 atoms read whole, the last as the file gives it.
TEST(ReadXYZ, FortyThousandAtoms) {
    constexpr int kAtoms = 40000;
    std::string text = std::to_string(kAtoms) + "\nforty thousand\n";
    for (int i = 0; i < kAtoms; ++i)
        text += (i % 2 ? "O " : "C ") + std::to_string(i % 200) + " " + std::to_string(i / 200) +
                " 0\n";
    TMolecule m;
    std::string reason;
    ASSERT_EQ(readXyz(m, text, &reason), ReadSuccess) << reason;
    ASSERT_EQ(m.nAtoms, kAtoms);
    ASSERT_EQ(m.Atoms.size(), static_cast<size_t>(kAtoms));
    EXPECT_EQ(m.Atoms[kAtoms - 1].Element, 8);
    EXPECT_STREQ(m.Atoms[kAtoms - 1].Label, "O");
    EXPECT_FLOAT_EQ(m.Atoms[kAtoms - 1].x, 199.0f);
    EXPECT_FLOAT_EQ(m.Atoms[kAtoms - 1].y, 199.0f);
    // One atom line short of the count.
    text.erase(text.rfind("O "));
    EXPECT_EQ(readXyz(m, text, &reason), ReadBadFormat);
    EXPECT_EQ(reason, "The file ends after 39999 of its 40000 atoms");
}

TEST(ReadXYZ, MissingOrBlankAtomLinesFail) {
    const std::string blank = "A blank line where an atom should be (line 4)";
    struct Case {
        const char* text;
        int code;
        std::string reason;
    } cases[] = {
        // the file ends before its count
        {"3\nshort\nNa 1 2 3", ReadBadFormat, "The file ends after 1 of its 3 atoms"},
        {"3\nshort\nNa 1 2 3\n", ReadBadFormat, "The file ends after 1 of its 3 atoms"},
        {"2\nt\nH 0 0 0\n\nH 1 0 0\n", ReadBadFormat, blank}, // a blank line among the atoms
        {"2\nt\nH 0 0 0\n \t \nH 1 0 0\n", ReadBadFormat, blank},
        {"32767\n", ReadBadFormat, "The file ends after 0 of its 32767 atoms"},
        {"1\nt\nNa 1 2 3", ReadSuccess, ""},       // a last line without a line end is whole
        {"1\nt\nNa 1 2 3\n\n\n", ReadSuccess, ""}, // blank lines after the atoms are not read
    };
    for (const Case& c : cases) {
        TMolecule m;
        std::string reason;
        EXPECT_EQ(readXyz(m, c.text, &reason), c.code) << c.text;
        EXPECT_EQ(reason, c.reason) << c.text;
        EXPECT_EQ(m.nAtoms, c.code == ReadSuccess ? 1 : 0) << c.text;
        EXPECT_EQ(m.Atoms.size(), static_cast<size_t>(m.nAtoms)) << c.text;
    }
}

TEST(ReadXYZ, LongLinesKeepTheirFirst128Characters) {
    // The title keeps 128 characters; the rest of its line is dropped, not read as an atom.
    const std::string title(128, 'T');
    TMolecule m;
    ASSERT_EQ(readXyz(m, "2\n" + title + "He 1 2 3\nC 4 5 6\nLi 7 8 9\n"), ReadSuccess);
    EXPECT_EQ(std::string(m.Title), title);
    EXPECT_EQ(m.Atoms[0].Element, 6);
    EXPECT_FLOAT_EQ(m.Atoms[0].z, 6);
    EXPECT_EQ(m.Atoms[1].Element, 3);
    // A line of exactly 128 characters ends at its line feed.
    ASSERT_EQ(readXyz(m, "1\n" + title + "\nLi 4 5 6\n"), ReadSuccess);
    EXPECT_EQ(m.Atoms[0].Element, 3);
    // 127 characters and a carriage return fit: the line end is whole.
    ASSERT_EQ(readXyz(m, "1\n" + title.substr(1) + "\r\nLi 4 5 6\r\n"), ReadSuccess);
    EXPECT_EQ(std::string(m.Title), title.substr(1));
    EXPECT_EQ(m.Atoms[0].Element, 3);
    // An atom line keeps its first 128 characters too.
    ASSERT_EQ(readXyz(m, "2\nt\nNa 1 2 3" + std::string(200, ' ') + "4\nCl 5 6 7\n"), ReadSuccess);
    EXPECT_EQ(m.Atoms[0].Element, 11);
    EXPECT_EQ(m.Atoms[1].Element, 17);
}

TEST(ReadXYZ, ExtendedXyzFile) {
    // Comment and atom lines longer than 128 characters, as extended XYZ writers print them.
    TMolecule m;
    ASSERT_EQ(ReadMolecule(InputXYZ, m, KELVANE_TEST_DATA "/xyz_extended.xyz"), ReadSuccess);
    ASSERT_EQ(m.nAtoms, 3);
    EXPECT_EQ(std::string(m.Title).size(), 128u);
    const int elements[] = {8, 1, 1};
    const float y[] = {0.0f, 0.763239f, -0.763239f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.Atoms[i].Element, elements[i]);
        EXPECT_FLOAT_EQ(m.Atoms[i].y, y[i]);
    }
    EXPECT_FLOAT_EQ(m.Atoms[2].z, -0.477047f);
}

TEST(ReadXYZ, CarriageReturnsBeforeLineFeedsAreDropped) {
    TMolecule m;
    ASSERT_EQ(readXyz(m, "2\r\nwater\r\nO 0 0 1\r\nH 1 0 0\r\n"), ReadSuccess);
    EXPECT_STREQ(m.Title, "water");
    EXPECT_EQ(m.Atoms[0].Element, 8);
    EXPECT_FLOAT_EQ(m.Atoms[0].z, 1);
    EXPECT_EQ(m.Atoms[1].Element, 1);
}

TEST(ReadXYZ, FailureLeavesNoAtomsAndNoBonds) {
    ChemistryInfo table;
    ChemistryInfo::BondFudge = 1.12f;
    TMolecule m;
    ASSERT_EQ(readXyz(m, "2\n\nC 0 0 0\nC 1.2 0 0\n"), ReadSuccess);
    m.GenerateBonds();
    ASSERT_EQ(m.nBonds, 1);
    EXPECT_EQ(readXyz(m, "no count\n"), ReadBadFormat);
    EXPECT_EQ(m.nAtoms, 0);
    EXPECT_EQ(m.nBonds, 0);
    EXPECT_TRUE(m.Atoms.empty());
    EXPECT_TRUE(m.Bonds.empty());
}

std::string readAll(LineReader& lines, char separator = '|') {
    std::string all;
    do {
        all += lines.next();
        all += lines.atEnd() ? '$' : separator;
    } while (!lines.atEnd());
    return all;
}

TEST(LineReader, SplitsLongLinesAndDropsTheCarriageReturnOfALineEnd) {
    struct Case {
        const char* text;
        const char* lines; // '|' after a line, '$' after the line that met the end
    } cases[] = {
        {"", "$"},
        {"ab\ncd\n", "ab|cd|$"},
        {"ab\ncd", "ab|cd$"},
        {"abcd\nx", "abcd||x$"}, // exactly four characters: an empty remainder follows
        {"abcdefghij\n", "abcd|efgh|ij|$"},
        {"abc\r\nx\r\n", "abc|x|$"}, // the carriage return does not take up the buffer
        {"abcd\r\nx", "abcd||x$"},
        {"a\rb\n", "a\rb|$"}, // only a carriage return right before the line feed goes
        {"a\rb\r\r\n", "a\rb\r||$"},
        {"x\r", "x\r$"},
        {"\n\n", "||$"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        LineReader lines(in, 5);
        EXPECT_EQ(readAll(lines), c.lines) << c.text;
    }
}

TEST(LineReader, DropsTheRestOfALongLine) {
    struct Case {
        const char* text;
        const char* lines;
    } cases[] = {
        {"abcd\nx", "abcd|x$"}, // exactly four characters: nothing to drop
        {"abcdefghij\nxy\n", "abcd|xy|$"},
        {"abcdefghij", "abcd$"},
        {"abcd\r\nx", "abcd|x$"},
        {"abcdefg\r\n\n", "abcd||$"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        LineReader lines(in, 5, LineReader::LongLines::Drop);
        EXPECT_EQ(readAll(lines), c.lines) << c.text;
    }
}

TEST(LineReader, SkipsAByteOrderMarkAtTheStartOnly) {
    std::istringstream in("\xEF\xBB\xBF"
                          "ab\n\xEF\xBB\xBF"
                          "cd\n");
    LineReader lines(in, 256);
    EXPECT_STREQ(lines.next(), "ab");
    EXPECT_STREQ(lines.next(), "\xEF\xBB\xBF"
                               "cd");
    ASSERT_TRUE(lines.rewind());
    EXPECT_STREQ(lines.next(), "ab");
    std::istringstream part("\xEF\xBB");
    LineReader two(part, 256);
    EXPECT_STREQ(two.next(), "\xEF\xBB");
}

TEST(LineReader, PeekHoldsTheNextLine) {
    std::istringstream in("one\ntwo\n");
    LineReader lines(in, 256);
    EXPECT_STREQ(lines.peek(), "one");
    EXPECT_STREQ(lines.peek(), "one");
    EXPECT_STREQ(lines.next(), "one");
    EXPECT_STREQ(lines.next(), "two");
    lines.keep();
    EXPECT_STREQ(lines.next(), "two");
    EXPECT_EQ(lines.lineNumber(), 2);
    lines.next();
    EXPECT_TRUE(lines.pastEnd());
}

TEST(LineReader, LinesAcrossInputBlocksAndRewinding) {
    // Lines long enough to cross the reader's input blocks, with line ends at every offset.
    std::string text;
    for (int n = 70000; n < 70010; ++n)
        text += std::string(static_cast<size_t>(n), static_cast<char>('a' + n % 26)) +
                (n % 2 ? "\r\n" : "\n");
    std::istringstream in(text);
    LineReader lines(in, 80000);
    for (int pass = 0; pass < 2; ++pass) {
        for (int n = 70000; n < 70010; ++n) {
            lines.next();
            ASSERT_EQ(lines.length(), static_cast<size_t>(n));
            EXPECT_EQ(lines.text()[n - 1], 'a' + n % 26);
            EXPECT_FALSE(lines.atEnd());
        }
        EXPECT_EQ(lines.lineNumber(), 10);
        lines.next();
        EXPECT_TRUE(lines.atEnd());
        EXPECT_EQ(lines.length(), 0u);
        ASSERT_TRUE(lines.rewind());
    }
}

TEST(LineReader, ComparesWholeLines) {
    std::istringstream in("title\ntitle \n title\ntitle\r\n");
    LineReader lines(in, 256);
    int matches = 0;
    do {
        lines.next();
        matches += lines.is("title") ? 1 : 0;
    } while (!lines.atEnd());
    EXPECT_EQ(matches, 2);
}

} // namespace
