#pragma once

#include "model/molecule.h"

// Synthetic molecules for the benchmarks. Positions are at bonding distances for the default
// covalent radii and BondFudge 1.12; call GenerateBonds afterwards.

// A globular protein-like molecule of n atoms: antiparallel strands of residues
// (N-H, C-H with a CH3 side chain, C=O) packed into a ball about the origin.
void MakeProtein(TMolecule& molecule, int n);

// A simple cubic lattice of n carbon atoms, 1.5 angstrom apart, about the origin.
void MakeLattice(TMolecule& molecule, int n);

// A box of water at the density of the liquid (0.1 atoms per cubic angstrom): n atoms as whole
// molecules (O-H 0.96 angstrom, H-O-H 104.5 degrees), each turned at random on a jittered grid.
void MakeWaterBox(TMolecule& molecule, int n);

// n carbon atoms spread at random through a cube of the given edge about the origin; edge 0
// puts them all at one point.
void MakeCrowd(TMolecule& molecule, int n, float edge);
