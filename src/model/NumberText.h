#pragma once
// The number that a parameter field's text stands for, and the text that shows a number.

#include <charconv>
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

// value by std::to_chars in that format and precision (the C locale's "." always), "?" where
// it does not fit. A negative value that rounds to zero shows as 0, without its sign.
std::string NumberToText(double value, std::chars_format format, int precision);

// A frequency as the lab writes it: "14.1 kHz", "500 Hz", "1.5 MHz", at most four
// significant digits.
std::string FrequencyText(double hz);
