#include "model/NumberText.h"

#include "platform_base/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstdint>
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

// Whether a number that does not fit a double is too large (rather than too small): its
// first non-zero digit stands at a decimal power of 0 or more. The exponent is read with
// saturation, so that any number of exponent digits is judged right.
bool IsTooLarge(std::string_view s, const NumberSyntax& n)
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
