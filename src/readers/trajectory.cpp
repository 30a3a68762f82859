#include "readers/trajectory.h"

#include <istream>

#include "model/frames.h"
#include "model/molecule.h"
#include "readers/results.h"

namespace {

using FrameReader = int (*)(TFrames&, std::istream&, ReadReport&);

// The quantum-chemistry outputs open at their last geometry; the other files at their first.
FrameReader outputReader(int type) {
    switch (type) {
    case InputGaussianOutput:
        return ReadGaussianOutputFrames;
    case InputOrcaOutput:
        return ReadOrcaOutputFrames;
    case InputQChemOutput:
        return ReadQChemOutputFrames;
    case InputPsi4Output:
        return ReadPsi4OutputFrames;
    case InputGamessOutput:
        return ReadGamessOutputFrames;
    case InputNWChemOutput:
        return ReadNWChemOutputFrames;
    default:
        return nullptr;
    }
}

FrameReader fileReader(int type) {
    switch (type) {
    case InputXYZ:
        return ReadXYZFrames;
    case InputMolfile:
        return ReadMolfileFrames;
    case InputMOL2:
        return ReadMOL2Frames;
    default:
        return nullptr;
    }
}

// Whether frame k holds molecule's atoms where molecule has them.
bool holds(const TFrames& frames, int32_t k, const TMolecule& molecule) {
    if (frames.atomCount(k) != static_cast<int32_t>(molecule.Atoms.size()))
        return false;
    for (int32_t a = 0; a < frames.atomCount(k); ++a) {
        const TPoint p = frames.position(k, a);
        const TAtom& atom = molecule.Atoms[static_cast<std::size_t>(a)];
        if (p.x != atom.x || p.y != atom.y || p.z != atom.z)
            return false;
    }
    return true;
}

} // namespace

int readFileFrames(int type, const TMolecule& molecule, std::istream& in, ReadReport& report,
                   TFrames& frames) {
    TFrames read;
    ReadReport framesReport;
    int code = ReadBadFormat;
    bool last = false;
    if (type == InputPDB) {
        code = ReadPDBFrames(read, molecule, in, framesReport);
    } else if (const FrameReader reader = outputReader(type)) {
        code = reader(read, in, framesReport);
        last = true;
    } else if (const FrameReader reader = fileReader(type)) {
        code = reader(read, in, framesReport);
    }
    // A frame that breaks the format at one of its lines fails the read, as the structure
    // readers fail; a reader that finds no frame of its kind leaves the structure alone.
    if (code == ReadNoMemory || (code != ReadSuccess && framesReport.Line > 0))
        return report.fail(code, framesReport.Reason, framesReport.Line);
    read.Opening = last ? read.count() - 1 : 0;
    if (code == ReadSuccess && read.count() > 0 && holds(read, read.Opening, molecule)) {
        read.shrinkToFit();
        frames = std::move(read);
        return ReadSuccess;
    }
    // One structure, or frames that are not what the structure reader read: the structure alone.
    TFrames one;
    if (!one.add(molecule))
        return report.fail(ReadNoMemory, "Not enough memory");
    if (code == ReadSuccess && read.ModesFrame >= 0)
        one.ModesFrame = 0;
    frames = std::move(one);
    return ReadSuccess;
}

bool readCutOutputFrames(int type, std::istream& in, TMolecule& molecule, TFrames& frames) {
    const FrameReader reader = outputReader(type);
    TFrames read;
    ReadReport report;
    if (!reader || reader(read, in, report) != ReadSuccess || read.Note != kLastFrameCut)
        return false;
    read.Opening = read.count() - 1;
    TMolecule placed;
    if (!read.place(read.Opening, placed))
        return false;
    molecule = std::move(placed);
    frames = std::move(read);
    return true;
}
