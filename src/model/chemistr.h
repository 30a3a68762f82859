#pragma once

#include <cstdint>

// The element table. All data are class-wide; an instance exists only to run the constructor,
// which copies the built-in radii into the run-time tables.
//
// Entries 1 to 103 are hydrogen to lawrencium; entry 0 stands for no element (empty symbol,
// radii 0). Element numbers outside 0 to 103 have no entry: the ...Of accessors answer them
// like entry 0, so code that holds an element number from a file never indexes the tables
// directly.
class ChemistryInfo {
public:
    static constexpr int kTableSize = 104;

    // Symbol of element n at index n: at most two letters, capital then lower case.
    static const char Symbol[kTableSize][3];
    // Radii in use now (angstrom); 0 until the constructor runs.
    static float CovalentRadius[kTableSize];
    static float VanDerWaalsRadius[kTableSize];
    // Factor applied to the sum of two covalent radii when bonds are found; 0 until set.
    static float BondFudge;
    // 1: a file that lists its bonds gives the molecule's bonds (TMolecule::PlaceBonds); 0: the
    // bonds are always found from the radii.
    static int16_t BondsFromFile;
    static const float kDefaultCovalentRadius[kTableSize];
    static const float kDefaultVanDerWaalsRadius[kTableSize];
    // Isotope-averaged atomic masses (amu): the standard atomic weights, and for an element
    // without stable isotopes the mass number of its longest-lived one; entry 0 is 0.
    static const float kAtomicMass[kTableSize];

    // Copies the built-in radii of elements 1 to 103; entry 0 and BondFudge are left as they are.
    ChemistryInfo();

    // Stores both radii of element 1 to 103 and returns 0; any other number changes nothing and
    // returns 1.
    static int ResetData(int element, float covalent, float vdW);

    // Load and save the [CHEMISTRY] section of the settings file: "BondFudge", "BondsFromFile"
    // and the radii of
    // the elements flagged in RadiusChanged. They read and write the file through the platform,
    // which this layer does not use, so they are defined one layer up, in
    // settings/chemistr_file.cpp, and only a program that links the settings layer calls them.
    static void getFile();
    static void putFile();

    static bool hasEntry(int element) { return element >= 0 && element < kTableSize; }
    static const char* symbolOf(int element) { return Symbol[hasEntry(element) ? element : 0]; }
    static float covalentRadiusOf(int element) {
        return hasEntry(element) ? CovalentRadius[element] : 0.0f;
    }
    static float atomicMassOf(int element) {
        return hasEntry(element) ? kAtomicMass[element] : 0.0f;
    }
    static float vanDerWaalsRadiusOf(int element) {
        return hasEntry(element) ? VanDerWaalsRadius[element] : 0.0f;
    }
};
