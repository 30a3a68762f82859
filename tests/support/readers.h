#pragma once

// What the reader tests share: the fixtures of tests/data, text edits that must find their
// place, a reader run on a text, and the checks of the normal modes a read leaves.

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>

#include "model/molecule.h"
#include "readers/readvibr.h"
#include "readers/results.h"

namespace support {

// The path of a fixture in tests/data.
inline std::string DataPath(const std::string& name) {
    return std::string(KELVANE_TEST_DATA) + "/" + name;
}

// A fixture of tests/data, or a path from the source tree's root ("examples/..."); a file that
// is missing or empty fails the test.
inline std::string Load(const std::string& name) {
    std::ifstream in(name.find('/') == std::string::npos
                         ? DataPath(name)
                         : std::string(KELVANE_SOURCE_DIR) + "/" + name,
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}

// text with the first from replaced by to; a from that is not there fails the test.
inline std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const std::size_t pos = text.find(from);
    EXPECT_NE(pos, std::string::npos) << from;
    if (pos != std::string::npos) {
        text.replace(pos, from.size(), to);
    }
    return text;
}

// text with every from replaced by to.
inline std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
    return text;
}

// A structure reader's result on text; the reason it reports lands in reason.
inline int ReadText(int (*read)(TMolecule&, std::istream&, ReadReport&), TMolecule& m,
                    const std::string& text, std::string* reason = nullptr) {
    std::istringstream in(text);
    ReadReport report;
    const int code = read(m, in, report);
    if (reason)
        *reason = report.text();
    return code;
}

// A molecule of that many atoms, all at the origin.
inline TMolecule MoleculeOf(int atoms) {
    TMolecule m;
    EXPECT_TRUE(m.allocate(atoms));
    return m;
}

// The normal modes of the Gaussian output in text, for molecule m.
inline int ReadModes(TVibration& v, const TMolecule& m, const std::string& text) {
    std::istringstream in(text);
    return ReadGaussianVibro(v, m, in);
}

// The line of mode k as the selection dialog lists it.
inline std::string Name(const TVibration& v, int k) {
    return std::string(v.ModeName[k].data());
}

inline void ExpectPoint(const TPoint& p, float x, float y, float z) {
    EXPECT_FLOAT_EQ(p.x, x);
    EXPECT_FLOAT_EQ(p.y, y);
    EXPECT_FLOAT_EQ(p.z, z);
}

// The tables of the modes agree with the mode count and the atoms; the current mode is one of
// them.
inline void ExpectConsistent(const TVibration& v, int atoms) {
    ASSERT_GE(v.nModes, 0);
    const std::size_t modes = static_cast<std::size_t>(v.nModes);
    EXPECT_EQ(v.Displacement.size(), modes * static_cast<std::size_t>(atoms));
    EXPECT_EQ(v.ModeName.size(), modes);
    EXPECT_EQ(v.Frequency.size(), modes);
    EXPECT_EQ(v.ForceConstant.size(), modes);
    EXPECT_TRUE(v.nModes == 0 ? v.CurrentMode == 0 : v.CurrentMode < v.nModes);
}

// What a failed read inside a section leaves: no modes and no tables.
inline void ExpectNoModes(const TVibration& v) {
    EXPECT_EQ(v.nModes, 0);
    EXPECT_EQ(v.CurrentMode, 0);
    EXPECT_TRUE(v.Displacement.empty());
    EXPECT_TRUE(v.ModeName.empty());
    EXPECT_TRUE(v.Frequency.empty());
    EXPECT_TRUE(v.ForceConstant.empty());
}

} // namespace support
