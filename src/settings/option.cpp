#include "settings/option.h"

const char* const PlotFlagKeys[4] = {"ShowAtoms", "ShowHydrogens", "ShowBonds", "LabelAtoms"};
const char* const FileTypeNames[3] = {"XYZ", "PDB", "GaussianOutput"};

std::int16_t RadiusChanged[104] = {};

std::int16_t& MPlotStyle::flag(int index) {
    switch (index) {
    case 1:
        return ShowHydrogens;
    case 2:
        return ShowBonds;
    case 3:
        return LabelAtoms;
    default:
        return ShowAtoms;
    }
}

std::int16_t MPlotStyle::flag(int index) const {
    return const_cast<MPlotStyle*>(this)->flag(index);
}

float& MVibroStyle::modeValue(int index) {
    switch (index) {
    case 1:
        return Temperature;
    case 2:
        return Quants;
    default:
        return Amplitude;
    }
}

float MVibroStyle::modeValue(int index) const {
    return const_cast<MVibroStyle*>(this)->modeValue(index);
}
