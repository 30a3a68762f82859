// What every layer uses: saturation to smaller integer ranges and the ASCII case rules.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "base/saturate.h"
#include "base/text.h"
#include "support/turkish_locale.h"

namespace {

using base::NanTo;

TEST(Saturate16, RealsTruncateTowardZeroAndHoldAtTheEnds) {
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        double v;
        NanTo nan;
        int expected;
    };
    const Case cases[] = {
        {kNan, NanTo::Lowest, -32768}, // a point: out of any picture
        {kNan, NanTo::Zero, 0},        // a length: none
        {-kNan, NanTo::Lowest, -32768},
        {kInf, NanTo::Zero, 32767},
        {-kInf, NanTo::Zero, -32768},
        {1e300, NanTo::Lowest, 32767},
        {32767.0, NanTo::Lowest, 32767},
        {32766.99, NanTo::Lowest, 32766},
        {-32768.0, NanTo::Lowest, -32768},
        {-32767.99, NanTo::Lowest, -32767},
        {-32768.5, NanTo::Lowest, -32768},
        {-0.99, NanTo::Lowest, 0},
        {0.99, NanTo::Zero, 0},
        {-2.5, NanTo::Zero, -2},
        {12.75, NanTo::Zero, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(base::saturate16(c.v, c.nan), c.expected) << c.v;
}

TEST(Saturate16, IntegersHoldAtTheEnds) {
    struct Case {
        long long v;
        int expected;
    };
    const Case cases[] = {
        {LLONG_MIN, -32768},
        {-32769, -32768},
        {-32768, -32768},
        {-5, -5},
        {0, 0},
        {32767, 32767},
        {32768, 32767},
        {(1LL << 53) + 1, 32767},
        {LLONG_MAX, 32767},
        {-(1LL << 53) - 1, -32768},
    };
    for (const Case& c : cases)
        EXPECT_EQ(base::saturate16(c.v), c.expected) << c.v;
    EXPECT_EQ(base::saturateInt(LLONG_MIN), INT_MIN);
    EXPECT_EQ(base::saturateInt(INT_MAX + 1LL), INT_MAX);
    EXPECT_EQ(base::saturateInt(-7), -7);
}

// The case rules are ASCII's in every locale, also where the C library's are not (in Turkish,
// toupper leaves 'i' as it is); bytes beyond ASCII are never changed.
void expectAsciiCase() {
    EXPECT_EQ(text::toUpper('i'), 'I');
    EXPECT_EQ(text::toLower('I'), 'i');
    EXPECT_EQ(text::upperCase("MenuAccelerator edit_keys 7"), "MENUACCELERATOR EDIT_KEYS 7");
    EXPECT_EQ(text::upperCase("\xC3\xA9t\xC3\xA9"), "\xC3\xA9T\xC3\xA9"); // été in UTF-8
    EXPECT_EQ(text::upperCase(""), "");
    EXPECT_TRUE(text::equalNoCase("Title", "tITLE"));
    EXPECT_TRUE(text::equalNoCase("[Colors]", "[COLORS]"));
    EXPECT_FALSE(text::equalNoCase("\xC3\xA9", "\xC3\x89")); // é and É: not ASCII letters
    EXPECT_FALSE(text::equalNoCase("abc", "ab"));
    EXPECT_FALSE(text::equalNoCase("a[", "A{")); // [ and { differ by the case bit only
}

TEST(Text, CaseIsAsciiInTheCLocale) {
    expectAsciiCase();
}

TEST(Text, CaseIsAsciiInATurkishLocale) {
    TurkishLocale turkish;
    ASSERT_TRUE(turkish.made()) << "no tr_TR.UTF-8 in " KELVANE_TEST_LOCALES;
    expectAsciiCase();
}

} // namespace
