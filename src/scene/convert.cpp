#include "scene/convert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "base/tuning.h"
#include "model/bondsearch.h"
#include "model/chemistr.h"
#include "platform/gdi_bands.h"
#include "scene/cover.h"
#include "scene/drawarr.h"
#include "scene/mapping.h"

namespace {

constexpr int16_t kHydrogen = 1;

bool pictureMemoryFails = false; // setPictureMemoryFails

using gdibands::Steps;

// Pieces of about grain items each for n items, as many for each thread (so that no thread is
// left with a last piece while the others wait) and at most four; one when the steps run on one
// thread.
size_t piecesFor(size_t n, size_t grain, bool parallel) {
    if (!parallel)
        return 1;
    const auto threads = static_cast<size_t>(gdibands::bandCount());
    const size_t rounds = (n / grain + threads - 1) / threads;
    return threads * std::clamp<size_t>(rounds, 1, tuning::kMaxRoundsPerThread);
}

// The part of 0 .. n - 1 that piece c of p holds.
size_t pieceBegin(size_t n, size_t c, size_t p) {
    return n * c / p;
}

// p * s, as TPoint's operator* rounds it, where the compiler can see it: a bond takes three.
TPoint scaled(const TPoint& p, double s) {
    return TPoint(static_cast<float>(p.x * s), static_cast<float>(p.y * s),
                  static_cast<float>(p.z * s));
}

bool validBond(const TBond& bond, size_t nAtoms) {
    return bond.Atom1 >= 0 && bond.Atom2 >= 0 && static_cast<size_t>(bond.Atom1) < nAtoms &&
           static_cast<size_t>(bond.Atom2) < nAtoms;
}

bool hidden(const TAtom& atom, const MPlotStyle& style) {
    return style.ShowHydrogens == 0 && atom.Element == kHydrogen;
}

float sphereRadius(int16_t element, const MPlotStyle& style) {
    return ChemistryInfo::vanDerWaalsRadiusOf(element) * style.SphereFactor;
}

// A cylinder before it is made: its ends and colours.
struct Bond {
    TPoint end[2];
    int16_t color1;
    int16_t color2;
    bool drawn; // false where no cylinder is made
};

// Radix sort of the entries: 11 bits of the key a pass, least significant first.
constexpr int kDigitBits = 11;
constexpr size_t kDigits = size_t{1} << kDigitBits;
constexpr int kPasses = 3;
using Counts = std::array<uint32_t, kDigits>;

uint32_t digitOf(uint64_t entry, int pass) {
    return static_cast<uint32_t>(entry >> (32 + pass * kDigitBits)) & (kDigits - 1);
}

// The picture before its shapes are made. Kept from paint to paint, so that a paint writes into
// memory already had.
//
// Each shape has an entry: a drawingKey of its depth over what it is (kAtomShape and the atom
// index doubled, plus one for the label, or the index in bonds). The entries are set down in the
// order of the list that making the shapes one at a time, each at the head, would leave: the
// cylinders from the one taken last, then for each atom from the last its label and its sphere.
// The stable sort of the keys then orders shapes of equal depth as sorting that list would. A
// place whose shape is not made (a hidden atom, a bond without a cylinder) holds kUnused, which
// sorts after every key.
struct Picture {
    std::vector<TPoint> position;                 // each atom rotated once
    std::vector<float> radius;                    // of each atom's sphere
    std::vector<float> depth;                     // of each bond's atoms
    std::vector<uint32_t> bucket;                 // of each bond, in the order bonds are taken
    std::vector<std::array<float, 2>> depthRange; // the finite depths of each piece of bonds
    std::vector<int32_t> bondOrder;
    std::vector<uint32_t> bucketStart; // of the sort of the bonds' order
    std::vector<Bond> bonds;           // bonds[k] is the cylinder of bond bondOrder[k]
    std::vector<uint64_t> entries;
    std::vector<uint64_t> buffer;
    std::vector<size_t> pieceStart;           // where each piece of the entries begins, and the end
    std::vector<Counts> counts;               // of each digit in each piece of the entries
    std::vector<uint32_t> unused;             // in each piece
    TShapeRoom room;                          // of the shapes
    std::vector<std::array<TShape*, 2>> made; // the first and last shape of each piece
    const std::vector<char>* labelled = nullptr; // which atoms get their label; null: all
    // Shaded spheres: the finite depths of each piece of shown atoms, and of them all.
    std::vector<std::array<float, 2>> atomRange;
    float nearest = 0.0f, farthest = 0.0f;
    const ShapeArrows* arrows = nullptr; // null: no arrows
    std::vector<TPoint> arrowVector;     // each atom's arrow rotated, with arrows
    // The cover cull: where the picture is drawn (null: no cull), its mask, and how many of the
    // sorted entries it left out, the first ones (those that draw nothing on the surface at all
    // are left out as the entries are set down, as hidden atoms are).
    const TPictureView* view = nullptr;
    CoverMask cover;
    size_t culled = 0;
    bool culling = false; // the cull runs
};

// The depth cue of shaded spheres: the nearest atom keeps its colour, the farthest is faded
// toward white by kFarthestFade / 255, in kFadeLevels steps (few colours to a picture).
constexpr int kFadeLevels = 16;
constexpr int kFarthestFade = 100;

uint8_t fadeOf(const Picture& picture, float depth) {
    const double spread = static_cast<double>(picture.farthest) - picture.nearest;
    if (!(spread > 0.0) || !std::isfinite(depth))
        return 0;
    const double t = std::clamp((depth - static_cast<double>(picture.nearest)) / spread, 0.0, 1.0);
    const auto level = static_cast<int>(t * (kFadeLevels - 1) + 0.5);
    return static_cast<uint8_t>(level * kFarthestFade / (kFadeLevels - 1));
}

// The entries of an atom: its label and sphere with atoms shown, and its arrow.
size_t entriesPerAtom(const MPlotStyle& style, const Picture& picture) {
    const size_t atom = style.ShowAtoms == 0 ? 0 : style.LabelAtoms != 0 ? 2 : 1;
    return atom + (picture.arrows ? 1 : 0);
}

// Whether atom i gets its label (labels being on).
bool labelledAtom(const Picture& picture, size_t i) {
    return picture.labelled == nullptr || (i < picture.labelled->size() && (*picture.labelled)[i]);
}

constexpr uint32_t kAtomShape = 0x80000000u;
static_assert(2u * kMaxMoleculeAtoms + 1u < kAtomShape &&
                  kMaxBondsPerAtom * kMaxMoleculeAtoms < kAtomShape,
              "an atom's or bond's index fits below kAtomShape");

constexpr uint64_t kUnused = ~uint64_t{0}; // no depth has this key
uint64_t entry(float depth, uint32_t what) {
    return static_cast<uint64_t>(drawingKey(depth)) << 32 | what;
}

// The depth of a cylinder, as TCylinder::depth has it.
float cylinderDepth(const TPoint& e0, const TPoint& e1) {
    return static_cast<float>((static_cast<double>(e0.y) + e1.y) / 2.0);
}

// The anchor of an atom's label: the upper right of its outline.
TPoint labelPosition(const TPoint& P, float r) {
    const double k = (1.0 * r) * std::sqrt(0.5);
    return P + scaled(TPoint(1.0f, 0.0f, 1.0f), k);
}

const char* labelText(const TAtom& atom) {
    return atom.Label[0] != '\0' ? atom.Label : ChemistryInfo::symbolOf(atom.Element);
}

// The order in which bonds are taken: far to near by depth buckets, as many buckets as bonds
// spread evenly over the finite depths, in index order within a bucket; depths that are not
// finite numbers go first or last, and with all depths alike the order is that of the bonds.
// Of cylinders of equal depth the one taken last is drawn first.
class DepthBuckets {
public:
    DepthBuckets(float lo, float hi, size_t buckets)
        : spread(hi > lo), hi(hi), last(static_cast<double>(buckets) - 1.0),
          perUnit(spread ? last / (static_cast<double>(hi) - lo) : 0.0) {}

    uint32_t of(float d) const {
        if (!spread)
            return 0;
        const double t = (static_cast<double>(hi) - d) * perUnit;
        if (!(t > 0)) // not a number, or the far end and beyond
            return 0;
        return static_cast<uint32_t>(t >= last ? last : t);
    }

private:
    bool spread;
    float hi;
    double last;
    double perUnit;
};

// bondOrder from the buckets of the bonds: a stable counting sort.
void takingOrder(Picture& picture) {
    const size_t n = picture.bucket.size();
    std::vector<uint32_t>& start = picture.bucketStart;
    std::fill(start.begin(), start.end(), 0u);
    for (const uint32_t b : picture.bucket)
        ++start[b + 1];
    for (size_t b = 1; b <= n; ++b)
        start[b] += start[b - 1];
    for (size_t j = 0; j < n; ++j)
        picture.bondOrder[start[picture.bucket[j]]++] = static_cast<int32_t>(j);
}

// The cylinder of a bond whose atoms are shown, its ends pulled in by the sphere radii; none
// where the spheres meet.
Bond cylinderOf(const TBond& bond, const TMolecule& molecule, const MPlotStyle& style,
                const Picture& picture) {
    Bond none{};
    none.drawn = false;
    if (!validBond(bond, molecule.Atoms.size()))
        return none;
    const auto a = static_cast<size_t>(bond.Atom1);
    const auto b = static_cast<size_t>(bond.Atom2);
    const TAtom& A = molecule.Atoms[a];
    const TAtom& B = molecule.Atoms[b];
    if (hidden(A, style) || hidden(B, style))
        return none;
    const TPoint& PA = picture.position[a];
    const TPoint& PB = picture.position[b];
    int16_t colorA = A.Element;
    int16_t colorB = B.Element;
    float rA = 0.0f;
    float rB = 0.0f;
    if (style.ShowAtoms != 0) {
        colorA = style.BondColor;
        colorB = style.BondColor;
        rA = picture.radius[a];
        rB = picture.radius[b];
    }
    const auto d = static_cast<float>(distance(PA, PB));
    // Two atoms at one place give no direction for the bond, and nothing to see.
    if (d == 0.0f)
        return none;
    if (rA + rB > d)
        return none;
    const TPoint U = scaled(PB - PA, 1.0f / d);
    const TPoint E0 = PA + scaled(U, rA / d);
    const TPoint E1 = PB - scaled(U, rB / d);
    return Bond{{E0, E1}, colorA, colorB, true};
}

// Cylinders bonds[begin .. end - 1].
void cylinders(const TMolecule& molecule, const MPlotStyle& style, Picture& picture, size_t begin,
               size_t end) {
    const size_t nAtoms = molecule.Atoms.size();
    // The order is no order of memory: bonds are fetched well ahead, their atoms nearer.
    constexpr size_t kBondsAhead = 32;
    constexpr size_t kAtomsAhead = 12;
    const int32_t* order = picture.bondOrder.data();
    for (size_t k = begin; k < end; ++k) {
        if (k + kBondsAhead < end)
            __builtin_prefetch(&molecule.Bonds[static_cast<size_t>(order[k + kBondsAhead])]);
        if (k + kAtomsAhead < end) {
            const TBond& later = molecule.Bonds[static_cast<size_t>(order[k + kAtomsAhead])];
            if (validBond(later, nAtoms)) {
                __builtin_prefetch(&molecule.Atoms[static_cast<size_t>(later.Atom1)]);
                __builtin_prefetch(&molecule.Atoms[static_cast<size_t>(later.Atom2)]);
                __builtin_prefetch(&picture.position[static_cast<size_t>(later.Atom1)]);
                __builtin_prefetch(&picture.position[static_cast<size_t>(later.Atom2)]);
            }
        }
        picture.bonds[k] =
            cylinderOf(molecule.Bonds[static_cast<size_t>(order[k])], molecule, style, picture);
    }
}

// Whether an arrow of the vector has a direction on the screen.
bool arrowSeen(const TPoint& v) {
    const double across =
        std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.z) * v.z);
    return across > 0.0 && std::isfinite(across);
}

// The arrow of atom i, from its sphere's outline (its centre with atoms off).
TShape* makeArrow(const MPlotStyle& style, const Picture& picture, size_t i, void* room) {
    const TPoint& V = picture.arrowVector[i];
    const TPoint& P = picture.position[i];
    const double r = style.ShowAtoms != 0 ? picture.radius[i] : 0.0;
    const double across =
        std::sqrt(static_cast<double>(V.x) * V.x + static_cast<double>(V.z) * V.z);
    const TPoint tail(static_cast<float>(P.x + V.x * r / across), P.y,
                      static_cast<float>(P.z + V.z * r / across));
    return ::new (room) TArrow(nullptr, tail, V, picture.arrows->width, picture.arrows->color);
}

// With the cover cull on (Picture::culling), which spheres and cylinders draw nothing on the
// surface at all: left out with the hidden atoms as the entries are set down, on every thread
// and in the order of memory. Defined with the cull below.
class OffView {
public:
    OffView(const MPlotStyle& style, const Picture& picture);
    bool sphere(size_t i) const;
    bool cylinder(const Bond& bond) const;

private:
    const MPlotStyle& style_;
    const Picture& picture_;
    PaneMapping mapping_;
};

// The entries at places begin .. end - 1 (see Picture), which hold whole atoms, counting
// their digits for the first pass of the sort.
void enter(const TMolecule& molecule, const MPlotStyle& style, Picture& picture, size_t begin,
           size_t end, Counts& counts, uint32_t& unused) {
    const size_t nBonds = picture.bonds.size();
    const bool labels = style.LabelAtoms != 0;
    const size_t nAtoms = molecule.Atoms.size();
    // Counted here and stored at the end: the counts of the pieces share cache lines.
    Counts local;
    local.fill(0);
    uint32_t none = 0;
    uint64_t* e = picture.entries.data() + begin;
    auto put = [&](uint64_t value) {
        *e++ = value;
        ++local[digitOf(value, 0)];
        none += value == kUnused;
    };
    const OffView off(style, picture);
    for (size_t place = begin; place < std::min(end, nBonds); ++place) {
        const size_t c = nBonds - 1 - place;
        const Bond& bond = picture.bonds[c];
        put(bond.drawn && !off.cylinder(bond)
                ? entry(cylinderDepth(bond.end[0], bond.end[1]), static_cast<uint32_t>(c))
                : kUnused);
    }
    if (end > nBonds) {
        const size_t perAtom = entriesPerAtom(style, picture);
        const bool atoms = style.ShowAtoms != 0;
        const size_t first = (std::max(begin, nBonds) - nBonds) / perAtom;
        const size_t last = (end - nBonds) / perAtom;
        for (size_t t = first; t < last; ++t) {
            const size_t i = nAtoms - 1 - t;
            const bool shown = !hidden(molecule.Atoms[i], style);
            const TPoint& P = picture.position[i];
            const auto what = kAtomShape | static_cast<uint32_t>(i) << 1;
            if (atoms && labels)
                put(shown && labelledAtom(picture, i)
                        ? entry(labelPosition(P, picture.radius[i]).y, what | 1)
                        : kUnused);
            if (atoms)
                put(shown && !off.sphere(i) ? entry(P.y, what) : kUnused);
            if (picture.arrows)
                put(shown && arrowSeen(picture.arrowVector[i])
                        ? entry(P.y, static_cast<uint32_t>(nBonds + i))
                        : kUnused);
        }
    }
    counts = local;
    unused = none;
}

// The shape of a sorted entry, made in the room given.
TShape* makeShape(const TMolecule& molecule, const MPlotStyle& style, const Picture& picture,
                  uint64_t e, void* room) {
    const auto what = static_cast<uint32_t>(e);
    if (what & kAtomShape) {
        const size_t i = (what & ~kAtomShape) >> 1;
        const TAtom& atom = molecule.Atoms[i];
        const TPoint& P = picture.position[i];
        const float r = picture.radius[i];
        if (what & 1)
            return ::new (room) TLabel(nullptr, labelPosition(P, r), labelText(atom));
        TSphere* sphere = ::new (room) TSphere(nullptr, P, r, atom.Element);
        if (style.ShadedSpheres != 0) {
            sphere->shaded = true;
            sphere->fade = fadeOf(picture, P.y);
        }
        return sphere;
    }
    if (what >= picture.bonds.size())
        return makeArrow(style, picture, what - picture.bonds.size(), room);
    const Bond& bond = picture.bonds[what];
    if (style.ShadedSpheres != 0)
        return ::new (room) TShadedCylinder(nullptr, bond.end[0], bond.end[1], bond.color1,
                                            bond.color2, fadeOf(picture, bond.end[0].y),
                                            fadeOf(picture, bond.end[1].y), style.BondWidth);
    return ::new (room)
        TCylinder(nullptr, bond.end[0], bond.end[1], bond.color1, bond.color2, style.BondWidth);
}

// The shapes of sorted entries begin .. end - 1 in their rooms, each linked after the one
// before: the first and the last of them, or null for none.
std::array<TShape*, 2> makeShapes(const TMolecule& molecule, const MPlotStyle& style,
                                  const Picture& picture, const uint64_t* sorted,
                                  const TShapeRoom& room, size_t begin, size_t end) {
    TShape* head = nullptr;
    TShape* last = nullptr;
    TShape** tail = &head;
    constexpr size_t kAhead = 16; // atoms are taken in no order of memory: fetched this far ahead
    for (size_t k = begin; k < end; ++k) {
        if (k + kAhead < end) {
            const auto later = static_cast<uint32_t>(sorted[k + kAhead]);
            if (later & kAtomShape) {
                const size_t i = (later & ~kAtomShape) >> 1;
                __builtin_prefetch(&molecule.Atoms[i]);
                __builtin_prefetch(&picture.position[i]);
                __builtin_prefetch(&picture.radius[i]);
            }
        }
        last = makeShape(molecule, style, picture, sorted[k], room.at(k));
        *tail = last;
        tail = &last->next;
    }
    return {head, last};
}

// Sorts the entries of the picture (stable, by key) and returns where they are, the kUnused
// ones last: the steps that do it, added to steps; *sorted is set when they have run.
void addSort(Steps& steps, Picture& picture, const uint64_t** sorted) {
    const size_t pieces = picture.counts.size();
    struct Pass {
        uint64_t* from;
        uint64_t* to;
        bool skipped;
    };
    // Shared by the steps; set by the one-piece steps before the steps that read them.
    auto passes = std::make_shared<std::array<Pass, kPasses>>();
    auto in = std::make_shared<uint64_t*>(picture.entries.data());
    const size_t n = picture.entries.size();
    for (int pass = 0; pass < kPasses; ++pass) {
        if (pass > 0) {
            steps.add(pieces, [&picture, in, pass](size_t c) {
                Counts counts;
                counts.fill(0);
                const uint64_t* from = *in;
                for (size_t i = picture.pieceStart[c]; i < picture.pieceStart[c + 1]; ++i)
                    ++counts[digitOf(from[i], pass)];
                picture.counts[c] = counts;
            });
        }
        // Where each piece puts the entries of each digit: digit by digit, piece by piece.
        steps.add(1, [&picture, passes, in, pass, n, pieces](size_t) {
            Pass& p = (*passes)[static_cast<size_t>(pass)];
            p.from = *in;
            p.to = *in == picture.entries.data() ? picture.buffer.data() : picture.entries.data();
            p.skipped = false;
            Counts at;
            at.fill(0);
            for (size_t c = 0; c < pieces; ++c)
                for (size_t d = 0; d < kDigits; ++d)
                    at[d] += picture.counts[c][d];
            uint32_t offset = 0;
            for (size_t d = 0; d < kDigits; ++d) {
                if (at[d] == n)
                    p.skipped = true; // one digit for all: nothing moves
                const uint32_t here = at[d];
                at[d] = offset;
                offset += here;
            }
            for (size_t c = 0; c < pieces; ++c)
                for (size_t d = 0; d < kDigits; ++d) {
                    const uint32_t here = picture.counts[c][d];
                    picture.counts[c][d] = at[d];
                    at[d] += here;
                }
            if (!p.skipped)
                *in = p.to;
        });
        steps.add(pieces, [&picture, passes, pass](size_t c) {
            const Pass& p = (*passes)[static_cast<size_t>(pass)];
            if (p.skipped)
                return;
            Counts at = picture.counts[c];
            for (size_t i = picture.pieceStart[c]; i < picture.pieceStart[c + 1]; ++i)
                p.to[at[digitOf(p.from[i], pass)]++] = p.from[i];
        });
    }
    steps.add(1, [in, sorted](size_t) { *sorted = *in; });
}

// What making a picture keeps from one picture to the next, so that the next reuses its memory:
// one for the process, taken by one call at a time. A call made while it is taken (from another
// thread) makes its picture in memory of its own.
class PictureStore {
public:
    Picture* take() { return busy_.exchange(true, std::memory_order_acquire) ? nullptr : &kept_; }
    void give(const Picture* picture) {
        if (picture == &kept_)
            busy_.store(false, std::memory_order_release);
    }

private:
    Picture kept_;
    std::atomic<bool> busy_{false};
};

// Never destroyed: a picture may be made while other files' statics go.
PictureStore& pictureStore() {
    static PictureStore& store = *new PictureStore;
    return store;
}

// The sizes of one picture and how its steps are cut.
struct Plan {
    size_t nAtoms, nBonds, perAtom, n;
    bool parallel;
    size_t atomPieces, bondPieces, entryPieces, makePieces;
};

// The plan of the molecule's picture, with the picture's arrays sized for it. Throws
// std::bad_alloc.
Plan planPicture(const TMolecule& molecule, const MPlotStyle& style, Picture& picture) {
    Plan p{};
    p.nAtoms = molecule.Atoms.size();
    p.nBonds = style.ShowBonds != 0 ? molecule.Bonds.size() : 0;
    p.perAtom = entriesPerAtom(style, picture);
    p.n = p.nBonds + p.perAtom * p.nAtoms;
    if (p.n > UINT32_MAX / 2)
        throw std::bad_alloc(); // more shapes than an entry can number
    const int bands = gdibands::bandCount();
    p.parallel =
        bands > 1 && p.n >= (bands >= tuning::kSpinningBands ? tuning::kParallelPicture
                                                             : tuning::kParallelPictureFewBands);
    p.atomPieces = piecesFor(p.nAtoms, tuning::kAtomGrain, p.parallel);
    p.bondPieces = piecesFor(p.nBonds, tuning::kBondGrain, p.parallel);
    picture.position.resize(p.nAtoms);
    picture.radius.resize(p.nAtoms);
    picture.arrowVector.resize(picture.arrows ? p.nAtoms : 0);
    picture.depth.resize(p.nBonds);
    picture.bucket.resize(p.nBonds);
    picture.depthRange.resize(p.bondPieces);
    picture.bondOrder.resize(p.nBonds);
    picture.bucketStart.resize(p.nBonds + 1);
    picture.bonds.resize(p.nBonds);
    picture.entries.resize(p.n);
    picture.buffer.resize(p.n);
    // The pieces of the entries: the cylinders', then the atoms' in whole atoms.
    const size_t bondEntryPieces =
        p.nBonds > 0 ? piecesFor(p.nBonds, tuning::kBondEntryGrain, p.parallel) : 0;
    const size_t atomEntryPieces =
        p.perAtom > 0 ? piecesFor(p.nAtoms, tuning::kAtomEntryGrain, p.parallel) : 0;
    picture.pieceStart.clear();
    for (size_t c = 0; c < bondEntryPieces; ++c)
        picture.pieceStart.push_back(pieceBegin(p.nBonds, c, bondEntryPieces));
    for (size_t c = 0; c < atomEntryPieces; ++c)
        picture.pieceStart.push_back(p.nBonds +
                                     p.perAtom * pieceBegin(p.nAtoms, c, atomEntryPieces));
    picture.pieceStart.push_back(p.n);
    p.entryPieces = picture.pieceStart.size() - 1;
    picture.counts.resize(p.entryPieces);
    picture.unused.resize(p.entryPieces);
    p.makePieces = piecesFor(p.n, tuning::kShapeGrain, p.parallel);
    picture.made.resize(p.makePieces);
    return p;
}

// The steps that rotate the atoms and give each its sphere's radius.
void addAtomSteps(Steps& steps, const TMolecule& molecule, const MPlotStyle& style,
                  const TMatrix& rotation, const Plan& p, Picture& picture) {
    steps.add(p.atomPieces, [&, pieces = p.atomPieces, nAtoms = p.nAtoms](size_t c) {
        for (size_t i = pieceBegin(nAtoms, c, pieces); i < pieceBegin(nAtoms, c + 1, pieces); ++i) {
            TPoint point = molecule.Atoms[i];
            point.rotate(rotation);
            picture.position[i] = point;
            picture.radius[i] = sphereRadius(molecule.Atoms[i].Element, style);
            if (picture.arrows) {
                TPoint v = (*picture.arrows->vectors)[i];
                v.rotate(rotation);
                picture.arrowVector[i] = v;
            }
        }
    });
}

// The steps that find the depths of the shown atoms, nearest and farthest, for the depth cue
// of shaded spheres.
void addDepthCueSteps(Steps& steps, const MPlotStyle& style, const TMolecule& molecule,
                      const Plan& p, Picture& picture) {
    picture.atomRange.resize(p.atomPieces);
    steps.add(p.atomPieces, [&, pieces = p.atomPieces, nAtoms = p.nAtoms](size_t c) {
        float lo = std::numeric_limits<float>::infinity();
        float hi = -lo;
        for (size_t i = pieceBegin(nAtoms, c, pieces); i < pieceBegin(nAtoms, c + 1, pieces); ++i) {
            const float y = picture.position[i].y;
            if (!hidden(molecule.Atoms[i], style) && std::isfinite(y)) {
                lo = std::min(lo, y);
                hi = std::max(hi, y);
            }
        }
        picture.atomRange[c] = {lo, hi};
    });
    steps.add(1, [&picture](size_t) {
        float lo = std::numeric_limits<float>::infinity();
        float hi = -lo;
        for (const auto& range : picture.atomRange) {
            lo = std::min(lo, range[0]);
            hi = std::max(hi, range[1]);
        }
        picture.nearest = lo;
        picture.farthest = hi;
    });
}

// The steps that give the bonds their depths, sort them into depth buckets and work out their
// cylinders.
void addBondSteps(Steps& steps, const TMolecule& molecule, const MPlotStyle& style, const Plan& p,
                  Picture& picture) {
    const size_t nBonds = p.nBonds, nAtoms = p.nAtoms, pieces = p.bondPieces;
    steps.add(pieces, [&, nBonds, nAtoms, pieces](size_t c) {
        float lo = std::numeric_limits<float>::infinity();
        float hi = -lo;
        for (size_t j = pieceBegin(nBonds, c, pieces); j < pieceBegin(nBonds, c + 1, pieces); ++j) {
            const TBond& bond = molecule.Bonds[j];
            const float d = validBond(bond, nAtoms)
                                ? (picture.position[static_cast<size_t>(bond.Atom1)].y +
                                   picture.position[static_cast<size_t>(bond.Atom2)].y) /
                                      2
                                : 0.0f;
            picture.depth[j] = d;
            if (std::isfinite(d)) {
                lo = std::min(lo, d);
                hi = std::max(hi, d);
            }
        }
        picture.depthRange[c] = {lo, hi};
    });
    steps.add(pieces, [&, nBonds, pieces](size_t c) {
        float lo = std::numeric_limits<float>::infinity();
        float hi = -lo;
        for (const auto& range : picture.depthRange) {
            lo = std::min(lo, range[0]);
            hi = std::max(hi, range[1]);
        }
        const DepthBuckets buckets(lo, hi, nBonds);
        for (size_t j = pieceBegin(nBonds, c, pieces); j < pieceBegin(nBonds, c + 1, pieces); ++j)
            picture.bucket[j] = buckets.of(picture.depth[j]);
    });
    // On one thread: sorted in pieces, the threads' writes share cache lines and cost more
    // than the threads save.
    steps.add(1, [&](size_t) { takingOrder(picture); });
    steps.add(pieces, [&, nBonds, pieces](size_t c) {
        cylinders(molecule, style, picture, pieceBegin(nBonds, c, pieces),
                  pieceBegin(nBonds, c + 1, pieces));
    });
}

// The steps that make the shapes of the sorted entries, in rooms reserved at once: *shapes is
// how many, *room whether the rooms could be had.
void addShapeSteps(Steps& steps, const TMolecule& molecule, const MPlotStyle& style, const Plan& p,
                   Picture& picture, const uint64_t* const* sorted, size_t* shapes, bool* room) {
    steps.add(1, [&picture, n = p.n, shapes, room](size_t) {
        *shapes = n - picture.culled;
        for (const uint32_t u : picture.unused)
            *shapes -= u;
        *room = picture.room.reserve(*shapes);
    });
    steps.add(p.makePieces, [&, pieces = p.makePieces, shapes, room, sorted](size_t c) {
        picture.made[c] = {nullptr, nullptr};
        if (*room)
            picture.made[c] =
                makeShapes(molecule, style, picture, *sorted, picture.room,
                           pieceBegin(*shapes, c, pieces), pieceBegin(*shapes, c + 1, pieces));
    });
}

// ---- the cover cull: shapes that nearer spheres hide, left out before they are made

PaneMapping viewMapping(const Picture& picture) {
    return PaneMapping(picture.view->frame, picture.view->rc);
}

// Whether atom i's sphere changes no pixel of the view: it has no pixels there, or the mask
// covers its reach (with nothing marked, when it lies wholly off the surface). Kept, it marks the
// pixels it paints whole in mark, when given.
bool hiddenSphere(const Picture& picture, const PaneMapping& m, size_t i, const CoverMask& mask,
                  CoverMask* mark) {
    int X = 0;
    int Y = 0;
    int R = 0;
    if (!m.sphere(picture.position[i], picture.radius[i], X, Y, R))
        return true;
    if (mask.sphereHidden(X - R, Y - R, X + R, Y + R))
        return true;
    if (mark)
        mark->addDisc(X - R, Y - R, X + R, Y + R);
    return false;
}

// Whether a cylinder changes no pixel of the view: the mask covers its reach.
bool hiddenCylinder(const MPlotStyle& style, const PaneMapping& m, const Bond& bond,
                    const CoverMask& mask) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    m.screen(bond.end[0], x0, y0);
    m.screen(bond.end[1], x1, y1);
    return mask.lineHidden(x0, y0, x1, y1, m.pixels(style.BondWidth));
}

// The same for the shape of sorted entry e; labels and arrows are kept and mark nothing.
bool hiddenShape(const MPlotStyle& style, const Picture& picture, const PaneMapping& m, uint64_t e,
                 CoverMask& mask) {
    const auto what = static_cast<uint32_t>(e);
    if (what & kAtomShape)
        return (what & 1) == 0 && hiddenSphere(picture, m, (what & ~kAtomShape) >> 1, mask, &mask);
    if (what >= picture.bonds.size())
        return false; // an arrow
    return hiddenCylinder(style, m, picture.bonds[what], mask);
}

OffView::OffView(const MPlotStyle& style, const Picture& picture)
    : style_(style), picture_(picture),
      mapping_(picture.culling ? viewMapping(picture) : PaneMapping(MFrame(), RECT{})) {}

// The mask is empty while the entries are set down: only what lies off the surface is found.
bool OffView::sphere(size_t i) const {
    return picture_.culling && hiddenSphere(picture_, mapping_, i, picture_.cover, nullptr);
}

bool OffView::cylinder(const Bond& bond) const {
    return picture_.culling && hiddenCylinder(style_, mapping_, bond, picture_.cover);
}

// Whether the largest sphere of the picture is wide enough on the view to hide anything.
bool spheresCanHide(const Picture& picture, const PaneMapping& m) {
    float largest = 0.0f;
    for (const float r : picture.radius)
        largest = std::max(largest, r);
    return CoverMask::discMarks(m.pixels(largest));
}

// The serial part of the cull, where spheres are wide enough to hide others: from the nearest
// shape to the farthest, those nearer spheres hide are left out, the kept ones (in order) put to
// end where the sorted entries do. *sorted is moved to the first of them, picture.culled past
// where the sort left it. (The shapes that draw nothing on the surface at all were left out as
// the entries were set down.)
void addCullSteps(Steps& steps, const MPlotStyle& style, const Plan& p, Picture& picture,
                  const uint64_t** sorted) {
    steps.add(1, [&, n = p.n, sorted](size_t) {
        const PaneMapping m = viewMapping(picture);
        if (!spheresCanHide(picture, m))
            return;
        size_t shapes = n;
        for (const uint32_t u : picture.unused)
            shapes -= u;
        uint64_t* entries =
            *sorted == picture.entries.data() ? picture.entries.data() : picture.buffer.data();
        size_t kept = shapes; // entries kept .. shapes - 1 are those kept so far
        for (size_t k = shapes; k-- > 0;) {
            const uint64_t e = entries[k];
            if (!hiddenShape(style, picture, m, e, picture.cover))
                entries[--kept] = e;
        }
        picture.culled = kept;
        *sorted = entries + kept;
    });
}

// Whether the cover cull runs for this picture.
bool cullsCover(const MPlotStyle& style, const Picture& picture, const Plan& p) {
    return picture.view != nullptr && coverCullOn() && style.ShowAtoms != 0 &&
           p.n >= tuning::kCoverCullShapes && picture.view->frame.Scale > 0.0f;
}

// The pieces' lists linked into one, its head returned.
TShape* linkPieces(const Picture& picture) {
    TShape* head = nullptr;
    TShape* last = nullptr;
    for (const auto& piece : picture.made) {
        if (!piece[0])
            continue;
        (last ? last->next : head) = piece[0];
        last = piece[1];
    }
    return head;
}

// The picture made in picture's memory; throws std::bad_alloc.
// Pictures of up to this many shapes (a 1.6-million-atom lattice) keep their working arrays for
// the next one: a paint that finds them has its pages at hand, where fresh ones come zeroed (a
// million-atom held-rotation tick took 196 ms instead of 72). A larger picture gives them back
// once its shapes are made, or ten million atoms' arrays (2.4 GB) would stay beside the shapes
// and their held drawings.
constexpr size_t kKeptWorkShapes = size_t{1} << 23;

template <class... Arrays> void releaseArrays(Arrays&... arrays) {
    (std::decay_t<decltype(arrays)>().swap(arrays), ...);
}

// Empties every array of the picture but the rooms of its shapes.
void releaseWork(Picture& picture) {
    releaseArrays(picture.position, picture.radius, picture.depth, picture.bucket,
                  picture.depthRange, picture.bondOrder, picture.bucketStart, picture.bonds,
                  picture.entries, picture.buffer, picture.pieceStart, picture.counts,
                  picture.unused);
}

TShape* makePicture(const TMolecule& molecule, const MPlotStyle& style, const TMatrix& rotation,
                    Picture& picture) {
    if (pictureMemoryFails)
        throw std::bad_alloc();
    const Plan p = planPicture(molecule, style, picture);
    picture.culled = 0;
    picture.culling = cullsCover(style, picture, p);
    if (picture.culling)
        picture.cover.reset(picture.view->rc.right - picture.view->rc.left,
                            picture.view->rc.bottom - picture.view->rc.top);
    const uint64_t* sorted = nullptr;
    size_t shapes = 0;
    bool room = false;
    Steps steps;
    addAtomSteps(steps, molecule, style, rotation, p, picture);
    if (style.ShadedSpheres != 0)
        addDepthCueSteps(steps, style, molecule, p, picture);
    if (p.nBonds > 0)
        addBondSteps(steps, molecule, style, p, picture);
    steps.add(p.entryPieces, [&](size_t c) {
        enter(molecule, style, picture, picture.pieceStart[c], picture.pieceStart[c + 1],
              picture.counts[c], picture.unused[c]);
    });
    addSort(steps, picture, &sorted);
    if (picture.culling && gdibands::bandCount() <= tuning::kCoverWalkBands)
        addCullSteps(steps, style, p, picture, &sorted);
    addShapeSteps(steps, molecule, style, p, picture, &sorted, &shapes, &room);
    steps.run(p.parallel);
    if (!room)
        throw std::bad_alloc();
    TShape* head = linkPieces(picture);
    // The list is rooms 0 .. shapes - 1 in order: noted, so that it is drawn from its rooms
    // (and destroyed from them by the band threads) without walking it.
    if (head)
        picture.room.noteList(shapes);
    if (p.n > kKeptWorkShapes)
        releaseWork(picture);
    return head;
}

} // namespace

void setPictureMemoryFails(bool fail) {
    pictureMemoryFails = fail;
}

TShape* Molecule2Shape(const TMolecule& molecule, const MPlotStyle& style, const TMatrix& rotation,
                       bool* outOfMemory, const std::vector<char>* labelled,
                       const ShapeArrows* arrows, const TPictureView* view) {
    bool failed = false;
    bool& noMemory = outOfMemory ? *outOfMemory : failed;
    noMemory = false;
    PictureStore& store = pictureStore();
    Picture* kept = store.take();
    try {
        std::unique_ptr<Picture> own;
        if (!kept)
            own = std::make_unique<Picture>();
        Picture& picture = kept ? *kept : *own;
        picture.labelled = labelled;
        picture.arrows =
            arrows && arrows->vectors && arrows->vectors->size() == molecule.Atoms.size() ? arrows
                                                                                          : nullptr;
        picture.view = view;
        TShape* head = makePicture(molecule, style, rotation, picture);
        store.give(kept);
        return head;
    } catch (const std::bad_alloc&) {
        store.give(kept);
        noMemory = true;
        return nullptr;
    }
}
