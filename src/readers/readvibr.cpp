/*
 * Reads normal modes from a named file into a TVibration and empties such a table again.
 * ReadFrequencies opens the file, readModes picks the Gaussian reader or the shared format reader
 * by input type, and inputEnding then settles the final code. Failures come back as a result code,
 * with the reason in the report.
 */
#include "readers/readvibr.h"

#include <cstring>
#include <string>

#include "readers/formats.h"
#include "readers/input.h"
#include "readers/lines.h"

TVibration Vibro;

// Clearing alone would keep the capacity, so each table is also asked to shrink. Molecule keeps
// its pointer; nModes at 0 marks the empty state.
void TVibration::release() {
    Displacement.clear();
    Displacement.shrink_to_fit();
    ModeName.clear();
    ModeName.shrink_to_fit();
    ForceConstant.clear();
    ForceConstant.shrink_to_fit();
    Frequency.clear();
    Frequency.shrink_to_fit();
    for (std::vector<float>* table : {&ReducedMass, &IRIntensity, &RamanActivity}) {
        table->clear();
        table->shrink_to_fit();
    }
    nModes = 0;
    CurrentMode = 0;
}

// A 3-character line gets blanks at indexes 3 to 79 and returns 3; one of 95 skips the loop, is
// cut at 80 and still returns 95.
int PadLine(char* line) {
    const std::size_t length = std::strlen(line);
    for (std::size_t i = length; i < 80; ++i) {
        line[i] = ' ';
    }
    line[80] = '\0';
    return static_cast<int>(length);
}

namespace {

int readModes(int type, TVibration& vibration, const TMolecule& molecule, std::istream& in,
              ReadReport& report) {
    if (type != InputGaussianOutput && !isFormatType(type))
        return report.fail(ReadBadFormat, "XYZ and PDB files hold no normal modes");
    if (const long line = firstNulLine(in))
        return report.fail(ReadBadFormat, "The file is not text: it holds NUL bytes", line);
    if (type != InputGaussianOutput)
        return readFormatModes(type, vibration, molecule, in, report);
    // ReadGaussianVibro takes no report, so its codes are given their reasons here.
    const int code = ReadGaussianVibro(vibration, molecule, in);
    if (code == ReadNoMemory)
        return report.fail(code, "Not enough memory");
    if (code != ReadSuccess)
        return report.fail(code, "No frequency section that fits the " +
                                     std::to_string(molecule.nAtoms) + " atoms shown");
    return code;
}

} // namespace

int ReadFrequencies(int type, TVibration& vibration, const TMolecule& molecule,
                    const char* fileName, ReadReport& report) {
    report = ReadReport();
    InputFile file;
    if (!file.open(fileName, &report.Reason))
        return ReadCannotOpen;
    const int code = readModes(type, vibration, molecule, file.stream(), report);
    // The ending can turn a successful read into a failure, so it is checked before the modes are
    // kept.
    const int ending = inputEnding(file, code, report);
    // Modes read from a file whose data then failed are not kept.
    if (code == ReadSuccess && ending != ReadSuccess)
        vibration.release();
    return ending;
}

int ReadFrequencies(int type, TVibration& vibration, const TMolecule& molecule,
                    const char* fileName) {
    ReadReport report;
    return ReadFrequencies(type, vibration, molecule, fileName, report);
}
