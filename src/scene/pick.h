#pragma once

// The atoms of one pane's picture as they lie on the screen: which atom is
// under the cursor, found from a grid of the pane built with the picture, so
// that a mouse move looks at a few atoms, not at all of them.

#include <cstdint>
#include <vector>

#include "model/geometry.h"
#include "model/molecule.h"
#include "scene/frame.h"
#include "settings/style.h"

class TScreenIndex {
public:
    // The atoms of the molecule under the rotation, mapped by the frame (its Scale up to date),
    // each a disc of its sphere's radius on the screen (at least a few pixels, so that atoms
    // drawn as the ends of bonds can be pointed at too). Hidden hydrogens are left out.
    void build(const TMolecule& molecule, const MPlotStyle& style, const TMatrix& rotation,
               const MFrame& frame);
    void clear();
    // The atom whose disc holds the pane point (x, y), the nearest to the viewer of several;
    // -1 for none.
    int atomAt(double x, double y) const;
    // Where atom i lies in the pane, false when it is not in the index.
    bool placeOf(int atom, double& x, double& y, double& radius) const;

private:
    // Sorts the spots found into cells of the screen, over the box they span; largest is the
    // largest disc's radius.
    void fillCells(double minX, double minY, double maxX, double maxY, double largest);
    struct Spot {
        float x, y, radius, depth;
        int32_t atom;
    };
    std::vector<Spot> spots_;         // by cell
    std::vector<uint32_t> cellStart_; // spots_ of cell c: cellStart_[c] .. cellStart_[c + 1] - 1
    std::vector<int32_t> spotOfAtom_; // -1 for an atom left out
    std::vector<Spot> found_;         // kept from build to build, as the picture's memory is
    std::vector<uint32_t> cellOf_;    //
    std::vector<uint32_t> next_;      //
    double cellSize_ = 1.0;
    double left_ = 0.0, top_ = 0.0;
    int columns_ = 0, rows_ = 0;
};
