/*
 * Moves the plot, vibration and file-type settings between their records and one ini file. Loads
 * and saves open a ProfileSession before their first key, and a save ends with commitChanges.
 * Scaled values are stored as whole hundredths; for the plot record readScaled also remembers the
 * number read, so that storedForm can write it back while the float is unchanged. Whole numbers
 * are range-checked as int before they are narrowed to 16 bits.
 */
#include "settings/style.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/profile.h"
#include "settings/style_p.h"
#include "settings/util.h"

// getFile and putFile pair entry i with flag(i), so a new order here needs the same order in the
// switch of MPlotStyle::flag, or a flag lands under another's key.
const char* const PlotFlagKeys[4] = {"ShowAtoms", "ShowHydrogens", "ShowBonds", "LabelAtoms"};
// The position is the number kept in FileParameters::Type and the name is what the file holds:
// "PDB" at index 1 loads as Type 1.
const char* const FileTypeNames[InputTypeCount] = {
    "XYZ",
    "PDB",
    "GaussianOutput",
    "ORCAOutput",
    "ORCAHessian",
    "GaussianFchk",
    "Molden",
    "QChemOutput",
    "Psi4Output",
    "GAMESSOutput",
    "NWChemOutput",
    // The small-molecule block.
    "MDLMolfile",
    "TriposMOL2",
    "TinkerXYZ",
    // End of the small-molecule block.
    "mmCIF",
};

std::int16_t RadiusChanged[104] = {};

namespace {

using settingsfile::kSettingsFile;
using settingsfile::readScaled;

// A whole number stored in 16 bits; a value that does not fit keeps the
// previous one.
void readShort(const char* section, const char* key, std::int16_t def, std::int16_t& out) {
    // Tested while still an int: 40000 would narrow to -25536, so it leaves out as it was.
    const int value = GetInt(section, key, def);
    if (value >= std::numeric_limits<std::int16_t>::min() &&
        value <= std::numeric_limits<std::int16_t>::max())
        out = static_cast<std::int16_t>(value);
}

// The nearest whole number of hundredths, so that a value read as n / 100 is
// written back as n.
int toHundredths(float value) {
    // Rounding matters because 0.06f lies just below 0.06: the product is about 5.9999999, which a
    // plain cast would cut to 5.
    const double scaled = std::round(static_cast<double>(value) * 100.0);
    if (std::isnan(scaled))
        return 0;
    // Converting a double beyond the range of int is undefined, so the limits, and the infinities
    // with them, are settled before the cast. NaN fails both comparisons and therefore has its own
    // test first.
    if (scaled <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (scaled >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(scaled);
}

void saveScaled(const char* section, const char* key, float value, const StoredHundredths& stored) {
    SaveInt(section, key, settingsfile::storedForm(value, stored));
}

} // namespace

float settingsfile::fromHundredths(int hundredths) {
    return static_cast<float>(hundredths / 100.0);
}

float settingsfile::readScaled(const char* section, const char* key, int defHundredths,
                               StoredHundredths* stored) {
    const int hundredths = GetInt(section, key, defHundredths);
    const float value = fromHundredths(hundredths);
    // Keeps the very float that is returned, since storedForm recognises an unchanged setting by
    // exact equality.
    if (stored)
        *stored = StoredHundredths{value, hundredths, true};
    return value;
}

int settingsfile::storedForm(float value, const StoredHundredths& stored) {
    // For example, 33554433 is read as the float 335544.34375, whose nearest hundredth is
    // 33554434; the remembered number avoids that drift.
    return stored.read && stored.value == value ? stored.hundredths : toHundredths(value);
}

std::string settingsfile::readText(const char* section, const char* key, const char* def) {
    std::vector<char> buffer(256);
    for (;;) {
        const int size = static_cast<int>(buffer.size());
        const int count =
            GetPrivateProfileString(section, key, def, buffer.data(), size, kSettingsFile);
        // A count of size - 1 may mean that the text was cut, so the read is repeated with twice
        // the room: 300 characters fill the first 256 with 255, then fit in 512. At 2^26 the loop
        // ends with what was read.
        if (count < size - 1 || size >= (1 << 26))
            return std::string(buffer.data(), static_cast<std::size_t>(count));
        buffer.resize(buffer.size() * 2);
    }
}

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

int MPlotStyle::getFile() {
    const ProfileSession file(kSettingsFile);
    readShort("PLOT", "BondColor", 1, BondColor);
    // Defaults are in hundredths, so 6 means 0.06. The stored_ slot of each setting must be the
    // same here and in putFile, or a value is compared with another setting's last reading.
    BondWidth = readScaled("PLOT", "BondWidth", 6, &stored_[0]);
    SphereFactor = readScaled("PLOT", "SphereFactor", 20, &stored_[1]);
    Angle = readScaled("PLOT", "Angle", 100, &stored_[2]);
    StereoAngle = readScaled("PLOT", "StereoAngle", 300, &stored_[3]);
    for (int i = 0; i < 4; ++i)
        readShort("PLOT", PlotFlagKeys[i], 1, flag(i));
    readShort("PLOT", "OrientOnOpen", 1, OrientOnOpen);
    readShort("PLOT", "ShadedSpheres", 0, ShadedSpheres);
    return 0;
}

int MPlotStyle::putFile() {
    ProfileSession file(kSettingsFile);
    SaveInt("PLOT", "BondColor", BondColor);
    saveScaled("PLOT", "BondWidth", BondWidth, stored_[0]);
    saveScaled("PLOT", "SphereFactor", SphereFactor, stored_[1]);
    saveScaled("PLOT", "Angle", Angle, stored_[2]);
    saveScaled("PLOT", "StereoAngle", StereoAngle, stored_[3]);
    for (int i = 0; i < 4; ++i)
        SaveInt("PLOT", PlotFlagKeys[i], flag(i));
    SaveInt("PLOT", "OrientOnOpen", OrientOnOpen);
    SaveInt("PLOT", "ShadedSpheres", ShadedSpheres);
    file.commitChanges();
    return 0;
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

int MVibroStyle::getFile() {
    const ProfileSession file(kSettingsFile);
    // Mode indexes the four amplitude sources; any other value keeps the old one.
    const int mode = GetInt("VIBRO", "Mode", 0);
    // Checked before the cast, which would turn 65536 into a valid-looking 0.
    if (mode >= 0 && mode <= 3)
        Mode = static_cast<std::int16_t>(mode);
    for (auto [key, flag] :
         {std::pair{"Pace", &Pace}, std::pair{"Thermal", &Thermal}, std::pair{"Arrows", &Arrows}}) {
        const int value = GetInt("VIBRO", key, 0);
        if (value == 0 || value == 1)
            *flag = static_cast<std::int16_t>(value);
    }
    // No StoredHundredths is passed because this record has no save that would need the number
    // read.
    Amplitude = readScaled("VIBRO", "Amplitude", 100);
    Temperature = readScaled("VIBRO", "Temperature", 27915);
    Quants = readScaled("VIBRO", "Quants", 0);
    Phase = readScaled("VIBRO", "Phase", 6000);
    ArrowScale = readScaled("VIBRO", "ArrowScale", 100);
    ArrowWidth = readScaled("VIBRO", "ArrowWidth", 5);
    // The default is the current colour, so a missing key keeps it, whereas the keys above fall
    // back on fixed numbers.
    const int color = GetInt("VIBRO", "ArrowColor", ArrowColor);
    if (color >= 0 && color <= kArrowColorLast)
        ArrowColor = static_cast<std::int16_t>(color);
    return 0;
}

int FileParameters::getFile() {
    const ProfileSession file(kSettingsFile);
    const std::string type = settingsfile::readText("FILE", "Type", FileTypeNames[0]);
    // The comparison is exact, including case. A missing key arrives as the first name and so sets
    // Type to 0.
    for (int i = 0; i < InputTypeCount; ++i)
        if (type == FileTypeNames[i])
            Type = static_cast<std::int16_t>(i);

    // A missing key, or a folder that no longer exists, leaves the current
    // directory as it is.
    const std::string directory = settingsfile::readText("FILE", "Directory", "");
    if (!directory.empty()) {
        std::error_code error;
        // The error_code overload reports a failure through error instead of throwing, and the
        // load goes on.
        std::filesystem::current_path(directory, error);
    }
    return 0;
}

int FileParameters::putFile() {
    ProfileSession file(kSettingsFile);
    SaveStr("FILE", "Type", FileTypeNames[isInputType(Type) ? Type : InputXYZ]);

    std::error_code error;
    const std::string directory = std::filesystem::current_path(error).string();
    // A directory that cannot be obtained, or that a line of the file cannot
    // hold, removes the key.
    if (error || directory.empty() || directory.find_first_of("\r\n") != std::string::npos)
        SaveStr("FILE", "Directory", nullptr);
    else
        SaveStr("FILE", "Directory", directory.c_str());
    file.commitChanges();
    return 0;
}
