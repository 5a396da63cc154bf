// Field texts read by the C atof grammar, correctly rounded, whatever the locale.
#include "CommaLocale.h"
#include "model/NumberText.h"
#include "platform_base/Exceptions.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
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
