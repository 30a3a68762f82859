// Reading speed of the structure readers on 32,767-atom files held in memory, in the forms
// each reader takes, and of the frame readers on files of many frames; the mmCIF parser (gemmi)
// alone on a million atom sites; files read through the input that opens every file, plain and
// gzip-compressed.
#include <benchmark/benchmark.h>
#include <gemmi/cif.hpp>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include "model/frames.h"
#include "model/molecule.h"
#include "readers/fchk.h"
#include "readers/gamess.h"
#include "readers/mmcif.h"
#include "readers/mol2.h"
#include "readers/molden.h"
#include "readers/molfile.h"
#include "readers/nwchem.h"
#include "readers/orca.h"
#include "readers/orcahess.h"
#include "readers/psi4.h"
#include "readers/qchem.h"
#include "readers/readvibr.h"
#include "readers/readxyz.h"
#include "readers/tinker.h"
#include "readers/trajectory.h"

namespace {

// The size that run, BM_ReadMmCIF and BM_ReadMoleculeFile demand of the molecule they get back, so
// the files they read must be written with this count. At five digits it still fits the narrowest
// number columns used below, such as the PDB serial.
constexpr int Atoms = 32767;
// Indexed by i % 6, or i % 4 in xyzTrajectory, which leaves out S and Fe. Fe is the one two-letter
// symbol and sits at index 5, the place pdbFile tests for; keep the length and that position in
// step with those uses.
const char* const Symbols[] = {"C", "N", "O", "H", "S", "Fe"};

// Repeatable positions without a random generator: the axes step by 7, 10 and 13, wrap at 2000 and
// are scaled to about -70.0 to 76.13, narrow enough for the fixed columns of the writers. Atom 300
// gives 100, 1000 and 1900, so -62.69, 3.1 and 68.89. The pattern repeats after 2000 atoms, so
// atoms that far apart share a position. At a million atoms the product is 13 million at most,
// well inside an int.
float coordinate(int i, int axis) {
    return static_cast<float>((i * (7 + axis * 3)) % 2000) * 0.0731f - 70.0f;
}

// Writes the count line, a title line, then one line an atom. The count comes from the same
// constant as the loop, so header and body agree.
std::string xyzFile() {
    std::string s = std::to_string(Atoms) + "\nsynthetic benchmark molecule\n";
    char line[96];
    for (int i = 0; i < Atoms; ++i) {
        std::snprintf(line, sizeof line, "%-2s %12.6f %12.6f %12.6f\n", Symbols[i % 6],
                      coordinate(i, 0), coordinate(i, 1), coordinate(i, 2));
        s += line;
    }
    return s;
}

// With master the file ends in a record that states the atom count; without it a reader has to
// find the count from the atom records themselves. Both forms hold the same atoms.
std::string pdbFile(bool master = true) {
    std::string s = "HEADER    SYNTHETIC BENCHMARK MOLECULE\n";
    char line[96];
    for (int i = 0; i < Atoms; ++i) {
        // PDB fields are found by column, so the widths matter more than the spaces. A one-letter
        // element starts one column further right in the atom name, " C" against "FE", hence the
        // added blank. The temporary string behind c_str() lives until snprintf has returned. Ten
        // atoms share a residue number: atoms 0 to 9 are in residue 0, atom 32766 is in residue
        // 3276.
        std::snprintf(line, sizeof line,
                      "ATOM  %5d %-4s ALA A%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n",
                      i % 100000, i % 6 == 5 ? "FE" : (std::string(" ") + Symbols[i % 6]).c_str(),
                      i / 10 % 10000, coordinate(i, 0), coordinate(i, 1), coordinate(i, 2),
                      Symbols[i % 6]);
        s += line;
    }
    // The reader takes the count from columns 52-57, so it is placed there rather than in the
    // standard 51-55, which could not hold more than 9999 here.
    std::snprintf(line, sizeof line, "MASTER    %40s %5d\n", "", Atoms);
    // The prefix takes 10 columns, the padding 40 and a blank one more, so the five digits stand
    // in columns 52 to 56. The record is formatted in either case and left out here when master is
    // false.
    return s + (master ? line : "") + "END\n";
}

// The table with five columns, which has no atomic type, between rules of 58 dashes. Elements come
// as atomic numbers 1 + i % 20, so they run from 1 to 20 and are unrelated to Symbols.
std::string gaussianFile() {
    const std::string rule = " " + std::string(58, '-') + "\n";
    std::string s = "                   Standard orientation:\n" + rule +
                    " Center     Atomic              Coordinates (Angstroms)\n"
                    " Number     Number             X           Y           Z\n" +
                    rule;
    char line[96];
    for (int i = 0; i < Atoms; ++i) {
        std::snprintf(line, sizeof line, "%5d %10d %15.6f %11.6f %11.6f\n", i + 1, 1 + i % 20,
                      coordinate(i, 0), coordinate(i, 1), coordinate(i, 2));
        s += line;
    }
    return s + rule + " Normal termination of Gaussian\n";
}

// The same geometry as current Gaussian versions print it, once in input and once in standard
// orientation.
std::string gaussianCurrentFile() {
    // This layout has rules of 69 dashes and a sixth column, the atomic type, written as 0. Its
    // title lines are padded with blanks on both sides, so a reader cannot compare them as exact
    // text.
    const std::string rule = " " + std::string(69, '-') + "\n";
    const std::string header =
        rule +
        " Center     Atomic      Atomic             Coordinates (Angstroms)\n"
        " Number     Number       Type             X           Y           Z\n" +
        rule;
    // Built once and used under both titles. A reader that added the two tables together would
    // return 65,534 atoms and fail the count check in run.
    std::string atoms;
    char line[96];
    for (int i = 0; i < Atoms; ++i) {
        std::snprintf(line, sizeof line, "%7d %10d %11d %15.6f %11.6f %11.6f\n", i + 1, 1 + i % 20,
                      0, coordinate(i, 0), coordinate(i, 1), coordinate(i, 2));
        atoms += line;
    }
    const std::string input = std::string(26, ' ') + "Input orientation:" + std::string(26, ' ');
    const std::string standard =
        std::string(25, ' ') + "Standard orientation:" + std::string(25, ' ');
    return input + "\n" + header + atoms + rule + "\n" + standard + "\n" + header + atoms + rule +
           " Normal termination of Gaussian 16\n";
}

// An mmCIF entry as the archive writes it: the "_atom_site" loop of 21 columns.
std::string mmcifFile(int atoms) {
    // The tag order below fixes the meaning of the values in each row, so a tag added, dropped or
    // moved needs the same change in the row format. Both now have 21 entries.
    std::string s = "data_BENCH\n#\n_entry.id BENCH\n#\nloop_\n";
    for (const char* tag : {"group_PDB",         "id",
                            "type_symbol",       "label_atom_id",
                            "label_alt_id",      "label_comp_id",
                            "label_asym_id",     "label_entity_id",
                            "label_seq_id",      "pdbx_PDB_ins_code",
                            "Cartn_x",           "Cartn_y",
                            "Cartn_z",           "occupancy",
                            "B_iso_or_equiv",    "pdbx_formal_charge",
                            "auth_seq_id",       "auth_comp_id",
                            "auth_asym_id",      "auth_atom_id",
                            "pdbx_PDB_model_num"})
        s += std::string("_atom_site.") + tag + "\n";
    char line[160];
    for (int i = 0; i < atoms; ++i) {
        const char* symbol = Symbols[i % 6];
        // CIF values are separated by blanks, not found by column, so a number wider than its
        // field does no harm: in the million-atom file the last ten atoms are in residue 100000,
        // six digits in a field of five. The residue number appears twice, as label_seq_id and as
        // auth_seq_id, and so does the atom name.
        std::snprintf(line, sizeof line,
                      "ATOM   %-7d %-2s %-4s . ALA A 1 %-5d ? %-8.3f %-8.3f %-8.3f 1.00 20.00 ? "
                      "%-5d ALA A %-4s 1\n",
                      i + 1, symbol, symbol, i / 10 + 1, coordinate(i, 0), coordinate(i, 1),
                      coordinate(i, 2), i / 10 + 1, symbol);
        s += line;
    }
    return s + "#\n";
}

// Compresses the text in memory in a single call, to give BM_ReadMoleculeFile a packed twin of its
// plain file.
std::string gzipText(const std::string& text) {
    z_stream z{};
    // A window of 15 bits is zlib's largest; adding 16 asks for a gzip header and trailer instead
    // of zlib's own, which is what a .gz file needs.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the largest size the result can have with these settings, so one deflate
    // call with Z_FINISH has room to complete. The string is cut down to total_out afterwards, or
    // the file would end in zero bytes.
    std::string out(deflateBound(&z, text.size()) + 64, '\0');
    // zlib declares its input pointer without const, though it does not write through it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Replaces a file of the same name. The stream is a temporary, so it is flushed and closed at the
// end of its statement and the file is complete when the path is returned. The caller removes it.
std::string writeTemp(const std::string& name, const std::string& bytes) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Times a stream reader on text in memory. The stream and the molecule are made once and reused,
// so their set-up is not timed and the reader must replace what the molecule held before: atoms
// added to the last read's would fail the count check.
void run(benchmark::State& state, const std::string& text,
         int (*reader)(TMolecule&, std::istream&)) {
    std::istringstream in(text);
    TMolecule m;
    for (auto _ : state) {
        // A read can leave the stream at its end with the fail bit set, and seekg does nothing on
        // a failed stream. The state has to be cleared first, or the second pass would find
        // nothing to read.
        in.clear();
        in.seekg(0);
        if (reader(m, in) != ReadSuccess || m.nAtoms != Atoms) {
            // SkipWithError marks the run as failed but does not leave the loop, hence the break.
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(m.Atoms.data());
    }
    // Total bytes over the iterations, from which the library works out bytes_per_second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

// The library may call a benchmark function several times, to settle the number of iterations and
// for repetitions. The static text is built on the first call and kept, and as it is built before
// the loop it stays out of the timing. The functions below with a static text rely on the same.
void BM_ReadXYZ(benchmark::State& state) {
    static const std::string text = xyzFile();
    run(state, text, ReadXYZ);
}

void BM_ReadPDB(benchmark::State& state) {
    static const std::string text = pdbFile();
    run(state, text, ReadPDB);
}

// Written by a structure library: no "MASTER" record, so the first model is read.
void BM_ReadPDBWithoutMaster(benchmark::State& state) {
    static const std::string text = pdbFile(false);
    run(state, text, ReadPDB);
}

void BM_ReadGaussianOutput(benchmark::State& state) {
    static const std::string text = gaussianFile();
    run(state, text, ReadGaussianOutput);
}

void BM_ReadGaussianCurrentLayout(benchmark::State& state) {
    static const std::string text = gaussianCurrentFile();
    run(state, text, ReadGaussianOutput);
}

// The other programs' readers on the largest files of the dev set (KELVANE_DEV_SET, by default
// the shared folder of real files), read where they lie: the files are no part of the project.
// ORCA's .hess and Molden files have none there: the Molden case reads the dev set's largest
// ORCA frequency job as the Molden writer writes it, the .hess case a synthetic 200-atom file.
std::string devFile(const char* name) {
    // The environment variable wins over the default folder. A file that cannot be opened yields
    // an empty string rather than an error; runFormat and runFormatModes turn that into a skipped
    // benchmark, so the program still runs on a machine without the files.
    const char* dir = std::getenv("KELVANE_DEV_SET");
    const std::string path = std::string(dir ? dir : "/work/shared/realfiles/qc") + "/" + name;
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Like run, for readers that also fill a report. The atom count of a real file is not known here,
// so the check asks just for a molecule that is not empty, and a failure shows the report's text.
void runFormat(benchmark::State& state, const std::string& text,
               int (*reader)(TMolecule&, std::istream&, ReadReport&)) {
    if (text.empty()) {
        state.SkipWithError("no dev-set file");
        return;
    }
    std::istringstream in(text);
    TMolecule m;
    ReadReport report;
    for (auto _ : state) {
        in.clear();
        in.seekg(0);
        if (reader(m, in, report) != 0 || m.nAtoms == 0) {
            state.SkipWithError(("read failed: " + report.text()).c_str());
            break;
        }
        benchmark::DoNotOptimize(m.Atoms.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

// An ORCA 5 frequency job of n atoms as its output prints it: the geometry, the frequencies,
// the normal modes in blocks of six columns, the IR spectrum. Hess form: the same as ORCA's .hess.
std::string orcaFrequencyJob(int n, bool hess) {
    // Both forms hold the same numbers of atoms, frequencies and modes and differ in headings,
    // number formats and units. The mode matrix has 3n rows and 3n columns, so the text grows with
    // the square of n: 200 atoms give 600 by 600, or 360,000 values.
    std::string s = hess ? "\n$orca_hessian_file\n\n$atoms\n" + std::to_string(n) + "\n"
                         : "                                 * O   R   C   A *\n\n"
                           "---------------------------------\n"
                           "CARTESIAN COORDINATES (ANGSTROEM)\n"
                           "---------------------------------\n";
    char line[256];
    for (int i = 0; i < n; ++i) {
        // The .hess form gives a mass with each atom and its coordinates in bohr, hence the
        // division by 0.529; the output form gives angstroms and no mass. Even atoms are carbon,
        // odd ones hydrogen.
        if (hess)
            std::snprintf(line, sizeof line, " %s %10.4f %14.6f %14.6f %14.6f\n", i % 2 ? "H" : "C",
                          i % 2 ? 1.008 : 12.011, coordinate(i, 0) / 0.529,
                          coordinate(i, 1) / 0.529, coordinate(i, 2) / 0.529);
        else
            std::snprintf(line, sizeof line, "  %s   %12.6f %12.6f %12.6f\n", i % 2 ? "H" : "C",
                          coordinate(i, 0), coordinate(i, 1), coordinate(i, 2));
        s += line;
    }
    const int rows = 3 * n;
    s += hess ? "\n$vibrational_frequencies\n" + std::to_string(rows) + "\n"
              : "\n-----------------------\nVIBRATIONAL FREQUENCIES\n-----------------------\n\n";
    // The first six frequencies are zero, as for the translations and rotations of a free
    // molecule. The others rise in steps of 5: mode 6 is at 50 and mode 599, the last for 200
    // atoms, at 3015.
    for (int k = 0; k < rows; ++k) {
        std::snprintf(line, sizeof line, hess ? "  %5d   %12.6f\n" : "  %5d:   %10.2f cm**-1\n", k,
                      k < 6 ? 0.0 : 20.0 + 5.0 * k);
        s += line;
    }
    s += hess ? "\n$normal_modes\n" + std::to_string(rows) + " " + std::to_string(rows) + "\n"
              : "\n------------\nNORMAL MODES\n------------\n\n";
    // Six modes stand side by side under a line with their numbers, and the block repeats the row
    // of every coordinate. The second bound on k cuts the last block short when the number of rows
    // is no multiple of six: 9 rows give modes 0 to 5, then 6 to 8.
    for (int first = 0; first < rows; first += 6) {
        s += "      ";
        for (int k = first; k < first + 6 && k < rows; ++k) {
            std::snprintf(line, sizeof line, "%11d", k);
            s += line;
        }
        s += "\n";
        for (int r = 0; r < rows; ++r) {
            std::snprintf(line, sizeof line, "  %5d ", r);
            s += line;
            for (int k = first; k < first + 6 && k < rows; ++k) {
                // The remainder runs from 0 to 18, so the values lie between -0.18 and 0.18. Row 1
                // of mode 2 gives 13 - 9 = 4, so 0.08.
                std::snprintf(line, sizeof line, "%11.6f", ((r * 7 + k * 3) % 19 - 9) / 50.0);
                s += line;
            }
            s += "\n";
        }
    }
    if (!hess) {
        s += "\n-----------\nIR SPECTRUM\n-----------\n\n"
             " Mode   freq       eps      Int      T**2         TX        TY        TZ\n"
             "       cm**-1   L/(mol*cm) km/mol    a.u.\n"
             "----------------------------------------------------------------------------\n";
        // Starts at 6 because the zero modes have no line in the spectrum. The frequency uses the
        // formula of the list above, so the two sections agree; the intensity runs from 0 to 49 /
        // 3, and mode 6 has 2.00.
        for (int k = 6; k < rows; ++k) {
            std::snprintf(line, sizeof line,
                          "  %4d:  %9.2f   0.000005    %5.2f  0.000037  ( 0.000000 -0.000000 "
                          "-0.006051)\n",
                          k, 20.0 + 5.0 * k, k % 50 / 3.0);
            s += line;
        }
    }
    return s + (hess ? "\n$end\n" : "\n");
}

void BM_ReadOrcaOutput(benchmark::State& state) {
    static const std::string text = devFile("ORCA5.0_dvb_gopt.out");
    runFormat(state, text, ReadOrcaOutput);
}

void BM_ReadFchk(benchmark::State& state) {
    static const std::string text = devFile("Gaussian16_dvb_ir.fchk");
    runFormat(state, text, ReadFchk);
}

void BM_ReadOrcaHessian(benchmark::State& state) {
    static const std::string text = orcaFrequencyJob(200, true);
    runFormat(state, text, ReadOrcaHessian);
}

void BM_ReadMolden(benchmark::State& state) {
    // Makes the Molden text in three steps: geometry, then modes for that geometry, then the
    // writer. The order matters, as the modes reader takes the molecule already filled, and the
    // stream must be rewound between the two reads. An empty string, for a missing file or an
    // unread geometry, makes runFormat skip the case.
    static const std::string text = [] {
        const std::string orca = devFile("ORCA6.0_dvb_raman.out");
        std::istringstream in(orca);
        TMolecule m;
        TVibration v;
        ReadReport report;
        if (orca.empty() || ReadOrcaOutput(m, in, report) != 0)
            return std::string();
        in.clear();
        in.seekg(0);
        ReadOrcaOutputModes(v, m, in, report);
        std::ostringstream out;
        WriteMolden(out, m, &v);
        return out.str();
    }();
    runFormat(state, text, ReadMolden);
}

// The modes of a frequency job read for its molecule (read once before).
void runFormatModes(benchmark::State& state, const std::string& text,
                    int (*reader)(TMolecule&, std::istream&, ReadReport&),
                    int (*modes)(TVibration&, const TMolecule&, std::istream&, ReadReport&)) {
    // The geometry is read once before the loop, since the modes reader needs the molecule, so the
    // time is that of the modes alone. The bytes counted are still those of the whole text.
    std::istringstream in(text);
    TMolecule m;
    ReadReport report;
    // A missing file and a geometry that fails to read both end here, before the timed loop
    // starts.
    if (text.empty() || reader(m, in, report) != 0) {
        state.SkipWithError("no dev-set file");
        return;
    }
    TVibration v;
    for (auto _ : state) {
        in.clear();
        in.seekg(0);
        if (modes(v, m, in, report) != 0 || v.nModes == 0) {
            state.SkipWithError(("read failed: " + report.text()).c_str());
            break;
        }
        benchmark::DoNotOptimize(v.Displacement.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

// Q-Chem, Psi4, GAMESS (Firefly's optimisation is the family's largest file) and NWChem: the
// geometry of each reader's largest dev-set file, and the modes of its largest frequency job.
void BM_ReadQChemOutput(benchmark::State& state) {
    static const std::string text = devFile("QChem5.1_dvb_raman.out");
    runFormat(state, text, ReadQChemOutput);
}

// The same file as the geometry case, so the two figures can be compared. Each function keeps its
// own static copy of the text.
void BM_ReadQChemOutputModes(benchmark::State& state) {
    static const std::string text = devFile("QChem5.1_dvb_raman.out");
    runFormatModes(state, text, ReadQChemOutput, ReadQChemOutputModes);
}

void BM_ReadPsi4Output(benchmark::State& state) {
    static const std::string text = devFile("Psi4-1.7_dvb_ir_rks.out");
    runFormat(state, text, ReadPsi4Output);
}

void BM_ReadPsi4OutputModes(benchmark::State& state) {
    static const std::string text = devFile("Psi4-1.7_dvb_ir_rks.out");
    runFormatModes(state, text, ReadPsi4Output, ReadPsi4OutputModes);
}

void BM_ReadGamessOutput(benchmark::State& state) {
    static const std::string text = devFile("Firefly8.0_dvb_gopt_a.out");
    runFormat(state, text, ReadGamessOutput);
}

// A different file from the geometry case: that one is an optimisation, while this one must hold
// normal modes.
void BM_ReadGamessOutputModes(benchmark::State& state) {
    static const std::string text = devFile("Firefly8.0_dvb_raman.out");
    runFormatModes(state, text, ReadGamessOutput, ReadGamessOutputModes);
}

void BM_ReadNWChemOutput(benchmark::State& state) {
    static const std::string text = devFile("NWChem7.0_dvb_gopt_ks.out");
    runFormat(state, text, ReadNWChemOutput);
}

void BM_ReadNWChemOutputModes(benchmark::State& state) {
    static const std::string text = devFile("NWChem7.0_dvb_ir.out");
    runFormatModes(state, text, ReadNWChemOutput, ReadNWChemOutputModes);
}

// Vibration, Read of a 200-atom ORCA frequency job (594 modes), as the command reads it: the
// file opened by name, its modes read for the molecule shown.
void BM_VibrationReadOrca200(benchmark::State& state) {
    // The text and its file are made anew at each call and the file is removed at the end, also
    // after a failed read, because the break leads there too.
    const std::string text = orcaFrequencyJob(200, false);
    const std::string path = "/tmp/kelvane-bench-orca200.out";
    std::ofstream(path, std::ios::binary) << text;
    TMolecule m;
    // Fills the molecule before timing starts; the modes are read against it in the loop, where
    // the time includes opening the file.
    ReadMolecule(InputOrcaOutput, m, path.c_str());
    TVibration v;
    for (auto _ : state) {
        // 200 atoms have 600 coordinates, and without the six zero modes 594 are left. The number
        // is tied to the 200 above: another atom count n needs 3n - 6.
        if (ReadFrequencies(InputOrcaOutput, v, m, path.c_str()) != 0 || v.nModes != 594) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(v.Displacement.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
    std::remove(path.c_str());
}

// Five runs each; the median is the figure.
#define KELVANE_MEDIAN(bench)                                                                      \
    BENCHMARK(bench)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)
// With aggregates only, the report shows the mean, the median and the spread in place of a row for
// each repetition.
KELVANE_MEDIAN(BM_ReadOrcaOutput);
KELVANE_MEDIAN(BM_ReadFchk);
KELVANE_MEDIAN(BM_ReadOrcaHessian);
KELVANE_MEDIAN(BM_ReadMolden);
KELVANE_MEDIAN(BM_VibrationReadOrca200);
KELVANE_MEDIAN(BM_ReadQChemOutput);
KELVANE_MEDIAN(BM_ReadQChemOutputModes);
KELVANE_MEDIAN(BM_ReadPsi4Output);
KELVANE_MEDIAN(BM_ReadPsi4OutputModes);
KELVANE_MEDIAN(BM_ReadGamessOutput);
KELVANE_MEDIAN(BM_ReadGamessOutputModes);
KELVANE_MEDIAN(BM_ReadNWChemOutput);
KELVANE_MEDIAN(BM_ReadNWChemOutputModes);

// The small-molecule formats, with their bonds: a chain through every atom and a ring bond
// from every tenth atom to the one five before it. A V2000 record holds at most 999 atoms, so
// its file is a SD file of that many atoms in the first record; the others hold every atom.
template <typename Line>
std::string
bondedFile(int atoms, const std::string& head, const Line& atomLine, const std::string& bondHead,
           const std::function<std::string(int, int, int)>& bondLine, const std::string& tail) {
    // Joins the parts in file order and numbers the bonds as it goes. atomLine gets an index from
    // 0, while bondLine gets a bond number and two atom numbers from 1. At i = 10 the chain bond
    // 10-11 is number 10 and the ring bond 5-10 is number 11, so the next chain bond, 11-12, is
    // number 12.
    std::string s = head;
    for (int i = 0; i < atoms; ++i)
        s += atomLine(i);
    s += bondHead;
    int n = 0;
    for (int i = 1; i < atoms; ++i) {
        s += bondLine(++n, i, i + 1);
        if (i % 10 == 0)
            s += bondLine(++n, i - 5, i);
    }
    return s + tail;
}

// The number of bonds bondedFile writes, needed beforehand because the headers state it before the
// bonds. It must follow any change to that loop. For 12 atoms: 11 in the chain and 11 / 10 = 1
// across, so 12; for 32,767 atoms: 32,766 + 3,276 = 36,042.
int chainBonds(int atoms) {
    return atoms - 1 + (atoms - 1) / 10;
}

std::string molfileV2000() {
    constexpr int atoms = 999;
    char line[96];
    std::snprintf(line, sizeof line, "%3d%3d  0  0  0  0  0  0  0  0999 V2000\n", atoms,
                  chainBonds(atoms));
    return bondedFile(
        atoms, std::string("bench\n  synthetic\n\n") + line,
        [](int i) {
            char l[96];
            std::snprintf(l, sizeof l,
                          "%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0\n",
                          coordinate(i, 0), coordinate(i, 1), coordinate(i, 2), Symbols[i % 6]);
            return std::string(l);
        },
        "",
        [](int, int a, int b) {
            // The two atom numbers are three columns wide with no blank between them, so the bond
            // of atoms 998 and 999 starts "998999". V2000 bonds carry no number of their own,
            // which is why the first argument is unused.
            char l[32];
            std::snprintf(l, sizeof l, "%3d%3d  1  0  0  0  0\n", a, b);
            return std::string(l);
        },
        "M  END\n$$$$\n");
}

// The old-style counts line holds zeros and the V3000 mark; the real counts stand in the COUNTS
// line. Fields are separated by blanks, so atom numbers above 999 fit.
std::string molfileV3000() {
    return bondedFile(
        Atoms,
        "bench\n  synthetic\n\n  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\n"
        "M  V30 COUNTS " +
            std::to_string(Atoms) + " " + std::to_string(chainBonds(Atoms)) +
            " 0 0 0\nM  V30 BEGIN ATOM\n",
        [](int i) {
            char l[96];
            std::snprintf(l, sizeof l, "M  V30 %d %s %.4f %.4f %.4f 0\n", i + 1, Symbols[i % 6],
                          coordinate(i, 0), coordinate(i, 1), coordinate(i, 2));
            return std::string(l);
        },
        "M  V30 END ATOM\nM  V30 BEGIN BOND\n",
        [](int n, int a, int b) {
            char l[64];
            // The bond type, 1, comes before the two atoms here; in the MOL2 file it comes after
            // them.
            std::snprintf(l, sizeof l, "M  V30 %d 1 %d %d\n", n, a, b);
            return std::string(l);
        },
        "M  V30 END BOND\nM  V30 END CTAB\nM  END\n");
}

// The counts line gives atoms, bonds and one substructure. The element is carried by the atom
// type, as in "C.3", and also starts the atom name. The bond section runs to the end of the file,
// so the tail is empty.
std::string mol2File() {
    return bondedFile(
        Atoms,
        "@<TRIPOS>MOLECULE\nbench\n " + std::to_string(Atoms) + " " +
            std::to_string(chainBonds(Atoms)) + " 1 0 0\nSMALL\nNO_CHARGES\n\n@<TRIPOS>ATOM\n",
        [](int i) {
            char l[128];
            std::snprintf(l, sizeof l, "%7d %-4s%d %10.4f %10.4f %10.4f %s.3 1 MOL 0.0000\n", i + 1,
                          Symbols[i % 6], i % 1000, coordinate(i, 0), coordinate(i, 1),
                          coordinate(i, 2), Symbols[i % 6]);
            return std::string(l);
        },
        "@<TRIPOS>BOND\n",
        [](int n, int a, int b) {
            char l[64];
            std::snprintf(l, sizeof l, "%6d%6d%6d    1\n", n, a, b);
            return std::string(l);
        },
        "");
}

// Each atom lists its neighbours in the chain (every bond twice, as Tinker writes them).
std::string tinkerFile() {
    std::string s = std::to_string(Atoms) + "  synthetic benchmark molecule\n";
    char line[128];
    for (int i = 1; i <= Atoms; ++i) {
        // snprintf returns the length written, and n keeps it so that the neighbours can be added
        // after the atom type. Atom 1 lists just 2, atom 2 lists 1 and 3, and the last atom lists
        // just the one before it. The second neighbour need not update n, as nothing is written
        // after it.
        int n = std::snprintf(line, sizeof line, "%6d  %-3s%12.6f%12.6f%12.6f%6d", i,
                              Symbols[(i - 1) % 6], coordinate(i, 0), coordinate(i, 1),
                              coordinate(i, 2), 1 + i % 20);
        if (i > 1)
            n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%6d", i - 1);
        if (i < Atoms)
            std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%6d", i + 1);
        s += line;
        s += "\n";
    }
    return s;
}

// Like runFormat, but the atom count is known and at least one bond is required, so a reader that
// dropped the bond section would fail. The report is made anew for each read.
void runBonded(benchmark::State& state, const std::string& text, int atoms,
               int (*reader)(TMolecule&, std::istream&, ReadReport&)) {
    std::istringstream in(text);
    TMolecule m;
    for (auto _ : state) {
        in.clear();
        in.seekg(0);
        ReadReport report;
        if (reader(m, in, report) != ReadSuccess || m.nAtoms != atoms || m.nBonds == 0) {
            state.SkipWithError(("read failed: " + report.text()).c_str());
            break;
        }
        benchmark::DoNotOptimize(m.Bonds.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

void BM_ReadMolfileV2000(benchmark::State& state) {
    static const std::string text = molfileV2000();
    // 999 repeats the count fixed inside molfileV2000; change both together.
    runBonded(state, text, 999, ReadMolfile);
}

void BM_ReadMolfileV3000(benchmark::State& state) {
    static const std::string text = molfileV3000();
    runBonded(state, text, Atoms, ReadMolfile);
}

void BM_ReadMOL2(benchmark::State& state) {
    static const std::string text = mol2File();
    runBonded(state, text, Atoms, ReadMOL2);
}

void BM_ReadTinkerXYZ(benchmark::State& state) {
    static const std::string text = tinkerFile();
    runBonded(state, text, Atoms, ReadTinkerXYZ);
}

// ---------------------------------------------------------------------------------------------
// Files of many frames, opened as the program opens them: the structure and every frame.

// An IRC of 1,814 frames of 40 atoms, each comment giving its energy.
std::string xyzTrajectory(int frames, int atoms) {
    // Frames simply follow one another, each with its own count and comment line. The x
    // coordinates shift by 0.0001 a frame, so successive frames differ, and the energy falls by
    // 0.00001: the third frame, k = 2, has -382.30002.
    std::string s;
    char line[96];
    for (int k = 0; k < frames; ++k) {
        std::snprintf(line, sizeof line, "%d\n IRC point %d  E=%.10f\n", atoms, k + 1,
                      -382.3 - 1e-5 * k);
        s += line;
        for (int i = 0; i < atoms; ++i) {
            std::snprintf(line, sizeof line, "%-2s %14.8f %14.8f %14.8f\n", Symbols[i % 4],
                          coordinate(i, 0) * 0.1f + 1e-4f * static_cast<float>(k),
                          coordinate(i, 1) * 0.1f, coordinate(i, 2) * 0.1f);
            s += line;
        }
    }
    return s;
}

// An optimisation of 100 steps of 200 atoms as Gaussian 16 prints it: each step an input and a
// standard orientation table, the SCF's lines and its energy, the optimiser's summary.
std::string gaussianOptimisation(int steps, int atoms) {
    const std::string rule = " " + std::string(69, '-') + "\n";
    const std::string header =
        rule +
        " Center     Atomic      Atomic             Coordinates (Angstroms)\n"
        " Number     Number       Type             X           Y           Z\n" +
        rule;
    std::string s = " Entering Gaussian System, Link 0=g16\n #P B3LYP/6-31G(d) Opt\n";
    char line[128];
    for (int k = 0; k < steps; ++k) {
        // Both tables of a step hold the same coordinates. The benchmarks expect as many frames as
        // steps, 100 and not 200, so a reader that took a frame from every table would fail.
        for (const char* title : {"                          Input orientation:",
                                  "                         Standard orientation:"}) {
            s += std::string(title) + "\n" + header;
            for (int i = 0; i < atoms; ++i) {
                std::snprintf(line, sizeof line, "%7d %10d %11d %15.6f %11.6f %11.6f\n", i + 1,
                              1 + i % 8, 0, coordinate(i, 0) * 0.1f + 1e-4f * static_cast<float>(k),
                              coordinate(i, 1) * 0.1f, coordinate(i, 2) * 0.1f);
                s += line;
            }
            s += rule;
        }
        // Lines without geometry that a reader has to pass over, energies among them that are not
        // the step's final one.
        for (int i = 0; i < 40; ++i)
            s += " Cycle  " + std::to_string(i + 1) +
                 "  Pass 1  IDiag  1:\n E= -7630.51234 "
                 "Delta-E=       -0.000012345678 Rises=F Damp=F\n";
        // The energy's decimals are made from an integer, so the padding to nine digits matters: k
        // = 0 gives .100000000 and k = 1 gives .099999999, which without its leading zero would
        // read as nearly a whole unit.
        std::snprintf(line, sizeof line,
                      " SCF Done:  E(RB3LYP) =  -7630.%09d     A.U. after   14 cycles\n",
                      100000000 - k);
        s += line;
        s += "         Item               Value     Threshold  Converged?\n"
             " Maximum Force            0.000123     0.000450     YES\n";
    }
    return s + " Normal termination of Gaussian 16\n";
}

// Times the opening of a file by name, with its structure and its frames read together. The frames
// object outlives the loop because its size is reported afterwards; it is reused, so a read must
// replace the earlier frames or the count check fails.
void runOpen(benchmark::State& state, const std::string& text, const char* name, int type,
             int frames, int atoms) {
    const std::string path = std::string("/tmp/kelvane-bench-") + name;
    std::ofstream(path, std::ios::binary) << text;
    TFrames read;
    for (auto _ : state) {
        TMolecule m;
        ReadReport report;
        if (ReadMolecule(type, m, path.c_str(), report, read) != ReadSuccess ||
            read.count() != frames || m.nAtoms != atoms) {
            state.SkipWithError(("read failed: " + report.text()).c_str());
            break;
        }
        benchmark::DoNotOptimize(m.Atoms.data());
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
    // The frames' memory against 12 bytes an atom of each frame.
    state.counters["frame_MB"] = static_cast<double>(read.bytes()) / 1e6;
    // Starting with 12.0 makes the product a double. The trajectory gives 12 x 1814 x 40 = 870,720
    // bytes, or 0.87 MB, and the optimisation 0.24 MB.
    state.counters["12Nn_MB"] = 12.0 * frames * atoms / 1e6;
}

// The frame and atom numbers go both to the writer of the text and to the check, and must be the
// same in the two calls. The reader is chosen by the type passed, here InputXYZ.
void BM_OpenXyzTrajectory(benchmark::State& state) {
    static const std::string text = xyzTrajectory(1814, 40);
    runOpen(state, text, "irc.xyz", InputXYZ, 1814, 40);
}

void BM_OpenGaussianOptimisation(benchmark::State& state) {
    static const std::string text = gaussianOptimisation(100, 200);
    runOpen(state, text, "opt.log", InputGaussianOutput, 100, 200);
}

// The frame readers alone, on the stream.
void runFrames(benchmark::State& state, const std::string& text,
               int (*reader)(TFrames&, std::istream&, ReadReport&), int frames) {
    // The frames object is made inside the loop, so each pass starts empty and its making and
    // release are timed. The XYZ and Gaussian texts are the same as in the opening benchmarks,
    // which add the file and the structure to this work.
    std::istringstream in(text);
    for (auto _ : state) {
        in.clear();
        in.seekg(0);
        TFrames read;
        ReadReport report;
        if (reader(read, in, report) != ReadSuccess || read.count() != frames) {
            state.SkipWithError(("read failed: " + report.text()).c_str());
            break;
        }
        benchmark::DoNotOptimize(read.count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

void BM_ReadXYZFrames(benchmark::State& state) {
    static const std::string text = xyzTrajectory(1814, 40);
    runFrames(state, text, ReadXYZFrames, 1814);
}

void BM_ReadGaussianOutputFrames(benchmark::State& state) {
    static const std::string text = gaussianOptimisation(100, 200);
    runFrames(state, text, ReadGaussianOutputFrames, 100);
}

// An SD file of 50 records of a 999-atom chain.
void BM_ReadMolfileFrames(benchmark::State& state) {
    // Each record ends in its "$$$$" line, so copies can be joined as they are into a valid SD
    // file, and each should come back as one frame.
    static const std::string text = [] {
        const std::string one = molfileV2000();
        std::string s;
        for (int k = 0; k < 50; ++k)
            s += one;
        return s;
    }();
    runFrames(state, text, ReadMolfileFrames, 50);
}

// Has its own loop because neither helper fits: runBonded requires bonds, which this file does not
// have, and runFormat would accept any atom count but zero.
void BM_ReadMmCIF(benchmark::State& state) {
    static const std::string text = mmcifFile(Atoms);
    std::istringstream in(text);
    TMolecule m;
    for (auto _ : state) {
        in.clear();
        in.seekg(0);
        ReadReport report;
        if (ReadMmCIF(m, in, report) != ReadSuccess || m.nAtoms != Atoms) {
            state.SkipWithError(("read failed: " + report.text()).c_str());
            break;
        }
        benchmark::DoNotOptimize(m.Atoms.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

// gemmi's parse of a large entry (a million atom sites, about 90 MB), from memory and from a
// stream as ReadMmCIF reads it.
void BM_GemmiParseLargeEntry(benchmark::State& state) {
    // Built once and shared by the two variants, as both come through this function.
    static const std::string text = mmcifFile(1000000);
    const bool stream = state.range(0) != 0;
    for (auto _ : state) {
        // Made in both variants, so each figure includes copying the text into the stream and the
        // difference between them comes from the parsing alone.
        std::istringstream in(text);
        // The stream is read through a buffer of 4 << 20 bytes, or 4,194,304; the other call
        // parses the text where it lies.
        gemmi::cif::Document document =
            stream ? gemmi::cif::read_istream(in, 4 << 20, "bench")
                   : gemmi::cif::read_memory(text.data(), text.size(), "bench");
        benchmark::DoNotOptimize(document.blocks.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

// ReadMolecule on a file, plain (0) or gzip-compressed (1): the cost of the one input every
// file goes through. Bytes are those of the text.
void BM_ReadMoleculeFile(benchmark::State& state) {
    static const std::string text = pdbFile(false);
    const bool packed = state.range(0) != 0;
    // Written outside the timed loop, under a name of its own for each variant. Both hold the same
    // atoms, so the same check serves, and with the text's size as the byte count the two speeds
    // compare directly.
    const std::string path = writeTemp(packed ? "kelvane-bench.pdb.gz" : "kelvane-bench.pdb",
                                       packed ? gzipText(text) : text);
    TMolecule m;
    for (auto _ : state) {
        ReadReport report;
        if (ReadMolecule(InputPDB, m, path.c_str(), report) != ReadSuccess || m.nAtoms != Atoms) {
            state.SkipWithError(("read failed: " + report.text()).c_str());
            break;
        }
        benchmark::DoNotOptimize(m.Atoms.data());
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

// These five have no repetitions, so each prints a single figure rather than a median.
BENCHMARK(BM_ReadXYZ)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPDB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPDBWithoutMaster)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadGaussianOutput)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadGaussianCurrentLayout)->Unit(benchmark::kMillisecond);

// Medians of repeated runs; MB/s is the bytes_per_second column.
BENCHMARK(BM_ReadMolfileV2000)->Repetitions(9)->ReportAggregatesOnly(true);
// In milliseconds, whereas the much smaller V2000 file above keeps the library's default of
// nanoseconds.
BENCHMARK(BM_ReadMolfileV3000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadMOL2)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadTinkerXYZ)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// Files of many frames: under 50 ms for the trajectory, under 100 ms for the optimisation.
BENCHMARK(BM_OpenXyzTrajectory)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenGaussianOptimisation)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadXYZFrames)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadGaussianOutputFrames)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadMolfileFrames)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_ReadMmCIF)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
// Each Arg registers a variant of its own, with /0 or /1 in its name; the function gets the number
// from state.range(0).
BENCHMARK(BM_GemmiParseLargeEntry)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadMoleculeFile)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

// Expands to the program's main, which reads the library's options and runs the benchmarks
// registered above. It stands outside the unnamed namespace because a main inside one would not be
// the program's entry point.
BENCHMARK_MAIN();
