/*
 * Compares ASCII text without case and reads numbers and words from character ranges given as a
 * start and an end pointer. The free scanners do the parsing: they take what they can from the
 * start and return where they stopped, or nullptr. Scanner adds a position and a lasting failure
 * flag, while the whole-word forms accept a number only if the scan stopped exactly at the word's
 * end. Returned views and Scanner point into the caller's text, which must outlive them.
 */
#include "base/text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "base/saturate.h"

namespace text {

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (toLower(a[i]) != toLower(b[i]))
            return false;
    return true;
}

bool endsWithNoCase(std::string_view name, std::string_view suffix) {
    // The size test comes first, so the subtraction cannot wrap below zero.
    return name.size() > suffix.size() &&
           equalNoCase(name.substr(name.size() - suffix.size()), suffix);
}

std::string upperCase(std::string_view s) {
    std::string upper(s);
    for (char& c : upper)
        c = toUpper(c);
    return upper;
}

const char* skipSpace(const char* p, const char* end) {
    while (p < end && isSpace(*p))
        ++p;
    return p;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

const char* scanInteger(const char* p, const char* end, long long& value) {
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    if (p == end || !isDigit(*p))
        return nullptr;
    constexpr long long limit = std::numeric_limits<long long>::max();
    long long v = 0;
    for (; p < end && isDigit(*p); ++p) {
        const int digit = *p - '0';
        // Tested before multiplying, so the signed product never overflows. At v =
        // 922337203685477580 a 7 gives the limit exactly and an 8 is held there; once held, v
        // stays held.
        v = v > (limit - digit) / 10 ? limit : v * 10 + digit;
    }
    value = negative ? -v : v;
    return p;
}

const char* scanReal(const char* p, const char* end, float& value, bool* overflow) {
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    // std::from_chars takes no leading plus, so the sign is left out here and put back at the end.
    const char* first = p;
    // Roughly the decimal exponent of the value, kept only to tell overflow from underflow.
    long magnitude = 0;
    bool significant = false;
    int digits = 0;
    for (; p < end && isDigit(*p); ++p, ++digits) {
        significant = significant || *p != '0';
        if (significant)
            ++magnitude;
    }
    if (p < end && *p == '.') {
        for (++p; p < end && isDigit(*p); ++p, ++digits) {
            // Zeros before the first significant digit lower the magnitude: 0.005 ends at -3,
            // while 12.5 keeps the 2 of its whole part.
            if (!significant) {
                significant = *p != '0';
                --magnitude;
            }
        }
    }
    if (digits == 0)
        return nullptr;
    if (p < end && (*p == 'e' || *p == 'E')) {
        // Looks ahead with a second pointer: for "2e+" p stays on the "e" and the value is 2.
        const char* e = p + 1;
        const bool negativeExponent = e < end && *e == '-';
        if (e < end && (*e == '+' || *e == '-'))
            ++e;
        if (e < end && isDigit(*e)) {
            long exponent = 0;
            // Every digit is consumed, but the exponent stops growing at six digits, so it cannot
            // overflow a long.
            for (; e < end && isDigit(*e); ++e)
                if (exponent < 100000)
                    exponent = exponent * 10 + (*e - '0');
            magnitude += negativeExponent ? -exponent : exponent;
            p = e;
        }
    }
    float v = 0.0f;
    bool beyond = false;
    if (std::from_chars(first, p, v, std::chars_format::general).ec ==
        std::errc::result_out_of_range) {
        // Too large for a float, or too near 0 for a normal one: a double tells them apart.
        double d = 0.0;
        const std::from_chars_result r = std::from_chars(first, p, d, std::chars_format::general);
        if (r.ec == std::errc() && std::fabs(d) <= std::numeric_limits<float>::max()) {
            v = static_cast<float>(d);
        } else {
            // 1e39 has magnitude 1 + 39 = 40 and becomes the largest float; 1e-400 has 1 - 400 =
            // -399 and becomes 0.
            beyond = magnitude > 0;
            v = beyond ? std::numeric_limits<float>::max() : 0.0f;
        }
    }
    if (overflow)
        *overflow = beyond;
    value = negative ? -v : v;
    return p;
}

bool Scanner::integer(long long& value) {
    if (failed_)
        return false;
    const char* next = scanInteger(skipSpace(pos_, end_), end_, value);
    if (!next) {
        failed_ = true;
        return false;
    }
    pos_ = next;
    return true;
}

bool Scanner::integer(long& value) {
    long long v = 0;
    if (!integer(v))
        return false;
    // Held to the range of int even where long is wider: 3000000000 becomes 2147483647.
    value = base::saturateInt(v);
    return true;
}

bool Scanner::real(float& value) {
    if (failed_)
        return false;
    const char* next = scanReal(skipSpace(pos_, end_), end_, value);
    if (!next) {
        failed_ = true;
        return false;
    }
    pos_ = next;
    return true;
}

bool Scanner::skip(char c) {
    if (failed_)
        return false;
    const char* p = skipSpace(pos_, end_);
    // A missing c is no failure: the position, white space included, stays put and later
    // extractions still work.
    if (p == end_ || *p != c)
        return false;
    while (p < end_ && *p == c)
        ++p;
    pos_ = p;
    return true;
}

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    const char* p = line.data();
    const char* end = p + line.size();
    for (;;) {
        p = skipSpace(p, end);
        if (p == end)
            return out;
        const char* start = p;
        while (p < end && !isSpace(*p))
            ++p;
        out.emplace_back(start, static_cast<std::size_t>(p - start));
    }
}

bool wholeInteger(std::string_view word, long long& value) {
    long long v = 0;
    const char* end = word.data() + word.size();
    // An empty view may have null data, making end equal to the nullptr that means no number;
    // hence the separate test.
    if (scanInteger(word.data(), end, v) != end || word.empty())
        return false;
    value = v;
    return true;
}

bool wholeInteger(std::string_view word, long& value) {
    long long v = 0;
    if (!wholeInteger(word, v))
        return false;
    value = base::saturateInt(v);
    return true;
}

bool wholeReal(std::string_view word, float& value) {
    float v = 0.0f;
    const char* end = word.data() + word.size();
    if (word.empty() || scanReal(word.data(), end, v) != end)
        return false;
    value = v;
    return true;
}

} // namespace text
