// Q-Chem, Psi4, GAMESS-US and Firefly, and NWChem outputs: the type their banner shows, the
// last geometry they print, their vibrations in the common form, and damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "model/molecule.h"
#include "readers/filetype.h"
#include "readers/formats.h"
#include "readers/modes.h"
#include "readers/readvibr.h"
#include "readers/readxyz.h"

namespace {

const std::string Data = std::string(KELVANE_TEST_DATA) + "/";

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

double Length(const TVibration& v, int k) {
    const int n = v.Molecule ? v.Molecule->nAtoms : 0;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const TPoint& d = v.Displacement[static_cast<std::size_t>(k * n + i)];
        sum += static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y +
               static_cast<double>(d.z) * d.z;
    }
    return std::sqrt(sum);
}

std::string ListText(const TVibration& v, int k) {
    return std::string(v.ModeName[static_cast<std::size_t>(k)].data());
}

// Every fixture is water (O, H, H) at O (0, 0, 0.1173), H (0, +-0.7572, -0.4692) A after an
// earlier geometry, with three vibrations of 1601.2 (or 512.3i), 3651.4 and 3751.4 cm**-1 and
// IR intensities 70.1, 4.2 and 30 km/mol.
struct ProgramFile {
    const char* file;
    int type;
    float first;       // the first mode's frequency
    const char* name;  // its list line as read
    bool raman;        // Raman activities 0.9, 44.6, 20.3
    float reducedMass; // the first mode's, as printed or derived
};
const ProgramFile kFiles[] = {
    {"qchem_water_freq.out", InputQChemOutput, 1601.2f, "             1601.20", true, 1.08f},
    {"psi4_water_ts.out", InputPsi4Output, -512.3f, "        A1 -512.3000", false, 1.08f},
    {"gamess_water_ts.out", InputGamessOutput, -512.3f, "        A1   -512.30", false, 1.08f},
    {"firefly_water_raman.out", InputGamessOutput, -512.3f, "             -512.30", true, 1.08f},
    // NWChem prints no reduced mass: derived from the vector, it is the one printed elsewhere
    {"nwchem_water_freq.out", InputNWChemOutput, 1601.2f, "             1601.20", false, 1.08f},
};

TEST(Programs, TheBannerShowsTheType) {
    for (const ProgramFile& f : kFiles)
        EXPECT_EQ(inputTypeOfFile((Data + f.file).c_str()), f.type) << f.file;
    const struct {
        const char* text;
        int type;
    } cases[] = {
        {"job header\n                  Welcome to Q-Chem\n", InputQChemOutput},
        {"\n   Psi4: An Open-Source Ab Initio Electronic Structure Package\n", InputPsi4Output},
        {"          *         GAMESS VERSION = 20 APR 2017 (R1)          *\n", InputGamessOutput},
        {"          *      Firefly version 8.0.1, build number 8540      *\n", InputGamessOutput},
        {"   Northwest Computational Chemistry Package (NWChem) 6.5\n", InputNWChemOutput},
        // Firefly's banner names the GAMESS it stems from, without "="
        {"  *  PARTIALLY BASED ON  US GAMESS VERSION 6 JUN 1999, *\n", kNoInputType},
        {"Q-Chem is mentioned\n", kNoInputType},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        EXPECT_EQ(inputTypeOf(in), c.type) << c.text;
    }
}

TEST(Programs, TheLastGeometryInAngstrom) {
    for (const ProgramFile& f : kFiles) {
        TMolecule m;
        ReadReport report;
        ASSERT_EQ(ReadMolecule(f.type, m, (Data + f.file).c_str(), report), ReadSuccess)
            << f.file << ": " << report.text();
        ASSERT_EQ(m.nAtoms, 3) << f.file;
        const int elements[] = {8, 1, 1};
        const float y[] = {0.0f, 0.7572f, -0.7572f}, z[] = {0.1173f, -0.4692f, -0.4692f};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(m.Atoms[i].Element, elements[i]) << f.file;
            EXPECT_NEAR(m.Atoms[i].x, 0.0f, 1e-6) << f.file;
            // Psi4's last block is in bohr
            EXPECT_NEAR(m.Atoms[i].y, y[i], 2e-6) << f.file;
            EXPECT_NEAR(m.Atoms[i].z, z[i], 2e-6) << f.file;
        }
    }
}

TEST(Programs, TheVibrationsInTheCommonForm) {
    for (const ProgramFile& f : kFiles) {
        const std::string path = Data + f.file;
        TMolecule m;
        ASSERT_EQ(ReadMolecule(f.type, m, path.c_str()), ReadSuccess) << f.file;
        TVibration v;
        ReadReport report;
        ASSERT_EQ(ReadFrequencies(f.type, v, m, path.c_str(), report), ReadSuccess)
            << f.file << ": " << report.text();
        ASSERT_EQ(v.nModes, 3) << f.file;
        EXPECT_EQ(v.Molecule, &m);
        EXPECT_FLOAT_EQ(v.Frequency[0], f.first) << f.file;
        EXPECT_FLOAT_EQ(v.Frequency[1], 3651.4f) << f.file;
        EXPECT_FLOAT_EQ(v.Frequency[2], 3751.4f) << f.file;
        EXPECT_EQ(ListText(v, 0), f.name) << f.file;
        ASSERT_EQ(v.IRIntensity.size(), 3u) << f.file;
        // GAMESS prints Debye**2/(amu A**2)
        EXPECT_NEAR(v.IRIntensity[0], 70.1f, 0.01f) << f.file;
        EXPECT_NEAR(v.IRIntensity[2], 30.0f, 0.01f) << f.file;
        EXPECT_EQ(v.RamanActivity,
                  f.raman ? std::vector<float>({0.9f, 44.6f, 20.3f}) : std::vector<float>())
            << f.file;
        ASSERT_EQ(v.ReducedMass.size(), 3u);
        ASSERT_EQ(v.ForceConstant.size(), 3u);
        EXPECT_NEAR(v.ReducedMass[0], f.reducedMass, 0.01f) << f.file;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(Length(v, k), 1.0, 1e-3) << f.file << " " << k;
            // the force constant matches frequency and reduced mass, printed or derived
            EXPECT_NEAR(v.ForceConstant[k],
                        forceConstantOf(std::fabs(v.Frequency[k]), v.ReducedMass[k]),
                        0.002f * v.ForceConstant[k])
                << f.file << " " << k;
        }
        // The bend moves the hydrogens apart in y, towards +z: the vector's direction is kept.
        const TPoint& h1 = v.Displacement[1];
        EXPECT_LT(h1.y, -0.4f) << f.file;
        EXPECT_GT(h1.z, 0.5f) << f.file;
        EXPECT_NEAR(v.Displacement[3 * 2 + 1].y, v.Displacement[3 * 2 + 2].y, 1e-6) << f.file;
    }
}

// A file cut anywhere reads either as a whole or not at all: a geometry read from a cut file is
// one the file prints in full, and modes are all of them or none, with the line at fault for a
// block cut short.
TEST(Programs, ACutFileGivesNoPartialMoleculeOrModes) {
    for (const ProgramFile& f : kFiles) {
        const std::string text = ReadAll(Data + f.file);
        TMolecule whole;
        ASSERT_EQ(ReadMolecule(f.type, whole, (Data + f.file).c_str()), ReadSuccess);
        for (std::size_t cut = text.find('\n'); cut != std::string::npos;
             cut = text.find('\n', cut + 1)) {
            for (const std::size_t end : {cut, cut + 1}) {
                std::istringstream in(text.substr(0, end));
                TMolecule m;
                ReadReport report;
                const int code = readFormat(f.type, m, in, report);
                if (code != ReadSuccess) {
                    EXPECT_EQ(code, ReadBadFormat) << f.file << " at " << end;
                    EXPECT_EQ(m.nAtoms, 0) << f.file << " at " << end;
                    EXPECT_FALSE(report.Reason.empty());
                    continue;
                }
                ASSERT_EQ(m.nAtoms, 3) << f.file << " at " << end;
                std::istringstream again(text.substr(0, end));
                TVibration v;
                const int modes = readFormatModes(f.type, v, whole, again, report);
                if (modes == ReadSuccess)
                    EXPECT_EQ(v.nModes, 3) << f.file << " at " << end;
                else
                    EXPECT_EQ(v.nModes, 0) << f.file << " at " << end;
            }
        }
    }
}

// Damaged tables: the reason and the line at fault, and modes of another molecule refused.
TEST(Programs, DamagedTablesGiveTheReasonAndLine) {
    const struct {
        const char* file;
        int type;
        const char* from; // replaced, first occurrence
        const char* to;
        const char* reason;
        long line; // 0: no line to blame
    } cases[] = {
        {"qchem_water_freq.out", InputQChemOutput, " H          0.000 -0.430  0.560",
         " H          0.000 -0.4x0  0.560", "A damaged \"VIBRATIONAL ANALYSIS\" section", 44},
        {"qchem_water_freq.out", InputQChemOutput, " H          0.000  0.430  0.560",
         " TransDip   0.000  0.430  0.560", kOtherMolecule, 45},
        {"qchem_water_freq.out", InputQChemOutput, "      2  H         0.0000000000    0.7572",
         "      2  H         0.0000000000    0.75x2", "A damaged \"Coordinates (Angstroms)\" block",
         21},
        {"psi4_water_ts.out", InputPsi4Output, "512.3000i", "512.3000j",
         "A damaged \"Harmonic Vibrational Analysis\" section", 29},
        {"psi4_water_ts.out", InputPsi4Output, "      3   H                0.00  0.43",
         "      4   H                0.00  0.43",
         "A damaged \"Harmonic Vibrational Analysis\" section", 37},
        {"gamess_water_ts.out", InputGamessOutput, "MODES    1 TO    6", "MODES    1 TO    5",
         kOtherMolecule, 0},
        {"gamess_water_ts.out", InputGamessOutput, "  3   H           X", "  4   H           X",
         "A damaged \"NORMAL COORDINATE ANALYSIS\" section", 35},
        // a block without its column numbers
        {"qchem_water_freq.out", InputQChemOutput, " Mode:                 3",
         " Mode:", "A damaged \"VIBRATIONAL ANALYSIS\" section", 48},
        // the last block left out
        {"qchem_water_freq.out", InputQChemOutput, " Mode:                 3",
         " Mode end:", "The normal modes end before the molecule's last vibration", 0},
        // a symmetry row with fewer labels than columns (found by fuzzing)
        {"gamess_water_ts.out", InputGamessOutput, "SYMMETRY:              A1          A1",
         "SYMMETRY:              A1", "A damaged \"NORMAL COORDINATE ANALYSIS\" section", 25},
        {"firefly_water_raman.out", InputGamessOutput, " H           1.0   0.0000000000  -0.7572",
         " H           1.0   0.0000000000  -0.7572 1", "A damaged \"COORDINATES\" block", 16},
        {"nwchem_water_freq.out", InputNWChemOutput, " P.Frequency        -0.01",
         " P.Frequency        -0.01x",
         "A damaged \"NORMAL MODE EIGENVECTORS IN CARTESIAN COORDINATES\" table", 32},
    };
    for (const auto& c : cases) {
        std::string text = ReadAll(Data + c.file);
        const std::size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, std::string(c.from).size(), c.to);
        TMolecule m;
        ReadReport report;
        std::istringstream in(text);
        int code = readFormat(c.type, m, in, report);
        if (code == ReadSuccess) {
            // the geometry is whole: the modes are at fault
            std::istringstream again(text);
            TVibration v;
            code = readFormatModes(c.type, v, m, again, report);
            EXPECT_EQ(v.nModes, 0) << c.to;
        } else {
            EXPECT_EQ(m.nAtoms, 0) << c.to;
        }
        EXPECT_EQ(code, ReadBadFormat) << c.to;
        EXPECT_EQ(report.Reason, c.reason) << c.to;
        EXPECT_EQ(report.Line, c.line) << c.to;
    }
}

// The modes are read for the molecule shown only: another molecule's (other atoms, or the same
// count of other elements, as the mode table or the geometry before it names them) are refused.
TEST(Programs, ModesOfAnotherMoleculeAreRefused) {
    TMolecule water, ammonia;
    ASSERT_EQ(ReadMolecule(InputXYZ, water, (Data + "xyz_crlf_water.xyz").c_str()), ReadSuccess);
    ASSERT_TRUE(ammonia.allocate(4));
    const int16_t nh3[] = {7, 1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        ammonia.Atoms[i].Element = nh3[i];
        ammonia.Atoms[i].x = static_cast<float>(i);
        ammonia.Atoms[i].y = static_cast<float>(i * i);
    }
    TMolecule swapped = water; // H, O, H: the same count, other elements
    TMolecule atom;            // one atom has no vibrations
    ASSERT_TRUE(atom.allocate(1));
    atom.Atoms[0].Element = 8;
    std::swap(swapped.Atoms[0], swapped.Atoms[1]);
    for (const ProgramFile& f : kFiles) {
        for (const TMolecule* other : {&ammonia, &swapped, &atom}) {
            TVibration v;
            ReadReport report;
            EXPECT_EQ(ReadFrequencies(f.type, v, *other, (Data + f.file).c_str(), report),
                      ReadBadFormat)
                << f.file;
            EXPECT_EQ(v.nModes, 0) << f.file;
            EXPECT_EQ(report.Reason, kOtherMolecule) << f.file << " " << report.text();
        }
    }
    // A table for the one atom itself (found by fuzzing): no modes, not an empty success.
    std::istringstream in("  **  VIBRATIONAL ANALYSIS  **\n"
                          " Mode:                 1\n"
                          " Frequency:      1601.20\n"
                          "               X      Y      Z\n"
                          " O          0.000  0.000 -0.070\n"
                          " TransDip   0.000  0.000  0.080\n");
    TVibration v;
    ReadReport report;
    EXPECT_EQ(readFormatModes(InputQChemOutput, v, atom, in, report), ReadBadFormat);
    EXPECT_EQ(v.nModes, 0);
    EXPECT_EQ(report.Reason, kOtherMolecule);
}

// A table that lists a rotation-like mode beside the vibrations (Psi4 does when it does not
// project rotations): the mode of smallest absolute frequency is left out, whatever its place.
TEST(Programs, ARotationListedAmongTheModesIsLeftOut) {
    std::string text = ReadAll(Data + "psi4_water_ts.out");
    const std::size_t at = text.find("  ==> Thermochemistry Components <==");
    ASSERT_NE(at, std::string::npos);
    // no reduced mass or force constant: the rotation needs none
    text.insert(at, "  Vibration                       10         \n"
                    "  Freq [cm^-1]                   3.1000i      \n"
                    "  Irrep                           B1         \n"
                    "  IR activ [km/mol]              0.0000       \n"
                    "  ----------------------------------------------------------------\n"
                    "      1   O                0.30  0.00  0.00   \n"
                    "      2   H                0.60  0.00  0.00   \n"
                    "      3   H                0.60  0.00  0.00   \n\n");
    std::istringstream in(text);
    TMolecule m;
    ReadReport report;
    ASSERT_EQ(readFormat(InputPsi4Output, m, in, report), ReadSuccess);
    std::istringstream modes(text);
    TVibration v;
    EXPECT_EQ(readFormatModes(InputPsi4Output, v, m, modes, report), ReadSuccess) << report.text();
    ASSERT_EQ(v.nModes, 3);
    EXPECT_FLOAT_EQ(v.Frequency[0], -512.3f);
    EXPECT_FLOAT_EQ(v.Frequency[1], 3651.4f);
    EXPECT_FLOAT_EQ(v.Frequency[2], 3751.4f);
    ASSERT_EQ(v.ReducedMass.size(), 3u);
    EXPECT_FLOAT_EQ(v.ReducedMass[2], 1.076f); // as printed
    EXPECT_EQ(v.IRIntensity, std::vector<float>({70.1f, 4.2f, 30.0f}));
}

// The dev set's real outputs, when the machine has them: each reads with its atoms and modes.
TEST(Programs, TheDevSetReads) {
    const std::string dir = "/work/shared/realfiles/qc/";
    if (!std::filesystem::exists(dir))
        GTEST_SKIP() << "no dev set here";
    const struct {
        const char* file;
        int type, atoms, modes;
    } cases[] = {
        {"QChem5.1_dvb_gopt.out", InputQChemOutput, 20, 0},
        {"QChem5.4_dvb_ir.out", InputQChemOutput, 20, 54},
        {"QChem5.4_dvb_raman.out", InputQChemOutput, 20, 54},
        {"QChem5.1_water_ir_anharm.out", InputQChemOutput, 3, 3},
        {"Psi4-1.2.1_dvb_gopt_rhf.out", InputPsi4Output, 20, 0},
        {"Psi4-1.2.1_dvb_ir_rhf.out", InputPsi4Output, 20, 54},
        {"Psi4-1.7_dvb_ir_rks.out", InputPsi4Output, 20, 54},
        {"GAMESS-US2017_dvb_gopt_a.out", InputGamessOutput, 20, 0},
        {"GAMESS-US2018_dvb_ir.out", InputGamessOutput, 20, 54},
        {"Firefly8.0_dvb_raman.out", InputGamessOutput, 20, 54},
        {"NWChem6.0_dvb_gopt_ks.out", InputNWChemOutput, 20, 0},
        {"NWChem7.0_dvb_ir.out", InputNWChemOutput, 20, 54},
    };
    for (const auto& c : cases) {
        const std::string path = dir + c.file;
        if (!std::filesystem::exists(path))
            continue;
        EXPECT_EQ(inputTypeOfFile(path.c_str()), c.type) << c.file;
        TMolecule m;
        ReadReport report;
        ASSERT_EQ(ReadMolecule(c.type, m, path.c_str(), report), ReadSuccess)
            << c.file << ": " << report.text();
        EXPECT_EQ(m.nAtoms, c.atoms) << c.file;
        TVibration v;
        EXPECT_EQ(ReadFrequencies(c.type, v, m, path.c_str()),
                  c.modes ? ReadSuccess : ReadBadFormat)
            << c.file;
        EXPECT_EQ(v.nModes, c.modes) << c.file;
    }
}

// The divinylbenzene frequency jobs of the dev set, two programs at a time with the same method:
// Q-Chem 5.4 and Psi4 1.7 (B3LYP/STO-3G), GAMESS-US 2018 and NWChem 7.0 (RHF/STO-3G). The
// amplitudes from a temperature (sqrt(kB T / F)) and from a quantum number (sqrt(hbar omega
// (v + 1/2) / F)) agree mode by mode within 1 % but for a few modes whose shape the programs
// compute a little differently (the soft torsions and one ring mode, reduced masses 2 to 4 %
// apart): none from 400 cm**-1 up is more than 2.5 % apart.
TEST(Programs, DivinylbenzeneAmplitudesAgreeAcrossPrograms) {
    const std::string dir = "/work/shared/realfiles/qc/";
    const struct {
        const char* a;
        int typeA;
        const char* b;
        int typeB;
        int within; // modes within 1 %
    } pairs[] = {
        {"QChem5.4_dvb_ir.out", InputQChemOutput, "Psi4-1.7_dvb_ir_rks.out", InputPsi4Output, 51},
        {"GAMESS-US2018_dvb_ir.out", InputGamessOutput, "NWChem7.0_dvb_ir.out", InputNWChemOutput,
         47},
    };
    for (const auto& p : pairs) {
        const std::string a = dir + p.a, b = dir + p.b;
        if (!std::filesystem::exists(a) || !std::filesystem::exists(b))
            GTEST_SKIP() << "no dev set here";
        TMolecule ma, mb;
        TVibration va, vb;
        ASSERT_EQ(ReadMolecule(p.typeA, ma, a.c_str()), ReadSuccess);
        ASSERT_EQ(ReadFrequencies(p.typeA, va, ma, a.c_str()), ReadSuccess);
        ASSERT_EQ(ReadMolecule(p.typeB, mb, b.c_str()), ReadSuccess);
        ASSERT_EQ(ReadFrequencies(p.typeB, vb, mb, b.c_str()), ReadSuccess);
        ASSERT_EQ(va.nModes, 54);
        ASSERT_EQ(vb.nModes, 54);
        int within = 0;
        for (int k = 0; k < 54; ++k) {
            const double temperature = std::sqrt(vb.ForceConstant[k] / va.ForceConstant[k]);
            const double quantum = std::sqrt(va.Frequency[k] / vb.Frequency[k] *
                                             vb.ForceConstant[k] / va.ForceConstant[k]);
            within += std::fabs(temperature - 1.0) <= 0.01 && std::fabs(quantum - 1.0) <= 0.01;
            if (va.Frequency[k] >= 400.0f) {
                EXPECT_NEAR(temperature, 1.0, 0.025) << p.a << " " << k;
                EXPECT_NEAR(quantum, 1.0, 0.025) << p.a << " " << k;
            }
            EXPECT_NEAR(Length(va, k), 1.0, 1e-3);
            EXPECT_NEAR(Length(vb, k), 1.0, 1e-3);
        }
        EXPECT_GE(within, p.within) << p.a << " " << p.b;
    }
}

} // namespace
