// Readers of the small-molecule formats that list their bonds (molfile and SD file, MOL2,
// Tinker XYZ), the bonds of PDB "CONECT" records, and how listed bonds meet the radii's.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "model/chemistr.h"
#include "model/molecule.h"
#include "readers/mol2.h"
#include "readers/molfile.h"
#include "readers/pdbconect.h"
#include "readers/readxyz.h"
#include "readers/tinker.h"
#include "support/readers.h"

namespace {

using Bonds = std::vector<std::pair<int, int>>;
using RecordReader = int (*)(TMolecule&, std::istream&, long, ReadReport&);

// The pairs keep the order of m.Bonds and the order of Atom1 and Atom2 within each bond, and atoms
// count from 0. A comparison with this list therefore fixes the sequence too: {0, 1}, {0, 2} and
// {0, 2}, {0, 1} are different results.
Bonds bondsOf(const TMolecule& m) {
    Bonds bonds;
    for (const TBond& b : m.Bonds)
        bonds.emplace_back(b.Atom1, b.Atom2);
    return bonds;
}

// Widening the elements to int lets a whole molecule be compared with a plain list in one
// EXPECT_EQ, which also checks the number of atoms and prints both lists when they differ.
std::vector<int> elementsOf(const TMolecule& m) {
    std::vector<int> elements;
    for (const TAtom& a : m.Atoms)
        elements.push_back(a.Element);
    return elements;
}

// Each call makes its own stream, so the reader starts at the first byte and has to find the
// wanted record itself. The record counts from 0, while the readers' messages count from 1: asking
// for record 2 of a file with two gives "The file holds no record 3".
int readRecord(RecordReader read, TMolecule& m, const std::string& text, long record,
               ReadReport& report) {
    std::istringstream in(text);
    return read(m, in, record, report);
}

// The first lines of text.
std::string firstLines(const std::string& text, int lines) {
    // After each pass end stands just behind a newline, so the last line kept has its newline too.
    // For "a\nb\nc\n" and 2 lines end goes 0, 2, 4 and the result is "a\nb\n".
    std::size_t end = 0;
    for (int i = 0; i < lines && end != std::string::npos; ++i)
        end = text.find('\n', end) + 1;
    return text.substr(0, end);
}

// The three readers share one signature, so one table drives them all. Each row gives the complete
// element and bond lists but the place and label of a single atom, chosen by its index from 0.
TEST(ReadSmallMolecule, RecordsGiveTheirAtomsTitleAndEachListedBondOnce) {
    struct Case {
        RecordReader read;
        const char* fixture;
        long record;
        const char* title;
        std::vector<int> elements;
        // Bonds are expected with the lower atom first and in rising order, whatever order the
        // file lists them in. Chloromethane's four bonds stand in its file eight times, once from
        // each end, and must come out as four.
        Bonds bonds;
        int atom; // an atom whose place and label are checked
        float x, y, z;
        const char* label;
    } cases[] = {
        {ReadMolfileRecord,
         "sd_water_methanol.sdf",
         0,
         "water",
         {8, 1, 1},
         {{0, 1}, {0, 2}},
         1,
         0.0f,
         0.7572f,
         -0.4692f,
         "H"},
        {ReadMolfileRecord,
         "sd_water_methanol.sdf",
         1,
         "methanol",
         {6, 8, 1, 1, 1, 1},
         {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 5}},
         5,
         0.8582f,
         -1.0816f,
         0.0f,
         "H"},
        // Atoms numbered 10, 20, ...; the second atom's line goes on in the next one.
        {ReadMolfileRecord,
         "mol_v3000_ethene.mol",
         0,
         "ethene",
         {6, 6, 1, 1, 1, 1},
         {{0, 1}, {0, 2}, {0, 3}, {1, 4}, {1, 5}},
         1,
         0.0f,
         0.0f,
         -0.6695f,
         "C"},
        {ReadMOL2Record,
         "mol2_water_formaldehyde.mol2",
         0,
         "water",
         {8, 1, 1},
         {{0, 1}, {0, 2}},
         0,
         0.0f,
         0.0f,
         0.1173f,
         "O"},
        {ReadMOL2Record,
         "mol2_water_formaldehyde.mol2",
         1,
         "formaldehyde",
         {6, 8, 1, 1},
         {{0, 1}, {0, 2}, {0, 3}},
         1,
         0.0f,
         0.0f,
         0.6742f,
         "O"},
        // Each bond is listed by both its atoms; "Cl" is chlorine, "HC" a hydrogen.
        {ReadTinkerXYZRecord,
         "tinker_chloromethane.txyz",
         0,
         "chloromethane, written by hand",
         {6, 17, 1, 1, 1},
         {{0, 1}, {0, 2}, {0, 3}, {0, 4}},
         3,
         0.8894f,
         -0.5135f,
         -1.4861f,
         "HC"},
    };
    for (const Case& c : cases) {
        // The rows share the checks below and two rows can share a fixture, so a failure needs
        // both the file and the record to be traced to its row.
        SCOPED_TRACE(std::string(c.fixture) + " record " + std::to_string(c.record));
        TMolecule m;
        ReadReport report;
        // The checks below index m.Atoms, so a failed read has to end the test here rather than go
        // on to an atom that does not exist.
        ASSERT_EQ(readRecord(c.read, m, support::Load(c.fixture), c.record, report), ReadSuccess)
            << report.text();
        // A successful read must leave the report empty, since a caller may show any text in it as
        // the reason of a failure.
        EXPECT_EQ(report.text(), "");
        EXPECT_STREQ(m.Title, c.title);
        EXPECT_EQ(elementsOf(m), c.elements);
        EXPECT_EQ(bondsOf(m), c.bonds);
        // nBonds is stored apart from the list, so it is checked on its own; a reader that fills
        // Bonds without setting the count would pass the line above.
        EXPECT_EQ(m.nBonds, static_cast<int32_t>(c.bonds.size()));
        // All means that the listed bonds are complete. PlaceBonds(true) then takes them in place
        // of a search by radii, so a reader that sets another value here changes which bonds
        // appear.
        EXPECT_EQ(m.FileBonds, TFileBonds::All);
        support::ExpectPoint(m.Atoms[static_cast<std::size_t>(c.atom)], c.x, c.y, c.z);
        EXPECT_STREQ(m.Atoms[static_cast<std::size_t>(c.atom)].Label, c.label);
    }
}

// A record that breaks its format gives the reason and its line, and leaves no atoms.
TEST(ReadSmallMolecule, BrokenRecordsGiveTheReasonAndTheLine) {
    const std::string sdf = support::Load("sd_water_methanol.sdf");
    const std::string v3000 = support::Load("mol_v3000_ethene.mol");
    const std::string mol2 = support::Load("mol2_water_formaldehyde.mol2");
    const std::string tinker = support::Load("tinker_chloromethane.txyz");
    struct Case {
        RecordReader read;
        std::string text;
        long record;
        // Nearly every row expects ReadBadFormat. A negative atom count is the exception: it gives
        // ReadNoMemory, though its reason still names the counts line.
        int code;
        // The whole message is compared, so a change to its wording, its numbers or the line it
        // names has to be made here as well. Messages about a file that ends early, or lacks a
        // section or record, carry no line.
        const char* reason;
    } cases[] = {
        {ReadMolfileRecord, support::Replace(sdf, "  1  3  1  0", "  1  4  1  0"), 0, ReadBadFormat,
         "A bond to atom 4, which the file does not hold (line 9)"},
        {ReadMolfileRecord, support::Replace(sdf, "  1  2  1  0", "  2  2  1  0"), 0, ReadBadFormat,
         "A bond of atom 2 to itself (line 8)"},
        {ReadMolfileRecord, support::Replace(sdf, "  3  2  0", "  x  2  0"), 0, ReadBadFormat,
         "No atom and bond counts on the counts line (line 4)"},
        {ReadMolfileRecord, support::Replace(sdf, "    0.7572   -0.4692 H", "    0.7572   abc H"),
         0, ReadBadFormat, "An atom line without x, y, z and a symbol (line 6)"},
        {ReadMolfileRecord, firstLines(sdf, 6), 0, ReadBadFormat,
         "The file ends after 2 of its 3 atoms"},
        {ReadMolfileRecord, firstLines(sdf, 8), 0, ReadBadFormat,
         "The file ends after 1 of its 2 bonds"},
        {ReadMolfileRecord, "water\n\n", 0, ReadBadFormat, "The file ends before the counts line"},
        {ReadMolfileRecord, sdf, 2, ReadBadFormat, "The file holds no record 3"},
        {ReadMolfileRecord, sdf + "\n \n", 2, ReadBadFormat, "The file holds no record 3"},
        {ReadMolfileRecord, support::Replace(sdf, "  3  2  0", "-13  2  0"), 0, ReadNoMemory,
         "A negative atom count (line 4)"},
        {ReadMolfileRecord, support::Replace(v3000, "M  V30 5 1 20 60", "M  V30 5 1 20 70"), 0,
         ReadBadFormat, "A bond to atom 70, which the file does not hold (line 21)"},
        {ReadMolfileRecord, support::Replace(v3000, "COUNTS 6", "COUNTS 7"), 0, ReadBadFormat,
         "The atom block ends after 6 of its 7 atoms (line 15)"},
        {ReadMolfileRecord, support::Replace(v3000, "COUNTS 6", "COUNTS 5"), 0, ReadBadFormat,
         "More atoms than the counts line gives (line 14)"},
        {ReadMolfileRecord, support::Replace(v3000, "M  V30 COUNTS 6 5 0 0 0\n", ""), 0,
         ReadBadFormat, "A block before the \"COUNTS\" line (line 6)"},
        {ReadMolfileRecord, support::Replace(v3000, "M  V30 END BOND\n", ""), 0, ReadBadFormat,
         "A bond block without \"END BOND\" (line 22)"},
        {ReadMOL2Record,
         support::Replace(mol2, "     2     1     3    1", "     2     1     9    1"), 0,
         ReadBadFormat, "A bond to atom 9, which the file does not hold (line 14)"},
        {ReadMolfileRecord,
         "x\n\n\n  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\n"
         "M  V30 COUNTS 1 0 0 0 0\nM  V30 END CTAB\nM  END\n",
         0, ReadBadFormat, "No atom block for the atoms of the \"COUNTS\" line (line 6)"},
        {ReadMolfileRecord,
         "x\n\n\n  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\nM  END\n", 0,
         ReadBadFormat, "A V3000 record without its \"COUNTS\" line (line 6)"},
        {ReadMOL2Record, support::Replace(mol2, " 3 2 1 0 0", " 4 2 1 0 0"), 0, ReadBadFormat,
         "The atom section ends after 3 of its 4 atoms (line 12)"},
        {ReadMOL2Record, support::Replace(mol2, " 3 2 1 0 0", " 3 3 1 0 0"), 0, ReadBadFormat,
         "The bond section ends after 2 of its 3 bonds (line 15)"},
        {ReadMOL2Record, support::Replace(mol2, "    0.7572   -0.4692 H", "    0.7572   abc H"), 0,
         ReadBadFormat, "An atom line without its number, name, x, y, z and type (line 10)"},
        {ReadMOL2Record, support::Replace(mol2, "@<TRIPOS>ATOM", "@<TRIPOS>ATOMS"), 0,
         ReadBadFormat, "No \"@<TRIPOS>ATOM\" section"},
        {ReadMOL2Record, support::Replace(mol2, "@<TRIPOS>BOND", "@<TRIPOS>BONDS"), 0,
         ReadBadFormat, "No \"@<TRIPOS>BOND\" section for its 2 bonds"},
        {ReadMOL2Record, "# a comment only\n", 0, ReadBadFormat, "No \"@<TRIPOS>MOLECULE\" line"},
        {ReadMOL2Record, mol2, 2, ReadBadFormat, "The file holds no record 3"},
        {ReadTinkerXYZRecord, support::Replace(tinker, "    2     1\n", "    2     6\n"), 0,
         ReadBadFormat, "A bond to atom 6, which the file does not hold (line 3)"},
        {ReadTinkerXYZRecord, support::Replace(tinker, "    2     1\n", "    2     x\n"), 0,
         ReadBadFormat, "A bonded atom that is no number (line 3)"},
        {ReadTinkerXYZRecord, support::Replace(tinker, "  Cl ", "  Cl 0.1 "), 0, ReadBadFormat,
         "An atom line without its number, name, x, y, z and type (line 3)"},
        {ReadTinkerXYZRecord, firstLines(tinker, 4), 0, ReadBadFormat,
         "The file ends after 3 of its 5 atoms"},
        {ReadTinkerXYZRecord, "chloromethane\n", 0, ReadBadFormat,
         "No atom count at the start of the record (line 1)"},
        {ReadTinkerXYZRecord, tinker, 1, ReadBadFormat, "The file holds no record 2"},
    };
    for (const Case& c : cases) {
        // A new molecule and report for each row keep a reason or atoms left by the row before
        // from passing as this row's result.
        TMolecule m;
        ReadReport report;
        // EXPECT rather than ASSERT lets the remaining rows run after a failure. No trace is set
        // in this loop, so the expected reason is printed to tell which row failed.
        EXPECT_EQ(readRecord(c.read, m, c.text, c.record, report), c.code) << c.reason;
        EXPECT_EQ(report.text(), c.reason);
        // Both the count and the lists must be empty. Several rows fail only at a late bond, after
        // all atoms have been read, so the reader has to undo work already done and not merely
        // stop.
        EXPECT_EQ(m.nAtoms, 0) << c.reason;
        EXPECT_TRUE(m.Atoms.empty() && m.Bonds.empty()) << c.reason;
    }
}

// The box line holds six numbers and stands between the count line and the first atom. It has to
// be passed over without being taken for an atom, both in a first record and in one that follows
// another.
TEST(ReadSmallMolecule, ATinkerBoxLineAndRecordsOneAfterTheOther) {
    const std::string tinker = support::Load("tinker_chloromethane.txyz");
    // The title ends in "hand", so replacing "hand\n" puts the box line directly below the count
    // line and leaves the atom lines as they were.
    const std::string boxed = support::Replace(
        tinker, "hand\n",
        "hand\n   20.000000   20.000000   20.000000   90.000000   90.000000   90.000000\n");
    // In the joined text the plain record comes first and the boxed one second, with no separator
    // between them. The reader must pass exactly the five atoms of the first to reach the count
    // line of the second.
    for (const std::string& text : {boxed, tinker + boxed}) {
        TMolecule m;
        ReadReport report;
        // The boxed text alone holds its molecule as record 0; in the joined text the same
        // molecule is record 1. Both must therefore give the same elements and bonds.
        const long record = text == boxed ? 0 : 1;
        ASSERT_EQ(readRecord(ReadTinkerXYZRecord, m, text, record, report), ReadSuccess)
            << report.text();
        EXPECT_EQ(elementsOf(m), (std::vector<int>{6, 17, 1, 1, 1}));
        EXPECT_EQ(bondsOf(m), (Bonds{{0, 1}, {0, 2}, {0, 3}, {0, 4}}));
    }
}

// The built-in radii and the usual bond tolerance, for the tests that search bonds.
void useBuiltInRadii() {
    // The object is made for what its construction does and is gone when the function returns. The
    // cast below it only keeps the unused variable from raising a warning.
    const ChemistryInfo info;
    (void)info;
    // BondFudge is static, so the value outlives this function and holds for later tests in the
    // same process. It is set after the object is made, so that it stands whatever construction
    // does to it.
    ChemistryInfo::BondFudge = 1.12f;
}

// Force-field names give elements; no atom lists a bond, so the radii will give them.
TEST(ReadSmallMolecule, TinkerNamesGiveTheirElements) {
    // The names cover the doubtful cases: "CA" is a carbon here and not calcium, while "MG" and
    // "ZN" are metals although written in capitals. "D" counts as hydrogen, and a name that
    // matches nothing gives 104 instead of making the read fail.
    const std::pair<const char*, int> names[] = {
        {"CA", 6},  {"CT", 6},   {"Cl", 17}, {"CL", 17}, {"BR", 35}, {"Br", 35}, {"MG", 12},
        {"ZN", 30}, {"Na+", 11}, {"HW", 1},  {"OW", 8},  {"N*", 7},  {"D", 1},   {"?x", 104},
    };
    std::string text = std::to_string(std::size(names)) + " names\n";
    // Each line has a number, name, x, y, z and a type, with no bonded atoms after it. For i = 1
    // it is "2 CT 0.0 0.0 3 1", so the atoms stand 3 apart along z, from 0 to 39.
    for (std::size_t i = 0; i < std::size(names); ++i)
        text += std::to_string(i + 1) + " " + names[i].first + " 0.0 0.0 " + std::to_string(3 * i) +
                " 1\n";
    TMolecule m;
    ReadReport report;
    ASSERT_EQ(readRecord(ReadTinkerXYZRecord, m, text, 0, report), ReadSuccess) << report.text();
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(m.Atoms[i].Element, names[i].second) << names[i].first;
        // The label keeps the name exactly as written, "Na+" or "N*" included; only the element is
        // derived from it.
        EXPECT_STREQ(m.Atoms[i].Label, names[i].first);
    }
    // None, unlike an empty but complete list, leaves PlaceBonds(true) free to search by radii.
    EXPECT_EQ(m.FileBonds, TFileBonds::None);
}

// "CONECT" records name atoms by their serial numbers (columns 7-11); their bonds stand beside
// those the radii give. The iron ion lies too far from the oxygen for the radii to bond them.
TEST(ReadSmallMolecule, PdbConectRecordsAddTheirBonds) {
    // The later PlaceBonds calls search by distance, so their result depends on the radii and on
    // the tolerance that an earlier test may have left behind.
    useBuiltInRadii();
    const std::string path = support::DataPath("pdb_conect_iron_water.pdb");
    TMolecule m;
    ReadReport report;
    ASSERT_EQ(ReadMolecule(InputPDB, m, path.c_str(), report), ReadSuccess) << report.text();
    EXPECT_EQ(elementsOf(m), (std::vector<int>{8, 1, 1, 26}));
    // Further marks the file's bonds as additions. CONECT records usually cover only part of a
    // structure, so taking them as complete would lose the bonds that the file does not mention.
    EXPECT_EQ(m.FileBonds, TFileBonds::Further);
    EXPECT_EQ(bondsOf(m), (Bonds{{0, 1}, {0, 2}, {0, 3}})); // each listed twice, kept once

    // Each PlaceBonds call changes the molecule it works on, so both start from their own copy of
    // what was read.
    TMolecule fromFile = m;
    fromFile.PlaceBonds(true);
    // With true the result is the union: 0-1 and 0-2 come from the file and from the search alike
    // and appear once, and 0-3 comes from the file alone.
    EXPECT_EQ(bondsOf(fromFile), (Bonds{{0, 1}, {0, 2}, {0, 3}}));
    TMolecule fromRadii = m;
    fromRadii.PlaceBonds(false);
    // With false the file's bonds are dropped as well as not added to, so the iron's bond
    // disappears although m already held it.
    EXPECT_EQ(bondsOf(fromRadii), (Bonds{{0, 1}, {0, 2}}));
    EXPECT_EQ(fromRadii.nBonds, 2);

    // Serial numbers other than 1, 2, 3, ...; a serial no atom carries is a format error.
    const std::string renumbered =
        support::ReplaceAll(support::Load("pdb_conect_iron_water.pdb"), "    4", "   40");
    // "    4" and "   40" are both five characters wide, so the replacement moves no column of the
    // fixed-width records. Only the serial of the iron changes, in its atom line and in the CONECT
    // lines.
    std::istringstream in(renumbered);
    TMolecule r;
    // The atoms must be read first: ReadPDBConect adds bonds to a molecule that already has them,
    // and it takes the same text again from its start.
    ASSERT_EQ(ReadPDB(r, in, report), ReadSuccess);
    // The first read can leave the stream with its fail bit set, and seekg does nothing on such a
    // stream. The state therefore has to be cleared before the rewind, not after it.
    in.clear();
    in.seekg(0);
    EXPECT_EQ(ReadPDBConect(r, in, report), ReadSuccess) << report.text();
    // Serial 40 must lead to index 3, the iron's place in the file. A reader that took the serial
    // less one as the index would look for atom 39.
    EXPECT_EQ(bondsOf(r), (Bonds{{0, 1}, {0, 2}, {0, 3}}));

    const std::string missing = support::Replace(support::Load("pdb_conect_iron_water.pdb"),
                                                 "CONECT    4    1", "CONECT    4    9");
    // Through ReadMolecule: refused with the option on; off, the records are not read and the
    // file reads as its atoms alone, as it always did.
    const std::string missingPath = ::testing::TempDir() + "/kelvane_conect_missing.pdb";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // ReadMolecule opens the path.
    std::ofstream(missingPath, std::ios::binary) << missing;
    const std::pair<std::int16_t, int> options[] = {{1, ReadBadFormat}, {0, ReadSuccess}};
    for (const auto& [option, code] : options) {
        // The option is static and shared by the whole process. The loop only uses EXPECT, so a
        // failed check cannot skip the line behind it that turns the option on again.
        ChemistryInfo::BondsFromFile = option;
        TMolecule read;
        EXPECT_EQ(ReadMolecule(InputPDB, read, missingPath.c_str(), report), code) << option;
        // Both passes end without file bonds, for different reasons: with the option on the read
        // failed and left nothing, with it off the CONECT lines were passed over.
        EXPECT_EQ(read.FileBonds, TFileBonds::None) << option;
        // This holds for the successful read too, since ReadMolecule does not search for bonds
        // itself; that is left to PlaceBonds.
        EXPECT_EQ(read.nBonds, 0) << option;
    }
    ChemistryInfo::BondsFromFile = 1;
    std::remove(missingPath.c_str());
    std::istringstream bad(missing);
    TMolecule b;
    ASSERT_EQ(ReadPDB(b, bad, report), ReadSuccess);
    bad.clear();
    bad.seekg(0);
    EXPECT_EQ(ReadPDBConect(b, bad, report), ReadBadFormat);
    EXPECT_EQ(report.text(), "A bond to atom 9, which the file does not hold (line 9)");
    // ReadPDB had filled b with atoms, so the failure in the second reader has to empty the
    // molecule again and not just refuse the bonds.
    EXPECT_EQ(b.nAtoms, 0);
}

// A count past the old 16-bit limit that the rest of the file cannot hold takes no memory for
// it: the file is refused at once. Counts the file can hold read on as any other.
TEST(ReadSmallMolecule, ACountTheFileCannotHoldIsRefusedAtOnce) {
    // The counts are well formed and only their size against the rest of the text is wrong. Each
    // reader must compare the two before it reserves anything, and name the line that held the
    // count.
    const struct Case {
        RecordReader read;
        std::string text;
        std::string reason;
    } cases[] = {
        {ReadMOL2Record, "@<TRIPOS>MOLECULE\nm\n200000000 0\n@<TRIPOS>ATOM\n 1 C 0 0 0 C.3\n",
         "The file is too short for its 200000000 atoms (line 3)"},
        {ReadMolfileRecord,
         "x\n\n\n  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\n"
         "M  V30 COUNTS 268435455 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\n",
         "The file is too short for its 268435455 atoms (line 6)"},
        {ReadTinkerXYZRecord, "40000 t\n 1 C 0 0 0 1\n",
         "The file is too short for its 40000 atoms (line 1)"},
    };
    for (const Case& c : cases) {
        TMolecule m;
        ReadReport report;
        EXPECT_EQ(readRecord(c.read, m, c.text, 0, report), ReadBadFormat) << c.text;
        EXPECT_EQ(report.text(), c.reason);
        EXPECT_EQ(m.nAtoms, 0);
        // The capacity is checked because the size would not tell: a vector that was reserved and
        // then cleared has size 0 but keeps its memory.
        EXPECT_EQ(m.Atoms.capacity(), 0u);
    }
}

// Past 99,999 atoms programs write the serials in hybrid-36 ("A0000" is 100,000), wrapped at
// 100,000, or starred. Every such file reads whole; its "CONECT" records keep the bonds whose
// serials name one atom and leave out the others, with no failure.
TEST(ReadSmallMolecule, PdbSerialsPast99999) {
    // Ten atoms past 100,000 are enough to reach the first hybrid-36 serials and to make the
    // wrapped serials 1 to 10 occur twice.
    constexpr int kAtoms = 100010;
    auto hybrid36 = [](long long v) {
        if (v < 100000)
            return std::to_string(v);
        // Adding 10 * 36^4 = 16,796,160 makes the first base-36 digit an "A". For v = 100,000 the
        // digits are A, 0, 0, 0, 0, and v = 100,009 gives "A0009".
        long long pure = v - 100000 + 10LL * 36 * 36 * 36 * 36;
        std::string s(5, '0');
        // The digits are filled in from the right, each the remainder by 36, until all five
        // columns are set.
        for (int k = 4; k >= 0; --k, pure /= 36)
            s[static_cast<size_t>(k)] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[pure % 36];
        return s;
    };
    auto wrapped = [](long long v) { return std::to_string(v % 100000); };
    auto starred = [](long long v) { return v < 100000 ? std::to_string(v) : "*****"; };
    // Each serial is set to the right in five columns, 7 to 11 and 12 to 16, because CONECT fields
    // are found by column and may touch: "A0009A0008" is two serials.
    auto conect = [](const std::string& a, const std::string& b) {
        char line[64];
        std::snprintf(line, sizeof line, "CONECT%5s%5s\n", a.c_str(), b.c_str());
        return std::string(line);
    };
    const struct Case {
        const char* name;
        std::function<std::string(long long)> serial;
        std::vector<std::pair<std::string, std::string>> conects;
        // Indices count from 0 and serials from 1, so "A0000", the serial 100,000, is atom 99999.
        // In the wrapped file "1" and "3" each name two atoms, so the records "1 15" and "0 3"
        // give no bond even though their other serial is unique.
        Bonds bonds;
    } cases[] = {
        {"hybrid-36",
         hybrid36,
         {{"1", "A0000"}, {"99999", "A0009"}, {"A0009", "A0008"}},
         {{0, 99999}, {99998, 100008}, {100007, 100008}}},
        // Atoms 100,000 to 100,009 repeat the serials 1 to 10 (and atom 99,999 takes 0).
        {"wrapped",
         wrapped,
         {{"1", "15"}, {"16", "17"}, {"0", "3"}, {"99998", "99999"}},
         {{15, 16}, {99997, 99998}}},
        // No atom carries 0: elsewhere a format error.
        {"starred", starred, {{"5", "6"}, {"*****", "5"}, {"7", "*****"}, {"7", "0"}}, {{4, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "HEADER    LARGE\n";
        char line[128];
        for (int i = 0; i < kAtoms; ++i) {
            // The residue number is taken modulo 10,000 to fit its four columns. The atoms fill a
            // grid with steps of 2: 100 along x, 100 along y, then the next layer in z, so no
            // coordinate passes 198 and each fits its eight columns.
            std::snprintf(line, sizeof line,
                          "HETATM%5s  H   HOH A%4d    %8.3f%8.3f%8.3f  1.00  0.00           H\n",
                          c.serial(i + 1).c_str(), i % 10000, i % 100 * 2.0, i / 100 % 100 * 2.0,
                          i / 10000 * 2.0);
            text += line;
        }
        for (const auto& [a, b] : c.conects)
            text += conect(a, b);
        text += "END\n";
        std::istringstream in(text);
        TMolecule m;
        ReadReport report;
        ASSERT_EQ(ReadPDB(m, in, report), ReadSuccess) << report.text();
        ASSERT_EQ(m.nAtoms, kAtoms);
        // The last atom has i = 100,009, so its z is 100,009 / 10,000 = 10 layers times 2.0. A
        // reader that stopped or lost its columns at the unusual serials would not arrive at 20.
        EXPECT_FLOAT_EQ(m.Atoms[kAtoms - 1].z, 20.0f);
        in.clear();
        in.seekg(0);
        ASSERT_EQ(ReadPDBConect(m, in, report), ReadSuccess) << report.text();
        EXPECT_EQ(bondsOf(m), c.bonds);
        // Records left out for an unclear serial must not empty the molecule, as the format error
        // for an unknown serial does in an ordinary file.
        EXPECT_EQ(m.nAtoms, kAtoms);
    }
}

// A file that lists every bond gives exactly those with the option on, even a bond the radii
// would not find and without one they would; off, the radii give them.
TEST(ReadSmallMolecule, ListedBondsReplaceTheRadiisOnlyWithTheOptionOn) {
    useBuiltInRadii();
    // The second bond of water is moved from O-H to H-H. The file's list and the search now differ
    // in both directions, so each result shows which source was used.
    const std::string sdf =
        support::Replace(support::Load("sd_water_methanol.sdf"), "  1  3  1  0", "  2  3  1  0");
    TMolecule m;
    ReadReport report;
    ASSERT_EQ(readRecord(ReadMolfileRecord, m, sdf, 0, report), ReadSuccess);
    TMolecule fromFile = m;
    fromFile.PlaceBonds(true);
    // Bond 1-2 is kept though the search would not find it, and 0-2 is not added though it would.
    // This is where All differs from Further, which joins both sources.
    EXPECT_EQ(bondsOf(fromFile), (Bonds{{0, 1}, {1, 2}}));
    EXPECT_FALSE(fromFile.bondLimitReached());
    TMolecule fromRadii = m;
    fromRadii.PlaceBonds(false);
    EXPECT_EQ(bondsOf(fromRadii), (Bonds{{0, 1}, {0, 2}}));
    // A record that lists no bond, and a file without bonds, such as XYZ, take the radii's.
    const std::string atomsOnly = support::Replace(
        support::Replace(support::Load("sd_water_methanol.sdf"), "  3  2  0", "  3  0  0"),
        "  1  2  1  0  0  0  0\n  1  3  1  0  0  0  0\n", "");
    // Both the bond count and the bond lines were taken out of this text, so the record is still
    // well formed and simply lists no bonds.
    TMolecule bare;
    ASSERT_EQ(readRecord(ReadMolfileRecord, bare, atomsOnly, 0, report), ReadSuccess)
        << report.text();
    // An empty bond list is not taken as a statement that the atoms are unbonded. With All here,
    // PlaceBonds(true) would leave the water without bonds.
    EXPECT_EQ(bare.FileBonds, TFileBonds::None);
    bare.PlaceBonds(true);
    EXPECT_EQ(bondsOf(bare), (Bonds{{0, 1}, {0, 2}}));
    TMolecule water;
    ASSERT_EQ(ReadMolecule(InputXYZ, water, support::DataPath("xyz_crlf_water.xyz").c_str()),
              ReadSuccess);
    EXPECT_EQ(water.FileBonds, TFileBonds::None);
    water.PlaceBonds(true);
    EXPECT_EQ(water.nBonds, 2);
}

// One type number covers both molfile versions, so the reader has to tell them apart from the
// content. The files are opened by path here, where the other tests of these formats hand over a
// stream.
TEST(ReadSmallMolecule, ReadMoleculeTakesEachTypeByItsNumber) {
    const std::pair<int, const char*> cases[] = {
        {InputMolfile, "sd_water_methanol.sdf"},
        {InputMolfile, "mol_v3000_ethene.mol"},
        {InputMOL2, "mol2_water_formaldehyde.mol2"},
        {InputTinkerXYZ, "tinker_chloromethane.txyz"},
    };
    for (const auto& [type, fixture] : cases) {
        TMolecule m;
        ReadReport report;
        EXPECT_EQ(ReadMolecule(type, m, support::DataPath(fixture).c_str(), report), ReadSuccess)
            << fixture << ": " << report.text();
        // The kind of bond list must survive the way through ReadMolecule, since PlaceBonds
        // decides by it after the read.
        EXPECT_EQ(m.FileBonds, TFileBonds::All) << fixture;
        EXPECT_GT(m.nBonds, 0) << fixture;
    }
}

} // namespace
