// PDB reader: fixed columns, the "MASTER" count and the two passes, and the first model where
// the count does not serve. The PDBx/mmCIF reader, the archive's other form.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>
#include <sstream>
#include <string>
#include <utility>

#include "model/molecule.h"
#include "readers/filetype.h"
#include "readers/mmcif.h"
#include "readers/readxyz.h"
#include "support/readers.h"

namespace {

// A coordinate record with the given columns 1-6, 13-14 and the three 8-column fields
// 31-38, 39-46, 47-54 (each right-justified).
std::string record(const char* name, const char* element, const char* x, const char* y,
                   const char* z) {
    // Starting from 80 blanks keeps the columns fixed: column n is index n - 1. The name must have
    // six characters and the element two, or everything behind them would shift.
    std::string s(80, ' ');
    s.replace(0, 6, name);
    s.replace(12, 2, element);
    char fields[32];
    // The width of 8 is a minimum, so a longer number would push the following fields to the
    // right.
    std::snprintf(fields, sizeof fields, "%8s%8s%8s", x, y, z);
    s.replace(30, 24, fields);
    // Fills columns 55-66, the occupancy and temperature factor of a standard record, right behind
    // the z field.
    s.replace(54, 12, "  1.00  0.00");
    return s + "\n";
}

std::string atom(const char* element, float x = 0, float y = 0, float z = 0) {
    // Three decimals leave room for four digits before the point. The largest value used in these
    // tests, 9998, prints as "9998.000" and fills its 8 columns exactly.
    char f[3][16];
    std::snprintf(f[0], sizeof f[0], "%.3f", x);
    std::snprintf(f[1], sizeof f[1], "%.3f", y);
    std::snprintf(f[2], sizeof f[2], "%.3f", z);
    return record("ATOM  ", element, f[0], f[1], f[2]);
}

// A standard "MASTER" record: the coordinate count in columns 51-55, the TER count in 56-60.
std::string master(int coordinates, int ter = 1) {
    char s[96];
    // The ten characters of the name part and eight fields of five make 50 columns, which puts the
    // ninth number, the coordinate count, at column 51.
    std::snprintf(s, sizeof s, "MASTER    %5d%5d%5d%5d%5d%5d%5d%5d%5d%5d%5d%5d\n", 0, 0, 0, 0, 0, 0,
                  0, 0, coordinates, ter, 0, 0);
    return s;
}

int readPdb(TMolecule& m, const std::string& text, std::string* reason = nullptr) {
    return support::ReadText(ReadPDB, m, text, reason);
}

TEST(ReadPDB, ElementFromColumns13And14) {
    struct Case {
        const char* columns;
        int element;
    } cases[] = {
        {" C", 6},   // alpha carbon " CA  "
        {"CA", 20},  // calcium ion "CA  "
        {"FE", 26},  //
        {" B", 5},   //
        {"1H", 1},   // older hydrogen names "1HB", "2HB", "3HG2": the letter is the element
        {"2H", 1},   //
        {"3C", 6},   //
        {"22", 22},  // digits alone: the leading number, as ElementFromSymbol reads it
        {"QQ", 104}, //
        {"  ", 104}, // blank, blank: the second blank is no symbol
    };
    std::string text = "HEADER    TEST\n";
    for (const Case& c : cases)
        text += atom(c.columns);
    text += master(static_cast<int>(sizeof cases / sizeof cases[0])) + "END\n";
    TMolecule m;
    ASSERT_EQ(readPdb(m, text), ReadSuccess);
    ASSERT_EQ(m.nAtoms, static_cast<int>(sizeof cases / sizeof cases[0]));
    for (int i = 0; i < m.nAtoms; ++i) {
        EXPECT_EQ(m.Atoms[i].Element, cases[i].element) << '"' << cases[i].columns << '"';
        EXPECT_STREQ(m.Atoms[i].Label, "");
    }
}

// Each atom keeps the names its record gives: atom (columns 13-16), residue
// (18-20) and its number (23-26), chain (22); blanks taken off, a short
// record's missing columns empty. With or without a "MASTER" record.
TEST(ReadPDB, AtomResidueAndChainNamesAreKept) {
    const std::string records =
        "ATOM      1  CA  ALA A  12       1.000   2.000   3.000  1.00  0.00           C\n"
        "ATOM      2 HG21 THR B1024       0.000   0.000   0.000  1.00  0.00           H\n"
        "HETATM    3 FE   HEM     1       5.000   5.000   5.000\n"
        "ATOM      4  N\n";
    const struct {
        const char *atom, *residue, *number, *chain;
    } names[] = {{"CA", "ALA", "12", "A"},
                 {"HG21", "THR", "1024", "B"},
                 {"FE", "HEM", "1", ""},
                 {"N", "", "", ""}};
    for (const std::string& text : {records, records + master(4, 0)}) {
        TMolecule m;
        ASSERT_EQ(readPdb(m, text), ReadSuccess);
        ASSERT_EQ(m.Names.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_STREQ(m.Names[i].Atom, names[i].atom) << i;
            EXPECT_STREQ(m.Names[i].Residue, names[i].residue) << i;
            EXPECT_STREQ(m.Names[i].Number, names[i].number) << i;
            EXPECT_STREQ(m.Names[i].Chain, names[i].chain) << i;
        }
        EXPECT_FLOAT_EQ(m.Atoms[0].z, 3.0f);
        // A molecule read again from another kind of file has no names.
        std::istringstream xyz("1\none\nC 0 0 0\n");
        ASSERT_EQ(ReadXYZ(m, xyz), ReadSuccess);
        EXPECT_TRUE(m.Names.empty());
    }
}

TEST(ReadPDB, CoordinatesAreReadWithinTheirOwnColumns) {
    struct Case {
        const char *x, *y, *z;
        float ex, ey, ez;
    } cases[] = {
        {"-12.345", "1.5", "-0.001", -12.345f, 1.5f, -0.001f},
        {"-123.456", "7890.123", "-100.500", -123.456f, 7890.123f, -100.5f}, // fields touch
        {"1.5e2", "abc", "", 150, 0, 0},
        {"3.25xyz", "-", "+7", 3.25f, 0, 7},
        {"1e99", "-1e99", "1e-99", 3.4028235e38f, -3.4028235e38f, 0},
    };
    std::string text;
    for (const Case& c : cases)
        text += record("HETATM", "ZN", c.x, c.y, c.z);
    text += master(5);
    TMolecule m;
    ASSERT_EQ(readPdb(m, text), ReadSuccess);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(m.Atoms[i].Element, 30);
        EXPECT_FLOAT_EQ(m.Atoms[i].x, cases[i].ex) << i;
        EXPECT_FLOAT_EQ(m.Atoms[i].y, cases[i].ey) << i;
        EXPECT_FLOAT_EQ(m.Atoms[i].z, cases[i].ez) << i;
    }
}

TEST(ReadPDB, OnlyExactRecordNamesCount) {
    std::string text = atom(" C", 1, 2, 3);
    for (const char* name : {"ATOMXX", "ATOM 1", "atom  ", "HETATX", "ANISOU", "TER   "})
        text += record(name, " N", "9", "9", "9");
    text += "ATOM\nHETAT\n" + master(1);
    TMolecule m;
    ASSERT_EQ(readPdb(m, text), ReadSuccess);
    EXPECT_EQ(m.Atoms[0].Element, 6);
    EXPECT_FLOAT_EQ(m.Atoms[0].z, 3);
}

TEST(ReadPDB, ShortRecordsReadBlanksPastTheirEnd) {
    TMolecule m;
    const std::string count = "MASTER" + std::string(45, ' ') + "    2\n";
    const std::string oxygen = "HETATM      O" + std::string(17, ' ') + "   -1.25\n";
    ASSERT_EQ(readPdb(m, count + "ATOM  \n" + oxygen), ReadSuccess);
    ASSERT_EQ(m.nAtoms, 2);
    EXPECT_EQ(m.Atoms[0].Element, 104);
    EXPECT_EQ(m.Atoms[0].x, 0);
    EXPECT_EQ(m.Atoms[1].Element, 8);
    EXPECT_FLOAT_EQ(m.Atoms[1].x, -1.25f);
}

// Past the old 16-bit count, a file reads as a small one does: by its "MASTER" count where
// columns 52-57 hold it, else as its first model.
TEST(ReadPDB, FortyThousandAtoms) {
    constexpr int kAtoms = 40000;
    std::string records;
    for (int i = 0; i < kAtoms; ++i)
        records +=
            atom(i % 2 ? " O" : " C", static_cast<float>(i % 200), static_cast<float>(i / 200));
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"counted", records + "MASTER" + std::string(45, ' ') + "40000\nEND\n"},
        {"standard MASTER", records + master(kAtoms, 0) + "END\n"}, // columns 52-57 "0000 0"
        {"no MASTER", records + "END\n"},
        {"two models",
         "MODEL        1\n" + records + "ENDMDL\nMODEL        2\n" + records + "ENDMDL\nEND\n"},
    };
    for (const auto& c : cases) {
        TMolecule m;
        std::string reason;
        ASSERT_EQ(readPdb(m, c.text, &reason), ReadSuccess) << c.name << ": " << reason;
        ASSERT_EQ(m.nAtoms, kAtoms) << c.name;
        EXPECT_EQ(m.Names.size(), static_cast<size_t>(kAtoms)) << c.name;
        EXPECT_EQ(m.Atoms[kAtoms - 1].Element, 8) << c.name;
        EXPECT_FLOAT_EQ(m.Atoms[kAtoms - 1].x, 199.0f) << c.name;
        EXPECT_FLOAT_EQ(m.Atoms[kAtoms - 1].y, 199.0f) << c.name;
    }
}

TEST(ReadPDB, MasterCount) {
    struct Case {
        std::string master;
        int records;
        int code;
        std::string reason = "";
    } cases[] = {
        {master(3), 3, ReadSuccess},
        {master(9999, 999), 9999, ReadSuccess},
        {master(0, 0), 0, ReadSuccess},
        {"MASTER\n", 0, ReadSuccess},                                          // no digits: 0
        {master(3), 0, ReadCountDiffers, "No \"ATOM\" or \"HETATM\" records"}, // no records at all
        {master(3), 2, ReadSuccess},            // fewer records: all read
        {master(3), 4, ReadSuccess},            // more records: all read
        {master(12345, 0), 2345, ReadSuccess},  // columns 52-57: "2345  "
        {master(12345, 0), 12345, ReadSuccess}, // "2345  " misreads the count
        {master(20000, 1), 20000, ReadSuccess}, // "0000 " gives 0
        {master(99999, 10000), 0, ReadCountDiffers, "No \"ATOM\" or \"HETATM\" records"},
        {master(99999, 10000), 5, ReadSuccess}, // "999910" and 5 records: all read
        {master(0, 0), 32768, ReadSuccess},     // more records than 16 bits count
        {"MASTER" + std::string(45, ' ') + "-3\n", 0, ReadNoMemory,
         "A negative atom count (line 2)"},
        {"MASTER" + std::string(45, ' ') + "+2   \n", 2, ReadSuccess},
        {"MASTER" + std::string(45, ' ') + " 2x9\n", 2,
         ReadSuccess}, // digits up to another character
    };
    for (const Case& c : cases) {
        std::string text = "HEADER\n";
        for (int i = 0; i < c.records; ++i)
            text += atom(" H", static_cast<float>(i));
        text += c.master + "END\n";
        TMolecule m;
        std::string reason;
        EXPECT_EQ(readPdb(m, text, &reason), c.code) << c.master;
        EXPECT_EQ(reason, c.reason) << c.master;
        EXPECT_EQ(m.nAtoms, c.code == ReadSuccess ? c.records : 0) << c.master;
        EXPECT_EQ(m.Atoms.size(), static_cast<size_t>(m.nAtoms)) << c.master;
        if (c.code == ReadSuccess && c.records > 0) {
            EXPECT_FLOAT_EQ(m.Atoms[c.records - 1].x, static_cast<float>(c.records - 1));
        }
    }
}

TEST(ReadPDB, OnlyTheFirstMasterRecordCounts) {
    TMolecule m;
    EXPECT_EQ(readPdb(m, atom(" C") + atom(" O") + master(2) + master(7)), ReadSuccess);
    EXPECT_EQ(m.nAtoms, 2);
    // The first count disagrees with the records, so they are read without it.
    EXPECT_EQ(readPdb(m, atom(" C") + atom(" O") + master(7) + master(2)), ReadSuccess);
    EXPECT_EQ(m.nAtoms, 2);
}

TEST(ReadPDB, WithoutMasterRecordTheFirstModelIsRead) {
    // Written by a structure library: no "MASTER", an element column, long hydrogen names
    // whose columns 13-14 alone would read as helium or mercury, a record after "END".
    TMolecule m;
    ASSERT_EQ(ReadMolecule(InputPDB, m, KELVANE_TEST_DATA "/pdb_no_master.pdb"), ReadSuccess);
    const int elements[] = {7, 6, 1, 1, 1, 26, 34, 1};
    ASSERT_EQ(m.nAtoms, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(m.Atoms[i].Element, elements[i]) << i;
    EXPECT_FLOAT_EQ(m.Atoms[7].x, 7);

    ASSERT_EQ(readPdb(m, atom(" C") + atom(" O", 1) + "END\n" + atom(" N")), ReadSuccess);
    EXPECT_EQ(m.nAtoms, 2);
    EXPECT_FLOAT_EQ(m.Atoms[1].x, 1);
    // No coordinate record at all keeps ReadNoMaster.
    for (const char* text : {"", "HEADER\nEND\n", "REMARK\n"}) {
        EXPECT_EQ(readPdb(m, text), ReadNoMaster) << text;
        EXPECT_TRUE(m.Atoms.empty());
    }
    EXPECT_EQ(readPdb(m, "END\n" + atom(" C")), ReadNoMaster);
}

TEST(ReadPDB, OnlyTheFirstModelIsRead) {
    // An NMR entry: two models of one water, counted together by "MASTER".
    TMolecule m;
    ASSERT_EQ(ReadMolecule(InputPDB, m, KELVANE_TEST_DATA "/pdb_nmr_models.pdb"), ReadSuccess);
    ASSERT_EQ(m.nAtoms, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(m.Atoms[i].x, 0) << i;
    EXPECT_FLOAT_EQ(m.Atoms[2].y, -0.763f);
    // "MASTER" before the models, or no "MASTER": the same.
    const std::string models = "MODEL        1\n" + atom(" O") + atom(" H", 1) + "ENDMDL\n" +
                               "MODEL        2\n" + atom(" O", 5) + atom(" H", 6) + "ENDMDL\n";
    for (const std::string& text : {master(4) + models, models, models + master(2)}) {
        ASSERT_EQ(readPdb(m, text), ReadSuccess);
        ASSERT_EQ(m.nAtoms, 2);
        EXPECT_FLOAT_EQ(m.Atoms[1].x, 1);
    }
    // A first model without records: the records as counted.
    ASSERT_EQ(readPdb(m, "MODEL        1\nENDMDL\n" + atom(" O", 5) + master(1)), ReadSuccess);
    EXPECT_FLOAT_EQ(m.Atoms[0].x, 5);
}

TEST(ReadPDB, ElementColumnsGoBeforeTheAtomName) {
    // Columns 77-78 when they name an element of the table, else columns 13-14.
    struct Case {
        const char* name;   // columns 13-14
        const char* symbol; // columns 77-78
        int element;
    } cases[] = {
        {"HG", " H", 1},  // "HG21" of a valine
        {"HE", " H", 1},  //
        {"HO", " h", 1},  // either case
        {"FE", "FE", 26}, //
        {"SE", "Se", 34}, //
        {"CA", " C", 6},  //
        {" H", " D", 1},  // deuterium
        {" H", " T", 1},  // tritium
        {" C", "  ", 6},  // blank: the atom name
        {" C", "XX", 6},  // no element of the table
        {" C", "C ", 6},  // not right-justified
        {" C", " 1", 6},  //
        {"2H", "  ", 1},  // old hydrogen name, no element column
    };
    std::string text;
    for (const Case& c : cases) {
        std::string line = atom(c.name);
        line.replace(76, 2, c.symbol);
        text += line;
    }
    TMolecule m;
    ASSERT_EQ(readPdb(m, text), ReadSuccess);
    for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        EXPECT_EQ(m.Atoms[i].Element, cases[i].element) << cases[i].name << cases[i].symbol;
    ASSERT_EQ(ReadMolecule(InputPDB, m, KELVANE_TEST_DATA "/pdb_old_hydrogen_names.pdb"),
              ReadSuccess);
    const int elements[] = {6, 1, 1, 1};
    ASSERT_EQ(m.nAtoms, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m.Atoms[i].Element, elements[i]) << i;
}

TEST(ReadPDB, NamesFromColumn13InStandardResiduesStartWithTheirElement) {
    // CHARMM writes every atom name from column 13 and no element column: in "ATOM  " records
    // of standard residues the first letter is the element; HETATM records and other residues
    // read columns 13-14 as before.
    struct Case {
        const char* name;
        const char* residue;
        int element;
    } cases[] = {
        {"N   ", "ALA", 7},  {"HN  ", "ALA", 1},  {"CA  ", "ALA", 6},  {"HA  ", "ALA", 1},
        {"CB  ", "ALA", 6},  {"C   ", "ALA", 6},  {"O   ", "ALA", 8},  {"CG  ", "HSD", 6},
        {"ND1 ", "HSD", 7},  {"HD1 ", "HSD", 1},  {"CD2 ", "HSD", 6},  {"SG  ", "CYS", 16},
        {"HG1 ", "THR", 1},  {"HH11", "ARG", 1},  {"HD21", "ASN", 1},  {"HN11", "LYN", 1},
        {"CD  ", "GLU", 6},  {"P   ", "DA", 15},  {"O1P ", "DA", 8},   {"H5''", "DA", 1},
        {"OH2 ", "TIP3", 8}, {"H1  ", "TIP3", 1}, {"CA  ", "CAL", 20}, // HETATM calcium
        {"CL1 ", "LIG", 17}, {"SE  ", "MSE", 34}, {"CA  ", "CA", 20},
    };
    TMolecule m;
    ASSERT_EQ(ReadMolecule(InputPDB, m, KELVANE_TEST_DATA "/pdb_charmm_names.pdb"), ReadSuccess);
    ASSERT_EQ(m.nAtoms, static_cast<int>(sizeof cases / sizeof cases[0]));
    for (int i = 0; i < m.nAtoms; ++i)
        EXPECT_EQ(m.Atoms[i].Element, cases[i].element) << cases[i].name << cases[i].residue;
    EXPECT_FLOAT_EQ(m.Atoms[2].x, 3.0f);

    // The same names where the standard layout puts them, and the older hydrogen names.
    struct Name {
        const char* columns; // 13-16
        const char* record;
        const char* residue; // 18-21
        const char* symbol;  // 77-78
        int element;
    } names[] = {
        {" CA ", "ATOM  ", "ALA ", "  ", 6},  {"1HB ", "ATOM  ", "VAL ", "  ", 1},
        {"3HG2", "ATOM  ", "VAL ", "  ", 1},  {" HG1", "ATOM  ", "THR ", "  ", 1},
        {"CA  ", "ATOM  ", "ALA ", "CA", 20}, // the element column decides
        {"CA  ", "HETATM", "ALA ", "  ", 20}, {"CA  ", "ATOM  ", "ALAX", "  ", 20},
        {"FE  ", "ATOM  ", "HOH ", "  ", 26}, // no name letter of a standard residue
        {"CA  ", "ATOM  ", "HIE ", "  ", 6},  {"HG  ", "ATOM  ", "DT  ", "  ", 1},
        {"HG  ", "ATOM  ", "D   ", "  ", 80},
    };
    std::string text;
    for (const Name& n : names) {
        std::string line = record(n.record, "  ", "0", "0", "0");
        line.replace(12, 4, n.columns);
        line.replace(17, 4, n.residue);
        line.replace(76, 2, n.symbol);
        text += line;
    }
    ASSERT_EQ(readPdb(m, text), 0);
    for (std::size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
        EXPECT_EQ(m.Atoms[i].Element, names[i].element)
            << '"' << names[i].columns << "\" " << names[i].record << names[i].residue;
}

TEST(ReadPDB, LineEndsAndLongLines) {
    // Carriage returns and a missing last line end change nothing.
    std::string text = atom(" C", 1) + atom(" N", 2) + master(2);
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    crlf.pop_back();
    crlf.pop_back();
    TMolecule m;
    ASSERT_EQ(readPdb(m, crlf), ReadSuccess);
    EXPECT_EQ(m.Atoms[1].Element, 7);
    EXPECT_FLOAT_EQ(m.Atoms[1].x, 2);
    // A line holds 80 characters: the rest of a longer one is dropped, never read as a record.
    const std::string remark = "REMARK" + std::string(74, ' ');
    EXPECT_EQ(readPdb(m, remark + atom(" S", 4) + master(1)), ReadCountDiffers);
    ASSERT_EQ(readPdb(m, remark + atom(" S", 4) + atom(" N", 2) + master(1)), ReadSuccess);
    EXPECT_EQ(m.nAtoms, 1);
    EXPECT_EQ(m.Atoms[0].Element, 7);
    // A record with more columns than 80 keeps its first 80.
    std::string wide = atom(" P", 3);
    wide.insert(wide.size() - 1, std::string(300, '9'));
    ASSERT_EQ(readPdb(m, wide + atom(" O") + master(2)), ReadSuccess);
    EXPECT_EQ(m.Atoms[0].Element, 15);
    EXPECT_FLOAT_EQ(m.Atoms[0].x, 3);
    EXPECT_EQ(m.Atoms[1].Element, 8);
}

// Hands out a text once, without seeking.
class ForwardOnly : public std::streambuf {
public:
    // The area must be set after the text has moved into the member, as the pointers refer to the
    // member's own characters. They would not follow a copy of the object.
    explicit ForwardOnly(std::string text) : text_(std::move(text)) {
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

private:
    std::string text_;
};

TEST(ReadPDB, SecondPassStartsWhereTheFirstBegan) {
    const std::string text = atom(" C") + master(1);
    std::istringstream in("junk\n" + text);
    in.seekg(5);
    TMolecule m;
    EXPECT_EQ(ReadPDB(m, in), ReadSuccess);
    EXPECT_EQ(m.Atoms[0].Element, 6);

    // A stream that cannot go back cannot be read twice.
    ForwardOnly buffer(text);
    std::istream forward(&buffer);
    EXPECT_EQ(ReadPDB(m, forward), ReadBadFormat);
    EXPECT_TRUE(m.Atoms.empty());
}

// The atom sites of the first model, each atom at its first alternate location (the one met
// first, A or B), with the author's names where the file gives them.
TEST(ReadMmCIF, FirstModelFirstAlternateLocationAndAuthorNames) {
    TMolecule m;
    ReadReport report;
    ASSERT_EQ(
        ReadMolecule(InputMmCIF, m, support::DataPath("mmcif_altloc_models.cif").c_str(), report),
        ReadSuccess)
        << report.text();
    const struct Site {
        int16_t element;
        float x;
        const char* atom;
        const char* residue;
        const char* number;
        const char* chain;
    } sites[] = {
        {7, -0.962f, "N", "SER", "11", "B"},  {6, 0.267f, "CA", "SER", "11", "B"},
        {6, 0.154f, "CB", "SER", "11", "B"},  {8, 0.137f, "OG", "SER", "11", "B"},
        {6, -11.273f, "C5'", "DG", "1", "D"}, {6, -10.276f, "C4'", "DG", "1", "D"},
        {26, 5.0f, "FE", "FE", "101", "B"},   {8, 7.0f, "O", "DOD", "201", "W"},
        {1, 7.96f, "D1", "DOD", "201", "W"},
    };
    ASSERT_EQ(m.nAtoms, 9);
    ASSERT_EQ(m.Names.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        const Site& s = sites[i];
        EXPECT_EQ(m.Atoms[i].Element, s.element) << i;
        EXPECT_FLOAT_EQ(m.Atoms[i].x, s.x) << i;
        EXPECT_STREQ(m.Names[i].Atom, s.atom) << i;
        EXPECT_STREQ(m.Names[i].Residue, s.residue) << i;
        EXPECT_STREQ(m.Names[i].Number, s.number) << i;
        EXPECT_STREQ(m.Names[i].Chain, s.chain) << i;
    }
    EXPECT_FLOAT_EQ(m.Atoms[0].y, 0.169f);
    EXPECT_FLOAT_EQ(m.Atoms[0].z, 6.684f);
    EXPECT_STREQ(m.Title, "1KLV");
}

// Files that are CIF but give no molecule say why; the molecule shown stays.
TEST(ReadMmCIF, FilesWithoutUsableSitesSayWhy) {
    const std::string sites = support::Load("mmcif_altloc_models.cif");
    const struct Case {
        const char* name;
        std::string text;
        std::string reason;
    } cases[] = {
        {"chemical component", support::Load("cif_chem_comp.cif"), kNoAtomSites},
        {"small molecule",
         "data_nacl\n_cell_length_a 5.64\nloop_\n_atom_site_label\n_atom_site_fract_x\n"
         "Na 0.0\nCl 0.5\n",
         kNoAtomSites},
        {"no coordinates", support::Replace(sites, "_atom_site.Cartn_x\n", "_atom_site.x\n"),
         "The CIF file's atom sites have no coordinates (_atom_site.Cartn_x, Cartn_y, Cartn_z)"},
        {"unknown coordinate",
         support::Replace(sites, "-0.962 0.169  6.684", "-0.962 ?      6.684"),
         "Atom site 1 has no coordinates"},
        {"a loop of two categories",
         support::Replace(sites, "_atom_site.B_iso_or_equiv", "_atom_type.B_iso_or_equiv"),
         "The CIF file's atom sites cannot be read: Tag _atom_type.B_iso_or_equiv in loop with "
         "_atom_site."},
        {"unterminated text field", "data_x\n_a.b\n;text that never ends\n",
         "The CIF file cannot be read: unterminated text field (line 4)"},
        {"a row cut short",
         support::Replace(sites, "10.267 -0.399 6.102 1.00 22.75 ? 11 SER B CA    2", "10.267"),
         "The CIF file cannot be read: Wrong number of values in the loop (line 9)"},
    };
    TMolecule m;
    ASSERT_EQ(ReadMolecule(InputMmCIF, m, support::DataPath("mmcif_altloc_models.cif").c_str()),
              ReadSuccess);
    for (const Case& c : cases) {
        const std::string path = testing::TempDir() + "/case.cif";
        std::ofstream(path, std::ios::binary) << c.text;
        EXPECT_EQ(inputTypeOfFile(path.c_str()), InputMmCIF) << c.name;
        ReadReport report;
        EXPECT_EQ(ReadMolecule(InputMmCIF, m, path.c_str(), report), ReadBadFormat) << c.name;
        EXPECT_EQ(report.text().substr(0, c.reason.size()), c.reason) << c.name;
        EXPECT_EQ(m.nAtoms, 9) << c.name;
    }
}

// The parser holds the whole text: a text past the bound fails with a reason before it takes
// the memory.
TEST(ReadMmCIF, ATextPastTheBoundSaysSo) {
    const std::string path = support::DataPath("mmcif_altloc_models.cif");
    const std::uintmax_t size = std::filesystem::file_size(path);
    for (const bool past : {false, true}) {
        setCifTextLimit(past ? size - 1 : size);
        TMolecule m;
        ReadReport report;
        EXPECT_EQ(ReadMolecule(InputMmCIF, m, path.c_str(), report),
                  past ? ReadNoMemory : ReadSuccess);
        EXPECT_EQ(report.text(),
                  past ? "The CIF file is larger than the 0 MB the mmCIF reader takes" : "");
    }
    setCifTextLimit(0);
}

// A CIF file is known by its first data block, after comments and blank lines, in either case.
TEST(ReadMmCIF, KnownByItsFirstDataBlock) {
    const struct Case {
        const char* text;
        int type;
    } cases[] = {
        {"data_1ABC\n", InputMmCIF},
        {"#\\#CIF_2.0\n# written by hand\n\n  DATA_x\n", InputMmCIF},
        {"data_\n", kNoInputType},          // a block needs a name
        {"1\ndata_x\nH 0 0 0\n", InputXYZ}, // an XYZ file titled data_x
        {"REMARK data_x\nATOM  \n", InputPDB},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        EXPECT_EQ(inputTypeOf(in), c.type) << c.text;
    }
}

} // namespace
