/*
 * Stores a run of structures in three parallel stores: one flat array of positions, one record per
 * frame holding the index of its first atom, and a list of kinds that say what the atoms are.
 * add() appends to the ends and truncate() cuts the ends back, so the kind numbers never fall
 * along the frames and the last frame's kind is the last one kept. place() goes the other way,
 * joining a kind with a frame's positions into a molecule.
 */
#include "model/frames.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Positions are left out, since they change from frame to frame. All 7 label bytes count,
// including those after a terminating zero.
bool sameAtom(const TAtom& a, const TAtom& b) {
    return a.Element == b.Element && std::memcmp(a.Label, b.Label, sizeof a.Label) == 0;
}

// The struct is made of char arrays only, so it has no padding bytes that could make equal names
// differ.
bool sameName(const TAtomName& a, const TAtomName& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameBond(const TBond& a, const TBond& b) {
    return a.Atom1 == b.Atom1 && a.Atom2 == b.Atom2;
}

template <typename T, typename Same>
bool sameList(const std::vector<T>& a, const std::vector<T>& b, Same same) {
    // This must come first: the loop indexes b by the size of a.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i]))
            return false;
    return true;
}

} // namespace

bool TFrames::sameKind(const Kind& kind, const TMolecule& molecule) const {
    // Bonds found from the radii are not the file's: only listed bonds make a kind.
    const std::vector<TBond> none;
    const std::vector<TBond>& bonds =
        molecule.FileBonds == TFileBonds::None ? none : molecule.Bonds;
    return kind.fileBonds == molecule.FileBonds && sameList(kind.atoms, molecule.Atoms, sameAtom) &&
           sameList(kind.names, molecule.Names, sameName) && sameList(kind.bonds, bonds, sameBond);
}

bool TFrames::add(const TMolecule& molecule, double energy) {
    const std::size_t n = molecule.Atoms.size();
    try {
        // Only the last kind is compared, so frames of kinds A, B, A store three kinds, not two.
        // The cost of the check stays the same however many frames there are.
        if (kinds_.empty() || !sameKind(kinds_.back(), molecule)) {
            Kind kind;
            kind.atoms = molecule.Atoms;
            for (TAtom& atom : kind.atoms)
                static_cast<TPoint&>(atom) = TPoint();
            kind.names = molecule.Names;
            kind.fileBonds = molecule.FileBonds;
            if (molecule.FileBonds != TFileBonds::None)
                kind.bonds = molecule.Bonds;
            kinds_.push_back(std::move(kind));
        }
        // With room for 100 positions, 90 used and a frame of 20, the request is max(110, 200) =
        // 200.
        const std::size_t first = positions_.size();
        // Grown by doubling: reserving each frame's room exactly would copy every frame before
        // it each time.
        if (positions_.capacity() < first + n)
            positions_.reserve(std::max(first + n, 2 * positions_.capacity()));
        for (const TAtom& atom : molecule.Atoms)
            positions_.push_back(atom);
        // The frame record goes in last, so if anything above throws, frames_.back() still
        // describes the last complete frame and the handler can trim the other two vectors by it.
        frames_.push_back(
            Frame{first, static_cast<int32_t>(n), static_cast<int32_t>(kinds_.size() - 1), energy});
    } catch (const std::bad_alloc&) {
        // Leave the list as it was before this frame.
        if (!frames_.empty())
            positions_.resize(frames_.back().first +
                              static_cast<std::size_t>(frames_.back().atoms));
        else
            positions_.clear();
        // A kind pushed for the failed frame is dropped here: if the last good frame has kind 2,
        // three kinds stay.
        const std::size_t kinds =
            frames_.empty() ? 0 : static_cast<std::size_t>(frames_.back().kind) + 1;
        kinds_.resize(kinds);
        return false;
    }
    return true;
}

void TFrames::setEnergy(int32_t k, double energy) {
    if (k >= 0 && k < count())
        frames_[static_cast<std::size_t>(k)].energy = energy;
}

void TFrames::truncate(int32_t k) {
    if (k < 0 || k >= count())
        return;
    // This is a reference into frames_, so frames_ has to be shrunk last. With frames of 5 atoms,
    // truncate(2) keeps 10 positions and the kinds up to that of frame 1.
    const Frame& from = frames_[static_cast<std::size_t>(k)];
    positions_.resize(from.first);
    kinds_.resize(
        k == 0 ? 0 : static_cast<std::size_t>(frames_[static_cast<std::size_t>(k) - 1].kind) + 1);
    frames_.resize(static_cast<std::size_t>(k));
}

void TFrames::shrinkToFit() {
    try {
        positions_.shrink_to_fit();
        frames_.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        // The frames stay as they are, with their room.
    }
}

void TFrames::clear() {
    positions_.clear();
    frames_.clear();
    kinds_.clear();
    Opening = 0;
    ModesFrame = -1;
    Note.clear();
}

std::size_t TFrames::bytes() const {
    // Capacities are counted, not sizes, so room reserved ahead by add() shows up until
    // shrinkToFit() returns it.
    std::size_t n = positions_.capacity() * sizeof(TPoint) + frames_.capacity() * sizeof(Frame) +
                    kinds_.capacity() * sizeof(Kind);
    for (const Kind& kind : kinds_)
        n += kind.atoms.capacity() * sizeof(TAtom) + kind.names.capacity() * sizeof(TAtomName) +
             kind.bonds.capacity() * sizeof(TBond);
    return n;
}

int32_t TFrames::atomCount(int32_t k) const {
    return k >= 0 && k < count() ? frames_[static_cast<std::size_t>(k)].atoms : 0;
}

bool TFrames::hasEnergy(int32_t k) const {
    // NaN marks a missing energy and is unequal even to itself, so it needs isnan. A frame out of
    // range also gives false.
    return !std::isnan(energy(k));
}

double TFrames::energy(int32_t k) const {
    return k >= 0 && k < count() ? frames_[static_cast<std::size_t>(k)].energy : kNoEnergy;
}

// Neither index is checked, unlike in the other accessors.
TPoint TFrames::position(int32_t k, int32_t a) const {
    return positions_[frames_[static_cast<std::size_t>(k)].first + static_cast<std::size_t>(a)];
}

bool TFrames::place(int32_t k, TMolecule& molecule) const {
    if (k < 0 || k >= count())
        return false;
    const Frame& frame = frames_[static_cast<std::size_t>(k)];
    const Kind& kind = kinds_[static_cast<std::size_t>(frame.kind)];
    // Everything is built in a separate molecule and moved over at the end, so a failure leaves
    // the caller's molecule untouched. The title is copied first because the move replaces it too.
    TMolecule placed;
    std::memcpy(placed.Title, molecule.Title, sizeof placed.Title);
    if (!placed.allocate(frame.atoms))
        return false;
    try {
        for (int32_t a = 0; a < frame.atoms; ++a) {
            TAtom& atom = placed.Atoms[static_cast<std::size_t>(a)];
            // The whole atom is copied before its position, as the kind's atoms carry zeroed
            // positions that would otherwise overwrite the real ones.
            atom = kind.atoms[static_cast<std::size_t>(a)];
            static_cast<TPoint&>(atom) = positions_[frame.first + static_cast<std::size_t>(a)];
        }
        placed.Names = kind.names;
        placed.Bonds = kind.bonds;
    } catch (const std::bad_alloc&) {
        return false;
    }
    placed.nBonds = static_cast<int32_t>(placed.Bonds.size());
    placed.FileBonds = kind.fileBonds;
    molecule = std::move(placed);
    return true;
}
