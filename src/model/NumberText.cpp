#include "model/NumberText.h"

#include "platform_base/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The parts of the numeric prefix, as positions in the text.
struct NumberSyntax {
    std::size_t begin = 0;  // first character after the sign
    std::size_t end = 0;    // one past the last character of the number
    std::size_t point = 0;  // position of the decimal point, or of the mantissa's end
    std::size_t mantissaEnd = 0;
    std::size_t exponentBegin = 0; // first digit or sign of the exponent (when end > mantissaEnd)
    bool negative = false;
};

// Matches the grammar; false when there is no numeric prefix.
bool Match(std::string_view s, NumberSyntax& n)
{
    std::size_t i = 0;
    while (i < s.size() && IsSpace(s[i]))
        ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        n.negative = s[i] == '-';
        ++i;
    }
    n.begin = i;
    std::size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) {
        ++i;
        ++digits;
    }
    n.point = i;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    n.mantissaEnd = n.end = i;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        if (j < s.size() && IsDigit(s[j])) {
            n.exponentBegin = i + 1;
            while (j < s.size() && IsDigit(s[j]))
                ++j;
            n.end = j;
        }
    }
    return true;
}

// The number's exponent, 0 without one, read with saturation at +/-2^40, far beyond any
// double, so that any number of exponent digits is judged right.
std::int64_t Exponent(std::string_view s, const NumberSyntax& n)
{
    std::int64_t exponent = 0;
    if (n.end > n.mantissaEnd) {
        std::size_t j = n.exponentBegin;
        const bool negative = s[j] == '-';
        if (s[j] == '+' || s[j] == '-')
            ++j;
        for (; j < n.end; ++j)
            exponent = std::min<std::int64_t>(exponent * 10 + (s[j] - '0'), INT64_C(1) << 40);
        if (negative)
            exponent = -exponent;
    }
    return exponent;
}

// Whether a number that does not fit a double is too large (rather than too small): its
// first non-zero digit stands at a decimal power of 0 or more. The exponent is read with
// saturation, so that any number of exponent digits is judged right.
bool IsTooLarge(std::string_view s, const NumberSyntax& n)
{
    const std::int64_t exponent = Exponent(s, n);
    // Decimal power of the first non-zero digit of the mantissa.
    std::int64_t power = 0;
    bool found = false;
    for (std::size_t i = n.begin; i < n.mantissaEnd && !found; ++i) {
        if (s[i] == '.' || s[i] == '0')
            continue;
        found = true;
        power = i < n.point ? std::int64_t(n.point - i) - 1 : -std::int64_t(i - n.point);
    }
    return found && power + exponent >= 0;
}

} // namespace

double TextToNumber(std::string_view text)
{
    NumberSyntax n;
    if (!Match(text, n))
        return 0.0;
    // The matched prefix without its sign is exactly what from_chars reads in general
    // format, rounding correctly.
    double value = 0.0;
    const char* first = text.data() + n.begin;
    const char* last = text.data() + n.end;
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        if (IsTooLarge(text, n))
            throw EOverflow();
        value = 0.0;
    }
    return n.negative ? -value : value;
}

namespace {

// The power of ten that a multiplier stands for; 0 when c is none.
int MultiplierPower(char c)
{
    switch (c) {
    case 'k':
    case 'K':
        return 3;
    case 'M':
        return 6;
    case 'G':
        return 9;
    case 'm':
        return -3;
    default:
        return 0;
    }
}

// Matches the whole text: white space, a number, an optional multiplier, white space.
// Gives the multiplier's power of ten, or false when the text is not one number.
bool MatchLabNumber(std::string_view text, NumberSyntax& n, int& power)
{
    if (!Match(text, n))
        return false;
    std::size_t i = n.end;
    power = i < text.size() ? MultiplierPower(text[i]) : 0;
    if (power != 0)
        ++i;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    return i == text.size();
}

} // namespace

std::optional<double> LabTextToNumber(std::string_view text)
{
    NumberSyntax n;
    int power = 0;
    if (!MatchLabNumber(text, n, power))
        return std::nullopt;
    // The multiplier moves the exponent, so that the decimal value is rounded once: the
    // mantissa with the exponent written out again, read by TextToNumber.
    std::string canonical(text.substr(n.begin, n.mantissaEnd - n.begin));
    canonical += 'e';
    canonical += std::to_string(Exponent(text, n) + power);
    double value = 0.0;
    try {
        value = TextToNumber(canonical);
    } catch (const EOverflow&) {
        value = std::numeric_limits<double>::infinity();
    }
    return n.negative ? -value : value;
}

std::optional<std::uint64_t> LabTextToWhole(std::string_view text)
{
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
    NumberSyntax n;
    int power = 0;
    if (!MatchLabNumber(text, n, power))
        return std::nullopt;
    // Digits alone: exact.
    const std::string_view digits = text.substr(n.begin, n.end - n.begin);
    if (power == 0 && digits.find_first_not_of("0123456789") == std::string_view::npos) {
        std::uint64_t value = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec == std::errc::result_out_of_range)
            value = kMost;
        return n.negative ? 0 : value;
    }
    const double value = std::round(*LabTextToNumber(text));
    if (!(value > 0.0))
        return 0;
    // 2^64 is the first double past the range; every double below it is a whole number
    // that std::uint64_t holds exactly.
    if (value >= 18446744073709551616.0)
        return kMost;
    return static_cast<std::uint64_t>(value);
}

std::string NumberToText(double value, std::chars_format format, int precision)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    if (ec != std::errc())
        return "?";
    std::string s(buffer, end);
    if (s.starts_with('-') && s.find_first_not_of("0.", 1) == std::string::npos)
        s.erase(0, 1);
    return s;
}

std::string FrequencyText(double hz)
{
    const double a = std::fabs(hz);
    if (a >= 1e6)
        return NumberToText(hz / 1e6, std::chars_format::general, 4) + " MHz";
    if (a >= 1e3)
        return NumberToText(hz / 1e3, std::chars_format::general, 4) + " kHz";
    return NumberToText(hz, std::chars_format::general, 4) + " Hz";
}
