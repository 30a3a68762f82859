// Reader dispatch, gzip-compressed files, and the example files shipped with the program.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "model/molecule.h"
#include "readers/filetype.h"
#include "readers/input.h"
#include "readers/readvibr.h"
#include "readers/readxyz.h"

namespace {

const std::string Data = KELVANE_TEST_DATA;
const std::string Examples = std::string(KELVANE_SOURCE_DIR) + "/examples";

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string WriteTemp(const std::string& name, const std::string& bytes) {
    const std::string path = testing::TempDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// text as one gzip member, as the gzip program writes it.
std::string Gzip(const std::string& text) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY),
              Z_OK);
    std::string out(deflateBound(&z, text.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A molecule that a failed open must keep.
void loadWater(TMolecule& m) {
    ASSERT_EQ(ReadMolecule(InputXYZ, m, (Data + "/xyz_crlf_water.xyz").c_str()), ReadSuccess);
    m.GenerateBonds();
    ASSERT_EQ(m.nAtoms, 3);
}

TEST(ReadMolecule, FileThatCannotBeOpenedKeepsTheMoleculeAndSaysWhy) {
    TMolecule m;
    loadWater(m);
    const int bonds = m.nBonds;
    // A folder, and a device that would never end, are no files to read.
    const struct Case {
        std::string name;
        const char* reason;
    } cases[] = {
        {Data + "/no-such-file.xyz", "No such file or directory"},
        {Data + "/xyz_crlf_water.xyz/water.xyz", "Not a directory"},
        {Data, "Is a directory"},
        {std::string(), "No such file or directory"},
        {"/dev/zero", "Not a regular file"},
    };
    for (const Case& c : cases) {
        ReadReport report;
        EXPECT_EQ(ReadMolecule(InputXYZ, m, c.name.c_str(), report), ReadCannotOpen) << c.name;
        EXPECT_EQ(report.text(), c.reason) << c.name;
        EXPECT_EQ(m.nAtoms, 3);
        EXPECT_EQ(m.Atoms.size(), 3u);
        EXPECT_EQ(m.nBonds, bonds);
        EXPECT_EQ(m.Atoms[0].Element, 8);
    }
    EXPECT_EQ(ReadMolecule(InputXYZ, m, nullptr), ReadCannotOpen);
    EXPECT_EQ(m.nAtoms, 3);
}

TEST(ReadMolecule, AFileWithoutReadPermissionGivesTheSystemsReason) {
    const std::string name = testing::TempDir() + "/unreadable.xyz";
    std::ofstream(name) << "1\nt\nC 0 0 0\n";
    std::filesystem::permissions(name, std::filesystem::perms::none);
    if (std::ifstream(name).is_open()) {
        std::filesystem::remove(name);
        GTEST_SKIP() << "this user reads files without permission";
    }
    TMolecule m;
    ReadReport report;
    EXPECT_EQ(ReadMolecule(InputXYZ, m, name.c_str(), report), ReadCannotOpen);
    EXPECT_EQ(report.text(), "Permission denied");
    std::filesystem::remove(name);
}

TEST(ReadMolecule, AFailedReadLeavesTheMoleculeAsItWas) {
    const std::string water = Data + "/xyz_crlf_water.xyz";
    // Water saved as UTF-16 without a byte-order mark: every other byte is NUL.
    std::string utf16;
    for (char c : ReadAll(water)) {
        utf16 += c;
        utf16 += '\0';
    }
    const std::string utf16Water = WriteTemp("utf16-water.xyz", utf16);
    const char nulText[] = "1\nt\nC 0\0 0 0\n";
    const std::string nulLater =
        WriteTemp("nul-line-3.xyz", std::string(nulText, sizeof nulText - 1));
    const std::string noTable = "No geometry table (\"Standard orientation:\", \"Input "
                                "orientation:\" or \"Z-Matrix orientation:\")";
    struct Case {
        int type;
        std::string file;
        int code;
        std::string reason;
    } cases[] = {
        {InputTypeCount, water, ReadBadFormat,
         "Unknown input type " + std::to_string(InputTypeCount)},
        {-1, water, ReadBadFormat, "Unknown input type -1"},
        {InputPDB, water, ReadNoMaster, "No \"ATOM\" or \"HETATM\" records"},
        {InputGaussianOutput, water, ReadBadFormat, noTable},
        {InputXYZ, utf16Water, ReadBadFormat, "The file is not text: it holds NUL bytes (line 1)"},
        {InputPDB, utf16Water, ReadBadFormat, "The file is not text: it holds NUL bytes (line 1)"},
        {InputXYZ, nulLater, ReadBadFormat, "The file is not text: it holds NUL bytes (line 3)"},
    };
    for (const Case& c : cases) {
        TMolecule m;
        loadWater(m);
        const TAtom first = m.Atoms[0];
        ReadReport report;
        EXPECT_EQ(ReadMolecule(c.type, m, c.file.c_str(), report), c.code) << c.reason;
        EXPECT_EQ(report.text(), c.reason);
        EXPECT_EQ(m.nAtoms, 3) << c.reason;
        ASSERT_EQ(m.Atoms.size(), 3u) << c.reason;
        EXPECT_EQ(m.nBonds, 2) << c.reason;
        EXPECT_EQ(m.Bonds.size(), 2u) << c.reason;
        EXPECT_EQ(m.Atoms[0].Element, first.Element) << c.reason;
        EXPECT_EQ(m.Atoms[0].z, first.z) << c.reason;
    }
}

TEST(ReadMolecule, ASuccessReplacesTheMoleculeAndReportsNothing) {
    TMolecule m;
    loadWater(m);
    ReadReport report;
    report.fail(ReadBadFormat, "left from before", 7);
    ASSERT_EQ(ReadMolecule(InputPDB, m, (Examples + "/tripeptide.ent").c_str(), report),
              ReadSuccess);
    EXPECT_EQ(m.nAtoms, 18);
    EXPECT_EQ(m.nBonds, 0);
    EXPECT_EQ(report.text(), "");
    EXPECT_EQ(report.Line, 0);
}

TEST(ReadMolecule, ExampleFilesLoad) {
    struct Case {
        const char* file;
        int type;
        int atoms;
        int firstElement;
    } cases[] = {
        {"water.xyz", InputXYZ, 3, 8},
        {"benzene.xyz", InputXYZ, 12, 6},
        {"tripeptide.ent", InputPDB, 18, 7},
        {"formaldehyde-opt.out", InputGaussianOutput, 4, 6},
    };
    for (const Case& c : cases) {
        TMolecule m;
        EXPECT_EQ(ReadMolecule(c.type, m, (Examples + "/" + c.file).c_str()), ReadSuccess)
            << c.file;
        EXPECT_EQ(m.nAtoms, c.atoms) << c.file;
        ASSERT_EQ(m.Atoms.size(), static_cast<size_t>(c.atoms)) << c.file;
        EXPECT_EQ(m.Atoms[0].Element, c.firstElement) << c.file;
    }
}

TEST(ReadMolecule, OptimisationOutputGivesTheFinalGeometry) {
    TMolecule m;
    ASSERT_EQ(ReadMolecule(InputGaussianOutput, m, (Examples + "/formaldehyde-opt.out").c_str()),
              ReadSuccess);
    const int elements[] = {6, 8, 1, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m.Atoms[i].Element, elements[i]);
    // The last table has C=O 1.1884 A.
    EXPECT_NEAR(m.Atoms[1].z - m.Atoms[0].z, 1.1884, 1e-5);
}

TEST(ReadMolecule, AByteOrderMarkAtTheStartIsSkipped) {
    // Editors on some systems save text with a UTF-8 byte-order mark in front.
    struct Case {
        const char* file;
        int type;
        int atoms;
        int firstElement;
    } cases[] = {
        {"xyz_crlf_water.xyz", InputXYZ, 3, 8},
        {"pdb_no_master.pdb", InputPDB, 8, 7},
        {"pdb_nmr_models.pdb", InputPDB, 3, 8},
        {"g16_water_freq.log", InputGaussianOutput, 3, 8},
        {"g16_water_g98.log", InputGaussianOutput, 3, 8},
        {"vib_water.out", InputGaussianOutput, 3, 8},
    };
    for (const Case& c : cases) {
        std::ifstream in(Data + "/" + c.file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        const std::string marked = testing::TempDir() + "/bom-" + c.file;
        std::ofstream(marked, std::ios::binary) << "\xEF\xBB\xBF" << text;
        TMolecule m;
        ASSERT_EQ(ReadMolecule(c.type, m, marked.c_str()), ReadSuccess) << c.file;
        EXPECT_EQ(m.nAtoms, c.atoms) << c.file;
        EXPECT_EQ(m.Atoms[0].Element, c.firstElement) << c.file;
        if (c.type == InputGaussianOutput) {
            TVibration v;
            EXPECT_EQ(ReadFrequencies(c.type, v, m, marked.c_str()), ReadSuccess) << c.file;
            EXPECT_EQ(v.nModes, 3) << c.file;
        }
    }
}

// Every type opens compressed as it opens plain: known by the gzip bytes, not by the name, with
// the same atoms and, where the file has them, the same modes. A file of two members (cat a.gz
// b.gz) reads as the two texts one after the other.
TEST(ReadMolecule, GzipCompressedFilesReadAsTheirContent) {
    const char* const files[] = {
        "xyz_crlf_water.xyz",
        "pdb_nmr_models.pdb",
        "pdb_conect_iron_water.pdb",
        "g16_water_freq.log",
        "orca6_water_freq.out",
        "orca_water.hess",
        "g16_water.fchk",
        "water.molden",
        "qchem_water_freq.out",
        "psi4_water_ts.out",
        "gamess_water_ts.out",
        "nwchem_water_freq.out",
        "mol_v3000_ethene.mol",
        "mol2_water_formaldehyde.mol2",
        "tinker_chloromethane.txyz",
        "mmcif_altloc_models.cif",
    };
    for (const char* file : files) {
        const std::string plain = Data + "/" + file;
        const std::string text = ReadAll(plain);
        const std::string half = text.substr(0, text.size() / 2);
        for (const std::string& bytes : {Gzip(text), Gzip(half) + Gzip(text.substr(half.size()))}) {
            const std::string packed = WriteTemp(std::string("packed-") + file, bytes);
            const int type = inputTypeOfFile(plain.c_str());
            ASSERT_NE(type, kNoInputType) << file;
            EXPECT_EQ(inputTypeOfFile(packed.c_str()), type) << file;
            TMolecule expected, m;
            ReadReport report;
            ASSERT_EQ(ReadMolecule(type, expected, plain.c_str()), ReadSuccess) << file;
            ASSERT_EQ(ReadMolecule(type, m, packed.c_str(), report), ReadSuccess)
                << file << ": " << report.text();
            ASSERT_EQ(m.nAtoms, expected.nAtoms) << file;
            EXPECT_EQ(m.nBonds, expected.nBonds) << file;
            for (int i = 0; i < m.nAtoms; ++i) {
                EXPECT_EQ(m.Atoms[i].Element, expected.Atoms[i].Element) << file << " " << i;
                EXPECT_EQ(m.Atoms[i].x, expected.Atoms[i].x) << file << " " << i;
                EXPECT_EQ(m.Atoms[i].z, expected.Atoms[i].z) << file << " " << i;
            }
            TVibration modes, packedModes;
            const int code = ReadFrequencies(type, modes, expected, plain.c_str());
            EXPECT_EQ(ReadFrequencies(type, packedModes, m, packed.c_str()), code) << file;
            EXPECT_EQ(packedModes.nModes, modes.nModes) << file;
            if (modes.nModes > 0) {
                EXPECT_EQ(packedModes.Frequency, modes.Frequency) << file;
            }
        }
    }
}

// Compressed data that is corrupt, cut short or decompresses past the bound fails with its
// reason, whatever the reader made of the text before; the molecule and modes shown stay.
TEST(ReadMolecule, BrokenGzipDataSaysWhyAndKeepsTheMolecule) {
    const std::string text = ReadAll(Data + "/g16_water_freq.log");
    const std::string packed = Gzip(text);
    std::string corrupt = packed;
    for (std::size_t i = packed.size() / 2; i < packed.size() / 2 + 16; ++i)
        corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);
    std::string badCheck = packed;
    badCheck[packed.size() - 8] = static_cast<char>(badCheck[packed.size() - 8] ^ 1);
    const struct Case {
        const char* name;
        std::string bytes;
        std::uint64_t limit;
        std::string reason;
    } cases[] = {
        {"cut short", packed.substr(0, packed.size() / 2), 0,
         "The compressed file is cut short: its gzip data ends early"},
        {"cut in its header", packed.substr(0, 6), 0,
         "The compressed file is cut short: its gzip data ends early"},
        {"corrupt", corrupt, 0, "The compressed file is corrupt: "},
        {"wrong check sum", badCheck, 0, "The compressed file is corrupt: incorrect data check"},
        {"a bomb", Gzip(std::string(3 << 20, 'A')), 1 << 20,
         "The compressed file decompresses to more than 1 MB"},
    };
    for (const Case& c : cases) {
        const std::string path = WriteTemp("broken.log.gz", c.bytes);
        InputFile::setInflateLimit(c.limit);
        TMolecule m;
        loadWater(m);
        TVibration modes;
        ASSERT_EQ(
            ReadFrequencies(InputGaussianOutput, modes, m, (Data + "/xyz_crlf_water.xyz").c_str()),
            ReadBadFormat);
        ReadReport report;
        EXPECT_EQ(ReadMolecule(InputGaussianOutput, m, path.c_str(), report), ReadBadFormat)
            << c.name;
        EXPECT_EQ(report.text().substr(0, c.reason.size()), c.reason) << c.name;
        EXPECT_EQ(m.nAtoms, 3) << c.name;
        EXPECT_EQ(m.Atoms[0].Element, 8) << c.name;
        EXPECT_EQ(ReadFrequencies(InputGaussianOutput, modes, m, path.c_str(), report),
                  ReadBadFormat)
            << c.name;
        EXPECT_EQ(report.text().substr(0, c.reason.size()), c.reason) << c.name;
        EXPECT_EQ(modes.nModes, 0) << c.name;
    }
    InputFile::setInflateLimit(0);
}

// A read on a thread whose control is cancelled ends at the next block with ReadCancelled and
// leaves the molecule as it was; the control counts the bytes of the file read.
TEST(ReadMolecule, ACancelledReadGivesItsOwnCodeAndKeepsTheMolecule) {
    std::string text = "20000\nmany atoms\n";
    for (int i = 0; i < 20000; ++i)
        text += "C " + std::to_string(i) + ".0 0.0 0.0\n";
    const std::string plain = WriteTemp("many.xyz", text);
    const std::string packed = WriteTemp("many.xyz.gz", Gzip(text));
    for (const std::string& path : {plain, packed}) {
        TMolecule m;
        loadWater(m);
        {
            ReadControl control;
            ReadControlScope scope(control);
            ReadReport report;
            ASSERT_EQ(ReadMolecule(InputXYZ, m, path.c_str(), report), ReadSuccess);
            EXPECT_EQ(control.Done.load(), std::filesystem::file_size(path)) << path;
            EXPECT_EQ(m.nAtoms, 20000);
        }
        loadWater(m);
        ReadControl control;
        control.Cancel = true;
        ReadControlScope scope(control);
        ReadReport report;
        EXPECT_EQ(ReadMolecule(InputXYZ, m, path.c_str(), report), ReadCancelled) << path;
        EXPECT_EQ(report.text(), "The read was cancelled");
        EXPECT_EQ(m.nAtoms, 3);
    }
}

} // namespace
