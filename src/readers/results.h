#pragma once

#include <string>
#include <utility>

#include "model/molecule.h"

// What every reader shares with its callers: the result codes, the reason reported beside them,
// the input types and the largest molecule.

// Result codes of the structure readers and of the normal-mode reader.
constexpr int ReadSuccess = 0;
constexpr int ReadNoMemory = 1;     // the atom or bond array cannot be allocated
constexpr int ReadCannotOpen = 2;   // the file cannot be opened
constexpr int ReadNoMaster = 3;     // a PDB file without a "MASTER" record
constexpr int ReadBadFormat = 4;    // unknown input type, or a section missing or inconsistent
constexpr int ReadCountDiffers = 5; // PDB coordinate records differ from the "MASTER" count
constexpr int ReadCancelled = 6;    // the user stopped a read that runs on another thread

// Why a read failed, beside its result code: a sentence for the user and, when the format went
// wrong at one line of the file, that line.
struct ReadReport {
    std::string Reason; // empty after a success
    long Line = 0;      // 1-based; 0 when no single line is to blame

    // Notes the reason and returns code, so that a reader can write
    // `return report.fail(ReadBadFormat, "...", line);`.
    int fail(int code, std::string reason, long line = 0) {
        Reason = std::move(reason);
        Line = line;
        return code;
    }
    // "The reason (line 7)", or the reason alone.
    std::string text() const {
        return Line > 0 ? Reason + " (line " + std::to_string(Line) + ")" : Reason;
    }
};

// Input types, as FileParameters::Type holds them.
constexpr int InputXYZ = 0;
constexpr int InputPDB = 1;
constexpr int InputGaussianOutput = 2;
// Other programs' outputs and formats, after the three above.
constexpr int InputOrcaOutput = 3;
constexpr int InputOrcaHessian = 4;
constexpr int InputGaussianFchk = 5;
constexpr int InputMolden = 6;
constexpr int InputQChemOutput = 7;
constexpr int InputPsi4Output = 8;
constexpr int InputGamessOutput = 9; // GAMESS-US and Firefly
constexpr int InputNWChemOutput = 10;
// Small-molecule formats that list their bonds: one block, renumbered as a whole when other
// types come before it.
constexpr int InputSmallMoleculeFirst = 11;
constexpr int InputMolfile = InputSmallMoleculeFirst + 0;   // MDL molfile and SD file
constexpr int InputMOL2 = InputSmallMoleculeFirst + 1;      // Tripos MOL2
constexpr int InputTinkerXYZ = InputSmallMoleculeFirst + 2; // Tinker XYZ
constexpr int InputSmallMoleculeEnd = InputSmallMoleculeFirst + 3;
// End of the small-molecule block.
constexpr int InputMmCIF = InputSmallMoleculeEnd; // PDBx/mmCIF
constexpr int InputTypeCount = InputMmCIF + 1;

constexpr bool isInputType(int type) {
    return type >= 0 && type < InputTypeCount;
}

// The largest atom count a reader accepts: what the molecule's 32-bit indices hold
// (kMaxMoleculeAtoms). Below it, memory is the limit: a molecule it cannot hold gives
// ReadNoMemory with "Not enough memory for ... atoms". A molecule has up to 3 x MaxAtoms modes.
constexpr int MaxAtoms = kMaxMoleculeAtoms;
