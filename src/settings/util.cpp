#include "settings/util.h"

#include <cmath>
#include <limits>
#include <string>

#include "base/text.h"
#include "model/chemistr.h"
#include "platform/controls.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

namespace {

const char* const kSettingsFile = "kelvane.ini";
const char* const kRefusalCaption = "Kelvane::Options";
// The fields hold short numbers and symbols; a longer line is refused whole.
const int kFieldChars = 9;

// The field's line, or false when it is empty or longer than kFieldChars.
bool fieldText(TEdit* edit, std::string& text) {
    if (edit == nullptr)
        return false;
    const int length = edit->GetLineLength(0);
    if (length < 1 || length > kFieldChars)
        return false;
    char buffer[kFieldChars + 1] = {};
    if (!edit->GetLine(buffer, sizeof buffer, 0) || buffer[0] == '\0')
        return false;
    text = buffer;
    return true;
}

int refuse(HWND owner, const char* message) {
    MessageBox(owner, message, kRefusalCaption, MB_OK);
    return 1;
}

// A decimal integer at the start of text: white space, an optional sign and
// the digits that follow. Without digits the number is 0 and nothing is
// read (end 0).
long long scanInt(const std::string& text, std::size_t& end) {
    const char* begin = text.data();
    const char* stop = begin + text.size();
    long long number = 0;
    const char* p = text::scanInteger(text::skipSpace(begin, stop), stop, number);
    end = p ? static_cast<std::size_t>(p - begin) : 0;
    return p ? number : 0;
}

// A decimal real at the start of text: white space, an optional sign, digits
// with an optional point, and an optional exponent (e or E, an optional sign,
// digits). Without digits the number is 0 and nothing is read (end 0). A
// value beyond the range of float is infinite, so no range accepts it.
float scanFloat(const std::string& text, std::size_t& end) {
    const char* begin = text.data();
    const char* stop = begin + text.size();
    float value = 0.0f;
    bool overflow = false;
    const char* p = text::scanReal(text::skipSpace(begin, stop), stop, value, &overflow);
    end = p ? static_cast<std::size_t>(p - begin) : 0;
    if (!p)
        return 0.0f;
    if (overflow)
        return std::copysign(std::numeric_limits<float>::infinity(), value);
    return value;
}

} // namespace

int SettingsFile::Save(HWND owner) {
    std::string reason;
    if (file_.commitChanges(&reason))
        return 0;
    const std::string text = "The settings could not be saved to " + file_.path() + " because " +
                             reason + ". The file is unchanged.";
    MessageBox(owner, text.c_str(), "Kelvane", MB_OK | MB_ICONEXCLAMATION);
    return 1;
}

int GetInt(const char* section, const char* key, int def) {
    return static_cast<int>(GetPrivateProfileInt(section, key, def, kSettingsFile));
}

void SaveInt(const char* section, const char* key, int value) {
    WritePrivateProfileString(section, key, std::to_string(value).c_str(), kSettingsFile);
}

void SaveStr(const char* section, const char* key, const char* value) {
    WritePrivateProfileString(section, key, value, kSettingsFile);
}

int GetEditInt(TEdit* edit, int& value, HWND owner, const char* message, int min, int max) {
    std::string text;
    if (!fieldText(edit, text))
        return refuse(owner, message);
    std::size_t end = 0;
    const long long number = scanInt(text, end);
    value = static_cast<int>(number);
    if (end != text.size() || number < min || number > max)
        return refuse(owner, message);
    return 0;
}

int GetEditFloat(TEdit* edit, float& value, HWND owner, const char* message, float min, float max) {
    std::string text;
    if (!fieldText(edit, text))
        return refuse(owner, message);
    std::size_t end = 0;
    value = scanFloat(text, end);
    if (end != text.size() || !(value >= min && value <= max))
        return refuse(owner, message);
    return 0;
}

int GetEditSymbol(TEdit* edit, int& element, HWND owner, const char* message) {
    std::string text;
    if (!fieldText(edit, text))
        return refuse(owner, message);
    std::size_t end = 0;
    const long long number = scanInt(text, end);
    element = static_cast<int>(number);
    if (end == text.size() && number >= 1 && number < ChemistryInfo::kTableSize)
        return 0;
    element = 0;
    for (int n = 1; n < ChemistryInfo::kTableSize; ++n) {
        if (text::equalNoCase(text, ChemistryInfo::Symbol[n])) {
            element = n;
            return 0;
        }
    }
    return refuse(owner, message);
}
