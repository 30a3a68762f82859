#pragma once

// Normal modes of the molecule on show, read from the frequency section of a program's output
// (Gaussian, ORCA), an ORCA Hessian file, a Gaussian formatted checkpoint or a Molden file.

#include <array>
#include <cstdint>
#include <istream>
#include <vector>

#include "model/geometry.h"
#include "model/molecule.h"
#include "readers/results.h"

struct TVibration {
    const TMolecule* Molecule = nullptr; // the molecule the modes were read for
    // nAtoms x nModes vectors: atom i in mode k at k * nAtoms + i (nAtoms of Molecule when read)
    std::vector<TPoint> Displacement;
    // One list line per mode: characters 0-9 the symmetry field, 10-19 the frequency field as
    // printed, character 20 NUL.
    std::vector<std::array<char, 21>> ModeName;
    std::vector<float> ForceConstant; // mDyne/A
    std::vector<float> Frequency;     // cm**-1; an imaginary mode has a negative one
    // Per mode where the file prints them, empty otherwise.
    std::vector<float> ReducedMass;   // amu
    std::vector<float> IRIntensity;   // km/mol
    std::vector<float> RamanActivity; // A**4/amu
    int32_t nModes = 0;
    int32_t CurrentMode = 0; // always 0 to nModes - 1, or 0 without modes

    // Empties the tables and sets nModes to 0; CurrentMode becomes 0.
    void release();
};

extern TVibration Vibro;

// Opens the file and reads its modes with the mode reader of the input type (every type but
// XYZ and PDB has one). Result codes as for the structure readers: 0 read, 1 out of memory,
// 2 the file cannot be opened, 4 a type without modes or no usable frequency section. A
// gzip-compressed file reads as its content; modes read from one whose data then fails (4, with
// its reason) are not kept.
int ReadFrequencies(int type, TVibration& vibration, const TMolecule& molecule,
                    const char* fileName);
// The same, with the reason of a failure in report.
int ReadFrequencies(int type, TVibration& vibration, const TMolecule& molecule,
                    const char* fileName, ReadReport& report);

// Reads the modes for the molecule from a Gaussian output. A failure before any frequency
// section is found leaves the modes as they were; a later one leaves none.
int ReadGaussianVibro(TVibration& vibration, const TMolecule& molecule, std::istream& in);

// Fills the line (room for 81 characters) with blanks up to column 80, cuts it there, and
// returns the length it had before.
int PadLine(char* line);
