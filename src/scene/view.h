#pragma once

// Where the picture of a molecule is looked at from: the sphere that holds
// its atoms (what a first view frames) and the turn that lays its principal
// axes along the pane.

#include "model/geometry.h"
#include "model/molecule.h"
#include "settings/style.h"

// The smallest sphere that holds every atom centre; radius 0 for one atom,
// and the origin with radius 0 for none.
struct TSphereBound {
    TPoint centre;
    double radius = 0.0;
};
TSphereBound boundingSphere(const TMolecule& molecule);

// The rotation that puts the molecule's largest spread of atom positions
// across the pane (x), the second up (z) and the smallest into the depth
// (y). Where the axes are not fixed by the spread (equal spreads, or a
// direction's sign), it is the rotation of that kind nearest the identity,
// so a molecule already lying that way keeps the file's axes.
TMatrix principalAxesRotation(const TMolecule& molecule);

// The radius of the largest sphere the panes draw for the molecule, 0 when
// they draw none.
double largestSphereRadius(const TMolecule& molecule, const MPlotStyle& style);
