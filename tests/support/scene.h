#pragma once

// What the scene tests share: molecules made from a list of atoms, and frames.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "model/molecule.h"
#include "scene/frame.h"

namespace support {

struct AtomSpec {
    int16_t element;
    float x, y, z;
    const char* label;
};

// A molecule of those atoms, without bonds.
inline TMolecule MoleculeOfAtoms(const std::vector<AtomSpec>& atoms) {
    TMolecule m;
    EXPECT_TRUE(m.allocate(static_cast<int>(atoms.size())));
    for (size_t i = 0; i < atoms.size(); ++i) {
        TAtom& a = m.Atoms[i];
        a.x = atoms[i].x;
        a.y = atoms[i].y;
        a.z = atoms[i].z;
        a.Element = atoms[i].element;
        std::strncpy(a.Label, atoms[i].label, sizeof a.Label - 1);
    }
    return m;
}

// A frame from user to window coordinates, its scale worked out.
inline MFrame makeFrame(realArea ucs, intArea wcs) {
    MFrame f;
    f.setUCS(ucs);
    f.setWCS(wcs);
    f.setScale();
    return f;
}

} // namespace support
