#pragma once

// What every reader shares with its callers: the result codes, the input types and the largest
// molecule.

// Result codes of the structure readers and of the normal-mode reader.
constexpr int ReadSuccess = 0;
constexpr int ReadNoMemory = 1;     // the atom or bond array cannot be allocated
constexpr int ReadCannotOpen = 2;   // the file cannot be opened
constexpr int ReadNoMaster = 3;     // a PDB file without a "MASTER" record
constexpr int ReadBadFormat = 4;    // unknown input type, or a section missing or inconsistent
constexpr int ReadCountDiffers = 5; // PDB coordinate records differ from the "MASTER" count

// Input types, as FileParameters::Type holds them.
constexpr int InputXYZ = 0;
constexpr int InputPDB = 1;
constexpr int InputGaussianOutput = 2;
constexpr int InputTypeCount = 3;

constexpr bool IsInputType(int type) {
    return type >= 0 && type < InputTypeCount;
}

// Atom counts (and so mode counts) are 16-bit.
constexpr int MaxAtoms = 32767;
