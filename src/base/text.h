#pragma once

// Character classes, case-blind comparison and number scanners shared by every reader, the
// option dialogs' edit fields and the platform's names (settings-file keys, resource names).
// Only ASCII counts: the classes never depend on the locale, and neither do the conversions.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace text {

constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
constexpr bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
// Blank, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
constexpr char toUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char toLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether line starts with head, compared exactly.
inline bool startsWith(std::string_view line, std::string_view head) {
    return line.substr(0, head.size()) == head;
}

// Whether a and b are equal when the case of letters is ignored.
bool equalNoCase(std::string_view a, std::string_view b);
// Whether name ends in suffix, ASCII letters compared without case, with something before it.
bool endsWithNoCase(std::string_view name, std::string_view suffix);
// s with its letters in upper case, for keys that compare without case.
std::string upperCase(std::string_view s);

const char* skipSpace(const char* p, const char* end);
std::string_view trim(std::string_view s);

// An integer at p: an optional sign, then at least one decimal digit, all digits taken.
// Values beyond the range of long long are held at its limit. Returns the end of the number,
// or nullptr (value unchanged) when there is none. Nothing is skipped before it.
const char* scanInteger(const char* p, const char* end, long long& value);

// A decimal real at p: an optional sign, digits with an optional decimal point (at least one
// digit, on either side), then an optional exponent (e or E, an optional sign, digits; an "e"
// without digits is not part of it). No "inf", "nan" or hexadecimal forms. Stored as the
// nearest 32-bit float; a value beyond the float range becomes the largest float of its sign
// (and sets overflow), one too small for it becomes 0. Returns the end, or nullptr (value
// unchanged) when no real starts at p. Nothing is skipped before it.
const char* scanReal(const char* p, const char* end, float& value, bool* overflow = nullptr);

// Sequential extraction of numbers from one text, like a text stream: white space is skipped
// before each number, and once an extraction fails every later one fails too.
class Scanner {
public:
    explicit Scanner(std::string_view text) : pos_(text.data()), end_(text.data() + text.size()) {}

    bool integer(long long& value);
    bool integer(long& value);
    // The target is left unchanged when nothing can be extracted.
    bool real(float& value);
    // Skips white space and then a run of c, such as the asterisks Gaussian prints for a value
    // too wide for its field. True when there was one.
    bool skip(char c);
    bool failed() const { return failed_; }
    // What the scanner has not taken yet.
    const char* rest() const { return pos_; }

private:
    const char* pos_;
    const char* end_;
    bool failed_ = false;
};

// The white-space separated words of a text.
std::vector<std::string_view> words(std::string_view line);
// Whether the whole word is an integer or a real number as the scanners read them, and its
// value (left unchanged otherwise).
bool wholeInteger(std::string_view word, long long& value);
bool wholeInteger(std::string_view word, long& value);
bool wholeReal(std::string_view word, float& value);

} // namespace text
