// Other programs' outputs and formats: ORCA output and .hess, Gaussian formatted checkpoints and
// the Molden format; their geometry, their modes in the common form, and the type their content
// shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "model/molecule.h"
#include "readers/filetype.h"
#include "readers/modes.h"
#include "readers/molden.h"
#include "readers/readvibr.h"
#include "readers/readxyz.h"

namespace {

const std::string Data = std::string(KELVANE_TEST_DATA) + "/";

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string WriteTemp(const std::string& name, const std::string& bytes) {
    const std::string path = testing::TempDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

double Length(const TVibration& v, int k, int n) {
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const TPoint& d = v.Displacement[static_cast<std::size_t>(k * n + i)];
        sum += static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y +
               static_cast<double>(d.z) * d.z;
    }
    return std::sqrt(sum);
}

struct FormatFile {
    const char* file;
    int type;
};
const FormatFile kFiles[] = {
    {"orca6_water_freq.out", InputOrcaOutput},
    {"orca5_water_ts.out", InputOrcaOutput},
    {"orca_water.hess", InputOrcaHessian},
    {"g16_water.fchk", InputGaussianFchk},
    {"water.molden", InputMolden},
};

TEST(Formats, TheContentShowsTheType) {
    for (const FormatFile& f : kFiles)
        EXPECT_EQ(inputTypeOfFile((Data + f.file).c_str()), f.type) << f.file;
    const struct {
        const char* text;
        int type;
    } cases[] = {
        {"\n  [MOLDEN FORMAT]\n[Atoms] Angs\n", InputMolden},
        {"$orca_hessian_file\n", InputOrcaHessian},
        // a tag that is not the first one is no tag
        {"title\n[Molden Format]\n", kNoInputType},
        {"3\nwater [Molden Format]\nO 0 0 0\n", InputXYZ},
        {"job\nFreq RB3LYP STO-3G\nNumber of atoms                            I               3\n",
         InputGaussianFchk},
        {"job\nNumber of atoms                            I               3\n", kNoInputType},
        {"                                 * O   R   C   A *\n", InputOrcaOutput},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        EXPECT_EQ(inputTypeOf(in), c.type) << c.text;
    }
}

TEST(Formats, GeometryIsTheLastTheFilePrints) {
    struct Case {
        const char* file;
        int type;
        TPoint atom1; // angstrom
    };
    // The ORCA outputs print an earlier geometry with the hydrogens 0.05 A farther out; the
    // .hess, checkpoint and Molden files hold it in bohr.
    const Case cases[] = {
        {"orca6_water_freq.out", InputOrcaOutput, TPoint(0.0f, 0.7572f, -0.4692f)},
        {"orca5_water_ts.out", InputOrcaOutput, TPoint(0.0f, 0.7572f, -0.4692f)},
        {"orca_water.hess", InputOrcaHessian, TPoint(0.0f, 0.7572f, -0.4692f)},
        {"g16_water.fchk", InputGaussianFchk, TPoint(0.0f, 0.7572f, -0.4692f)},
        {"water.molden", InputMolden, TPoint(0.0f, 0.7572f, -0.4692f)},
    };
    for (const Case& c : cases) {
        TMolecule m;
        ReadReport report;
        ASSERT_EQ(ReadMolecule(c.type, m, (Data + c.file).c_str(), report), 0)
            << c.file << ": " << report.text();
        ASSERT_EQ(m.nAtoms, 3) << c.file;
        EXPECT_EQ(m.Atoms[0].Element, 8) << c.file;
        EXPECT_EQ(m.Atoms[2].Element, 1) << c.file;
        EXPECT_NEAR(m.Atoms[1].x, c.atom1.x, 1e-5) << c.file;
        EXPECT_NEAR(m.Atoms[1].y, c.atom1.y, 1e-5) << c.file;
        EXPECT_NEAR(m.Atoms[1].z, c.atom1.z, 1e-5) << c.file;
        EXPECT_NEAR(m.Atoms[0].z, 0.1173f, 1e-5) << c.file;
    }
}

TEST(Formats, ModesInTheCommonForm) {
    struct Case {
        const char* file;
        int type;
        const char* name0; // the list line of the first vibration
        float frequency0;
        std::vector<float> ir, raman;
        float reducedMass1; // 0: derived from the masses; checked against the vector
        float force1;       // 0: derived from the frequency and reduced mass
    };
    const Case cases[] = {
        {"orca6_water_freq.out",
         InputOrcaOutput,
         "      1-A1   1601.20",
         1601.20f,
         {10.0f, 17.0f, 24.0f},
         {2.0f, 3.0f, 4.0f},
         0,
         0},
        // ORCA 5 prints no symmetry; an imaginary mode
        {"orca5_water_ts.out",
         InputOrcaOutput,
         "            -1601.20",
         -1601.20f,
         {10.0f, 17.0f, 24.0f},
         {2.0f, 3.0f, 4.0f},
         0,
         0},
        {"orca_water.hess",
         InputOrcaHessian,
         "             1601.20",
         1601.20f,
         {10.0f, 17.0f, 24.0f},
         {2.0f, 3.0f, 4.0f},
         0,
         0},
        // the checkpoint's own reduced masses and force constants
        {"g16_water.fchk",
         InputGaussianFchk,
         "           1601.2000",
         1601.20f,
         {10.0f, 17.0f, 24.0f},
         {2.0f, 3.0f, 4.0f},
         1.0544f,
         8.2820f},
        // translations and rotations listed too, and vectors twice as long
        {"water.molden",
         InputMolden,
         "           1601.2000",
         1601.20f,
         {10.0f, 17.0f, 24.0f},
         {2.0f, 3.0f, 4.0f},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TMolecule m;
        ASSERT_EQ(ReadMolecule(c.type, m, (Data + c.file).c_str()), 0);
        TVibration v;
        v.CurrentMode = 2;
        ReadReport report;
        ASSERT_EQ(ReadFrequencies(c.type, v, m, (Data + c.file).c_str(), report), 0)
            << report.text();
        ASSERT_EQ(v.nModes, 3);
        EXPECT_EQ(v.Molecule, &m);
        EXPECT_EQ(v.CurrentMode, 2);
        ASSERT_EQ(v.Displacement.size(), 9u);
        ASSERT_EQ(v.ReducedMass.size(), 3u);
        ASSERT_EQ(v.ForceConstant.size(), 3u);
        EXPECT_STREQ(v.ModeName[0].data(), c.name0);
        EXPECT_FLOAT_EQ(v.Frequency[0], c.frequency0);
        EXPECT_FLOAT_EQ(v.Frequency[2], 3751.39f);
        EXPECT_EQ(v.IRIntensity, c.ir);
        EXPECT_EQ(v.RamanActivity, c.raman);
        // The symmetric stretch: hydrogens along +-y, the same in every file.
        EXPECT_NEAR(v.Displacement[3 + 1].y / Length(v, 1, 3), 0.581368, 2e-6);
        EXPECT_NEAR(v.Displacement[3 + 2].y, -v.Displacement[3 + 1].y, 1e-6);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(Length(v, k, 3), 1.0, 1e-5) << k;
            if (c.force1 == 0) {
                EXPECT_NEAR(v.ForceConstant[k], forceConstantOf(v.Frequency[k], v.ReducedMass[k]),
                            1e-5)
                    << k;
            }
        }
        if (c.reducedMass1 > 0) {
            EXPECT_FLOAT_EQ(v.ReducedMass[1], c.reducedMass1);
            EXPECT_FLOAT_EQ(v.ForceConstant[1], c.force1);
        } else {
            // sum m |d|^2 of the unit vector, with the masses the file names (O 15.999, H 1.008)
            double mu = 0;
            for (int i = 0; i < 3; ++i) {
                const TPoint& d = v.Displacement[static_cast<std::size_t>(3 + i)];
                mu += (i == 0 ? 15.999 : 1.008) * (d.x * d.x + d.y * d.y + d.z * d.z);
            }
            EXPECT_NEAR(v.ReducedMass[1], mu, 2e-4);
        }
    }
}

// Each file cut short or damaged inside its mode sections fails with the line at fault and
// leaves no modes; a file without mode sections leaves the modes read before.
TEST(Formats, DamagedModeSectionsLeaveNoModesAndNameTheLine) {
    struct Case {
        const char* file;
        int type;
        const char* from; // the text replaced
        const char* to;
        bool keeps; // the modes read before stay
    };
    const Case cases[] = {
        {"orca6_water_freq.out", InputOrcaOutput, "     8     0.000000", "     8     0.0x0000",
         false},
        {"orca6_water_freq.out", InputOrcaOutput, "    7:      3651.39", "    9:      3651.39",
         false},
        {"orca6_water_freq.out", InputOrcaOutput, "VIBRATIONAL FREQUENCIES", "VIBRATIONS", true},
        {"orca_water.hess", InputOrcaHessian, "9 9", "9 8", false},
        // frequencies again after the table, of another count
        {"orca_water.hess", InputOrcaHessian, "$end", "$vibrational_frequencies\n1\n 0 1.0\n$end",
         false},
        {"orca_water.hess", InputOrcaHessian, "$vibrational_frequencies\n9",
         "$vibrational_frequencies\n12", false},
        {"g16_water.fchk", InputGaussianFchk, "N=          27", "N=          30", false},
        {"g16_water.fchk", InputGaussianFchk, "Vib-E2", "Vib-XX", true},
        {"water.molden", InputMolden, "vibration     4", "vibration     4\n  1.0  x  2.0", false},
        {"water.molden", InputMolden, "[FREQ]", "[FREQUENCIES]", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.to);
        std::string text = ReadAll(Data + c.file);
        const std::size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::strlen(c.from), c.to);
        const std::string path = WriteTemp(std::string("damaged-") + c.file, text);
        TMolecule m;
        ASSERT_EQ(ReadMolecule(c.type, m, (Data + c.file).c_str()), 0);
        TVibration v;
        ASSERT_EQ(ReadFrequencies(c.type, v, m, (Data + c.file).c_str()), 0);
        ReadReport report;
        EXPECT_EQ(ReadFrequencies(c.type, v, m, path.c_str(), report), ReadBadFormat);
        EXPECT_FALSE(report.Reason.empty());
        EXPECT_EQ(v.nModes, c.keeps ? 3 : 0);
        EXPECT_EQ(v.Displacement.size(), c.keeps ? 9u : 0u);
        if (!c.keeps && report.Reason != kOtherMolecule) {
            EXPECT_GT(report.Line, 0) << report.text();
        }
    }
}

// Modes of a file whose atoms are not those shown are refused, and so are geometry blocks cut
// short.
TEST(Formats, ModesOfAnotherMoleculeAndCutGeometriesAreRefused) {
    for (const FormatFile& f : kFiles) {
        SCOPED_TRACE(f.file);
        TMolecule m, shown;
        ASSERT_EQ(ReadMolecule(f.type, m, (Data + f.file).c_str()), 0);
        ASSERT_EQ(ReadMolecule(f.type, shown, (Data + f.file).c_str()), 0);
        m.Atoms[2].Element = 9; // HOF
        TVibration v;
        ReadReport report;
        EXPECT_EQ(ReadFrequencies(f.type, v, m, (Data + f.file).c_str(), report), ReadBadFormat);
        EXPECT_EQ(report.Reason, kOtherMolecule);
        EXPECT_EQ(v.nModes, 0);
        // Every cut inside the file fails or reads a whole molecule of three atoms.
        const std::string text = ReadAll(Data + f.file);
        for (std::size_t cut = 0; cut < text.size(); cut += 37) {
            const std::string path = WriteTemp(std::string("cut-") + f.file, text.substr(0, cut));
            TMolecule read;
            ReadReport why;
            const int code = ReadMolecule(f.type, read, path.c_str(), why);
            EXPECT_TRUE(code == ReadBadFormat || (code == 0 && read.nAtoms == 3)) << cut;
            EXPECT_EQ(code == 0, why.Reason.empty()) << cut;
            TVibration modes;
            const int modeCode = ReadFrequencies(f.type, modes, shown, path.c_str());
            EXPECT_TRUE(modeCode == ReadBadFormat || (modeCode == 0 && modes.nModes == 3)) << cut;
        }
    }
}

TEST(Formats, MoldenWriterReadsBackAsWritten) {
    for (const FormatFile& f : kFiles) {
        SCOPED_TRACE(f.file);
        TMolecule m;
        ASSERT_EQ(ReadMolecule(f.type, m, (Data + f.file).c_str()), 0);
        TVibration v;
        ASSERT_EQ(ReadFrequencies(f.type, v, m, (Data + f.file).c_str()), 0);
        std::ostringstream out;
        WriteMolden(out, m, &v);
        const std::string path = WriteTemp("written.molden", out.str());
        EXPECT_EQ(out.str().rfind("[Molden Format]\n[Atoms] Angs\nO ", 0), 0u) << out.str();
        TMolecule back;
        ASSERT_EQ(ReadMolecule(InputMolden, back, path.c_str()), 0);
        ASSERT_EQ(back.nAtoms, 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(back.Atoms[i].Element, m.Atoms[i].Element);
            EXPECT_NEAR(back.Atoms[i].y, m.Atoms[i].y, 1e-6);
        }
        TVibration again;
        ASSERT_EQ(ReadFrequencies(InputMolden, again, back, path.c_str()), 0);
        ASSERT_EQ(again.nModes, 3);
        EXPECT_EQ(again.IRIntensity, v.IRIntensity);
        EXPECT_EQ(again.RamanActivity, v.RamanActivity);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(again.Frequency[k], v.Frequency[k], 1e-4);
            EXPECT_NEAR(again.Displacement[static_cast<std::size_t>(3 * k + 1)].z,
                        v.Displacement[static_cast<std::size_t>(3 * k + 1)].z, 1e-7);
        }
        // Without modes, the geometry alone.
        std::ostringstream bare;
        WriteMolden(bare, m, nullptr);
        EXPECT_EQ(bare.str().find("[FREQ]"), std::string::npos);
    }
}

// The divinylbenzene frequency jobs of ORCA 6 and Gaussian 16 (both B3LYP/STO-3G) in the real
// files of the dev set, when the machine has them: the amplitudes from a temperature and from a
// quantum number agree mode by mode. The programs' B3LYP differ a little (their local
// correlation part) and so do their integration grids: the soft torsions below 310 cm**-1 and
// one ring mode whose shape (reduced mass 5.37 against 5.22 amu) differs are 1.2 to 23 % apart;
// the other 49 modes within 1 %, and no mode from 400 cm**-1 up more than 1.5 %.
TEST(Formats, DivinylbenzeneAmplitudesAgreeAcrossPrograms) {
    const std::string dir = "/work/shared/realfiles/qc/";
    const std::string orca = dir + "ORCA6.0_dvb_ir.out", fchk = dir + "Gaussian16_dvb_ir.fchk";
    if (!std::filesystem::exists(orca) || !std::filesystem::exists(fchk))
        GTEST_SKIP() << "no dev set here";
    TMolecule a, b;
    TVibration va, vb;
    ASSERT_EQ(ReadMolecule(InputOrcaOutput, a, orca.c_str()), 0);
    ASSERT_EQ(ReadFrequencies(InputOrcaOutput, va, a, orca.c_str()), 0);
    ASSERT_EQ(ReadMolecule(InputGaussianFchk, b, fchk.c_str()), 0);
    ASSERT_EQ(ReadFrequencies(InputGaussianFchk, vb, b, fchk.c_str()), 0);
    ASSERT_EQ(va.nModes, 54);
    ASSERT_EQ(vb.nModes, 54);
    int within = 0;
    for (int k = 0; k < 54; ++k) {
        // A_T = sqrt(kB T / F) and A_v = sqrt(hbar omega (v + 1/2) / F): their ratios.
        const double temperature = std::sqrt(vb.ForceConstant[k] / va.ForceConstant[k]);
        const double quantum = std::sqrt(va.Frequency[k] / vb.Frequency[k] * vb.ForceConstant[k] /
                                         va.ForceConstant[k]);
        within += std::fabs(temperature - 1.0) <= 0.01 && std::fabs(quantum - 1.0) <= 0.01;
        if (va.Frequency[k] >= 400.0f) {
            EXPECT_NEAR(temperature, 1.0, 0.015) << k << " " << va.Frequency[k];
            EXPECT_NEAR(quantum, 1.0, 0.015) << k << " " << va.Frequency[k];
        }
        EXPECT_NEAR(Length(va, k, 20), 1.0, 1e-3);
        EXPECT_NEAR(Length(vb, k, 20), 1.0, 1e-3);
    }
    EXPECT_GE(within, 49);
}

} // namespace
