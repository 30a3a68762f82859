#include "settings/util.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include "model/chemistr.h"
#include "platform/controls.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

namespace {

const char* const kSettingsFile = "kelvane.ini";
const char* const kRefusalCaption = "Kelvane::Options";
// The fields hold short numbers and symbols; a longer line is refused whole.
const int kFieldChars = 9;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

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
// read (end 0). The text is at most kFieldChars long, so the number fits.
long long scanInt(const std::string& text, std::size_t& end) {
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t digits = i;
    long long number = 0;
    for (; i < text.size() && isDigit(text[i]) && number < 1000000000000LL; ++i)
        number = number * 10 + (text[i] - '0');
    if (i == digits) {
        end = 0;
        return 0;
    }
    end = i;
    return negative ? -number : number;
}

// A decimal real at the start of text: white space, an optional sign, digits
// with an optional point, and an optional exponent (e or E, an optional sign,
// digits). Without digits the number is 0 and nothing is read (end 0).
float scanFloat(const std::string& text, std::size_t& end) {
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t mantissaDigits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i)
        ++mantissaDigits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (; i < text.size() && isDigit(text[i]); ++i)
            ++mantissaDigits;
    }
    if (mantissaDigits == 0) {
        end = 0;
        return 0.0f;
    }
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            negativeExponent = text[j] == '-';
            ++j;
        }
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j]))
                ++j;
            i = j;
        } else {
            negativeExponent = false; // "1e" and "1e+" end before the e
        }
    }
    end = i;

    // from_chars reads the same form in every locale, but not a leading '+'.
    std::size_t first = start;
    const bool negative = text[first] == '-';
    if (text[first] == '+' || text[first] == '-')
        ++first;
    const char* begin = text.data() + first;
    const char* stop = text.data() + i;
    float value = 0.0f;
    const auto result = std::from_chars(begin, stop, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond the range of float: infinite, or as near to 0 as double goes.
        double near = 0.0;
        const auto again = std::from_chars(begin, stop, near);
        if (again.ec == std::errc() && std::fabs(near) <= std::numeric_limits<float>::max())
            value = static_cast<float>(near);
        else
            value = negativeExponent ? 0.0f : std::numeric_limits<float>::infinity();
    }
    return negative ? -value : value;
}

bool sameSymbol(const std::string& text, const char* symbol) {
    std::size_t i = 0;
    for (; i < text.size() && symbol[i] != '\0'; ++i) {
        char a = text[i];
        char b = symbol[i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = static_cast<char>(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return i == text.size() && symbol[i] == '\0';
}

} // namespace

int SettingsFile::Save(HWND owner) {
    std::string reason;
    if (file_.Commit(&reason))
        return 0;
    const std::string text = "The settings could not be saved to " + file_.Path() + " because " +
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
    if (end == text.size() && number >= 1 && number < ChemistryInfo::TableSize)
        return 0;
    element = 0;
    for (int n = 1; n < ChemistryInfo::TableSize; ++n) {
        if (sameSymbol(text, ChemistryInfo::Symbol[n])) {
            element = n;
            return 0;
        }
    }
    return refuse(owner, message);
}
