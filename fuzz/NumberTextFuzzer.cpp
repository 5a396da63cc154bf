// Checks TextToNumber against a second reading of the same grammar: a scanner of the
// numeric prefix written here, and the C library's strtod in the "C" locale on exactly
// that prefix. The two must agree bit for bit (the sign of a zero included); where strtod
// gives an infinity, TextToNumber must raise EOverflow instead; any other exception, or a
// number where strtod reads none, is a fault.

#include "model/NumberText.h"
#include "platform_base/Exceptions.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <string_view>

namespace {

// The C locale's white space: space, \t, \n, \v, \f, \r. Nothing else, and never a byte
// of 128 or more.
bool IsCSpace(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
bool IsCDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The numeric prefix of text: sign, digits with an optional ".", at least one digit in
// all, then an exponent only when digits follow the "e" and its optional sign. Empty
// when the text has no numeric prefix.
std::string NumericPrefix(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(static_cast<unsigned char>(text[i])))
        ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    bool anyDigit = false;
    while (i < text.size() && IsCDigit(static_cast<unsigned char>(text[i]))) {
        ++i;
        anyDigit = true;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsCDigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            anyDigit = true;
        }
    }
    if (!anyDigit)
        return {};
    std::size_t end = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && IsCDigit(static_cast<unsigned char>(text[j]))) {
            while (j < text.size() && IsCDigit(static_cast<unsigned char>(text[j])))
                ++j;
            end = j;
        }
    }
    return std::string(text.substr(start, end - start));
}

locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}

[[noreturn]] void Fail(std::string_view text, const char* what, double expected, double got)
{
    std::fprintf(stderr, "TextToNumber disagrees (%s) on %zu bytes:", what, text.size());
    for (const char c : text.substr(0, 200))
        std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\n  expected %a, got %a\n", expected, got);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::string prefix = NumericPrefix(text);
    double expected = 0.0;
    if (!prefix.empty()) {
        char* end = nullptr;
        expected = strtod_l(prefix.c_str(), &end, CLocale());
        // strtod must read the whole prefix and nothing less, or the scanner above is wrong.
        if (end != prefix.c_str() + prefix.size())
            Fail(text, "strtod stops inside the prefix", expected, 0.0);
    }

    double got = 0.0;
    try {
        got = TextToNumber(text);
    } catch (const EOverflow&) {
        if (!std::isinf(expected))
            Fail(text, "overflow raised for a number in range", expected, 0.0);
        return 0;
    }
    if (std::isinf(expected))
        Fail(text, "no overflow raised", expected, got);

    std::uint64_t e = 0;
    std::uint64_t g = 0;
    std::memcpy(&e, &expected, sizeof e);
    std::memcpy(&g, &got, sizeof g);
    if (e != g)
        Fail(text, "different value", expected, got);
    return 0;
}
