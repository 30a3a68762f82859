#pragma once

// What the frame readers of the quantum-chemistry outputs share: the geometry tables the output
// prints, one after another, and the energies it prints for them, gathered into frames.

#include <cstdint>
#include <string_view>
#include <vector>

#include "model/molecule.h"

class TFrames;

// Gathers the geometries of an output as frames. A program prints the same geometry several
// times (before and after its energy, in the optimiser's summary, again for the frequency job of
// an opt+freq run): a table equal to the one before it, atom for atom, is that geometry again and
// makes no frame of its own. An energy belongs to the last geometry read, and the first one
// printed after it is kept: what follows for the same geometry is the same energy again (the
// frequency job's SCF, the optimiser's summary) or a line search's trial of the next step.
class GeometryFrames {
public:
    explicit GeometryFrames(TFrames& frames) : frames_(frames) {}

    // A geometry table just read. False when memory runs out.
    bool geometry(const std::vector<TAtom>& atoms);
    // The energy, in hartree, printed for the last geometry.
    void energy(double hartree);
    // The frequency section starts here: the modes belong to the last geometry.
    void modes();
    int32_t count() const;

private:
    bool same(const std::vector<TAtom>& atoms) const;

    TFrames& frames_;
    std::vector<TAtom> last_;
    TMolecule molecule_;
};

// A real at p in full precision (the readers' own scanners keep 32-bit floats, too few digits
// for an energy): an optional sign, digits with an optional decimal point, an optional exponent.
// Returns its end, or nullptr (value unchanged) when none starts at p.
const char* scanHartree(const char* p, const char* end, double& value);

// The real after key in line: key, then blanks, an optional "=" or ":" and blanks. False when
// key is not in the line or no real follows it.
bool energyAfter(std::string_view line, std::string_view key, double& hartree);
