// Field texts read by the C atof grammar, correctly rounded, whatever the locale; the lab's
// fields read as one number with an optional multiplier (48k, 1.5M).
#include "CommaLocale.h"
#include "model/NumberText.h"
#include "platform_base/Exceptions.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>
#include <limits>
#include <string>
#include <vector>

// Compares what TextToNumber makes of tables of texts exactly, so a result one bit off fails. The
// texts are grouped by outcome: a value from the leading numeric part, a signed zero where the
// number is too small, and EOverflow where it is too large. The last test reads two texts under a
// comma locale and is skipped where none is installed.
TEST(TextToNumber, ReadsTheLongestNumericPrefix)
{
    // Digits and exponent count together before the range is judged: 1 with 400 zeros and e-400 is
    // 1.0, though its digits alone exceed a double.
    const struct {
        std::string text;
        double value;
    } cases[] = {
        {"44.1e3", 44100},
        {"44100", 44100},
        {"8e3", 8000},
        {"1.0", 1},
        {"48k", 48},
        {"k48", 0},
        {"", 0},
        {"   ", 0},
        {" \t\n\v\f\r-1.5e-2xyz", -0.015},
        {"+.5", 0.5},
        {"-.5", -0.5},
        {"5.", 5},
        {".", 0},
        {"-", 0},
        {"+-1", 0},
        {"1e", 1},
        {"1e+", 1},
        {"1e-x", 1},
        {"1E3", 1000},
        {"1e+3", 1000},
        {"2.5e-1e2", 0.25},
        {"1.2.3", 1.2},
        {"16.5", 16.5},
        {"1,5", 1},      // the decimal separator is "." on every desktop
        {"1 000", 1},
        {"inf", 0},      // words are not numbers
        {"-inf", 0},
        {"infinity", 0},
        {"nan", 0},
        {"NAN(1)", 0},
        {"0x10", 0},     // nor is hexadecimal: only the 0 before the x
        {"0x1p3", 0},
        {"00012", 12},
        {"0.1", 0.1},    // correctly rounded
        {"9007199254740993", 9007199254740992.0}, // a tie rounds to even
        {"2.2250738585072011e-308", 2.2250738585072011e-308},
        {"4.9e-324", std::numeric_limits<double>::denorm_min()},
        {"1.7976931348623157e308", DBL_MAX},
        {"1" + std::string(400, '0') + "e-400", 1.0},
        {"0." + std::string(400, '0') + "1e401", 1.0},
        {"0e999999999999999999999", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        EXPECT_EQ(TextToNumber(c.text), c.value);
    }
}

TEST(TextToNumber, UnderflowIsQuietAndKeepsTheSign)
{
    // The second text lies just under half of the smallest subnormal, about 4.94e-324, so it
    // rounds down to zero. The last exponent does not fit 64 bits.
    for (const std::string& text : std::vector<std::string>{"1e-400", "2.4703282292062327e-324", "0." + std::string(400, '0') + "1",
             "100e-99999999999999999999999"}) {
        SCOPED_TRACE(text);
        const double value = TextToNumber(text);
        EXPECT_EQ(value, 0.0);
        // Zero and negative zero compare equal, so the sign needs its own check.
        EXPECT_FALSE(std::signbit(value));
        const double negative = TextToNumber("-" + text);
        EXPECT_EQ(negative, 0.0);
        EXPECT_TRUE(std::signbit(negative));
    }
}

TEST(TextToNumber, BeyondTheDoubleRangeOverflows)
{
    // The third text lies more than halfway from DBL_MAX to 2^1024, so it cannot round down to
    // DBL_MAX.
    for (const std::string& text : std::vector<std::string>{"1e400", "-1e400", "1.7976931348623159e308", "1" + std::string(309, '0'),
             "0.000001e99999999999999999999", "  +1e309 Hz"}) {
        SCOPED_TRACE(text);
        try {
            TextToNumber(text);
            ADD_FAILURE() << "no overflow";
        } catch (const EOverflow& e) {
            EXPECT_EQ(e.Message(), "Floating point overflow");
        }
    }
}

TEST(TextToNumber, IgnoresTheLocale)
{
    // Only where a locale with a decimal comma is installed.
    const CommaLocale comma;
    SKIP_WITHOUT_COMMA_LOCALE(comma);
    EXPECT_EQ(TextToNumber("44.1e3"), 44100);
    // The comma ends the number, so the e3 behind it is not read.
    EXPECT_EQ(TextToNumber("44,1e3"), 44);
}

// The lab's fields: one number in the whole text, with an optional multiplier.
TEST(LabTextToNumber, ReadsOneNumberWithAMultiplier)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        std::string text;
        double value;
    } cases[] = {
        {"48000", 48000},
        {"48k", 48000},
        {"48K", 48000},
        {"1.5M", 1500000},
        {"2G", 2e9},
        {"500m", 0.5},
        {"  -3k\t", -3000},
        {"+.5k", 500},
        {"44.1e3", 44100},
        {"1e3k", 1e6},
        {"2.5e-3k", 2.5},
        // Rounded once, from the decimal value: 1.005 x 1000 in doubles is 1004.9999999999999.
        {"1.005k", 1005},
        {"8.2M", 8200000},
        {"0.07m", 7e-05},
        // The multiplier moves the exponent before the range is judged.
        {"1e309m", 1e306},
        {"1e-310k", 1e-307},
        {"1e400", inf},
        {"-1.5e99999999999999999999k", -inf},
        {"1e-400", 0},
        {"0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        const std::optional<double> value = LabTextToNumber(c.text);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(*value, c.value);
    }
}

TEST(LabTextToNumber, WhatIsNotOneNumberIsNone)
{
    for (const char* text : {"", "   ", "abc", "inf", "-inf", "infinity", "nan", "NaN", "0x10", "1,5", "48 k", "48kHz",
             "48kk", "k48", "k", "1e", "1ek", "12abc", "5 5", "1.2.3", "+-1", ".", "-", "48u", "1e3 e"}) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        EXPECT_FALSE(LabTextToNumber(text).has_value());
        EXPECT_FALSE(LabTextToWhole(text).has_value());
    }
}

TEST(LabTextToWhole, ReadsSeedsExactlyAndBringsThemIntoRange)
{
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    const struct {
        std::string text;
        std::uint64_t value;
    } cases[] = {
        {"1", 1},
        {" 77 ", 77},
        {"18446744073709551615", most},     // 2^64 - 1, which no double holds
        {"9007199254740993", 9007199254740993u}, // 2^53 + 1, likewise
        {"18446744073709551616", most},     // beyond: the largest
        {"1" + std::string(40, '0'), most},
        {"1e30", most},
        {"1.8446744073709551615e19", most}, // through a double: 2^64, beyond
        {"1e400", most},
        {"-5", 0},
        {"-0", 0},
        {"-1e400", 0},
        {"2.5", 3},
        {"2k", 2000},
        {"1.5e3", 1500},
        {"9007199254740992.0", 9007199254740992u},
        {"0007", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        const std::optional<std::uint64_t> value = LabTextToWhole(c.text);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(*value, c.value);
    }
}
