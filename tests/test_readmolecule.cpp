// Reader dispatch, gzip-compressed files, and the example files shipped with the program.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "model/chemistr.h"
#include "model/frames.h"
#include "model/molecule.h"
#include "readers/filetype.h"
#include "readers/input.h"
#include "readers/readvibr.h"
#include "readers/readxyz.h"
#include "readers/trajectory.h"
#include "support/readers.h"

namespace {

// Files are written to the test folder or taken from the fixtures, read through ReadMolecule and
// ReadFrequencies, and compared with what a caller should then hold. The first half covers
// failure: the molecule shown must survive, with the reason and line in the report, for plain,
// compressed and cancelled reads alike. The second half uses the ReadMolecule overload that also
// fills a TFrames, and checks the frames, their energies and the frame that opens. Some state
// outlives a single test: the bond factor and the decompression limit are static, and files of the
// same name in the temporary folder are overwritten.
const std::string Data = KELVANE_TEST_DATA;
const std::string Examples = std::string(KELVANE_SOURCE_DIR) + "/examples";

// Binary mode keeps carriage returns and NUL bytes as they are in the file, which the line-end and
// UTF-16 cases need. A file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string WriteTemp(const std::string& name, const std::string& bytes) {
    const std::string path = testing::TempDir() + "/" + name;
    // The unnamed stream is destroyed at the end of this statement, so the bytes are written out
    // and the file closed before the path is returned to a reader.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// text as one gzip member, as the gzip program writes it.
std::string Gzip(const std::string& text) {
    z_stream z{};
    // The 15 asks for the largest window, 32 KB, and the added 16 makes zlib write a gzip header
    // and trailer in place of its own.
    EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY),
              Z_OK);
    // The output must hold the whole result, because deflate is called just once with Z_FINISH and
    // anything but Z_STREAM_END counts as a failure.
    std::string out(deflateBound(&z, text.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // Cutting the buffer to the bytes produced matters to the callers: they join members end to
    // end and reach the check sum by counting back from the end.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A molecule that a failed open must keep.
void loadWater(TMolecule& m) {
    // A failed ASSERT returns from this helper only, not from the test that called it, so the test
    // would go on with whatever the molecule holds.
    ASSERT_EQ(ReadMolecule(InputXYZ, m, (Data + "/xyz_crlf_water.xyz").c_str()), ReadSuccess);
    // The settings' factor, which no earlier test need have set: water's two bonds.
    const ChemistryInfo radii;
    // The factor is a static member, so this value stays set for the tests that run afterwards in
    // the same process.
    ChemistryInfo::BondFudge = 1.12f;
    m.GenerateBonds();
    ASSERT_EQ(m.nAtoms, 3);
}

TEST(ReadMolecule, FileThatCannotBeOpenedKeepsTheMoleculeAndSaysWhy) {
    TMolecule m;
    loadWater(m);
    const int bonds = m.nBonds;
    // A folder, and a device that would never end, are no files to read.
    const struct Case {
        // The second path uses a file as if it were a folder. The empty name reaches the system as
        // it is and gets the same reason as a missing file.
        std::string name;
        const char* reason;
    } cases[] = {
        {Data + "/no-such-file.xyz", "No such file or directory"},
        {Data + "/xyz_crlf_water.xyz/water.xyz", "Not a directory"},
        {Data, "Is a directory"},
        {std::string(), "No such file or directory"},
        {"/dev/zero", "Not a regular file"},
    };
    // The molecule is loaded once, before the loop, so each case also has to preserve it for the
    // next one.
    for (const Case& c : cases) {
        ReadReport report;
        EXPECT_EQ(ReadMolecule(InputXYZ, m, c.name.c_str(), report), ReadCannotOpen) << c.name;
        EXPECT_EQ(report.text(), c.reason) << c.name;
        EXPECT_EQ(m.nAtoms, 3);
        EXPECT_EQ(m.Atoms.size(), 3u);
        EXPECT_EQ(m.nBonds, bonds);
        EXPECT_EQ(m.Atoms[0].Element, 8);
    }
    // A null name is answered with the same code as a file that cannot be opened, and the molecule
    // is kept here too.
    EXPECT_EQ(ReadMolecule(InputXYZ, m, nullptr), ReadCannotOpen);
    EXPECT_EQ(m.nAtoms, 3);
}

TEST(ReadMolecule, AFileWithoutReadPermissionGivesTheSystemsReason) {
    const std::string name = testing::TempDir() + "/unreadable.xyz";
    std::ofstream(name) << "1\nt\nC 0 0 0\n";
    std::filesystem::permissions(name, std::filesystem::perms::none);
    // A privileged user such as root can open the file whatever its permissions, and then the
    // failure under test cannot be produced.
    if (std::ifstream(name).is_open()) {
        std::filesystem::remove(name);
        GTEST_SKIP() << "this user reads files without permission";
    }
    TMolecule m;
    ReadReport report;
    EXPECT_EQ(ReadMolecule(InputXYZ, m, name.c_str(), report), ReadCannotOpen);
    EXPECT_EQ(report.text(), "Permission denied");
    // The file is taken away because it has no permissions left: an ordinary user running the test
    // again could not open it for writing.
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
    // The cases fail at different stages: a type outside the known range on either side, a reader
    // that finds none of its records in an XYZ file, and text refused for its NUL bytes. The NUL
    // message is the same for both readers tried.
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
        // Each case starts from a newly loaded water with its two bonds, so atoms and bonds are
        // both shown to survive the failure.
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
    // The counts and first elements are those of the example files in the source tree, so editing
    // an example means updating its row here.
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
        // Left in place, these three bytes would stand directly before the atom count of the XYZ
        // file or the first record name of a PDB file, and the first line would not read as it
        // should.
        std::ofstream(marked, std::ios::binary) << "\xEF\xBB\xBF" << text;
        TMolecule m;
        ASSERT_EQ(ReadMolecule(c.type, m, marked.c_str()), ReadSuccess) << c.file;
        EXPECT_EQ(m.nAtoms, c.atoms) << c.file;
        EXPECT_EQ(m.Atoms[0].Element, c.firstElement) << c.file;
        // ReadFrequencies opens the file again by itself, so it has to pass over the mark
        // independently of the geometry read.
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
        // The split falls wherever the middle byte is, possibly inside a line or a number, so the
        // two members must be joined without a gap or an added line end.
        const std::string half = text.substr(0, text.size() / 2);
        for (const std::string& bytes : {Gzip(text), Gzip(half) + Gzip(text.substr(half.size()))}) {
            // The packed copy keeps the original name behind a prefix and gets no .gz ending, so
            // only its first bytes can show that it is compressed.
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
                // Coordinates are compared exactly, not within a tolerance, because the same text
                // must give the same floats.
                EXPECT_EQ(m.Atoms[i].Element, expected.Atoms[i].Element) << file << " " << i;
                EXPECT_EQ(m.Atoms[i].x, expected.Atoms[i].x) << file << " " << i;
                EXPECT_EQ(m.Atoms[i].z, expected.Atoms[i].z) << file << " " << i;
            }
            TVibration modes, packedModes;
            // Several of these files have no modes, and reading them may then fail. The plain
            // file's code is therefore the expected one, whatever it is, and frequencies are
            // compared only where modes were read.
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
    // Exclusive-or with a nonzero value is sure to change each of the 16 bytes, whatever it was
    // before.
    for (std::size_t i = packed.size() / 2; i < packed.size() / 2 + 16; ++i)
        corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);
    std::string badCheck = packed;
    // A gzip member ends with a four-byte check sum and a four-byte length, so the eighth byte
    // from the end belongs to the check sum. The data itself is intact, and the error shows only
    // once all of it has been decompressed.
    badCheck[packed.size() - 8] = static_cast<char>(badCheck[packed.size() - 8] ^ 1);
    const struct Case {
        const char* name;
        std::string bytes;
        // The bound is in bytes: the last case expands to 3,145,728 bytes against 1,048,576. A 0
        // here does not forbid all output, since the case with the wrong check sum still
        // decompresses to its end under it.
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
        // Only the beginning is compared, because the "corrupt" case gives no more than the fixed
        // part of the message; the rest is the decompressor's own wording.
        EXPECT_EQ(report.text().substr(0, c.reason.size()), c.reason) << c.name;
        EXPECT_EQ(m.nAtoms, 3) << c.name;
        EXPECT_EQ(m.Atoms[0].Element, 8) << c.name;
        // The modes are read from the same broken file by a separate call, which must report the
        // decompression failure itself and not a missing frequency section.
        EXPECT_EQ(ReadFrequencies(InputGaussianOutput, modes, m, path.c_str(), report),
                  ReadBadFormat)
            << c.name;
        EXPECT_EQ(report.text().substr(0, c.reason.size()), c.reason) << c.name;
        EXPECT_EQ(modes.nModes, 0) << c.name;
    }
    // The limit is static and would carry over into later tests, so it is put back to 0 here.
    InputFile::setInflateLimit(0);
}

// A read on a thread whose control is cancelled ends at the next block with ReadCancelled and
// leaves the molecule as it was; the control counts the bytes of the file read.
TEST(ReadMolecule, ACancelledReadGivesItsOwnCodeAndKeepsTheMolecule) {
    // The plain file comes to 348,907 bytes: 17 for the two heading lines and 13 plus the digits
    // of i for each atom line.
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
            // The scope ties the control to this thread for as long as it lives. It is declared
            // after the control and so destroyed before it, and the inner block ends it before the
            // second control is set up.
            ReadControlScope scope(control);
            ReadReport report;
            ASSERT_EQ(ReadMolecule(InputXYZ, m, path.c_str(), report), ReadSuccess);
            // For the packed file this is its compressed size, not the length of the text, so the
            // count can be set against the file size to show progress.
            EXPECT_EQ(control.Done.load(), std::filesystem::file_size(path)) << path;
            EXPECT_EQ(m.nAtoms, 20000);
        }
        loadWater(m);
        ReadControl control;
        // The flag is set before the read starts, so the outcome does not depend on timing between
        // threads.
        control.Cancel = true;
        ReadControlScope scope(control);
        ReadReport report;
        EXPECT_EQ(ReadMolecule(InputXYZ, m, path.c_str(), report), ReadCancelled) << path;
        EXPECT_EQ(report.text(), "The read was cancelled");
        EXPECT_EQ(m.nAtoms, 3);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Every structure of a file as frames.

namespace {

// The results of one read are kept together; the code starts at -1 so that a read that never ran
// is not taken for a result.
struct FramesRead {
    int code = -1;
    TMolecule molecule;
    TFrames frames;
    ReadReport report;
};

// The type is given by the caller, not found from the content. The name only has to be a usable
// file name; a second call with the same name overwrites the first file.
FramesRead readFrames(int type, const std::string& name, const std::string& text) {
    FramesRead r;
    const std::string path = WriteTemp(name, text);
    r.code = ReadMolecule(type, r.molecule, path.c_str(), r.report, r.frames);
    return r;
}

// Frame k holds the molecule's positions.
void expectFrameIsMolecule(const TFrames& frames, int32_t k, const TMolecule& m) {
    // The count is checked with ASSERT so that the loop below never asks for a position past the
    // end of a shorter frame.
    ASSERT_EQ(frames.atomCount(k), m.nAtoms);
    for (int32_t a = 0; a < m.nAtoms; ++a) {
        EXPECT_EQ(frames.position(k, a).x, m.Atoms[static_cast<std::size_t>(a)].x) << a;
        EXPECT_EQ(frames.position(k, a).z, m.Atoms[static_cast<std::size_t>(a)].z) << a;
    }
}

// Atom a sits at height z + a. All hydrogens share the same x and y, so z alone tells the atoms
// and, through its start value, the frames apart.
std::string xyzFrame(const std::string& comment, int atoms, float z) {
    std::string s = std::to_string(atoms) + "\n" + comment + "\n";
    for (int a = 0; a < atoms; ++a)
        s += (a == 0 ? "O 0 0 " : "H 0 0.76 ") + std::to_string(z + static_cast<float>(a)) + "\n";
    return s;
}

// A Gaussian geometry table of the current layout: water with its oxygen at z.
std::string gaussianTable(const char* title, double z) {
    const std::string rule = " " + std::string(69, '-') + "\n";
    char atoms[256];
    // Only the oxygen's height varies, so position(k, 0).z identifies the step a frame came from.
    // Three rows of 71 characters fit the 256-byte buffer.
    std::snprintf(atoms, sizeof atoms,
                  "      1          8           0        0.000000    0.000000    %.6f\n"
                  "      2          1           0        0.000000    0.793769   -0.496129\n"
                  "      3          1           0        0.000000   -0.793769   -0.496129\n",
                  z);
    return std::string(title) + "\n" + rule +
           " Center     Atomic      Atomic             Coordinates (Angstroms)\n"
           " Number     Number       Type             X           Y           Z\n" +
           rule + atoms + rule;
}

const char* const kStandard = "                         Standard orientation:";
const char* const kInput = "                          Input orientation:";

std::string scfDone(double e) {
    char line[80];
    // Nine decimals are printed, as many as the energies compared below have, so the value read
    // back is the same double and can be tested for equality.
    std::snprintf(line, sizeof line, " SCF Done:  E(RB3LYP) =  %.9f     A.U. after   10 cycles\n",
                  e);
    return line;
}

} // namespace

TEST(ReadFrames, XyzCommentLinesGiveTheirEnergy) {
    // The key may be "E" or "energy" in either case, followed by "=", ":" or a blank, and may
    // stand after other fields. A number alone also counts. A longer word such as "Etot" is no
    // key, and a key without a number after it gives no energy.
    struct Case {
        const char* comment;
        bool has;
        double energy;
    } cases[] = {
        {"E=-76.4", true, -76.4},
        {"energy: -76.41", true, -76.41},
        {"Energy -76.42", true, -76.42},
        {"  -76.4089456123  ", true, -76.4089456123},
        {"ENERGY=-1.5e2", true, -150.0},
        {"i =        3, E =      -76.25", true, -76.25},
        {"Lattice=\"1 0 0 0 1 0 0 0 1\" energy=-12.5 pbc=\"F F F\"", true, -12.5},
        {" energy: -5.070544440612 gnorm: 0.000314 xtb: 6.6.1", true, -5.070544440612},
        {"water molecule", false, 0.0},
        {"E. coli, frame 3", false, 0.0},
        {"Etot=-5.0", false, 0.0},
        {"energy unknown", false, 0.0},
        {"", false, 0.0},
    };
    for (const Case& c : cases) {
        double e = 0.0;
        EXPECT_EQ(xyzCommentEnergy(c.comment, e), c.has) << c.comment;
        if (c.has) {
            EXPECT_EQ(e, c.energy) << c.comment;
        }
    }
}

TEST(ReadFrames, AnXyzTrajectoryGivesEveryBlockWithItsOwnCount) {
    // The middle block has a different atom count and the last one follows a blank line, so
    // neither may break the sequence. The second comment holds no energy, and its frame must say
    // so rather than take over a neighbour's.
    const std::string text = xyzFrame("E=-76.4", 3, 0.1f) +
                             xyzFrame("water and one more", 4, 0.2f) + "\n" +
                             xyzFrame("energy: -76.5", 3, 0.3f);
    FramesRead r = readFrames(InputXYZ, "traj.xyz", text);
    ASSERT_EQ(r.code, ReadSuccess) << r.report.text();
    ASSERT_EQ(r.frames.count(), 3);
    // An XYZ trajectory opens at its first structure, while the program outputs tested below open
    // at their last.
    EXPECT_EQ(r.frames.Opening, 0);
    EXPECT_EQ(r.frames.atomCount(1), 4);
    EXPECT_EQ(r.frames.energy(0), -76.4);
    EXPECT_FALSE(r.frames.hasEnergy(1));
    EXPECT_EQ(r.frames.energy(2), -76.5);
    EXPECT_EQ(r.frames.Note, "");
    // The structure shown is what ReadXYZ reads: the first block, its title the first comment.
    expectFrameIsMolecule(r.frames, 0, r.molecule);
    EXPECT_STREQ(r.molecule.Title, "E=-76.4");
    EXPECT_FLOAT_EQ(r.frames.position(2, 0).z, 0.3f);
}

TEST(ReadFrames, FramesTakeTwelveBytesAnAtomAndLittleMore) {
    // 1,100 frames of 5 atoms, the last one an atom fewer: after the read no room is held
    // ahead, so the frames take 12 bytes an atom, the frame records and two runs' atoms.
    std::string text;
    for (int k = 0; k < 1100; ++k)
        text += xyzFrame("E=-1", k == 1099 ? 4 : 5, 0.001f * static_cast<float>(k));
    FramesRead r = readFrames(InputXYZ, "many.xyz", text);
    ASSERT_EQ(r.code, ReadSuccess) << r.report.text();
    ASSERT_EQ(r.frames.count(), 1100);
    // Three floats make 12 bytes, and 1,099 frames of 5 atoms plus one of 4 are 5,499 atoms, so
    // the positions alone take 65,988 bytes. The upper bound adds 32 bytes a frame and 2,048 in
    // all, which gives 103,236.
    const std::size_t positions = 12 * (1099 * 5 + 4);
    EXPECT_GE(r.frames.bytes(), positions);
    EXPECT_LE(r.frames.bytes(), positions + 1100 * 32 + 2048);
}

TEST(ReadFrames, AnXyzFileEndingInsideItsLastFrameKeepsTheFramesBeforeIt) {
    const std::string whole = xyzFrame("a", 3, 0.1f) + xyzFrame("b", 3, 0.2f);
    struct Case {
        std::string tail;
        int frames;
        std::string note;
    } cases[] = {
        {"3\nc\nO 0 0 0\n", 2, kLastFrameCut},
        {"3\n", 2, kLastFrameCut},
        {"\n\n", 2, ""},
        {"end of run\n", 2, "Line 11 starts no frame: the text from there on is left out"},
    };
    for (const Case& c : cases) {
        FramesRead r = readFrames(InputXYZ, "cut.xyz", whole + c.tail);
        ASSERT_EQ(r.code, ReadSuccess) << c.tail << r.report.text();
        EXPECT_EQ(r.frames.count(), c.frames) << c.tail;
        EXPECT_EQ(r.frames.Note, c.note) << c.tail;
    }
    // A blank atom line inside a later frame breaks the format: its reason and line.
    FramesRead broken = readFrames(InputXYZ, "broken.xyz",
                                   whole + "3\nc\nO 0 0 0\n\nH 0 0 1\n" + xyzFrame("d", 3, 0.f));
    EXPECT_EQ(broken.code, ReadBadFormat);
    EXPECT_EQ(broken.report.Reason, "A blank line where an atom should be");
    EXPECT_EQ(broken.report.Line, 14);
    // Without one whole frame, the file is cut short as ReadXYZ says.
    FramesRead none = readFrames(InputXYZ, "none.xyz", "3\nc\nO 0 0 0\n");
    EXPECT_NE(none.code, ReadSuccess);
}

TEST(ReadFrames, PdbModelsAndEndSeparatedStructuresAreFrames) {
    const std::string a =
        "HETATM    1  O   HOH A   1       0.000   0.000   0.100  1.00  0.00           O\n"
        "HETATM    2  H1  HOH A   1       0.000   0.760   0.600  1.00  0.00           H\n";
    const std::string b =
        "HETATM    1  O   HOH A   1       0.000   0.000   0.200  1.00  0.00           O\n"
        "HETATM    2  H1  HOH A   1       0.000   0.760   0.700  1.00  0.00           H\n";
    // Structures may be closed by ENDMDL or just by END, and the END after the last ENDMDL must
    // not add an empty frame. In the third case 81 characters hold the oxygen record and two
    // characters of the next, so the second model is dropped with a note.
    struct Case {
        std::string text;
        int frames;
        std::string note;
    } cases[] = {
        {"MODEL        1\n" + a + "ENDMDL\nMODEL        2\n" + b + "ENDMDL\nEND\n", 2, ""},
        {a + "END\n" + b + "END\n", 2, ""},
        {"MODEL        1\n" + a + "ENDMDL\nMODEL        2\n" + b.substr(0, 81), 1, kLastFrameCut},
        {a + "END\n", 1, ""},
    };
    for (const Case& c : cases) {
        FramesRead r = readFrames(InputPDB, "models.pdb", c.text);
        ASSERT_EQ(r.code, ReadSuccess) << c.text << r.report.text();
        ASSERT_EQ(r.frames.count(), c.frames) << c.text;
        EXPECT_EQ(r.frames.Note, c.note) << c.text;
        expectFrameIsMolecule(r.frames, 0, r.molecule);
        if (c.frames == 2) {
            EXPECT_FLOAT_EQ(r.frames.position(1, 0).z, 0.2f);
        }
    }
}

TEST(ReadFrames, AGaussianOptimisationGivesEveryStepWithItsScfEnergy) {
    // Three steps, then the frequency job of an opt+freq run: the last geometry again, its SCF,
    // and the frequency section.
    std::string text = " Entering Gaussian System, Link 0=g16\n";
    const double z[] = {0.124, 0.121, 0.119};
    const double e[] = {-76.408945612, -76.409012345, -76.409023456};
    // Each step prints its geometry in both orientations but must give one frame, so the count
    // below is 3 and not 6. The energy comes after the tables and belongs to the geometry printed
    // before it.
    for (int k = 0; k < 3; ++k)
        text += gaussianTable(kInput, z[k]) + gaussianTable(kStandard, z[k]) + scfDone(e[k]);
    text +=
        " Normal termination of Gaussian 16\n Link1:  Proceeding to internal job step number  2.\n";
    // The frequency job repeats the last geometry and its energy. That must not become a fourth
    // frame; the modes are attached to frame 2 instead.
    text += gaussianTable(kStandard, z[2]) + scfDone(e[2]) +
            "                      1                      2                      3\n"
            "                     A1                     A1                     B2\n"
            " Frequencies --   1625.4463              3663.7466              3771.1697\n";
    FramesRead r = readFrames(InputGaussianOutput, "opt-freq.log", text);
    ASSERT_EQ(r.code, ReadSuccess) << r.report.text();
    ASSERT_EQ(r.frames.count(), 3);
    EXPECT_EQ(r.frames.Opening, 2);
    EXPECT_EQ(r.frames.ModesFrame, 2);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(r.frames.energy(k), e[k]) << k;
        EXPECT_FLOAT_EQ(r.frames.position(k, 0).z, static_cast<float>(z[k])) << k;
    }
    expectFrameIsMolecule(r.frames, 2, r.molecule);

    // A NoSymm job prints only the input orientation: its tables are the frames.
    std::string noSymm;
    // With no standard orientation to prefer, the input tables are used. There is no frequency
    // section either, hence a ModesFrame of -1.
    for (int k = 0; k < 2; ++k)
        noSymm += gaussianTable(kInput, z[k]) + scfDone(e[k]);
    FramesRead input = readFrames(InputGaussianOutput, "nosymm.log", noSymm);
    ASSERT_EQ(input.code, ReadSuccess) << input.report.text();
    EXPECT_EQ(input.frames.count(), 2);
    EXPECT_EQ(input.frames.ModesFrame, -1);
    EXPECT_EQ(input.frames.energy(1), e[1]);

    // The documented layout, under its shorter rules: the example optimisation's three steps.
    TFrames documented;
    TMolecule molecule;
    ReadReport report;
    ASSERT_EQ(ReadMolecule(InputGaussianOutput, molecule,
                           (Examples + "/formaldehyde-opt.out").c_str(), report, documented),
              ReadSuccess)
        << report.text();
    ASSERT_EQ(documented.count(), 3);
    EXPECT_EQ(documented.Opening, 2);
    EXPECT_EQ(documented.energy(0), -113.8593124);
    EXPECT_EQ(documented.energy(2), -113.8663224);
    expectFrameIsMolecule(documented, 2, molecule);
}

TEST(ReadFrames, AGaussianOutputCutInsideItsLastTableOpensAtTheStepBefore) {
    std::string text;
    for (int k = 0; k < 2; ++k)
        text += gaussianTable(kStandard, 0.12 - 0.01 * k) + scfDone(-76.4 - 0.01 * k);
    // The first 400 characters take in the table's header and its first atom row, 395 in all, and
    // end at the start of the second row.
    const std::string cut = text + gaussianTable(kStandard, 0.10).substr(0, 400);
    const std::string path = WriteTemp("cut.log", cut);
    TMolecule plain;
    // Without frames to fall back on, the plain overload refuses the same file that the frames
    // overload opens at the step before.
    EXPECT_EQ(ReadMolecule(InputGaussianOutput, plain, path.c_str()), ReadBadFormat);
    FramesRead r = readFrames(InputGaussianOutput, "cut.log", cut);
    ASSERT_EQ(r.code, ReadSuccess) << r.report.text();
    EXPECT_EQ(r.frames.count(), 2);
    EXPECT_EQ(r.frames.Opening, 1);
    EXPECT_EQ(r.frames.Note, kLastFrameCut);
    expectFrameIsMolecule(r.frames, 1, r.molecule);
    EXPECT_EQ(r.molecule.nAtoms, 3);

    // A damaged table before the end fails as the structure reader does, with its line.
    const std::string damaged =
        support::Replace(text, "      2          1           0", "      5          1           0");
    FramesRead bad = readFrames(InputGaussianOutput, "damaged.log", damaged);
    EXPECT_EQ(bad.code, ReadBadFormat);
    EXPECT_EQ(bad.report.Reason, "A center number out of order in a geometry table");
    EXPECT_EQ(bad.report.Line, 7);
}

TEST(ReadFrames, OtherProgramsGiveEveryGeometryWithTheEnergyPrintedAfterIt) {
    // Each fixture prints two geometries and then its frequency section; an energy line goes
    // before the second geometry's title (the first geometry's energy) and one at the end.
    struct Case {
        const char* file;
        int type;
        const char* title; // the second geometry's title
        const char* energy;
        double first, last;
    } cases[] = {
        {"orca5_water_ts.out", InputOrcaOutput, "CARTESIAN COORDINATES (ANGSTROEM)",
         "FINAL SINGLE POINT ENERGY      ", -76.326612345678, -76.326698765432},
        {"qchem_water_freq.out", InputQChemOutput, "                       Coordinates (Angstroms)",
         " Total energy in the final basis set =    ", -76.4, -76.41},
        {"psi4_water_ts.out", InputPsi4Output, "    Geometry (in Bohr)",
         "  @DF-RHF Final Energy:  ", -76.0222, -76.0223},
        {"gamess_water_ts.out", InputGamessOutput, " COORDINATES OF ALL ATOMS ARE (ANGS)",
         " FINAL R-B3LYP ENERGY IS     ", -76.3, -76.31},
        {"nwchem_water_freq.out", InputNWChemOutput,
         " Output coordinates in angstroms (scale by  1.889725989 to convert to a.u.)\n\n"
         "  No.       Tag",
         "         Total DFT energy =     ", -76.2, -76.21},
    };
    for (const Case& c : cases) {
        std::string text = support::Load(c.file);
        // The search runs from the end because each fixture prints this title twice and the energy
        // has to go before the second one.
        const std::size_t second = text.rfind(c.title);
        ASSERT_NE(second, std::string::npos) << c.file;
        char line[96];
        std::snprintf(line, sizeof line, "%s%.12f\n", c.energy, c.first);
        // The insertion point is the start of the title's line, so the new energy line comes after
        // the whole first geometry and before anything of the second.
        text.insert(text.rfind('\n', second) + 1, line);
        std::snprintf(line, sizeof line, "%s%.12f\n", c.energy, c.last);
        text += line;
        FramesRead r = readFrames(c.type, std::string("e-") + c.file, text);
        ASSERT_EQ(r.code, ReadSuccess) << c.file << r.report.text();
        ASSERT_EQ(r.frames.count(), 2) << c.file;
        EXPECT_EQ(r.frames.Opening, 1) << c.file;
        EXPECT_EQ(r.frames.ModesFrame, 1) << c.file;
        EXPECT_EQ(r.frames.energy(0), c.first) << c.file;
        EXPECT_EQ(r.frames.energy(1), c.last) << c.file;
        expectFrameIsMolecule(r.frames, 1, r.molecule);

        // Cut inside the second geometry's atom rows: the first geometry opens, with the note.
        const std::size_t rows = text.find('\n', text.find("H ", second + std::strlen(line) + 1));
        // Dropping the last four characters of that row leaves a geometry that has begun but is
        // not whole. The first energy stands before the second title, so it survives the cut.
        const std::string cut = text.substr(0, rows - 4);
        FramesRead shorter = readFrames(c.type, std::string("cut-") + c.file, cut);
        ASSERT_EQ(shorter.code, ReadSuccess) << c.file << shorter.report.text();
        EXPECT_EQ(shorter.frames.count(), 1) << c.file;
        EXPECT_EQ(shorter.frames.Note, kLastFrameCut) << c.file;
        EXPECT_EQ(shorter.frames.energy(0), c.first) << c.file;
        expectFrameIsMolecule(shorter.frames, 0, shorter.molecule);
    }
}

TEST(ReadFrames, SdAndMol2RecordsAreFramesWithTheirBonds) {
    struct Case {
        const char* file;
        int type;
        int atoms1;
    } cases[] = {
        {"sd_water_methanol.sdf", InputMolfile, 6},
        {"mol2_water_formaldehyde.mol2", InputMOL2, 4},
    };
    for (const Case& c : cases) {
        const std::string text = support::Load(c.file);
        FramesRead r = readFrames(c.type, c.file, text);
        ASSERT_EQ(r.code, ReadSuccess) << c.file << r.report.text();
        ASSERT_EQ(r.frames.count(), 2) << c.file;
        EXPECT_EQ(r.frames.Opening, 0) << c.file;
        EXPECT_EQ(r.frames.atomCount(1), c.atoms1) << c.file;
        TMolecule second;
        // The second record is placed into an empty molecule, so its bonds can only come from what
        // the frame itself kept.
        ASSERT_TRUE(r.frames.place(1, second));
        EXPECT_EQ(second.FileBonds, TFileBonds::All) << c.file;
        // Neither molecule has a ring, so there is one bond fewer than atoms: 5 for methanol's 6
        // atoms and 3 for formaldehyde's 4.
        EXPECT_EQ(second.nBonds, c.atoms1 - 1) << c.file;
        // A last record the file ends inside is left out.
        FramesRead cut =
            readFrames(c.type, std::string("cut-") + c.file, text.substr(0, text.size() - 120));
        ASSERT_EQ(cut.code, ReadSuccess) << c.file << cut.report.text();
        EXPECT_EQ(cut.frames.count(), 1) << c.file;
        EXPECT_EQ(cut.frames.Note, kLastFrameCut) << c.file;
    }
}
