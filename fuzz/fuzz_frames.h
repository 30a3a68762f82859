// Shared by the reader fuzz targets: feeds arbitrary bytes to a type's frame reader, after its
// structure reader as ReadMolecule runs them, and aborts when the frames do not fit the structure
// (an opening frame that is not the structure read, a frame out of range) or a frame placed is
// inconsistent, or when a report does not fit its code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <sstream>
#include <string>

#include "model/frames.h"
#include "model/molecule.h"
#include "readers/results.h"
#include "readers/trajectory.h"

inline void FuzzFramesCheck(bool condition) {
    if (!condition)
        std::abort();
}

inline void FuzzCheckFrames(const TFrames& frames, const TMolecule& molecule) {
    FuzzFramesCheck(frames.count() >= 1);
    FuzzFramesCheck(frames.Opening >= 0 && frames.Opening < frames.count());
    FuzzFramesCheck(frames.ModesFrame >= -1 && frames.ModesFrame < frames.count());
    FuzzFramesCheck(frames.atomCount(frames.Opening) == molecule.nAtoms);
    TMolecule placed;
    for (int32_t k = 0; k < frames.count(); ++k) {
        FuzzFramesCheck(frames.place(k, placed));
        FuzzFramesCheck(placed.nAtoms == frames.atomCount(k) &&
                        placed.Atoms.size() == static_cast<std::size_t>(placed.nAtoms) &&
                        placed.Bonds.size() == static_cast<std::size_t>(placed.nBonds));
        for (const TBond& b : placed.Bonds)
            FuzzFramesCheck(b.Atom1 >= 0 && b.Atom2 < placed.nAtoms && b.Atom1 < b.Atom2);
    }
}

inline void FuzzFrames(int type, int (*read)(TMolecule&, std::istream&, ReadReport&),
                       const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(bytes);
    TMolecule molecule;
    ReadReport structure;
    const int structureCode = read(molecule, in, structure);
    in.clear();
    in.seekg(0);
    TFrames frames;
    if (structureCode == ReadSuccess) {
        ReadReport report;
        const int code = readFileFrames(type, molecule, in, report, frames);
        FuzzFramesCheck(code == ReadSuccess || code == ReadNoMemory || code == ReadBadFormat);
        FuzzFramesCheck((code == ReadSuccess) == report.Reason.empty() && report.Line >= 0);
        if (code == ReadSuccess)
            FuzzCheckFrames(frames, molecule);
    } else if (readCutOutputFrames(type, in, molecule, frames)) {
        FuzzFramesCheck(frames.Note == kLastFrameCut);
        FuzzCheckFrames(frames, molecule);
    }
}
