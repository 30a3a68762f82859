#include "settings/option.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "model/chemistr.h"
#include "platform/profile.h"
#include "settings/util.h"

const char* const PlotFlagKeys[4] = {"ShowAtoms", "ShowHydrogens", "ShowBonds", "LabelAtoms"};
const char* const FileTypeNames[3] = {"XYZ", "PDB", "GaussianOutput"};

std::int16_t RadiusChanged[104] = {};

namespace {

const char* const kSettingsFile = "kelvane.ini";
const int kElements = ChemistryInfo::TableSize;

// A whole number stored in 16 bits; a value that does not fit keeps the
// previous one.
void readShort(const char* section, const char* key, std::int16_t def, std::int16_t& out) {
    const int value = GetInt(section, key, def);
    if (value >= std::numeric_limits<std::int16_t>::min() &&
        value <= std::numeric_limits<std::int16_t>::max())
        out = static_cast<std::int16_t>(value);
}

float fromHundredths(int stored) {
    return static_cast<float>(stored / 100.0);
}

float readScaled(const char* section, const char* key, int defHundredths) {
    return fromHundredths(GetInt(section, key, defHundredths));
}

// The nearest whole number of hundredths, so that a value read as n / 100 is
// written back as n.
int toHundredths(float value) {
    const double scaled = std::round(static_cast<double>(value) * 100.0);
    if (std::isnan(scaled))
        return 0;
    if (scaled <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (scaled >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(scaled);
}

void saveScaled(const char* section, const char* key, float value) {
    SaveInt(section, key, toHundredths(value));
}

// The whole value of a text key, however long.
std::string readText(const char* section, const char* key, const char* def) {
    std::vector<char> buffer(256);
    for (;;) {
        const int size = static_cast<int>(buffer.size());
        const int count =
            GetPrivateProfileString(section, key, def, buffer.data(), size, kSettingsFile);
        if (count < size - 1 || size >= (1 << 26))
            return std::string(buffer.data(), static_cast<std::size_t>(count));
        buffer.resize(buffer.size() * 2);
    }
}

// A decimal integer with optional blanks around it and an optional sign;
// false for anything else, or a number beyond int.
bool parseInt(const std::string& text, int& out) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t digits = i;
    long long number = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        number = number * 10 + (text[i] - '0');
        if (number > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    if (i == digits)
        return false;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i != text.size())
        return false;
    if (negative)
        number = -number;
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(number);
    return true;
}

// One "AtomRadii" entry, the text before its semicolon: element,covalent,vdW.
bool parseRadiusEntry(const std::string& entry, int& element, int& covalent, int& vdw) {
    const std::size_t first = entry.find(',');
    if (first == std::string::npos)
        return false;
    const std::size_t second = entry.find(',', first + 1);
    if (second == std::string::npos)
        return false;
    if (!parseInt(entry.substr(0, first), element) ||
        !parseInt(entry.substr(first + 1, second - first - 1), covalent) ||
        !parseInt(entry.substr(second + 1), vdw))
        return false;
    return element >= 0 && element < kElements;
}

} // namespace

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
    readShort("PLOT", "BondColor", 1, BondColor);
    BondWidth = readScaled("PLOT", "BondWidth", 6);
    SphereFactor = readScaled("PLOT", "SphereFactor", 20);
    Angle = readScaled("PLOT", "Angle", 100);
    StereoAngle = readScaled("PLOT", "StereoAngle", 300);
    for (int i = 0; i < 4; ++i)
        readShort("PLOT", PlotFlagKeys[i], 1, flag(i));
    return 0;
}

int MPlotStyle::putFile() {
    SaveInt("PLOT", "BondColor", BondColor);
    saveScaled("PLOT", "BondWidth", BondWidth);
    saveScaled("PLOT", "SphereFactor", SphereFactor);
    saveScaled("PLOT", "Angle", Angle);
    saveScaled("PLOT", "StereoAngle", StereoAngle);
    for (int i = 0; i < 4; ++i)
        SaveInt("PLOT", PlotFlagKeys[i], flag(i));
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
    // Mode indexes the three amplitude sources; any other value keeps the old one.
    const int mode = GetInt("VIBRO", "Mode", 0);
    if (mode >= 0 && mode <= 2)
        Mode = static_cast<std::int16_t>(mode);
    Amplitude = readScaled("VIBRO", "Amplitude", 100);
    Temperature = readScaled("VIBRO", "Temperature", 27915);
    Quants = readScaled("VIBRO", "Quants", 0);
    Phase = readScaled("VIBRO", "Phase", 6000);
    return 0;
}

int FileParameters::getFile() {
    const std::string type = readText("FILE", "Type", FileTypeNames[0]);
    for (int i = 0; i < 3; ++i)
        if (type == FileTypeNames[i])
            Type = static_cast<std::int16_t>(i);

    // A missing key, or a folder that no longer exists, leaves the current
    // directory as it is.
    const std::string directory = readText("FILE", "Directory", "");
    if (!directory.empty()) {
        std::error_code error;
        std::filesystem::current_path(directory, error);
    }
    return 0;
}

int FileParameters::putFile() {
    SaveStr("FILE", "Type", FileTypeNames[Type >= 0 && Type < 3 ? Type : 0]);

    std::error_code error;
    const std::string directory = std::filesystem::current_path(error).string();
    // A directory that cannot be obtained, or that a line of the file cannot
    // hold, removes the key.
    if (error || directory.empty() || directory.find_first_of("\r\n") != std::string::npos)
        SaveStr("FILE", "Directory", nullptr);
    else
        SaveStr("FILE", "Directory", directory.c_str());
    return 0;
}

void ChemistryInfo::getFile() {
    for (std::int16_t& changed : RadiusChanged)
        changed = 0;
    BondFudge = readScaled("CHEMISTRY", "BondFudge", 112);

    // Entries end with a semicolon; one that is not three integers with an
    // element number of the table is skipped, and text after the last
    // semicolon is no entry.
    const std::string list = readText("CHEMISTRY", "AtomRadii", "");
    std::size_t start = 0;
    for (std::size_t end = list.find(';'); end != std::string::npos;
         start = end + 1, end = list.find(';', start)) {
        int element = 0;
        int covalent = 0;
        int vdw = 0;
        if (!parseRadiusEntry(list.substr(start, end - start), element, covalent, vdw))
            continue;
        CovalentRadius[element] = fromHundredths(covalent);
        VanDerWaalsRadius[element] = fromHundredths(vdw);
        RadiusChanged[element] = 1;
    }
}

void ChemistryInfo::putFile() {
    SaveInt("CHEMISTRY", "BondFudge", toHundredths(BondFudge));
    std::string list;
    for (int n = 0; n < kElements; ++n) {
        if (RadiusChanged[n] == 0)
            continue;
        list += std::to_string(n) + ',' + std::to_string(toHundredths(CovalentRadius[n])) + ',' +
                std::to_string(toHundredths(VanDerWaalsRadius[n])) + ';';
    }
    SaveStr("CHEMISTRY", "AtomRadii", list.c_str());
}
