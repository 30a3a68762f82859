#include "settings/option.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "model/chemistr.h"
#include "platform/help.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "readers/text.h"
#include "settings/util.h"

const char* const PlotFlagKeys[4] = {"ShowAtoms", "ShowHydrogens", "ShowBonds", "LabelAtoms"};
const char* const FileTypeNames[InputTypeCount] = {"XYZ", "PDB", "GaussianOutput"};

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

// A scaled key: the whole number of hundredths stored, or the default when
// the key is missing or holds no number. stored, when given, keeps what was
// read for the next save.
float readScaled(const char* section, const char* key, int defHundredths,
                 StoredHundredths* stored = nullptr) {
    const int hundredths = GetInt(section, key, defHundredths);
    const float value = fromHundredths(hundredths);
    if (stored)
        *stored = StoredHundredths{value, hundredths, true};
    return value;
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

// The number of hundredths to save for value: the one read while value is
// still what it gave.
int storedForm(float value, const StoredHundredths& stored) {
    return stored.read && stored.value == value ? stored.hundredths : toHundredths(value);
}

void saveScaled(const char* section, const char* key, float value, const StoredHundredths& stored) {
    SaveInt(section, key, storedForm(value, stored));
}

// What the last load read of BondFudge and of the radii in "AtomRadii"
// (covalent, van der Waals), kept beside the element table's class-wide data.
StoredHundredths storedFudge;
StoredHundredths storedRadii[ChemistryInfo::TableSize][2];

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
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && text::isBlank(*p))
        ++p;
    long long number = 0;
    p = text::scanInteger(p, end, number);
    if (!p)
        return false;
    while (p < end && text::isBlank(*p))
        ++p;
    if (p != end || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max())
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
    const ProfileSession file(kSettingsFile);
    readShort("PLOT", "BondColor", 1, BondColor);
    BondWidth = readScaled("PLOT", "BondWidth", 6, &stored_[0]);
    SphereFactor = readScaled("PLOT", "SphereFactor", 20, &stored_[1]);
    Angle = readScaled("PLOT", "Angle", 100, &stored_[2]);
    StereoAngle = readScaled("PLOT", "StereoAngle", 300, &stored_[3]);
    for (int i = 0; i < 4; ++i)
        readShort("PLOT", PlotFlagKeys[i], 1, flag(i));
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
    file.Commit();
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
    const ProfileSession file(kSettingsFile);
    const std::string type = readText("FILE", "Type", FileTypeNames[0]);
    for (int i = 0; i < InputTypeCount; ++i)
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
    ProfileSession file(kSettingsFile);
    SaveStr("FILE", "Type", FileTypeNames[IsInputType(Type) ? Type : InputXYZ]);

    std::error_code error;
    const std::string directory = std::filesystem::current_path(error).string();
    // A directory that cannot be obtained, or that a line of the file cannot
    // hold, removes the key.
    if (error || directory.empty() || directory.find_first_of("\r\n") != std::string::npos)
        SaveStr("FILE", "Directory", nullptr);
    else
        SaveStr("FILE", "Directory", directory.c_str());
    file.Commit();
    return 0;
}

void ChemistryInfo::getFile() {
    const ProfileSession file(kSettingsFile);
    for (int n = 0; n < kElements; ++n) {
        RadiusChanged[n] = 0;
        storedRadii[n][0] = storedRadii[n][1] = StoredHundredths{};
    }
    BondFudge = readScaled("CHEMISTRY", "BondFudge", 112, &storedFudge);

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
        storedRadii[element][0] = StoredHundredths{CovalentRadius[element], covalent, true};
        storedRadii[element][1] = StoredHundredths{VanDerWaalsRadius[element], vdw, true};
        RadiusChanged[element] = 1;
    }
}

void ChemistryInfo::putFile() {
    ProfileSession file(kSettingsFile);
    SaveInt("CHEMISTRY", "BondFudge", storedForm(BondFudge, storedFudge));
    std::string list;
    for (int n = 0; n < kElements; ++n) {
        if (RadiusChanged[n] == 0)
            continue;
        list += std::to_string(n) + ',' +
                std::to_string(storedForm(CovalentRadius[n], storedRadii[n][0])) + ',' +
                std::to_string(storedForm(VanDerWaalsRadius[n], storedRadii[n][1])) + ';';
    }
    SaveStr("CHEMISTRY", "AtomRadii", list.c_str());
    file.Commit();
}

// ------------------------------------------------------- option dialogs

namespace {

const char* const kHelpFile = "kelvane.hlp";

// The plot and chemistry fields take 5 characters and show 5 digits.
const int kFieldChars = 5;
const int kFieldDigits = 5;

// Control numbers shared by the option dialogs.
const int kHelpButton = 11;
const int kRadiusButton = 10;

bool readsBackAs(const std::string& text, float value) {
    float back = 0.0f;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && back == value;
}

// A form with an exponent, "d.ddde+XX", written out in plain decimal digits
// when its exponent lies from 0 to below maxExponent; others stay as they are.
std::string plainForm(const std::string& text, int maxExponent) {
    const std::size_t e = text.find('e');
    if (e == std::string::npos)
        return text;
    int exponent = 0;
    const char* first = text.data() + e + 1;
    if (*first == '+')
        ++first;
    if (std::from_chars(first, text.data() + text.size(), exponent).ec != std::errc() ||
        exponent < 0 || exponent >= maxExponent)
        return text;
    std::string digits;
    std::string sign;
    for (std::size_t i = 0; i < e; ++i) {
        if (text[i] == '-')
            sign = "-";
        else if (text[i] != '.')
            digits += text[i];
    }
    // The exponent is at least the number of digits after the point, so the
    // value is whole: the digits, then zeros up to the units.
    if (digits.size() > static_cast<std::size_t>(exponent) + 1)
        return text;
    digits.append(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
    return sign + digits;
}

} // namespace

std::string OptionFieldText(float value, int digits) {
    char buffer[64];
    if (!std::isfinite(value)) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, result.ptr);
    }
    std::string text;
    int precision = 1;
    for (; precision <= 9; ++precision) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                          std::chars_format::general, precision);
        text.assign(buffer, result.ptr);
        if (readsBackAs(text, value))
            break;
    }
    // The general form writes out a value of more digits than its exponent
    // in full; from 10^digits on the field shows the exponent form instead.
    // The last of the fewest digits is not 0, so no trailing zero appears.
    if (text.find('e') == std::string::npos &&
        std::fabs(static_cast<double>(value)) >= std::pow(10.0, digits)) {
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                          std::min(precision, 9) - 1);
        text.assign(buffer, result.ptr);
    }
    return plainForm(text, digits);
}

MOptionEdit::MOptionEdit(TWindowsObject* parent, int resourceId, int textLen, int digits)
    : TEdit(parent, resourceId, textLen), BaseLen(textLen), Digits(digits) {}

void MOptionEdit::Put(const std::string& text) {
    const int limit = std::max(BaseLen, static_cast<int>(text.size()));
    if (limit != TextLen) {
        TextLen = limit;
        TEdit::SetupWindow(); // applies the new limit to the field
    }
    Clear();
    Insert(text.c_str());
    Shown = text;
    HasShown = true;
}

void MOptionEdit::ShowFloat(float value) {
    Put(OptionFieldText(value, Digits));
    ShownFloat = value;
    ShownInt = 0;
}

void MOptionEdit::ShowInt(int value) {
    Put(std::to_string(value));
    ShownInt = value;
    ShownFloat = static_cast<float>(value);
}

bool MOptionEdit::Unchanged() {
    return HasShown && GetText() == Shown;
}

int MOptionEdit::ReadFloat(float& value, HWND owner, const char* message, float min, float max) {
    if (Unchanged()) {
        value = ShownFloat;
        return 0;
    }
    return GetEditFloat(this, value, owner, message, min, max);
}

int MOptionEdit::ReadInt(int& value, HWND owner, const char* message, int min, int max) {
    if (Unchanged()) {
        value = ShownInt;
        return 0;
    }
    return GetEditInt(this, value, owner, message, min, max);
}

// ---------------------------------------------------------------- plot

MColorOptionDialog::MColorOptionDialog(TWindowsObject* parent, const char* name, MPlotStyle& style)
    : TDialog(parent, name), Style(style) {
    BondWidthEdit = new MOptionEdit(this, 310, kFieldChars, kFieldDigits);
    BondColorEdit = new MOptionEdit(this, 311, kFieldChars, kFieldDigits);
    AngleEdit = new MOptionEdit(this, 312, kFieldChars, kFieldDigits);
    SphereFactorEdit = new MOptionEdit(this, 313, kFieldChars, kFieldDigits);
    StereoAngleEdit = new MOptionEdit(this, 314, kFieldChars, kFieldDigits);
    for (int i = 0; i < 4; ++i)
        FlagBox[i] = new TCheckBox(this, 340 + i);
    OnCommand(kHelpButton, &MColorOptionDialog::HandleHelpButton);
}

void MColorOptionDialog::SetupWindow() {
    TDialog::SetupWindow();
    BondWidthEdit->ShowFloat(Style.BondWidth);
    BondColorEdit->ShowInt(Style.BondColor);
    AngleEdit->ShowFloat(Style.Angle);
    SphereFactorEdit->ShowFloat(Style.SphereFactor);
    StereoAngleEdit->ShowFloat(Style.StereoAngle);
    for (int i = 0; i < 4; ++i)
        FlagBox[i]->SetCheck(Style.flag(i) != 0 ? BF_CHECKED : BF_UNCHECKED);
}

BOOL MColorOptionDialog::CanClose() {
    float width = 0.0f;
    int color = 0;
    float angle = 0.0f;
    float sphere = 0.0f;
    float stereo = 0.0f;
    if (BondWidthEdit->ReadFloat(width, HWindow, " Wrong Bond Width ", 0.01f, 10.0f) ||
        BondColorEdit->ReadInt(color, HWindow, " Wrong Bond Color", 0, 10) ||
        AngleEdit->ReadFloat(angle, HWindow, " Wrong Rotation Angle", 0.01f, 180.0f) ||
        SphereFactorEdit->ReadFloat(sphere, HWindow, " Wrong Sphere Factor", 0.01f, 1.0f) ||
        StereoAngleEdit->ReadFloat(stereo, HWindow, " Wrong Stereo Angle", 0.01f, 10.0f))
        return FALSE;
    Style.BondWidth = width;
    // The field shows a 16-bit colour or accepts 0 to 10, so the value fits.
    Style.BondColor = static_cast<std::int16_t>(color);
    Style.Angle = angle;
    Style.SphereFactor = sphere;
    Style.StereoAngle = stereo;
    for (int i = 0; i < 4; ++i)
        Style.flag(i) = FlagBox[i]->GetCheck() == BF_CHECKED ? 1 : 0;
    return TRUE;
}

void MColorOptionDialog::HandleHelpButton(TMessage&) {
    WinHelp(HWindow, kHelpFile, HELP_CONTEXT, 401L);
}

// --------------------------------------------------------------- input

MInputOptionDialog::MInputOptionDialog(TWindowsObject* parent, const char* name,
                                       FileParameters& params)
    : TDialog(parent, name), Params(params) {
    TypeList = new TListBox(this, 350);
    OnCommand(kHelpButton, &MInputOptionDialog::HandleHelpButton);
}

void MInputOptionDialog::SetupWindow() {
    TDialog::SetupWindow();
    for (const char* name : FileTypeNames)
        TypeList->AddString(name);
    if (IsInputType(Params.Type))
        TypeList->SetSelIndex(Params.Type);
}

BOOL MInputOptionDialog::CanClose() {
    const int selected = TypeList->GetSelIndex();
    if (IsInputType(selected))
        Params.Type = static_cast<std::int16_t>(selected);
    return TRUE;
}

void MInputOptionDialog::HandleHelpButton(TMessage&) {
    WinHelp(HWindow, kHelpFile, HELP_CONTEXT, 400L);
}

// ----------------------------------------------------------- chemistry

MChemistryOptionDialog::MChemistryOptionDialog(TWindowsObject* parent, const char* name)
    : TDialog(parent, name) {
    BondFudgeEdit = new MOptionEdit(this, 310, kFieldChars, kFieldDigits);
    ElementEdit = new TEdit(this, 311, kFieldChars);
    CovalentEdit = new MOptionEdit(this, 312, kFieldChars, kFieldDigits);
    VanDerWaalsEdit = new MOptionEdit(this, 313, kFieldChars, kFieldDigits);
    CovalentLabel = new TStatic(this, 314);
    VanDerWaalsLabel = new TStatic(this, 315);
    OnCommand(kRadiusButton, &MChemistryOptionDialog::HandleMoreButton);
    OnCommand(kHelpButton, &MChemistryOptionDialog::HandleHelpButton);
}

void MChemistryOptionDialog::EnableRadiusFields(bool enable) {
    RadiusFieldsEnabled = enable ? 1 : 0;
    for (TWindowsObject* control :
         {static_cast<TWindowsObject*>(CovalentEdit), static_cast<TWindowsObject*>(VanDerWaalsEdit),
          static_cast<TWindowsObject*>(CovalentLabel),
          static_cast<TWindowsObject*>(VanDerWaalsLabel)})
        EnableWindow(control->HWindow, enable ? TRUE : FALSE);
}

void MChemistryOptionDialog::SetupWindow() {
    TDialog::SetupWindow();
    BondFudgeEdit->ShowFloat(ChemistryInfo::BondFudge);
    EnableRadiusFields(false);
}

void MChemistryOptionDialog::HandleMoreButton(TMessage&) {
    int element = SelectedElement;
    const int refused =
        GetEditSymbol(ElementEdit, element, HWindow, " Wrong Atomic Number \n or Chemical Symbol");
    SelectedElement = static_cast<std::int16_t>(ChemistryInfo::HasEntry(element) ? element : 0);
    if (refused) {
        EnableRadiusFields(false);
        return;
    }
    EnableRadiusFields(true);
    CovalentEdit->ShowFloat(ChemistryInfo::CovalentRadiusOf(SelectedElement));
    VanDerWaalsEdit->ShowFloat(ChemistryInfo::VanDerWaalsRadiusOf(SelectedElement));
}

BOOL MChemistryOptionDialog::CanClose() {
    float fudge = 0.0f;
    if (BondFudgeEdit->ReadFloat(fudge, HWindow, " Bond Fudge is out of range 0.01 -- 10.00 ",
                                 0.01f, 10.0f))
        return FALSE;
    // Stored before the radii are read: it stays even when they are refused.
    ChemistryInfo::BondFudge = fudge;
    if (RadiusFieldsEnabled == 0)
        return TRUE;
    float covalent = 0.0f;
    float vanDerWaals = 0.0f;
    if (CovalentEdit->ReadFloat(covalent, HWindow, " Wrong Atom Radius ", 0.0f, 10.0f) ||
        VanDerWaalsEdit->ReadFloat(vanDerWaals, HWindow, " Wrong VdW  Radius  ", 0.01f, 10.0f))
        return FALSE;
    if (ChemistryInfo::ResetData(SelectedElement, covalent, vanDerWaals) == 0)
        RadiusChanged[SelectedElement] = 1;
    return TRUE;
}

void MChemistryOptionDialog::HandleHelpButton(TMessage&) {
    WinHelp(HWindow, kHelpFile, HELP_CONTEXT, 402L);
}
