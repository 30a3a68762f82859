#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/chemistr.h"
#include "model/molecule.h"
#include "platform/gdi_bands.h"
#include "platform/testhooks.h"
#include "scene/convert.h"
#include "scene/drawarr.h"
#include "scene/pick.h"
#include "scene/view.h"
#include "settings/style.h"
#include "support/scene.h"

namespace {

using support::AtomSpec;

TMolecule makeMolecule(const std::vector<AtomSpec>& atoms) {
    TMolecule m = support::MoleculeOfAtoms(atoms);
    m.GenerateBonds();
    return m;
}

// The fields of the shapes of a list by kind, in list order; the list is destroyed.
struct Sphere {
    TPoint center;
    float radius;
    int16_t color;
};
struct Label {
    TPoint position;
    // Not owned and not copied, so that tests can compare the address with the atom's own storage
    // or the symbol table.
    const char* text;
};
struct Cylinder {
    TPoint end[2];
    int16_t color1, color2;
    float width;
};
struct Picture {
    std::vector<Sphere> spheres;
    std::vector<Label> labels;
    std::vector<Cylinder> cylinders;
    // One entry for each shape in the list, whatever its kind, so that the sort order can be
    // checked across spheres, labels and cylinders together.
    std::vector<float> depths;
};

// Takes over the list: the caller must not use it afterwards. A null list gives an empty picture.
Picture take(TShape* list) {
    Picture p;
    for (const TShape* s = list; s; s = s->next) {
        p.depths.push_back(s->depth());
        if (auto sphere = dynamic_cast<const TSphere*>(s))
            p.spheres.push_back({sphere->center, sphere->radius, sphere->color});
        else if (auto label = dynamic_cast<const TLabel*>(s))
            p.labels.push_back({label->position, label->text});
        else if (auto c = dynamic_cast<const TCylinder*>(s))
            p.cylinders.push_back({{c->end[0], c->end[1]}, c->color1, c->color2, c->width});
    }
    // The fields were copied above while the shapes still existed. The check is needed because a
    // picture with nothing to draw is a null list, on which no member may be called.
    if (list)
        list->delete_list();
    return p;
}

// The element of the atom centred at p, or -1.
int elementAt(const TMolecule& m, const TPoint& p) {
    // The first match wins, so with two atoms at one place the earlier one answers. The small
    // tolerance absorbs rounding in the converted coordinates.
    for (const TAtom& a : m.Atoms)
        if (distance(a, p) < 1e-6)
            return a.Element;
    return -1;
}

void expectPoint(const TPoint& p, float x, float y, float z) {
    // The tolerance fits expected values that are written with four decimals.
    EXPECT_NEAR(p.x, x, 1e-4);
    EXPECT_NEAR(p.y, y, 1e-4);
    EXPECT_NEAR(p.z, z, 1e-4);
}

class ConvertTest : public ::testing::Test {
protected:
    void SetUp() override {
        ChemistryInfo info;
        // Set after the object is constructed, so this value is in force whatever the constructor
        // does to the static data.
        ChemistryInfo::BondFudge = 1.12f;
    }
};

TEST_F(ConvertTest, CarbonHydrogenWorkedExample) {
    // With radii 0.37 and 0.24 and a bond of 1.09, the ends move in by 0.37 / 1.09 = 0.3394 and
    // 0.24 / 1.09 = 0.2202, which gives 0.3394 and 1.09 - 0.2202 = 0.8698. The carbon's label sits
    // on its sphere at 45 degrees in x and z: 0.37 / sqrt(2) = 0.2616.
    const TMolecule m = makeMolecule({{6, 0, 0, 0, ""}, {1, 1.09f, 0, 0, ""}});
    ASSERT_EQ(m.nBonds, 1);
    const Picture p = take(Molecule2Shape(m, MPlotStyle(), TMatrix(1.0f)));
    ASSERT_EQ(p.spheres.size(), 2u);
    ASSERT_EQ(p.labels.size(), 2u);
    ASSERT_EQ(p.cylinders.size(), 1u);

    // Both atoms have the same depth, so the test picks them by colour instead of relying on their
    // order in the list.
    const Sphere& carbon = p.spheres[0].color == 6 ? p.spheres[0] : p.spheres[1];
    const Sphere& hydrogen = p.spheres[0].color == 6 ? p.spheres[1] : p.spheres[0];
    EXPECT_EQ(carbon.color, 6);
    EXPECT_NEAR(carbon.radius, 0.37f, 1e-6);
    expectPoint(carbon.center, 0, 0, 0);
    EXPECT_EQ(hydrogen.color, 1);
    EXPECT_NEAR(hydrogen.radius, 0.24f, 1e-6);
    expectPoint(hydrogen.center, 1.09f, 0, 0);

    const Label& cLabel = std::strcmp(p.labels[0].text, "C") == 0 ? p.labels[0] : p.labels[1];
    const Label& hLabel = std::strcmp(p.labels[0].text, "C") == 0 ? p.labels[1] : p.labels[0];
    EXPECT_STREQ(cLabel.text, "C");
    EXPECT_EQ(cLabel.text, ChemistryInfo::Symbol[6]); // points into the table, not a copy
    expectPoint(cLabel.position, 0.2616f, 0, 0.2616f);
    EXPECT_STREQ(hLabel.text, "H");

    const Cylinder& bond = p.cylinders[0];
    expectPoint(bond.end[0], 0.3394f, 0, 0);
    expectPoint(bond.end[1], 0.8698f, 0, 0);
    EXPECT_FLOAT_EQ(bond.width, 0.06f);
    // This is the style's default bond colour, not the hydrogen's element number; with atoms shown
    // both halves take the bond colour.
    EXPECT_EQ(bond.color1, 1);
    EXPECT_EQ(bond.color2, 1);
}

// Methanol-like chain H-C-O-H: the first atom is a hydrogen; bonds H-C, C-O, O-H.
std::vector<AtomSpec> chain() {
    // The neighbours are 1.09, 1.43 and 0.96 apart, so exactly the three bonds along the chain are
    // expected.
    return {{1, 0, 0, 0, ""}, {6, 1.09f, 0, 0, ""}, {8, 2.52f, 0, 0, ""}, {1, 3.48f, 0, 0, ""}};
}

TEST_F(ConvertTest, PlotSettingsChooseTheShapes) {
    struct Case {
        const char* what;
        int16_t showAtoms, showHydrogens, showBonds, labelAtoms;
        size_t spheres, labels, cylinders;
        std::vector<std::pair<int16_t, int16_t>> bondColors; // in bond order, when atoms hidden
    };
    // Hiding hydrogens also drops every bond that has a hydrogen end: of H-C, C-O and O-H only C-O
    // remains. Labels go with the spheres, so LabelAtoms has no effect once ShowAtoms is off.
    const Case cases[] = {
        {"all on", 1, 1, 1, 1, 4, 4, 3, {}},
        {"labels off", 1, 1, 1, 0, 4, 0, 3, {}},
        {"hydrogens hidden", 1, 0, 1, 1, 2, 2, 1, {}},
        {"bonds off", 1, 1, 0, 1, 4, 4, 0, {}},
        {"atoms off, labels on", 0, 1, 1, 1, 0, 0, 3, {{1, 6}, {6, 8}, {8, 1}}},
        {"atoms off, hydrogens hidden", 0, 0, 1, 1, 0, 0, 1, {{6, 8}}},
    };
    const TMolecule m = makeMolecule(chain());
    ASSERT_EQ(m.nBonds, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MPlotStyle style;
        style.ShowAtoms = c.showAtoms;
        style.ShowHydrogens = c.showHydrogens;
        style.ShowBonds = c.showBonds;
        style.LabelAtoms = c.labelAtoms;
        const Picture p = take(Molecule2Shape(m, style, TMatrix(1.0f)));
        EXPECT_EQ(p.spheres.size(), c.spheres);
        EXPECT_EQ(p.labels.size(), c.labels);
        ASSERT_EQ(p.cylinders.size(), c.cylinders);
        for (const Sphere& s : p.spheres)
            EXPECT_TRUE(c.showHydrogens || s.color != 1);
        if (c.showAtoms) {
            for (const Cylinder& cyl : p.cylinders) {
                EXPECT_EQ(cyl.color1, style.BondColor);
                EXPECT_EQ(cyl.color2, style.BondColor);
            }
            // The element colours below apply only to hidden atoms, and bondColors is empty for
            // these cases.
            continue;
        }
        // Atoms hidden: centre to centre, each half in its atom's element colour.
        std::vector<std::pair<int16_t, int16_t>> colors;
        for (const Cylinder& cyl : p.cylinders) {
            EXPECT_EQ(elementAt(m, cyl.end[0]), cyl.color1);
            EXPECT_EQ(elementAt(m, cyl.end[1]), cyl.color2);
            colors.emplace_back(cyl.color1, cyl.color2);
        }
        // Both sides are sorted so that the comparison does not depend on the order of the shapes
        // in the list. The order within a pair still counts.
        std::sort(colors.begin(), colors.end());
        std::vector<std::pair<int16_t, int16_t>> expected = c.bondColors;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(colors, expected);
    }
}

TEST_F(ConvertTest, NothingToDrawGivesNullAndIsNoLackOfMemory) {
    const TMolecule m = makeMolecule(chain());
    MPlotStyle neither;
    neither.ShowAtoms = 0;
    neither.ShowBonds = 0;
    const TMolecule hydrogens =
        makeMolecule({{1, 0, 0, 0, ""}, {1, 0.6f, 0, 0, ""}, {1, 5, 0, 0, ""}});
    ASSERT_EQ(hydrogens.nBonds, 1);
    MPlotStyle noH;
    noH.ShowHydrogens = 0;
    MPlotStyle noHNoAtoms = noH;
    noHNoAtoms.ShowAtoms = 0;
    const TMolecule empty;
    const struct {
        const TMolecule& molecule;
        const MPlotStyle& style;
    } cases[] = {{m, neither}, {hydrogens, noH}, {hydrogens, noHNoAtoms}, {empty, MPlotStyle()}};
    for (const auto& c : cases) {
        EXPECT_EQ(Molecule2Shape(c.molecule, c.style, TMatrix(1.0f)), nullptr);
        bool outOfMemory = true;
        EXPECT_EQ(Molecule2Shape(c.molecule, c.style, TMatrix(1.0f), &outOfMemory), nullptr);
        EXPECT_FALSE(outOfMemory);
    }
    bool outOfMemory = true;
    TShape* list = Molecule2Shape(m, MPlotStyle(), TMatrix(1.0f), &outOfMemory);
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(outOfMemory);
    list->delete_list();
}

TEST_F(ConvertTest, SpheresThatTouchKeepTheBondThoseThatOverlapHideIt) {
    MPlotStyle style;
    const float r = ChemistryInfo::VanDerWaalsRadius[6] * style.SphereFactor;
    // The bond length equals the sum of the two radii, the limit at which the bond is still drawn.
    // With r = 0.37 the length is 0.74, and the ends lie at 0.37 / 0.74 = 0.5 and 0.74 - 0.5 =
    // 0.24.
    const float touching = r + r;
    {
        const TMolecule m = makeMolecule({{6, 0, 0, 0, ""}, {6, touching, 0, 0, ""}});
        ASSERT_EQ(m.nBonds, 1);
        const Picture p = take(Molecule2Shape(m, style, TMatrix(1.0f)));
        ASSERT_EQ(p.cylinders.size(), 1u);
        // Each end moves in by its radius divided by the bond length.
        expectPoint(p.cylinders[0].end[0], r / touching, 0, 0);
        expectPoint(p.cylinders[0].end[1], touching - r / touching, 0, 0);
    }
    {
        // One percent closer, 0.7326 against radii that add up to 0.74: the molecule still has its
        // bond, but no cylinder is made for it.
        const TMolecule m = makeMolecule({{6, 0, 0, 0, ""}, {6, touching * 0.99f, 0, 0, ""}});
        ASSERT_EQ(m.nBonds, 1);
        const Picture p = take(Molecule2Shape(m, style, TMatrix(1.0f)));
        EXPECT_EQ(p.spheres.size(), 2u);
        EXPECT_EQ(p.cylinders.size(), 0u);
    }
}

TEST_F(ConvertTest, ZeroLengthBondDrawsNothing) {
    const TMolecule m = makeMolecule({{6, 1, 2, 3, ""}, {6, 1, 2, 3, ""}, {8, 2.2f, 2, 3, ""}});
    ASSERT_EQ(m.nBonds, 3); // the two carbons at one place are bonded too
    MPlotStyle hidden;
    hidden.ShowAtoms = 0;
    const Picture p = take(Molecule2Shape(m, hidden, TMatrix(1.0f)));
    ASSERT_EQ(p.cylinders.size(), 2u); // the two C-O bonds only
    for (const Cylinder& c : p.cylinders) {
        EXPECT_EQ(c.color1, 6);
        EXPECT_EQ(c.color2, 8);
        // Dividing by a bond length of zero would show up here as not-a-number coordinates.
        EXPECT_FALSE(std::isnan(c.end[0].x) || std::isnan(c.end[1].x));
    }

    // Atoms shown with spheres of radius 0 do not hide the bond; it is still left out.
    MPlotStyle flat;
    flat.SphereFactor = 0;
    const Picture q = take(Molecule2Shape(m, flat, TMatrix(1.0f)));
    EXPECT_EQ(q.spheres.size(), 3u);
    EXPECT_EQ(q.cylinders.size(), 2u);
}

TEST_F(ConvertTest, LabelTextAndDepth) {
    // Each atom has its own y, and its label keeps that y, so the loops below can match labels to
    // atoms by it. Element 104 stands for one without a table entry.
    const TMolecule m =
        makeMolecule({{6, 0, 1.5f, 0, "CA"}, {7, 4, -2, 1, ""}, {104, 0, 7, 9, ""}});
    const Picture p = take(Molecule2Shape(m, MPlotStyle(), TMatrix(1.0f)));
    ASSERT_EQ(p.labels.size(), 3u);
    for (const Label& l : p.labels) {
        if (l.position.y == 1.5f) {
            // EXPECT_EQ on two char pointers compares addresses, not text.
            EXPECT_EQ(l.text, m.Atoms[0].Label); // the atom's own storage
        } else if (l.position.y == -2) {
            EXPECT_EQ(l.text, ChemistryInfo::Symbol[7]);
        } else {
            ASSERT_NE(l.text, nullptr); // an element without an entry has the empty symbol
            EXPECT_STREQ(l.text, "");
        }
    }
    // Every label has the depth of its sphere.
    for (const Label& l : p.labels) {
        int same = 0;
        for (const Sphere& s : p.spheres)
            same += s.center.y == l.position.y;
        EXPECT_EQ(same, 1);
    }
    // The unknown element keeps its number as colour and gets no size.
    for (const Sphere& s : p.spheres) {
        if (s.color == 104) {
            EXPECT_EQ(s.radius, 0.0f);
        }
    }
    // Sorted far to near.
    for (size_t i = 1; i < p.depths.size(); ++i)
        EXPECT_GE(p.depths[i - 1], p.depths[i]);
}

TEST_F(ConvertTest, AtomsAreRotatedIntoPictureCoordinates) {
    const TMolecule m = makeMolecule({{6, 1, 0, 0, ""}, {8, 0, 0, 1, ""}});
    const float angle = 0.5f;
    // This turns the picture about the z axis: (1, 0, 0) becomes (cos 0.5, -sin 0.5, 0), about
    // (0.878, -0.479, 0), while the oxygen on the axis stays put. Depth is the y coordinate, so 0
    // comes before -0.479.
    const Picture p = take(Molecule2Shape(m, MPlotStyle(), TMatrix(2, angle)));
    ASSERT_EQ(p.spheres.size(), 2u);
    // Farthest first: the carbon has moved to depth -sin(angle), the oxygen stays at 0.
    EXPECT_EQ(p.spheres[0].color, 8);
    expectPoint(p.spheres[0].center, 0, 0, 1);
    expectPoint(p.spheres[1].center, std::cos(angle), -std::sin(angle), 0);
}

} // namespace

namespace {

// A not-a-number depth compares false with everything, so a plain comparison would give the sort
// no consistent order. The expected order therefore gives such depths a place of their own at the
// front.
TEST_F(ConvertTest, AnyCoordinatesGiveAPicture) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::vector<AtomSpec> atoms;
    };
    const Case cases[] = {
        {"one atom", {{6, 0, 0, 0, ""}}},
        {"all at one depth", {{6, 0, 2, 0, ""}, {8, 1.2f, 2, 0, ""}, {6, 5, 2, 5, ""}}},
        {"not a number and infinite",
         {{6, 0, nan, 0, ""},
          {8, 1.2f, 0, 0, ""},
          {6, 0, inf, 3, ""},
          {7, 0, -inf, 0, ""},
          {1, nan, nan, nan, ""},
          {6, 2.4f, 1, 0, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TMolecule m = makeMolecule(c.atoms);
        const Picture p = take(Molecule2Shape(m, MPlotStyle(), TMatrix(1.0f)));
        EXPECT_EQ(p.spheres.size(), c.atoms.size());
        EXPECT_EQ(p.labels.size(), c.atoms.size());
        // Not-a-number depths first, then far to near.
        size_t i = 0;
        while (i < p.depths.size() && std::isnan(p.depths[i]))
            ++i;
        // Starts one past the first ordinary depth, so that each step has an ordinary predecessor.
        // If all depths are not-a-number the loop does not run.
        for (size_t j = i + 1; j < p.depths.size(); ++j) {
            EXPECT_FALSE(std::isnan(p.depths[j]));
            EXPECT_GE(p.depths[j - 1], p.depths[j]);
        }
    }
}

} // namespace

namespace {

bool samePoint(const TPoint& a, const TPoint& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The bonds of m as cylinders (atoms not shown, so the ends are the atoms), in the order of
// the rule: bonds taken far to near by as many depth buckets as bonds, in index order within a
// bucket; the list the cylinders would make put at its head one at a time, from the first
// taken, then sorted stably far to near.
std::vector<int> bondsInListOrder(const TMolecule& m, const TMatrix& rotation) {
    const size_t n = m.Bonds.size();
    std::vector<TPoint> at(m.Atoms.size());
    for (size_t i = 0; i < at.size(); ++i) {
        at[i] = m.Atoms[i];
        at[i].rotate(rotation);
    }
    std::vector<float> depth(n);
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    for (size_t j = 0; j < n; ++j) {
        const TBond& b = m.Bonds[j];
        depth[j] = (at[static_cast<size_t>(b.Atom1)].y + at[static_cast<size_t>(b.Atom2)].y) / 2;
        lo = std::min(lo, depth[j]);
        hi = std::max(hi, depth[j]);
    }
    const double last = static_cast<double>(n) - 1.0;
    const double perUnit = hi > lo ? last / (static_cast<double>(hi) - lo) : 0.0;
    std::vector<uint32_t> bucket(n, 0);
    for (size_t j = 0; j < n && hi > lo; ++j) {
        const double t = (static_cast<double>(hi) - depth[j]) * perUnit;
        bucket[j] = t > 0 ? static_cast<uint32_t>(t >= last ? last : t) : 0;
    }
    std::vector<int> order(n);
    for (size_t j = 0; j < n; ++j)
        order[j] = static_cast<int>(j);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return bucket[size_t(a)] < bucket[size_t(b)]; });
    std::reverse(order.begin(), order.end());
    auto key = [&](int j) {
        const TBond& b = m.Bonds[static_cast<size_t>(j)];
        const double y = (static_cast<double>(at[static_cast<size_t>(b.Atom1)].y) +
                          at[static_cast<size_t>(b.Atom2)].y) /
                         2.0;
        return drawingKey(static_cast<float>(y));
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
    return order;
}

TEST_F(ConvertTest, ManyBondsAreTakenAndDrawnInTheOrderOfTheirDepthBuckets) {
    // A lattice: square to the pane many bonds lie at one depth, turned few do; enough bonds
    // for the work to be shared out to the band threads.
    TMolecule m;
    constexpr int Side = 24;
    ASSERT_TRUE(m.allocate(Side * Side * Side));
    for (int i = 0, k = 0; i < Side; ++i)
        for (int j = 0; j < Side; ++j)
            for (int l = 0; l < Side; ++l, ++k) {
                TAtom& a = m.Atoms[static_cast<size_t>(k)];
                a.x = i * 1.5f;
                a.y = j * 1.5f + (l % 3) * 0.01f;
                a.z = l * 1.5f;
                a.Element = 6;
            }
    m.GenerateBonds();
    ASSERT_GT(m.nBonds, 32768);
    MPlotStyle bare;
    bare.ShowAtoms = 0;
    TMatrix turned(0, 0.4f);
    turned *= TMatrix(2, 0.6f);
    for (const TMatrix& rotation : {TMatrix(1.0f), turned}) {
        const std::vector<int> expected = bondsInListOrder(m, rotation);
        for (int bands : {1, 16}) {
            SCOPED_TRACE(bands);
            gdibands::setBandCount(bands);
            const Picture p = take(Molecule2Shape(m, bare, rotation));
            ASSERT_EQ(p.cylinders.size(), expected.size());
            size_t wrong = 0;
            for (size_t k = 0; k < expected.size(); ++k) {
                const TBond& b = m.Bonds[static_cast<size_t>(expected[k])];
                TPoint a1 = m.Atoms[static_cast<size_t>(b.Atom1)];
                TPoint a2 = m.Atoms[static_cast<size_t>(b.Atom2)];
                a1.rotate(rotation);
                a2.rotate(rotation);
                wrong +=
                    !samePoint(p.cylinders[k].end[0], a1) || !samePoint(p.cylinders[k].end[1], a2);
            }
            EXPECT_EQ(wrong, 0u);
        }
    }
    gdibands::setBandCount(0);
}

// Labels only for the atoms the caller lets have one; the spheres all stay.
TEST_F(ConvertTest, ArrowsStartAtTheOutlineAndFollowTheirAtomInDepth) {
    // C at the origin, O 3 A deeper, H 2 A nearer; the vectors along the molecule's axes.
    const TMolecule m = makeMolecule({{6, 0, 0, 0, ""}, {8, 0, 3, 0, ""}, {1, 1, -2, 0, ""}});
    const std::vector<TPoint> vectors = {TPoint(0.3f, 0.5f, 0.4f), TPoint(0, 0.7f, 0),
                                         TPoint(-0.2f, 0, 0)};
    ShapeArrows arrows;
    arrows.vectors = &vectors;
    arrows.width = 0.08f;
    arrows.color = 9;
    MPlotStyle style;
    style.ShowBonds = 0;
    style.LabelAtoms = 0;
    TShape* list = Molecule2Shape(m, style, TMatrix(1.0f), nullptr, nullptr, &arrows);
    ASSERT_NE(list, nullptr);
    // Far to near: O (its vector points into the picture: no arrow), C and its arrow, H and its.
    std::vector<std::string> order;
    std::vector<const TArrow*> made;
    for (const TShape* s = list; s; s = s->next) {
        if (auto sphere = dynamic_cast<const TSphere*>(s))
            order.push_back("sphere " + std::to_string(sphere->color));
        else if (auto arrow = dynamic_cast<const TArrow*>(s)) {
            order.push_back("arrow");
            made.push_back(arrow);
        }
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"sphere 8", "sphere 6", "arrow", "sphere 1", "arrow"}));
    ASSERT_EQ(made.size(), 2u);
    // Carbon: radius 0.37; the vector seen is (0.3, 0.4), 0.5 long: the tail 0.37 along it.
    expectPoint(made[0]->tail, 0.37f * 0.6f, 0.0f, 0.37f * 0.8f);
    expectPoint(made[0]->vector, 0.3f, 0.5f, 0.4f);
    EXPECT_FLOAT_EQ(made[0]->width, 0.08f);
    EXPECT_EQ(made[0]->color, 9);
    EXPECT_FLOAT_EQ(made[0]->depth(), 0.0f);
    // Hydrogen: radius 0.24, pointing left.
    expectPoint(made[1]->tail, 1.0f - 0.24f, -2.0f, 0.0f);
    EXPECT_FLOAT_EQ(made[1]->depth(), -2.0f);
    list->delete_list();
    // Vectors that do not fit the atoms give none.
    const std::vector<TPoint> two(2, TPoint(1, 0, 0));
    arrows.vectors = &two;
    TShape* plain = Molecule2Shape(m, style, TMatrix(1.0f), nullptr, nullptr, &arrows);
    int count = 0;
    for (const TShape* s = plain; s; s = s->next)
        count += dynamic_cast<const TArrow*>(s) != nullptr;
    EXPECT_EQ(count, 0);
    plain->delete_list();
}

TEST_F(ConvertTest, LabelsOnlyForTheAtomsLabelled) {
    const TMolecule m =
        makeMolecule({{6, 0, 0, 0, ""}, {8, 3, 0, 0, "O1"}, {7, 6, 0, 0, ""}, {1, 9, 0, 0, ""}});
    MPlotStyle style;
    const struct {
        std::vector<char> labelled;
        std::vector<std::string> texts; // in atom order
    } cases[] = {
        {{1, 0, 1, 0}, {"C", "N"}},
        {{0, 1, 0, 0}, {"O1"}},
        {{0, 0, 0, 0}, {}},
        {{1, 1}, {"C", "O1"}}, // atoms past the end of the list get none
    };
    for (const auto& c : cases) {
        const Picture p = take(Molecule2Shape(m, style, TMatrix(1.0f), nullptr, &c.labelled));
        EXPECT_EQ(p.spheres.size(), 4u);
        std::vector<std::pair<float, std::string>> got;
        for (const Label& l : p.labels)
            got.push_back({l.position.x, l.text});
        std::sort(got.begin(), got.end());
        std::vector<std::string> texts;
        for (const auto& g : got)
            texts.push_back(g.second);
        EXPECT_EQ(texts, c.texts);
    }
    EXPECT_EQ(take(Molecule2Shape(m, style, TMatrix(1.0f))).labels.size(), 4u);
}

// ------------------------------------------------------------- first view

TEST(View, TheBoundingSphereIsTheSmallestThatHoldsTheAtoms) {
    const struct {
        const char* what;
        std::vector<AtomSpec> atoms;
        TPoint centre;
        double radius;
    } cases[] = {
        {"one atom", {{6, 4, -2, 7, ""}}, TPoint(4, -2, 7), 0.0},
        {"a pair", {{6, 1, 0, 0, ""}, {6, 5, 0, 0, ""}}, TPoint(3, 0, 0), 2.0},
        // An obtuse triangle: the longest side is the diameter.
        {"water",
         {{8, 0, 0, 0.1173f, ""}, {1, 0.75695f, 0, -0.4692f, ""}, {1, -0.75695f, 0, -0.4692f, ""}},
         TPoint(0, 0, -0.4692f),
         0.75695},
        // An equilateral triangle of side 2 in the xy plane, about (10, 10, 10): the circumcircle.
        {"triangle",
         {{6, 10 + 2 / std::sqrt(3.0f), 10, 10, ""},
          {6, 10 - 1 / std::sqrt(3.0f), 11, 10, ""},
          {6, 10 - 1 / std::sqrt(3.0f), 9, 10, ""},
          {6, 10, 10, 10, ""}},
         TPoint(10, 10, 10),
         2 / std::sqrt(3.0)},
        // A cube's corners 2 apart about (-50, 20, 30) and its centre.
        {"cube",
         {{6, -51, 19, 29, ""},
          {6, -49, 19, 29, ""},
          {6, -51, 21, 29, ""},
          {6, -49, 21, 29, ""},
          {6, -51, 19, 31, ""},
          {6, -49, 19, 31, ""},
          {6, -51, 21, 31, ""},
          {6, -49, 21, 31, ""},
          {6, -50, 20, 30, ""}},
         TPoint(-50, 20, 30),
         std::sqrt(3.0)},
    };
    for (const auto& c : cases) {
        TMolecule m;
        ASSERT_TRUE(m.allocate(static_cast<int>(c.atoms.size())));
        for (size_t i = 0; i < c.atoms.size(); ++i)
            static_cast<TPoint&>(m.Atoms[i]) = TPoint(c.atoms[i].x, c.atoms[i].y, c.atoms[i].z);
        const TSphereBound b = boundingSphere(m);
        EXPECT_NEAR(b.centre.x, c.centre.x, 1e-4) << c.what;
        EXPECT_NEAR(b.centre.y, c.centre.y, 1e-4) << c.what;
        EXPECT_NEAR(b.centre.z, c.centre.z, 1e-4) << c.what;
        EXPECT_NEAR(b.radius, c.radius, 1e-4) << c.what;
    }
    EXPECT_EQ(boundingSphere(TMolecule()).radius, 0.0);
}

TPoint turned(TPoint p, const TMatrix& m) {
    p.rotate(m);
    return p;
}

// The principal axes: the longest spread across, the second up, the least in
// depth; of the turns that do this, the one nearest the file's axes.
TEST(View, PrincipalAxesLieAlongThePane) {
    // A flat rectangle 6 x 2 in the xy plane: its long side across, the short
    // one up, its face to the viewer.
    TMolecule flat =
        makeMolecule({{6, -3, -1, 0, ""}, {6, 3, -1, 0, ""}, {6, -3, 1, 0, ""}, {6, 3, 1, 0, ""}});
    const TMatrix r = principalAxesRotation(flat);
    for (const TAtom& a : flat.Atoms) {
        const TPoint p = turned(a, r);
        EXPECT_NEAR(std::abs(p.x), 3, 1e-5);
        EXPECT_NEAR(std::abs(p.z), 1, 1e-5);
        EXPECT_NEAR(p.y, 0, 1e-5);
    }
    // The nearest the identity: x stays x (no half turn).
    EXPECT_NEAR(r.a[0][0], 1, 1e-5);
    // Already lying so (x longest, z second, y least): the file's axes.
    TMolecule lying = makeMolecule(
        {{6, -3, 0, -1, ""}, {6, 3, 0, -1, ""}, {6, -3, 0.2f, 1, ""}, {6, 3, -0.2f, 1, ""}});
    const TMatrix same = principalAxesRotation(lying);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(same.a[i][j], i == j ? 1.0f : 0.0f, 0.05f) << i << j;
    // A regular hexagon in the yz plane (equal spreads in its plane): turned to
    // face the viewer, the in-plane turn nearest the file's axes.
    std::vector<AtomSpec> hexagon;
    for (int k = 0; k < 6; ++k)
        hexagon.push_back(
            {6, 0, 1.39f * std::cos(k * 1.0471976f), 1.39f * std::sin(k * 1.0471976f), ""});
    const TMolecule ring = makeMolecule(hexagon);
    const TMatrix h = principalAxesRotation(ring);
    for (const TAtom& a : ring.Atoms)
        EXPECT_NEAR(turned(a, h).y, 0, 1e-4);
    double det = 0;
    for (int i = 0; i < 3; ++i)
        det += h.a[0][i] * (h.a[1][(i + 1) % 3] * h.a[2][(i + 2) % 3] -
                            h.a[1][(i + 2) % 3] * h.a[2][(i + 1) % 3]);
    EXPECT_NEAR(det, 1.0, 1e-5); // a turn, not a mirror
    // One atom, or a ball of atoms: no direction stands out, the identity.
    for (const TMolecule& m :
         {makeMolecule({{6, 1, 2, 3, ""}}), makeMolecule({{6, 1, 0, 0, ""},
                                                          {6, -1, 0, 0, ""},
                                                          {6, 0, 1, 0, ""},
                                                          {6, 0, -1, 0, ""},
                                                          {6, 0, 0, 1, ""},
                                                          {6, 0, 0, -1, ""}})}) {
        const TMatrix id = principalAxesRotation(m);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(id.a[i][j], i == j ? 1.0f : 0.0f);
    }
}

// ------------------------------------------------------ pointing at atoms

TEST(ScreenIndex, FindsTheAtomUnderAPointTheNearestFirst) {
    ChemistryInfo info;
    // Carbon discs of radius 0.37 at 100 pixels an angstrom: 37 pixels.
    TMolecule m =
        makeMolecule({{6, 0, 0, 0, ""}, {6, 0, -1, 0.5f, ""}, {6, 2, 0, 0, ""}, {1, -2, 0, 0, ""}});
    MFrame frame;
    frame.setUCS(-3, 3, 3, -3);
    frame.setWCS(0, 0, 600, 600);
    frame.setScale();
    MPlotStyle style;
    TScreenIndex index;
    index.build(m, style, TMatrix(1.0f), frame);
    const struct {
        double x, y;
        int atom;
    } cases[] = {
        {300, 300, 0},  // atom 0's centre; atom 1, nearer, lies 50 pixels up
        {300, 270, 1},  // in both discs: atom 1 is nearer the viewer
        {300, 335, 0},  // 35 of 37 pixels below atom 0
        {300, 338, -1}, // just outside
        {500, 300, 2},  {536, 300, 2}, {538, 300, -1}, {100, 300, 3}, // the hydrogen, radius 0.24
        {100, 326, -1}, {5, 5, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(index.atomAt(c.x, c.y), c.atom) << c.x << ", " << c.y;
    double x = 0, y = 0, r = 0;
    ASSERT_TRUE(index.placeOf(2, x, y, r));
    EXPECT_NEAR(x, 500, 0.5);
    EXPECT_NEAR(y, 300, 0.5);
    EXPECT_NEAR(r, 37, 0.01);
    // Hidden hydrogens are not pointed at; with atoms off every atom is a
    // small target of 3 pixels.
    style.ShowHydrogens = 0;
    index.build(m, style, TMatrix(1.0f), frame);
    EXPECT_EQ(index.atomAt(100, 300), -1);
    EXPECT_FALSE(index.placeOf(3, x, y, r));
    style.ShowHydrogens = 1;
    style.ShowAtoms = 0;
    index.build(m, style, TMatrix(1.0f), frame);
    EXPECT_EQ(index.atomAt(500, 302), 2);
    EXPECT_EQ(index.atomAt(500, 305), -1);
    index.clear();
    EXPECT_EQ(index.atomAt(500, 300), -1);
}

// A lattice of 27,000 atoms: every atom is found at its own centre.
TEST(ScreenIndex, FindsEveryAtomOfALargePicture) {
    std::vector<AtomSpec> atoms;
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j)
            for (int k = 0; k < 30; ++k)
                atoms.push_back({6, 1.5f * i, 1.5f * k, 1.5f * j, ""});
    TMolecule m;
    ASSERT_TRUE(m.allocate(static_cast<int>(atoms.size())));
    for (size_t i = 0; i < atoms.size(); ++i) {
        static_cast<TPoint&>(m.Atoms[i]) = TPoint(atoms[i].x, atoms[i].y, atoms[i].z);
        m.Atoms[i].Element = 6;
    }
    MFrame frame;
    frame.setUCS(-1, 45, 45, -1);
    frame.setWCS(0, 0, 1000, 1000);
    frame.setScale();
    TScreenIndex index;
    index.build(m, MPlotStyle(), TMatrix(1.0f), frame);
    // Seen along y, each column of atoms shows its front one (k = 0, y = 0).
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j) {
            double x = 0, y = 0, r = 0;
            const int front = (i * 30 + j) * 30;
            ASSERT_TRUE(index.placeOf(front, x, y, r));
            EXPECT_EQ(index.atomAt(x, y), front) << i << ", " << j;
        }
}

} // namespace
