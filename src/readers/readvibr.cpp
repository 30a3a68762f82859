#include "readers/readvibr.h"

#include <cstring>
#include <fstream>

#include "readers/lines.h"

TVibration Vibro;

void TVibration::release() {
    Displacement.clear();
    Displacement.shrink_to_fit();
    ModeName.clear();
    ModeName.shrink_to_fit();
    ForceConstant.clear();
    ForceConstant.shrink_to_fit();
    Frequency.clear();
    Frequency.shrink_to_fit();
    nModes = 0;
    CurrentMode = 0;
}

int PadLine(char* line) {
    const std::size_t length = std::strlen(line);
    for (std::size_t i = length; i < 80; ++i) {
        line[i] = ' ';
    }
    line[80] = '\0';
    return static_cast<int>(length);
}

int ReadFrequencies(int type, TVibration& vibration, const TMolecule& molecule,
                    const char* fileName) {
    std::ifstream in;
    if (!openRegularFile(fileName, in))
        return ReadCannotOpen;
    if (type != InputGaussianOutput)
        return ReadBadFormat;
    return ReadGaussianVibro(vibration, molecule, in);
}
