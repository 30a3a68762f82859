#pragma once

// The structures a file holds one after another: the frames of a trajectory, the steps of an
// optimisation, the points of a scan or an IRC, the records of an SD file. A frame is its atoms'
// positions (12 bytes an atom) and an energy; what the atoms are (elements, labels, names and
// the bonds the file lists) is kept once for each run of frames that share it, so N frames of
// n atoms take about 12 N n bytes.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "model/molecule.h"

class TFrames {
public:
    // An energy the file does not give.
    static constexpr double kNoEnergy = NAN;

    // Appends molecule's atoms as the last frame, with energy in hartree (kNoEnergy when the
    // file gives none). Elements, labels, names and listed bonds are shared with the frame
    // before when they are the same. False, adding nothing, when memory runs out.
    bool add(const TMolecule& molecule, double energy = kNoEnergy);
    // Sets the energy of frame k (for files that print it after the geometry); out of range is
    // ignored.
    void setEnergy(int32_t k, double energy);
    // Drops every frame from k on (a truncated last frame).
    void truncate(int32_t k);
    // Gives back the room add() reserved ahead, once the last frame is in.
    void shrinkToFit();
    // Empties the list; Opening, ModesFrame and Note return to their defaults.
    void clear();

    int32_t count() const { return static_cast<int32_t>(frames_.size()); }
    // The memory the frames hold, in bytes: 12 an atom of each frame, a few more for each
    // frame, and what the runs of frames' atoms are, once each.
    std::size_t bytes() const;
    int32_t atomCount(int32_t k) const;
    bool hasEnergy(int32_t k) const;
    // The energy in hartree; kNoEnergy out of range or where the file gives none.
    double energy(int32_t k) const;
    // The position of atom a of frame k (both in range).
    TPoint position(int32_t k, int32_t a) const;

    // Fills molecule with frame k: its atoms (positions, elements, labels), names and the
    // bonds the file lists for it (FileBonds as read); with no listed bonds, Bonds is left empty
    // for PlaceBonds. The title is kept. False, leaving molecule as it was, when k is out of
    // range or memory runs out.
    bool place(int32_t k, TMolecule& molecule) const;

    int32_t Opening = 0;     // the frame shown when the file opens
    int32_t ModesFrame = -1; // the frame the file's normal modes were computed for; -1: none
    std::string Note;        // what reading left out, for the status bar ("" when nothing)

private:
    // What a run of frames' atoms are.
    struct Kind {
        std::vector<TAtom> atoms; // elements and labels; positions unused
        std::vector<TAtomName> names;
        std::vector<TBond> bonds;
        TFileBonds fileBonds = TFileBonds::None;
    };
    struct Frame {
        std::size_t first; // index of its first atom in positions_
        int32_t atoms;
        int32_t kind;
        double energy;
    };
    bool sameKind(const Kind& kind, const TMolecule& molecule) const;

    std::vector<TPoint> positions_;
    std::vector<Frame> frames_;
    std::vector<Kind> kinds_;
};
