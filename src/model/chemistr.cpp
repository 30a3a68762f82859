/*
 * Holds the element data that the rest of the program looks up by element number: constant
 * symbols, default radii and masses, and run-time radii that can change. The run-time radii start
 * as zeros, and constructing a ChemistryInfo fills them from the constant defaults. ResetData then
 * overrides one element at a time, so it has to come after the construction, which would otherwise
 * overwrite its values. The tables are static, so each such change is seen by all code that reads
 * them.
 */
#include "model/chemistr.h"

#include <algorithm>

// clang-format off
const char ChemistryInfo::Symbol[kTableSize][3] = {
    "", "H", "He", "Li", "Be", "B", "C", "N", "O", "F",
    "Ne", "Na", "Mg", "Al", "Si", "P", "S", "Cl", "Ar", "K",
    "Ca", "Sc", "Ti", "V", "Cr", "Mn", "Fe", "Co", "Ni", "Cu",
    "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",
    "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In",
    "Sn", "Sb", "Te", "I", "Xe", "Cs", "Ba", "La", "Ce", "Pr",
    "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm",
    "Yb", "Lu", "Hf", "Ta", "W", "Re", "Os", "Ir", "Pt", "Au",
    "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac",
    "Th", "Pa", "U", "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es",
    "Fm", "Md", "No", "Lr",
};

// Built-in radii in angstrom, indexed by element number; entry 0 is no element.
const float ChemistryInfo::kDefaultCovalentRadius[kTableSize] = {
    0.00f, 0.30f, 1.28f, 1.23f, 0.89f, 0.83f, 0.77f, 0.70f, 0.66f, 0.64f,
    1.60f, 1.53f, 1.36f, 1.25f, 1.17f, 1.10f, 1.04f, 0.99f, 1.91f, 2.03f,
    1.74f, 1.44f, 1.32f, 1.32f, 1.24f, 1.17f, 1.16f, 1.16f, 1.15f, 1.17f,
    1.25f, 1.25f, 1.22f, 1.21f, 1.17f, 1.14f, 1.89f, 2.47f, 1.92f, 1.62f,
    1.45f, 1.34f, 1.29f, 1.35f, 1.24f, 1.25f, 1.28f, 1.34f, 1.41f, 1.50f,
    1.40f, 1.41f, 1.37f, 1.33f, 2.09f, 2.35f, 1.98f, 1.69f, 1.65f, 1.65f,
    1.64f, 1.81f, 1.66f, 1.85f, 1.61f, 1.59f, 1.59f, 1.58f, 1.57f, 1.56f,
    1.70f, 1.56f, 1.44f, 1.34f, 1.30f, 1.28f, 1.26f, 1.26f, 1.29f, 1.34f,
    1.44f, 1.55f, 1.54f, 1.52f, 1.53f, 0.00f, 0.00f, 2.70f, 2.23f, 1.87f,
    1.79f, 1.60f, 1.38f, 1.31f, 1.51f, 1.84f, 0.00f, 0.00f, 0.00f, 0.00f,
    0.00f, 0.00f, 0.00f, 0.00f,
};

// The position in the list is the element number, ten to a row: iron, 26, is the seventh value of
// the third row, 1.24. A value left out would shift all later elements, and the compiler would
// silently fill the end with zero. Elements 85, 86 and 96 to 103 have 0 here, and the constructor
// copies those zeros like any other value.
const float ChemistryInfo::kDefaultVanDerWaalsRadius[kTableSize] = {
    0.00f, 1.20f, 1.22f, 1.52f, 1.13f, 2.08f, 1.85f, 1.54f, 1.40f, 1.35f,
    1.60f, 2.31f, 1.60f, 2.05f, 2.00f, 1.90f, 1.85f, 1.81f, 1.91f, 2.31f,
    1.97f, 1.60f, 1.44f, 1.32f, 1.24f, 1.24f, 1.24f, 1.25f, 1.24f, 1.27f,
    1.23f, 1.22f, 1.22f, 2.00f, 2.00f, 1.95f, 1.98f, 2.44f, 2.15f, 1.81f,
    1.60f, 1.42f, 1.36f, 1.35f, 1.32f, 1.34f, 1.37f, 1.44f, 1.48f, 1.62f,
    1.40f, 2.20f, 1.43f, 2.15f, 2.18f, 2.62f, 2.17f, 1.87f, 1.82f, 1.82f,
    1.82f, 1.81f, 1.80f, 2.04f, 1.80f, 1.78f, 1.77f, 1.76f, 1.75f, 1.74f,
    1.94f, 1.73f, 1.56f, 1.43f, 1.37f, 1.37f, 1.34f, 1.35f, 1.38f, 1.44f,
    1.60f, 1.70f, 1.75f, 2.40f, 1.67f, 0.00f, 0.00f, 2.70f, 2.23f, 1.87f,
    1.79f, 1.61f, 1.38f, 1.31f, 1.51f, 1.84f, 0.00f, 0.00f, 0.00f, 0.00f,
    0.00f, 0.00f, 0.00f, 0.00f,
};

// Rows here hold eight values, not ten as in the radius tables: iron, 26, is the third value of
// the fourth row, 55.845.
const float ChemistryInfo::kAtomicMass[kTableSize] = {
    0.0f,      1.008f,    4.0026f,   6.94f,     9.0122f,   10.81f,    12.011f,   14.007f,
    15.999f,   18.998f,   20.180f,   22.990f,   24.305f,   26.982f,   28.085f,   30.974f,
    32.06f,    35.45f,    39.948f,   39.098f,   40.078f,   44.956f,   47.867f,   50.942f,
    51.996f,   54.938f,   55.845f,   58.933f,   58.693f,   63.546f,   65.38f,    69.723f,
    72.630f,   74.922f,   78.971f,   79.904f,   83.798f,   85.468f,   87.62f,    88.906f,
    91.224f,   92.906f,   95.95f,    98.0f,     101.07f,   102.91f,   106.42f,   107.87f,
    112.41f,   114.82f,   118.71f,   121.76f,   127.60f,   126.90f,   131.29f,   132.91f,
    137.33f,   138.91f,   140.12f,   140.91f,   144.24f,   145.0f,    150.36f,   151.96f,
    157.25f,   158.93f,   162.50f,   164.93f,   167.26f,   168.93f,   173.05f,   174.97f,
    178.49f,   180.95f,   183.84f,   186.21f,   190.23f,   192.22f,   195.08f,   196.97f,
    200.59f,   204.38f,   207.2f,    208.98f,   209.0f,    210.0f,    222.0f,    223.0f,
    226.0f,    227.0f,    232.04f,   231.04f,   238.03f,   237.0f,    244.0f,    243.0f,
    247.0f,    247.0f,    251.0f,    252.0f,    257.0f,    258.0f,    259.0f,    262.0f,
};
// clang-format on

float ChemistryInfo::CovalentRadius[kTableSize] = {};
float ChemistryInfo::VanDerWaalsRadius[kTableSize] = {};
// Neither the constructor nor ResetData sets this, so the factor must be assigned separately
// before bonds are found from the radii.
float ChemistryInfo::BondFudge = 0.0f;
int16_t ChemistryInfo::BondsFromFile = 1;

// Both ranges start at 1 in source and target, which keeps the indexes aligned and copies 103
// values. Constructing another instance restores the defaults for all elements at once.
ChemistryInfo::ChemistryInfo() {
    std::copy(kDefaultCovalentRadius + 1, kDefaultCovalentRadius + kTableSize, CovalentRadius + 1);
    std::copy(kDefaultVanDerWaalsRadius + 1, kDefaultVanDerWaalsRadius + kTableSize,
              VanDerWaalsRadius + 1);
}

int ChemistryInfo::ResetData(int element, float covalent, float vdW) {
    // Entry 0 is refused too, because the accessors answer every unknown element number with it: a
    // radius stored there would give all those atoms a size. With 104 entries, 103 passes and 104
    // does not.
    if (element < 1 || element >= kTableSize)
        return 1;
    CovalentRadius[element] = covalent;
    VanDerWaalsRadius[element] = vdW;
    return 0;
}
