/*
 * Checks the element table of ChemistryInfo: symbols, default radii, atomic masses and the working
 * radii that can be changed at run time. Default tables are compared with literal values and with
 * rules that hold across many elements. The working radii and BondFudge are static, so a change
 * made in one test is seen by the next one in the same process. Constructing a ChemistryInfo
 * refills the radii from entry 1 up; tests that use the working radii construct one first, and
 * those that change them put them back at the end.
 */
#include "model/chemistr.h"

#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(ElementTable, BuiltInEntries) {
    struct Case {
        int n;
        const char* symbol;
        // Kept as float so that exact comparison works: 0.77f equals a float entry of 0.77, while
        // the double 0.77 would not.
        float covalent;
        float vdW;
    };
    const Case cases[] = {
        {0, "", 0.00f, 0.00f},    {1, "H", 0.30f, 1.20f},   {2, "He", 1.28f, 1.22f},
        {5, "B", 0.83f, 2.08f},   {6, "C", 0.77f, 1.85f},   {7, "N", 0.70f, 1.54f},
        {8, "O", 0.66f, 1.40f},   {17, "Cl", 0.99f, 1.81f}, {26, "Fe", 1.16f, 1.24f},
        {53, "I", 1.33f, 2.15f},  {79, "Au", 1.34f, 1.44f}, {85, "At", 0.00f, 0.00f},
        {91, "Pa", 1.60f, 1.61f}, {95, "Am", 1.84f, 1.84f}, {103, "Lr", 0.00f, 0.00f},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(ChemistryInfo::Symbol[c.n], c.symbol) << c.n;
        EXPECT_EQ(ChemistryInfo::kDefaultCovalentRadius[c.n], c.covalent) << c.n;
        EXPECT_EQ(ChemistryInfo::kDefaultVanDerWaalsRadius[c.n], c.vdW) << c.n;
    }
}

TEST(ElementTable, SymbolsAreDistinctCapitalThenLowerCase) {
    std::set<std::string> seen;
    // Starts at 1 because entry 0 has an empty symbol, which the length check would reject.
    for (int n = 1; n < ChemistryInfo::kTableSize; ++n) {
        const char* s = ChemistryInfo::Symbol[n];
        const size_t len = std::strlen(s);
        // Fatal on failure, so the characters below are read only from a string of one or two
        // letters.
        ASSERT_TRUE(len == 1 || len == 2) << n;
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(s[0]))) << n;
        if (len == 2) {
            EXPECT_TRUE(std::islower(static_cast<unsigned char>(s[1]))) << n;
        }
        // insert gives false in second when the symbol is already in the set, so a duplicate is
        // reported at its later number.
        EXPECT_TRUE(seen.insert(s).second) << s;
    }
}

TEST(ElementTable, HeavyElementRadii) {
    // 85, 86 and 96 to 103 have no radii; 87 to 95 have equal radii except protactinium.
    for (int n : {85, 86, 96, 97, 98, 99, 100, 101, 102, 103}) {
        EXPECT_EQ(ChemistryInfo::kDefaultCovalentRadius[n], 0.0f) << n;
        EXPECT_EQ(ChemistryInfo::kDefaultVanDerWaalsRadius[n], 0.0f) << n;
    }
    for (int n = 87; n <= 95; ++n) {
        // Protactinium has 1.60 and 1.61, so it is left out here and checked for inequality below.
        if (n != 91) {
            EXPECT_EQ(ChemistryInfo::kDefaultCovalentRadius[n],
                      ChemistryInfo::kDefaultVanDerWaalsRadius[n])
                << n;
        }
    }
    EXPECT_NE(ChemistryInfo::kDefaultCovalentRadius[91],
              ChemistryInfo::kDefaultVanDerWaalsRadius[91]);
    // Ends at 95 since the entries from 96 on are zero, as 85 and 86 are.
    for (int n = 1; n < 96; ++n) {
        if (n != 85 && n != 86) {
            EXPECT_GT(ChemistryInfo::kDefaultCovalentRadius[n], 0.0f) << n;
            EXPECT_GT(ChemistryInfo::kDefaultVanDerWaalsRadius[n], 0.0f) << n;
        }
    }
}

TEST(ElementTable, ConstructorCopiesRadiiOfRealElementsOnly) {
    // Values unlike the defaults make the effect of the constructor visible: entry 0 and BondFudge
    // must keep theirs, while the 9.0 in entry 6 must give way to 0.77.
    ChemistryInfo::CovalentRadius[0] = 0.5f;
    ChemistryInfo::VanDerWaalsRadius[0] = 0.25f;
    ChemistryInfo::CovalentRadius[6] = 9.0f;
    ChemistryInfo::BondFudge = 7.0f;
    const ChemistryInfo info;
    (void)info;
    EXPECT_EQ(ChemistryInfo::CovalentRadius[0], 0.5f);
    EXPECT_EQ(ChemistryInfo::VanDerWaalsRadius[0], 0.25f);
    EXPECT_EQ(ChemistryInfo::BondFudge, 7.0f);
    EXPECT_EQ(ChemistryInfo::CovalentRadius[6], 0.77f);
    EXPECT_EQ(ChemistryInfo::VanDerWaalsRadius[6], 1.85f);
    for (int n = 1; n < ChemistryInfo::kTableSize; ++n) {
        EXPECT_EQ(ChemistryInfo::CovalentRadius[n], ChemistryInfo::kDefaultCovalentRadius[n]);
        EXPECT_EQ(ChemistryInfo::VanDerWaalsRadius[n], ChemistryInfo::kDefaultVanDerWaalsRadius[n]);
    }
    // The constructor leaves these three alone, so constructing another object would not reset
    // them for later tests.
    ChemistryInfo::CovalentRadius[0] = 0.0f;
    ChemistryInfo::VanDerWaalsRadius[0] = 0.0f;
    ChemistryInfo::BondFudge = 0.0f;
}

TEST(ElementTable, ResetDataAcceptsRealElementsOnly) {
    const ChemistryInfo info;
    (void)info;
    struct Case {
        int element;
        int result;
    };
    for (const Case c :
         {Case{1, 0}, Case{103, 0}, Case{0, 1}, Case{104, 1}, Case{-1, 1}, Case{32767, 1}}) {
        // Taken anew for each case because accepted changes stay: when 103 is set, entry 1 still
        // holds 2.5 and 3.5 from the case before.
        float before[2][ChemistryInfo::kTableSize];
        std::memcpy(before[0], ChemistryInfo::CovalentRadius, sizeof before[0]);
        std::memcpy(before[1], ChemistryInfo::VanDerWaalsRadius, sizeof before[1]);
        EXPECT_EQ(ChemistryInfo::ResetData(c.element, 2.5f, 3.5f), c.result) << c.element;
        for (int n = 0; n < ChemistryInfo::kTableSize; ++n) {
            // For element 103 just that entry may differ from the snapshot; for 104 the result is
            // 1 and no entry may.
            const bool changed = c.result == 0 && n == c.element;
            EXPECT_EQ(ChemistryInfo::CovalentRadius[n], changed ? 2.5f : before[0][n]);
            EXPECT_EQ(ChemistryInfo::VanDerWaalsRadius[n], changed ? 3.5f : before[1][n]);
        }
    }
    // Brings entries 1 and 103 back to their defaults for the tests that follow.
    const ChemistryInfo restore;
    (void)restore;
}

TEST(ElementTable, NumbersWithoutAnEntryAnswerLikeEntryZero) {
    const ChemistryInfo info;
    (void)info;
    for (int n : {-32768, -5, -1, 104, 300, 32767}) {
        EXPECT_FALSE(ChemistryInfo::hasEntry(n));
        EXPECT_STREQ(ChemistryInfo::symbolOf(n), "") << n;
        EXPECT_EQ(ChemistryInfo::covalentRadiusOf(n), 0.0f) << n;
        EXPECT_EQ(ChemistryInfo::vanDerWaalsRadiusOf(n), 0.0f) << n;
    }
    // Entry 0 counts as an entry for lookups although ResetData refuses to change it.
    EXPECT_TRUE(ChemistryInfo::hasEntry(0));
    EXPECT_TRUE(ChemistryInfo::hasEntry(103));
    EXPECT_STREQ(ChemistryInfo::symbolOf(8), "O");
    EXPECT_EQ(ChemistryInfo::covalentRadiusOf(8), 0.66f);
    EXPECT_EQ(ChemistryInfo::vanDerWaalsRadiusOf(8), 1.40f);
}

} // namespace

TEST(ElementTable, AtomicMassesAreTheAveragedOnes) {
    struct Case {
        int element;
        float mass;
    };
    const Case cases[] = {{0, 0.0f},     {1, 1.008f},   {6, 12.011f},  {8, 15.999f},
                          {17, 35.45f},  {26, 55.845f}, {53, 126.90f}, {79, 196.97f},
                          {92, 238.03f}, {103, 262.0f}, {104, 0.0f},   {-1, 0.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ChemistryInfo::atomicMassOf(c.element), c.mass) << c.element;
    // Every element weighs between one and three times its number of protons.
    for (int n = 1; n < ChemistryInfo::kTableSize; ++n) {
        // The factor 0.99 leaves a little room below one mass unit per proton; for element 103 the
        // bounds are 101.97 and 309, and its 262 lies between.
        EXPECT_GE(ChemistryInfo::kAtomicMass[n], n * 0.99f) << n;
        EXPECT_LE(ChemistryInfo::kAtomicMass[n], n * 3.0f) << n;
    }
}
