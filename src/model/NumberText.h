#pragma once
// The number that a parameter field's text stands for, and the text that shows a number.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Reads the longest numeric prefix of text by the C library's atof grammar: leading white
// space (space, tab, newline, vertical tab, form feed, carriage return) is skipped, then an
// optional sign, digits with an optional decimal point ".", and an optional exponent (e or
// E, an optional sign, digits). Reading stops at the first character that does not fit;
// text without a numeric prefix gives 0.0. The result is the correctly rounded double.
//
// The grammar never depends on the locale: "44.1e3" is 44100 on every desktop. Words such
// as "inf" and "nan" and hexadecimal are not numbers here ("0x10" reads as 0).
//
// A number beyond the double range raises EOverflow, as the conversion does on a
// floating-point unit with overflow unmasked; one too small for a double becomes 0 or a
// denormal quietly.
double TextToNumber(std::string_view text);

// The number that a field of the lab window holds, or none when its text is not a number.
// The whole text must be one number: white space around it, then the grammar of
// TextToNumber (sign, digits with an optional ".", an optional exponent), then at most one
// multiplier, k or K (10^3), M (10^6), G (10^9) or m (10^-3), with nothing between it and
// the digits: "48k" is 48000, "1.5M" is 1500000, "2.5e-3k" is 2.5. The result is the
// correctly rounded double of the decimal value. A number beyond the double range is an
// infinity of its sign; one too small becomes 0 or a denormal. Empty text, words ("inf",
// "nan"), hexadecimal, a decimal comma, other letters and anything after the number are
// not numbers.
std::optional<double> LabTextToNumber(std::string_view text);

// A whole number from 0 to 2^64 - 1 (a dither seed) in a lab field, or none when the text
// is not a number by LabTextToNumber's grammar. Text of digits alone (with a sign and white
// space around) is read exactly, without a double in between, so that
// "18446744073709551615" stays 2^64 - 1; other numbers ("1.5e3", "2k") are rounded to the
// nearest whole number. A number below 0 gives 0, one above 2^64 - 1 gives 2^64 - 1.
std::optional<std::uint64_t> LabTextToWhole(std::string_view text);

// value by std::to_chars in that format and precision (the C locale's "." always), "?" where
// it does not fit. A negative value that rounds to zero shows as 0, without its sign.
std::string NumberToText(double value, std::chars_format format, int precision);

// A frequency as the lab writes it: "14.1 kHz", "500 Hz", "1.5 MHz", at most four
// significant digits.
std::string FrequencyText(double hz);
