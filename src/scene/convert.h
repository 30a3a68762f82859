#pragma once

#include <vector>

#include "model/geometry.h"
#include "model/molecule.h"
#include "platform/types.h"
#include "scene/frame.h"
#include "scene/shape.h"
#include "settings/style.h"

// Where a picture will be drawn: the pane's frame (Scale computed) and the rectangle of the pane
// that the surface covers, the surface being of that rectangle's size.
struct TPictureView {
    MFrame frame;
    RECT rc;
};

// The picture of the molecule under the rotation, as the plot settings ask: a sphere (and a
// label) per atom and a cylinder per bond, sorted far to near. The caller owns the list and
// destroys it with delete_list. Null when there is nothing to draw or memory ran out; then
// *outOfMemory, when given, says which. The memory it takes is a fixed multiple of the atom and
// bond counts, which the bond search bounds by the atom count. With labels on, labelled (when
// given) says which atoms get theirs: atom i where labelled[i] is non-zero. With view given (the
// list then drawn there alone), a picture of tuning::kCoverCullShapes shapes or more leaves out
// the spheres and cylinders that nearer spheres hide there (scene/cover.h): its pixels are
// those of the whole list.
// With arrows given (vectors for every atom), each shown atom whose vector is seen from the
// side gets a TArrow from its outline, drawn right after its sphere at its depth.
struct ShapeArrows {
    const std::vector<TPoint>* vectors = nullptr; // per atom, the molecule's axes, user units
    float width = 0.05f;                          // user units
    int16_t color = 0;                            // palette index
};
TShape* Molecule2Shape(const TMolecule& molecule, const MPlotStyle& style, const TMatrix& rotation,
                       bool* outOfMemory = nullptr, const std::vector<char>* labelled = nullptr,
                       const ShapeArrows* arrows = nullptr, const TPictureView* view = nullptr);

// Test seam (listed in platform/testhooks.h): while set, the picture's memory cannot be had, as
// when memory runs out, and Molecule2Shape answers null with *outOfMemory set.
void setPictureMemoryFails(bool fail);

class ScopedPictureMemoryFailure {
public:
    ScopedPictureMemoryFailure() { setPictureMemoryFails(true); }
    ~ScopedPictureMemoryFailure() { setPictureMemoryFails(false); }
    ScopedPictureMemoryFailure(const ScopedPictureMemoryFailure&) = delete;
    ScopedPictureMemoryFailure& operator=(const ScopedPictureMemoryFailure&) = delete;
};
