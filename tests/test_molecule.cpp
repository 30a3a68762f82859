#include "model/molecule.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "model/chemistr.h"
#include "model/frames.h"
#include "readers/readxyz.h"

namespace {

using BondList = std::vector<std::pair<int, int>>;

struct AtomData {
    int element;
    float x, y, z;
};

// Built-in radii and the usual bond tolerance for each test; restored afterwards.
class MoleculeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const ChemistryInfo info;
        (void)info;
        ChemistryInfo::BondFudge = 1.12f;
    }
    void TearDown() override {
        const ChemistryInfo info;
        (void)info;
        ChemistryInfo::BondFudge = 1.12f;
    }

    // EXPECT_TRUE is used because GoogleTest's ASSERT macros cannot stand in a function that
    // returns a value. No bonds are made here; a test calls a finder itself.
    static TMolecule make(const std::vector<AtomData>& atoms) {
        TMolecule m;
        EXPECT_TRUE(m.allocate(static_cast<int>(atoms.size())));
        for (size_t i = 0; i < atoms.size(); ++i) {
            m.Atoms[i].x = atoms[i].x;
            m.Atoms[i].y = atoms[i].y;
            m.Atoms[i].z = atoms[i].z;
            m.Atoms[i].Element = static_cast<int16_t>(atoms[i].element);
        }
        return m;
    }

    // Also checks that the count and the vector agree. The pairs keep their stored order, so
    // comparing two lists compares the order as well.
    static BondList bonds(const TMolecule& m) {
        BondList list;
        EXPECT_EQ(static_cast<size_t>(m.nBonds), m.Bonds.size());
        for (const TBond& b : m.Bonds)
            list.emplace_back(b.Atom1, b.Atom2);
        return list;
    }

    // Runs both bond finders and checks they agree; returns the grid's result.
    static BondList bothWays(TMolecule& m) {
        EXPECT_EQ(m.generateBondsAllPairs(), 1);
        const BondList reference = bonds(m);
        EXPECT_EQ(m.GenerateBonds(), 1);
        const BondList grid = bonds(m);
        EXPECT_EQ(grid, reference);
        return grid;
    }
};

TEST_F(MoleculeTest, AllocateAndRelease) {
    TMolecule m;
    EXPECT_EQ(m.nAtoms, 0);
    EXPECT_EQ(m.nBonds, 0);
    std::strcpy(m.Title, "kept");

    ASSERT_TRUE(m.allocate(5));
    EXPECT_EQ(m.nAtoms, 5);
    EXPECT_EQ(m.Atoms.size(), 5u);
    EXPECT_EQ(m.nBonds, 0);
    EXPECT_GE(m.Bonds.capacity(), 15u);
    for (const TAtom& a : m.Atoms) {
        EXPECT_EQ(a.x, 0.0f);
        EXPECT_EQ(a.Element, 0);
        EXPECT_STREQ(a.Label, "");
    }

    m.nBonds = 3; // a stale count from an earlier molecule
    ASSERT_TRUE(m.allocate(0));
    EXPECT_EQ(m.nAtoms, 0);
    EXPECT_EQ(m.nBonds, 0);

    for (int bad : {-1, -32768, kMaxMoleculeAtoms + 1, std::numeric_limits<int>::max()}) {
        ASSERT_TRUE(m.allocate(3));
        EXPECT_FALSE(m.allocate(bad)) << bad;
        EXPECT_EQ(m.nAtoms, 0);
        EXPECT_TRUE(m.Atoms.empty());
    }
    ASSERT_TRUE(m.allocate(32767));
    EXPECT_EQ(m.nAtoms, 32767);
    ASSERT_TRUE(m.allocate(40000)); // past the old 16-bit count
    EXPECT_EQ(m.nAtoms, 40000);
    EXPECT_EQ(m.Atoms.size(), 40000u);

    m.release();
    EXPECT_EQ(m.nAtoms, 0);
    EXPECT_EQ(m.nBonds, 0);
    EXPECT_TRUE(m.Atoms.empty());
    EXPECT_TRUE(m.Bonds.empty());
    EXPECT_STREQ(m.Title, "kept");
}

TEST_F(MoleculeTest, WaterHasTwoBonds) {
    // Both O-H distances are about 0.96. The hydrogens are about 1.52 apart, over their limit of
    // (0.30 + 0.30) * 1.12 = 0.672.
    TMolecule m = make({{8, 0, 0, 0}, {1, 0.96f, 0, 0}, {1, -0.24f, 0.93f, 0}});
    EXPECT_EQ(bothWays(m), (BondList{{0, 1}, {0, 2}}));
}

TEST_F(MoleculeTest, FewAtomsHaveNoBonds) {
    TMolecule m;
    // A stale count shows that the finder resets it even when there is no pair to test.
    m.nBonds = 7;
    m.GenerateBonds();
    EXPECT_EQ(m.nBonds, 0);
    m = make({{6, 0, 0, 0}});
    m.nBonds = 7;
    EXPECT_TRUE(bothWays(m).empty());
}

TEST_F(MoleculeTest, BondTestIsStrictAndUsesTheRunTimeRadii) {
    // Radius 2.5 and tolerance 1 give a limit of exactly 5.
    ChemistryInfo::BondFudge = 1.0f;
    ASSERT_EQ(ChemistryInfo::ResetData(6, 2.5f, 1.85f), 0);
    struct Case {
        float x, y;
        bool bonded;
    };
    // A distance of exactly 5 is no bond, whether along an axis or as a 3-4-5 triangle; one float
    // step less is.
    const Case cases[] = {
        {3.0f, 4.0f, false},
        {5.0f, 0.0f, false},
        {std::nextafter(5.0f, 0.0f), 0.0f, true},
        {3.0f, std::nextafter(4.0f, 0.0f), true},
        {5.0f, 1e-3f, false},
    };
    for (const Case& c : cases) {
        TMolecule m = make({{6, 0, 0, 0}, {6, c.x, c.y, 0}});
        EXPECT_EQ(bothWays(m).size(), c.bonded ? 1u : 0u) << c.x << " " << c.y;
    }
    // A changed tolerance applies at the next call.
    ChemistryInfo::BondFudge = 1.1f;
    // The limit is now 5 * 1.1 = 5.5, so the 3-4-5 pair that failed above is bonded.
    TMolecule m = make({{6, 0, 0, 0}, {6, 3.0f, 4.0f, 0}});
    EXPECT_EQ(bothWays(m).size(), 1u);
}

TEST_F(MoleculeTest, DefaultLimitsOfCarbonAndHydrogen) {
    // C-C below 1.7248, C-H below 1.1984 angstrom.
    struct Case {
        int other;
        float d;
        bool bonded;
    };
    // The radii are 0.77 for carbon and 0.30 for hydrogen: (0.77 + 0.77) * 1.12 = 1.7248 and (0.77
    // + 0.30) * 1.12 = 1.1984.
    for (const Case c : {Case{6, 1.72f, true}, Case{6, 1.73f, false}, Case{1, 1.19f, true},
                         Case{1, 1.21f, false}}) {
        TMolecule m = make({{6, 0, 0, 0}, {c.other, 0, 0, c.d}});
        EXPECT_EQ(bothWays(m).size(), c.bonded ? 1u : 0u) << c.other << " " << c.d;
    }
}

TEST_F(MoleculeTest, ZeroRadiiAndUnknownElementsNeverBondEachOther) {
    // Astatine has no radius; unknown numbers answer like entry 0.
    TMolecule m = make({{85, 0, 0, 0},
                        {85, 0, 0, 0},
                        {104, 0, 0, 0},
                        {-5, 0, 0, 0},
                        {300, 0, 0, 0},
                        {0, 0, 0, 0}});
    // All six atoms share one spot, yet 0 < 0 is false, so a limit of zero bonds nothing.
    EXPECT_TRUE(bothWays(m).empty());
    // Against carbon the limit is carbon's radius alone times the tolerance: 0.8624.
    m = make({{104, 0, 0, 0}, {6, 0.8f, 0, 0}, {-5, 0, 0.9f, 0}});
    // The carbon at 0.8 is within the limit. The last atom is 0.9 from the first, where the limit
    // is 0, and about 1.2 from the carbon.
    EXPECT_EQ(bothWays(m), (BondList{{0, 1}}));
}

TEST_F(MoleculeTest, BondListGrowsPastThreePerAtom) {
    // Twelve carbon atoms within 1 angstrom of each other: all 66 pairs bond.
    std::vector<AtomData> atoms;
    for (int i = 0; i < 12; ++i)
        atoms.push_back(
            {6, 0.05f * static_cast<float>(i), 0.0f, 0.03f * static_cast<float>(i % 3)});
    TMolecule m = make(atoms);
    const BondList list = bothWays(m);
    // 12 * 11 / 2 = 66 bonds exceed the 36 places reserved at three per atom, so the vector has to
    // grow during the search.
    ASSERT_EQ(list.size(), 66u);
    size_t k = 0;
    for (int i = 0; i < 12; ++i)
        for (int j = i + 1; j < 12; ++j, ++k)
            EXPECT_EQ(list[k], std::make_pair(i, j));
}

TEST_F(MoleculeTest, MoreThan32767BondsAreKept) {
    // 300 clusters of 16 atoms at one point, 10 angstrom apart: 36,000 bonds, 7.5 per atom.
    std::vector<AtomData> atoms;
    for (int c = 0; c < 300; ++c)
        for (int k = 0; k < 16; ++k)
            atoms.push_back(
                {6, 10.0f * static_cast<float>(c % 20), 10.0f * static_cast<float>(c / 20), 0.0f});
    TMolecule m = make(atoms);
    EXPECT_EQ(bothWays(m).size(), 300u * 120u);
    EXPECT_FALSE(m.bondLimitReached());
    EXPECT_EQ(m.Bonds.back().Atom1, 4798);
    EXPECT_EQ(m.Bonds.back().Atom2, 4799);
}

// Every pair i < j within its limit, in loop order, with no bound: what the bonds of a real
// structure must be.
BondList unboundedBonds(const TMolecule& m) {
    BondList list;
    for (int i = 0; i < m.nAtoms; ++i)
        for (int j = i + 1; j < m.nAtoms; ++j)
            if (distance(m.Atoms[i], m.Atoms[j]) <
                (static_cast<double>(ChemistryInfo::covalentRadiusOf(m.Atoms[i].Element)) +
                 ChemistryInfo::covalentRadiusOf(m.Atoms[j].Element)) *
                    ChemistryInfo::BondFudge)
                list.emplace_back(i, j);
    return list;
}

TEST_F(MoleculeTest, BondSearchStopsAtEightBondsPerAtom) {
    // n atoms at one point: every pair bonds, n (n - 1) / 2 in all. The list keeps the first
    // 8 n of the loop order; 17 atoms have exactly 8 x 17 bonds and lose none. 40,000 atoms,
    // past the old 16-bit count, bond their first atoms to atoms past 32,767.
    struct Case {
        int n;
        bool reached;
    };
    for (const Case c :
         {Case{17, false}, Case{18, true}, Case{400, true}, Case{3000, true}, Case{40000, true}}) {
        SCOPED_TRACE(c.n);
        TMolecule m = make(std::vector<AtomData>(static_cast<size_t>(c.n), {6, 1, 2, 3}));
        const BondList list = bothWays(m);
        EXPECT_EQ(m.bondLimitReached(), c.reached);
        const size_t all = static_cast<size_t>(c.n) * (c.n - 1) / 2;
        EXPECT_EQ(list.size(), std::min<size_t>(all, 8 * static_cast<size_t>(c.n)));
        size_t k = 0;
        for (int i = 0; i < c.n && k < list.size(); ++i)
            for (int j = i + 1; j < c.n && k < list.size(); ++j, ++k)
                ASSERT_EQ(list[k], std::make_pair(i, j)) << k;
    }
}

// Inputs no chemist writes, at sizes where both searches are quick: the grid stops where the
// all-pairs loop stops, with the same bonds.
TEST_F(MoleculeTest, CrowdedAtomsStopAtTheBoundLikeTheLoop) {
    enum Shape { OnePoint, SmallCube, WideTolerance, FarOutlier, PointFarAway, CoarseFloats };
    struct Case {
        Shape shape;
        int n;
        float fudge;
    };
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (const Case c : {Case{OnePoint, 2000, 1.12f}, Case{SmallCube, 2000, 1.12f},
                         Case{WideTolerance, 1000, 10.0f}, Case{FarOutlier, 1500, 1.12f},
                         Case{PointFarAway, 800, 1.12f}, Case{CoarseFloats, 600, 1.12f}}) {
        SCOPED_TRACE(testing::Message() << "shape " << c.shape << ", " << c.n << " atoms");
        ChemistryInfo::BondFudge = c.fudge;
        std::vector<AtomData> atoms;
        for (int i = 0; i < c.n; ++i) {
            AtomData a{i % 5 == 0 ? 1 : 6, 0, 0, 0};
            switch (c.shape) {
            case OnePoint:
                break;
            case SmallCube: // 1 angstrom
                a = {a.element, unit(rng), unit(rng), unit(rng)};
                break;
            case WideTolerance: // a 1.5 angstrom lattice, neighbours several shells apart bond
                a.x = 1.5f * static_cast<float>(i % 10);
                a.y = 1.5f * static_cast<float>((i / 10) % 10);
                a.z = 1.5f * static_cast<float>(i / 100);
                break;
            case FarOutlier: // a crowd in a box made huge by one atom: the hashed cells
                a = {a.element, unit(rng), unit(rng), unit(rng)};
                if (i == c.n / 2)
                    a = {6, -1e7f, 3e6f, 1e7f};
                break;
            case PointFarAway: // the crowd itself far out, where floats are coarse
                a = {a.element, 1e9f, -1e9f, 1e9f};
                if (i % 7 == 0)
                    a.x = 0.0f;
                break;
            case CoarseFloats: // neighbouring floats further apart than any limit
                a = {6, 1e30f * (1.0f + static_cast<float>(i % 3) * 1e-7f), 0, 0};
                if (i % 11 == 0)
                    a.y = 1.0f;
                break;
            }
            atoms.push_back(a);
        }
        TMolecule m = make(atoms);
        m.generateBondsAllPairs();
        const bool reached = m.bondLimitReached();
        EXPECT_TRUE(reached);
        bothWays(m);
        EXPECT_EQ(m.bondLimitReached(), reached);
        EXPECT_LE(m.Bonds.size(), 8u * static_cast<size_t>(c.n));
    }
}

// Random molecules of several shapes and sizes: the grid must give the all-pairs list exactly.
TEST_F(MoleculeTest, GridMatchesAllPairs) {
    std::mt19937 rng(12345);
    // Mixes of elements: 0 common ones, 1 with unknown and radius-less ones, 2 and 3 radii far
    // apart (fluorine made 0.02 and caesium 9.5, with hydrogen, carbon, oxygen, lithium and
    // francium between), so that atoms fall into several radius classes; caesium makes nearly
    // every search reach the bound.
    const int elements[] = {1, 6, 7, 8, 16, 26, 85, 0, 104, -5, 300};
    const int spread[2][10] = {{1, 6, 3, 55, 87, 85, 0, 9, 9, 9}, {1, 6, 3, 8, 87, 85, 0, 9, 9, 9}};
    ASSERT_EQ(ChemistryInfo::ResetData(9, 0.02f, 1.0f), 0);
    ASSERT_EQ(ChemistryInfo::ResetData(55, 9.5f, 1.0f), 0);
    auto element = [&](int mix) {
        if (mix >= 2)
            return spread[mix - 2][std::uniform_int_distribution<int>(0, 9)(rng)];
        std::uniform_int_distribution<int> pick(0, mix == 1 ? 10 : 4);
        return elements[pick(rng)];
    };
    enum Shape {
        Liquid,
        Clusters,
        Lattice,
        Line,
        Outlier,
        NearLimit,
        Diagonals,
        FarAway,
        LonePile,
        LonePileSparse,
        ClustersSparse,
        Dilute,
        DiluteSparse
    };
    struct Case {
        int n;
        Shape shape;
        float fudge;
        int mix;
    };
    const Case cases[] = {
        {0, Liquid, 1.12f, false},        {1, Liquid, 1.12f, false},
        {2, Clusters, 1.12f, false},      {3, Liquid, 1.12f, true},
        {10, Liquid, 1.12f, true},        {100, Liquid, 1.12f, true},
        {1000, Liquid, 1.12f, false},     {1000, Liquid, 1.12f, true},
        {500, Clusters, 1.12f, true},     {500, Lattice, 1.12f, false},
        {800, Line, 1.12f, false},        {300, Outlier, 1.12f, true},
        {400, Liquid, 6.0f, true},        {300, Clusters, 25.0f, true},
        {200, Liquid, 0.0f, false},       {3000, Liquid, 1.12f, false},
        {2000, Lattice, 1.3f, true},      {4000, NearLimit, 1.12f, false},
        {2000, NearLimit, 1.5f, true},    {10000, Diagonals, 1.12f, false},
        {2000, FarAway, 1.12f, false},    {500, FarAway, 20.0f, true},
        {3000, LonePile, 1.12f, false},   {3000, LonePileSparse, 1.12f, false},
        {400, LonePile, 1.12f, false},    {400, LonePileSparse, 1.12f, false},
        {3000, Liquid, 1.12f, 2},         {2000, Clusters, 1.12f, 2},
        {1000, Lattice, 1.3f, 2},         {600, Outlier, 1.12f, 2},
        {3000, NearLimit, 1.12f, 2},      {1500, FarAway, 3.0f, 2},
        {1200, ClustersSparse, 1.12f, 2}, {300, ClustersSparse, 1.12f, 2},
        {3000, Dilute, 1.12f, 3},         {3000, DiluteSparse, 1.12f, 3},
        {3000, NearLimit, 1.12f, 3},      {800, Dilute, 2.0f, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.n << " atoms, shape " << c.shape << ", fudge " << c.fudge);
        ChemistryInfo::BondFudge = c.fudge;
        const double side = std::cbrt(static_cast<double>(std::max(c.n, 1))) * 1.2;
        std::uniform_real_distribution<float> coord(0.0f, static_cast<float>(side));
        std::uniform_int_distribution<int> cluster(0, 4);
        std::vector<AtomData> atoms;
        for (int i = 0; i < c.n; ++i) {
            AtomData a{element(c.mix), coord(rng), coord(rng), coord(rng)};
            switch (c.shape) {
            case Liquid:
                break;
            case Clusters:       // a few positions, many atoms exactly on top of each other
            case ClustersSparse: // the same in a box made huge by one atom far away
                a.x = static_cast<float>(cluster(rng)) * 0.9f;
                a.y = static_cast<float>(cluster(rng)) * 0.9f;
                a.z = 0.0f;
                if (c.shape == ClustersSparse && i == 2)
                    a = {1, -4e6f, 1e7f, 3e6f};
                break;
            case Lattice: // pair distances on and next to the limits, across cell borders
                a.x = static_cast<float>(i % 13) * 0.8624f;
                a.y = static_cast<float>((i / 13) % 13) * 1.7248f;
                a.z = static_cast<float>(i / 169) * 1.1984f;
                break;
            case Line:
                a.x = static_cast<float>(i) * 1.5f;
                a.y = a.x * 0.5f + coord(rng) * 0.01f;
                a.z = -a.x;
                break;
            case Outlier:
                if (i % 100 == 7)
                    a.x = 1e30f;
                break;
            case LonePile:       // atoms without a radius piled up, a few carbons among them
            case LonePileSparse: // the same in a box made huge by one atom far away
                if (i % 8 != 0) {
                    a.element = i % 3 == 0 ? 85 : 0;
                    a.x = static_cast<float>(cluster(rng)) * 0.5f;
                    a.y = a.z = 0.0f;
                } else {
                    a.element = 6;
                    a.x *= 0.1f;
                    if (i % 16 == 0 && c.n > 1000) // in the pile: enough bonds for the bound
                        a.y = a.z = 0.3f;
                }
                if (c.shape == LonePileSparse && i == 1)
                    a = {6, 3e6f, -1e7f, 2e6f};
                break;
            case Dilute:       // a gas three times as wide: few bonds even for the largest atoms
            case DiluteSparse: // the same in a box made huge by one atom far away
                a.x *= 3.0f;
                a.y *= 3.0f;
                a.z *= 3.0f;
                if (c.shape == DiluteSparse && i == 5)
                    a = {6, 2e6f, 3e6f, -1e7f};
                break;
            case FarAway: // far from the origin, where floats are coarse
                a.x += 1e6f;
                a.y -= 3e5f;
                a.z += 5e4f;
                break;
            case NearLimit: // every other atom a hair inside or outside its pair limit
            case Diagonals: // the same with carbon only and mostly diagonal in xy
                if (c.shape == Diagonals)
                    a.element = 6;
                if (i % 2 == 1) {
                    const AtomData& prev = atoms.back();
                    if (i % 3 == 0)
                        a.element = prev.element;
                    const double limit =
                        (static_cast<double>(ChemistryInfo::covalentRadiusOf(prev.element)) +
                         ChemistryInfo::covalentRadiusOf(a.element)) *
                        c.fudge;
                    // Along an axis or an xy diagonal, where cell borders bite, or at random.
                    const double r = std::sqrt(0.5);
                    const double axes[7][3] = {{0, 0, 1},  {0, 0, -1}, {1, 0, 0}, {0, 1, 0},
                                               {0, -1, 0}, {r, r, 0},  {r, -r, 0}};
                    std::normal_distribution<double> gauss;
                    double u[3] = {gauss(rng), gauss(rng), gauss(rng)};
                    if (c.shape == Diagonals)
                        std::copy(axes[5 + (i / 2) % 2], axes[5 + (i / 2) % 2] + 3, u);
                    else if ((i / 2) % 8 < 7)
                        std::copy(axes[(i / 2) % 8], axes[(i / 2) % 8] + 3, u);
                    const double norm = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
                    const double d = limit * (1.0 + (i % 4 == 1 ? -1e-6 : 1e-6));
                    a.x = static_cast<float>(prev.x + u[0] / norm * d);
                    a.y = static_cast<float>(prev.y + u[1] / norm * d);
                    a.z = static_cast<float>(prev.z + u[2] / norm * d);
                }
                break;
            }
            atoms.push_back(a);
        }
        TMolecule m = make(atoms);
        const BondList list = bothWays(m);
        for (size_t k = 1; k < list.size(); ++k)
            EXPECT_LT(list[k - 1], list[k]);
        if (c.n >= 1000 && c.fudge == 1.12f && c.shape == Liquid) {
            EXPECT_GT(list.size(), 0u);
        }
    }
}

TEST_F(MoleculeTest, NonFiniteCoordinatesAndOddRadii) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<AtomData> base = {{6, 0, 0, 0},    {6, 1.5f, 0, 0}, {1, 0, 1.0f, 0},
                                        {8, 0, 0, 1.3f}, {7, 5, 5, 5},    {6, 5, 5, 6.4f}};
    for (float bad : {nan, inf, -inf}) {
        std::vector<AtomData> atoms = base;
        // The odd atoms are added last, as 6 and 7, so the bonds among the ordinary atoms keep
        // their numbers. Comparisons with NaN are false, and an infinite distance is under no
        // limit.
        atoms.push_back({6, bad, 0, 0});
        atoms.push_back({6, 0, bad, bad});
        TMolecule m = make(atoms);
        const BondList list = bothWays(m);
        EXPECT_EQ(list, (BondList{{0, 1}, {0, 2}, {0, 3}, {4, 5}}));
    }
    // Radii the user may type: negative with a negative tolerance, infinite, not a number.
    TMolecule m = make(base);
    // Two negatives give a positive limit: (-0.77 - 0.77) * -1.12 = 1.7248 for C-C, but (-0.77 +
    // 0.30) * -1.12 = 0.5264 for C-H. From here to the NaN radius just the agreement of the
    // finders is checked.
    ASSERT_EQ(ChemistryInfo::ResetData(6, -0.77f, 1.0f), 0);
    ChemistryInfo::BondFudge = -1.12f;
    bothWays(m);
    ASSERT_EQ(ChemistryInfo::ResetData(6, inf, 1.0f), 0);
    ChemistryInfo::BondFudge = 1.12f;
    bothWays(m);
    ASSERT_EQ(ChemistryInfo::ResetData(6, nan, 1.0f), 0);
    bothWays(m);
    ChemistryInfo::BondFudge = nan;
    EXPECT_TRUE(bothWays(m).empty());
}

TEST_F(MoleculeTest, OutsideRadiusIsMeasuredFromTheOrigin) {
    EXPECT_EQ(TMolecule().OutsideRadius(), 0.0f);
    TMolecule m = make({{6, 10, 10, 10}, {6, 11, 10, 10}});
    // The farther atom decides: 11^2 + 10^2 + 10^2 = 321.
    EXPECT_FLOAT_EQ(m.OutsideRadius(), std::sqrt(321.0f));
    m = make({{1, -3, 0, 4}, {1, 1, 1, 1}});
    EXPECT_EQ(m.OutsideRadius(), 5.0f);
}

TEST_F(MoleculeTest, CenterMassAndMove) {
    EXPECT_EQ(TMolecule().CenterMass().x, 0.0f);
    TMolecule m = make({{8, 1.0f, 2.0f, 3.0f}, {1, 1.96f, 2.0f, 3.0f}, {1, 0.76f, 2.93f, 3.0f}});
    const TPoint c = m.CenterMass();
    EXPECT_FLOAT_EQ(c.x, (1.0f + 1.96f + 0.76f) / 3.0f); // unweighted
    EXPECT_FLOAT_EQ(c.y, (2.0f + 2.0f + 2.93f) / 3.0f);
    EXPECT_FLOAT_EQ(c.z, 3.0f);

    m.GenerateBonds();
    const BondList before = bonds(m);
    // Move subtracts the given point, so passing the centre brings the centre to the origin. Here
    // x = 1.24 is taken from each atom and the oxygen ends at -0.24; distances stay, and with them
    // the bonds.
    m.Move(m.CenterMass());
    const TPoint moved = m.CenterMass();
    EXPECT_NEAR(moved.x, 0.0f, 1e-6f);
    EXPECT_NEAR(moved.y, 0.0f, 1e-6f);
    EXPECT_NEAR(moved.z, 0.0f, 1e-6f);
    EXPECT_NEAR(m.Atoms[1].x - m.Atoms[0].x, 0.96f, 1e-6f);
    m.GenerateBonds();
    EXPECT_EQ(bonds(m), before);
}

TEST_F(MoleculeTest, BoundsOfTheRotatedMolecule) {
    struct Case {
        std::vector<AtomData> atoms;
        TMatrix m;
        float left, top, right, bottom;
    };
    // Left and right come from x, top and bottom from z, widened by the atom's radius: 1 + 0.77
    // and 2 + 0.77 for the first carbon. The box starts from 0 on each side and just grows, which
    // is why left is 0 and not 1 - 0.77 = 0.23.
    const Case cases[] = {
        {{{6, 1, 5, 2}}, TMatrix(1.0), 0.0f, 2.77f, 1.77f, 0.0f},
        // About z by a quarter turn (1, 5, 2) goes to (5, -1, 2).
        {{{6, 1, 5, 2}}, TMatrix(2, static_cast<float>(M_PI / 2)), 0.0f, 2.77f, 5.77f, 0.0f},
        {{{6, -1, 0, -2}, {1, 2, 0, 3}}, TMatrix(1.0), -1.77f, 3.3f, 2.3f, -2.77f},
        // Unknown elements count with radius 0.
        {{{104, -1, 0, -2}}, TMatrix(1.0), -1.0f, 0.0f, 0.0f, -2.0f},
        {{}, TMatrix(1.0), 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const realArea a = make(c.atoms).Bounds(c.m);
        EXPECT_NEAR(a.left, c.left, 1e-5f);
        EXPECT_NEAR(a.top, c.top, 1e-5f);
        EXPECT_NEAR(a.right, c.right, 1e-5f);
        EXPECT_NEAR(a.bottom, c.bottom, 1e-5f);
    }
}

TEST_F(MoleculeTest, DumpListsAtomsAndBonds) {
    TMolecule m = make({{6, 0.0f, 0.5f, -1.25f},
                        {1, 1.09f, 0.5f, -1.25f},
                        {1, 0, 0, 1e-7f},
                        {104, 123456.7f, 0, 0}});
    m.GenerateBonds();
    // Numbers have the stream's default six digits, so 123456.7 prints as 123457. The hydrogen at
    // the origin is about 1.35 from the carbon, over the limit of 1.1984, so a single bond is
    // listed.
    const std::string expected = " MoleculeDump \n"
                                 " Atom # 0 6   0   0.5   -1.25\n"
                                 " Atom # 1 1   1.09   0.5   -1.25\n"
                                 " Atom # 2 1   0   0   1e-07\n"
                                 " Atom # 3 104   123457   0   0\n"
                                 " Bond # 0    0---1\n";
    std::ostringstream out;
    m.dump(out);
    EXPECT_EQ(out.str(), expected);
    // dump() without an argument writes to standard output, so the capture has to start before the
    // call.
    testing::internal::CaptureStdout();
    m.dump();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}

// The example files and the readers' fixtures keep every bond, in loop order, and the search
// never reaches its bound on them.
TEST_F(MoleculeTest, RealStructuresKeepEveryBond) {
    const std::string source = KELVANE_SOURCE_DIR;
    const struct {
        int type;
        std::string path;
    } files[] = {
        {InputXYZ, source + "/examples/water.xyz"},
        {InputXYZ, source + "/examples/benzene.xyz"},
        {InputPDB, source + "/examples/tripeptide.ent"},
        {InputGaussianOutput, source + "/examples/formaldehyde-opt.out"},
        {InputGaussianOutput, source + "/examples/water-freq.out"},
        {InputGaussianOutput, source + "/examples/water-freq-g16.out"},
        {InputXYZ, source + "/tests/data/xyz_crlf_water.xyz"},
        {InputGaussianOutput, source + "/tests/data/g16_co2_linear.log"},
        {InputGaussianOutput, source + "/tests/data/g16_formaldehyde_hpmodes.log"},
        {InputGaussianOutput, source + "/tests/data/g16_nh3_ts.log"},
        {InputGaussianOutput, source + "/tests/data/g16_water_opt.log"},
        {InputGaussianOutput, source + "/tests/data/vib_formaldehyde.out"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.path);
        TMolecule m;
        ASSERT_EQ(ReadMolecule(f.type, m, f.path.c_str()), ReadSuccess);
        ASSERT_GT(m.nAtoms, 1);
        const BondList expected = unboundedBonds(m);
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(bothWays(m), expected);
        EXPECT_FALSE(m.bondLimitReached());
    }
}

} // namespace

// Frames: positions per frame, the atoms' kind shared while it stays the same.
TEST(Frames, KeepPositionsEnergiesAndKinds) {
    auto molecule = [](int n, int16_t element, float shift) {
        TMolecule m;
        m.allocate(n);
        for (int i = 0; i < n; ++i) {
            m.Atoms[static_cast<size_t>(i)] = TAtom();
            m.Atoms[static_cast<size_t>(i)].Element = element;
            static_cast<TPoint&>(m.Atoms[static_cast<size_t>(i)]) = TPoint(float(i) + shift, 0, 0);
        }
        return m;
    };
    TFrames frames;
    ASSERT_TRUE(frames.add(molecule(3, 8, 0.0f), -76.25));
    ASSERT_TRUE(frames.add(molecule(3, 8, 0.5f)));
    ASSERT_TRUE(frames.add(molecule(2, 1, 1.0f), -0.5));
    frames.setEnergy(1, -76.5);
    frames.setEnergy(7, 1.0); // out of range: ignored
    ASSERT_EQ(frames.count(), 3);
    EXPECT_EQ(frames.atomCount(2), 2);
    EXPECT_EQ(frames.atomCount(3), 0);
    EXPECT_DOUBLE_EQ(frames.energy(1), -76.5);
    EXPECT_FALSE(frames.hasEnergy(5));
    EXPECT_FLOAT_EQ(frames.position(1, 2).x, 2.5f);

    TMolecule shown = molecule(1, 6, 0.0f);
    std::strcpy(shown.Title, "kept");
    ASSERT_TRUE(frames.place(1, shown));
    EXPECT_EQ(shown.nAtoms, 3);
    EXPECT_EQ(shown.Atoms[2].Element, 8);
    EXPECT_FLOAT_EQ(shown.Atoms[2].x, 2.5f);
    EXPECT_EQ(shown.nBonds, 0);
    EXPECT_STREQ(shown.Title, "kept");
    ASSERT_TRUE(frames.place(2, shown));
    EXPECT_EQ(shown.nAtoms, 2);
    EXPECT_EQ(shown.Atoms[0].Element, 1);
    EXPECT_FALSE(frames.place(3, shown)); // out of range: unchanged
    EXPECT_EQ(shown.nAtoms, 2);

    frames.truncate(2);
    EXPECT_EQ(frames.count(), 2);
    ASSERT_TRUE(frames.add(molecule(2, 1, 0.0f)));
    ASSERT_TRUE(frames.place(2, shown));
    EXPECT_EQ(shown.Atoms[1].Element, 1);
}

// Listed bonds belong to a frame's kind and come back with it; radii bonds do not.
TEST(Frames, ListedBondsComeBackWithTheirFrame) {
    TMolecule m;
    m.allocate(2);
    m.Atoms[0].Element = 6;
    m.Atoms[1].Element = 8;
    m.Bonds.push_back(TBond(0, 1));
    m.nBonds = 1;
    m.FileBonds = TFileBonds::All;
    TFrames frames;
    ASSERT_TRUE(frames.add(m));
    m.FileBonds = TFileBonds::None; // bonds found from the radii
    ASSERT_TRUE(frames.add(m));
    TMolecule shown;
    ASSERT_TRUE(frames.place(0, shown));
    EXPECT_EQ(shown.nBonds, 1);
    EXPECT_EQ(shown.FileBonds, TFileBonds::All);
    ASSERT_TRUE(frames.place(1, shown));
    EXPECT_EQ(shown.nBonds, 0);
    EXPECT_EQ(shown.FileBonds, TFileBonds::None);
}
