/*
 * Turns a set-up into JSON text and back, and reads and writes that text as a file. Two tables
 * drive both directions: one row per key pairs a writer with a reader, so SetupText walks the rows
 * to write and ParseSetup looks a key up in them to read. ReadSetupFile loads the bytes and hands
 * them to ParseSetup together with the file's folder, against which a relative recording path is
 * resolved; WriteSetupFile passes the folder to SetupText for the reverse. Problems travel as
 * text, from the JSON reader or a row's reader up to the SetupReading that is returned. Parsing
 * does not load the recording: ReadSetupRecording is a separate step, taken once the set-up has
 * been read.
 */
#include "model/Setup.h"

#include "dsp/AnalogFilter.h"
#include "dsp/Quantizer.h"
#include "dsp/Reconstruction.h"
#include "dsp/Signals.h"

#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------
// A strict JSON reader, enough for a set-up: RFC 8259 text, every value kept with its
// kind; numbers as their literal text, so that a seed of 20 digits and a field's text stay
// exact. Nesting deeper than kMaxDepth is refused rather than recursed into.

struct Json {
    // Null is the default, and Value relies on it: for the word null it sets no kind at all.
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    bool boolean = false;
    std::string text; // a string's value, a number's literal
    std::vector<Json> items;          // an array's
    std::vector<std::string> keys;    // an object's keys in order, each with the value of the same place
    // Object pushes a key and its value together, after the value has parsed, so keys and values
    // have the same length and one index serves both.
    std::vector<Json> values;
};

// Counts open lists and objects, the outermost being 1: sixteen may be open at once and the
// seventeenth is refused. This bounds the recursion of Value, Object and Array, and so the stack a
// hostile or broken text can use up.
constexpr int kMaxDepth = 16;

// A recursive descent over text_ with one cursor, pos_. A parsing method starts with pos_ on the
// first character of its construct and leaves it just past the last one. It returns false after
// Fail has recorded the reason, and callers pass that false straight up. An instance serves a
// single Read, since pos_ and problem_ are not reset.
class JsonReader {
public:
    // Keeps a view and no copy, so the text must outlive the reader. The Json that Read returns
    // owns its strings and does not depend on the text.
    explicit JsonReader(std::string_view text) : text_(text) {}

    // The whole text as one value, or the reason it is not JSON.
    std::optional<Json> Read(std::string& problem)
    {
        Json value;
        bool read = Value(value, 0);
        if (read) {
            // Value stops right after the value, so what follows must be checked here: white space
            // may follow, but "{} x" is refused.
            Space();
            if (pos_ != text_.size())
                read = Fail("more text after the JSON value");
        }
        if (!read) {
            problem = problem_;
            return std::nullopt;
        }
        return value;
    }

private:
    // Records the reason at the current pos_ and returns false, so that a caller can write return
    // Fail(...). Only the first reason is kept, as it is the one nearest to the mistake. Callers
    // with a better place to point at move pos_ before the call.
    bool Fail(const std::string& what)
    {
        if (problem_.empty()) {
            // At the end of the text the message reads "ends before" followed by what, which is
            // why those callers word it as something still to come, such as "the string is
            // closed".
            if (pos_ >= text_.size()) {
                problem_ = "the file is cut short: its JSON ends before " + what;
            } else {
                std::size_t line = 1, column = 1;
                for (std::size_t i = 0; i < pos_; ++i) {
                    if (text_[i] == '\n') {
                        ++line;
                        column = 1;
                    } else if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) {
                        // Bytes of the form 10xxxxxx continue a character and are not counted, so
                        // the column is in characters: after a two-byte letter it has grown by
                        // one, as an editor shows it. This relies on the text being UTF-8, which
                        // ParseSetup checks first.
                        ++column;
                    }
                }
                problem_ = "not JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + ": "
                    + what;
            }
        }
        return false;
    }
    void Space()
    {
        while (pos_ < text_.size()
            && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
    }
    bool Literal(std::string_view word)
    {
        // With "tru" at the end of the text, the comparison fails, but "true" starts with what is
        // left, so pos_ moves to the end and Fail reports a cut-off file. With "trux" pos_ stays
        // and the message gives line and column.
        if (text_.substr(pos_, word.size()) != word) {
            // A word broken off by the end of the text is a file cut short.
            if (pos_ + word.size() > text_.size() && word.starts_with(text_.substr(pos_)))
                pos_ = text_.size();
            return Fail("the end of " + std::string(word));
        }
        pos_ += word.size();
        return true;
    }
    // Picks the parser by the first character after white space. The depth handed in is the number
    // of lists and objects already open, and it grows by one only when another is opened.
    bool Value(Json& v, int depth)
    {
        Space();
        if (pos_ >= text_.size())
            return Fail("a value");
        switch (text_[pos_]) {
        case '{':
            return Object(v, depth + 1);
        case '[':
            return Array(v, depth + 1);
        case '"':
            v.kind = Json::Kind::String;
            return String(v.text);
        case 't':
            v.kind = Json::Kind::Bool;
            v.boolean = true;
            return Literal("true");
        case 'f':
            v.kind = Json::Kind::Bool;
            return Literal("false");
        case 'n':
            return Literal("null");
        // Whatever starts no other value goes to Number, which also reports characters that cannot
        // start a value, such as a stray "]" or a letter.
        default:
            v.kind = Json::Kind::Number;
            return Number(v.text);
        }
    }
    bool Object(Json& v, int depth)
    {
        if (depth > kMaxDepth)
            return Fail("nested too deep");
        v.kind = Json::Kind::Object;
        ++pos_;
        Space();
        if (pos_ < text_.size() && text_[pos_] == '}')
            return ++pos_, true;
        // After a comma the loop comes back here and insists on a key, so a trailing comma, as in
        // {"a": 1,}, is refused.
        while (true) {
            Space();
            if (pos_ >= text_.size())
                return Fail("the object is closed");
            if (text_[pos_] != '"')
                return Fail("a key in double quotes expected");
            std::string key;
            if (!String(key))
                return false;
            Space();
            if (pos_ >= text_.size() || text_[pos_] != ':')
                return Fail(pos_ >= text_.size() ? "the object is closed" : "\":\" expected after a key");
            ++pos_;
            Json member;
            if (!Value(member, depth))
                return false;
            // A repeated key is kept as a second entry and not merged, which lets ParseSetup see
            // it and refuse it by name.
            v.keys.push_back(std::move(key));
            v.values.push_back(std::move(member));
            Space();
            if (pos_ >= text_.size())
                return Fail("the object is closed");
            if (text_[pos_] == '}')
                return ++pos_, true;
            if (text_[pos_] != ',')
                return Fail("\",\" or \"}\" expected");
            ++pos_;
        }
    }
    bool Array(Json& v, int depth)
    {
        if (depth > kMaxDepth)
            return Fail("nested too deep");
        v.kind = Json::Kind::Array;
        ++pos_;
        Space();
        if (pos_ < text_.size() && text_[pos_] == ']')
            return ++pos_, true;
        while (true) {
            Json item;
            // After a comma another item is required: in [1,] the "]" reaches Number by way of
            // Value and is refused as "a value expected".
            if (!Value(item, depth))
                return false;
            v.items.push_back(std::move(item));
            Space();
            if (pos_ >= text_.size())
                return Fail("the list is closed");
            if (text_[pos_] == ']')
                return ++pos_, true;
            if (text_[pos_] != ',')
                return Fail("\",\" or \"]\" expected");
            ++pos_;
        }
    }
    // Appends one code point as one to four bytes, six bits to a continuation byte. U+20AC takes
    // the three-byte branch: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC. Surrogates must
    // not get here; String pairs them or refuses them first.
    static void PutUtf8(std::string& out, std::uint32_t c)
    {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    bool Hex4(std::uint32_t& c)
    {
        c = 0;
        for (int i = 0; i < 4; ++i, ++pos_) {
            if (pos_ >= text_.size())
                return Fail("the string is closed");
            const char h = text_[pos_];
            const int d = h >= '0' && h <= '9' ? h - '0'
                : h >= 'a' && h <= 'f'         ? h - 'a' + 10
                : h >= 'A' && h <= 'F'         ? h - 'A' + 10
                                               : -1;
            if (d < 0)
                return Fail("four hexadecimal digits expected after \\u");
            c = c * 16 + std::uint32_t(d);
        }
        return true;
    }
    // Expects pos_ on the opening quote and leaves it after the closing one. Unescaped bytes are
    // copied as they are, so their being UTF-8 rests on the check made before parsing.
    bool String(std::string& out)
    {
        ++pos_;
        while (true) {
            if (pos_ >= text_.size())
                return Fail("the string is closed");
            const char ch = text_[pos_];
            if (ch == '"')
                return ++pos_, true;
            // The cast matters: where char is signed, the bytes of non-ASCII characters are
            // negative and would pass for control characters without it.
            if (static_cast<unsigned char>(ch) < 0x20)
                return Fail("a control character in a string (write it as an escape)");
            if (ch != '\\') {
                out += ch;
                ++pos_;
                continue;
            }
            if (++pos_ >= text_.size())
                return Fail("the string is closed");
            const char e = text_[pos_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                std::uint32_t c = 0;
                if (!Hex4(c))
                    return false;
                if (c >= 0xDC00 && c <= 0xDFFF)
                    return Fail("a lone low surrogate in \\u escapes");
                if (c >= 0xD800 && c <= 0xDBFF) {
                    std::uint32_t low = 0;
                    // Characters past U+FFFF are written as two escapes, high half first, so the
                    // second must follow at once. pos_ is at most the text's size here, which
                    // substr accepts; a text that ends gives a shorter piece that does not match.
                    if (text_.substr(pos_, 2) != "\\u")
                        return Fail("a high surrogate without its low one");
                    pos_ += 2;
                    if (!Hex4(low))
                        return false;
                    if (low < 0xDC00 || low > 0xDFFF)
                        return Fail("a high surrogate without its low one");
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                }
                PutUtf8(out, c);
                break;
            }
            default:
                // pos_ has already passed the escape's letter; stepping back makes the reported
                // column that of the letter.
                --pos_;
                return Fail("an unknown escape in a string");
            }
        }
    }
    // Checks the JSON grammar of a number and keeps its characters without converting them. The
    // conversion is left to the row that reads the key, which knows whether it wants an int, a
    // 64-bit seed, a double or the text itself.
    bool Number(std::string& out)
    {
        const std::size_t start = pos_;
        // Moves over a run of digits and returns its length; a length of 0 is how the callers
        // below find digits missing.
        const auto digits = [this] {
            const std::size_t from = pos_;
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9')
                ++pos_;
            return pos_ - from;
        };
        if (pos_ < text_.size() && text_[pos_] == '-')
            ++pos_;
        const std::size_t intStart = pos_;
        const std::size_t intDigits = digits();
        // The end of the text is tested before text_[start] is looked at below, so that index is
        // within the text.
        if (intDigits == 0 && pos_ >= text_.size())
            return Fail("the digits of a number");
        if (intDigits == 0)
            return pos_ = start, Fail(text_[start] == '-' ? "digits after \"-\"" : "a value expected");
        // "0", "0.5" and "-0" pass because their whole part is a single digit; "007" has three and
        // is refused, with the position at its first 0.
        if (intDigits > 1 && text_[intStart] == '0')
            return pos_ = intStart, Fail("a number starting with 0");
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            if (digits() == 0)
                return Fail("digits after the decimal point");
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-'))
                ++pos_;
            if (digits() == 0)
                return Fail("digits in the exponent");
        }
        out = std::string(text_.substr(start, pos_ - start));
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    // Empty until the first failure; Fail tests that to keep the first reason.
    std::string problem_;
};

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool IsUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t n = 0;
        // least is the smallest code point that needs this many bytes. The bytes C0 80 decode to
        // 0, below the 0x80 of a two-byte form, so they are refused as overlong.
        std::uint32_t code = 0, least = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0)
            n = 1, code = c & 0x1F, least = 0x80;
        else if ((c & 0xF0) == 0xE0)
            n = 2, code = c & 0x0F, least = 0x800;
        else if ((c & 0xF8) == 0xF0)
            n = 3, code = c & 0x07, least = 0x10000;
        else
            return false;
        for (std::size_t k = 1; k <= n; ++k) {
            // A character broken off by the end of the text is refused here, before the missing
            // byte would be read.
            if (i + k >= text.size())
                return false;
            const auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (t & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Writing.

std::string Quoted(std::string_view text)
{
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            // Six characters and the closing zero take seven of these bytes.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// The shortest text that reads back as the same double.
std::string Number(double v)
{
    char buffer[64];
    // to_chars does not depend on the locale, so the decimal sign is a point, as JSON requires. A
    // large value may come out with an exponent, such as 1e+12, a form that the reader's Number
    // and from_chars both take.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, ec == std::errc() ? end : buffer);
}

// The reverse of ParseKind: finds the row by its Kind and gives its key, quoted. Works with tables
// whose rows have a Kind and a Key.
template <class Row, std::size_t N>
std::string KeyOf(const Row (&rows)[N], decltype(rows[0].Kind) kind)
{
    for (const Row& row : rows)
        if (row.Kind == kind)
            return Quoted(row.Key);
    return "null";
}

// Lists a table's keys for a message, with "or" before the last: three rows read "a", "b" or "c".
// Built from the table, so a new row shows up in the message by itself.
template <class Row, std::size_t N>
std::string TakesKeys(const Row (&rows)[N])
{
    std::string takes;
    for (std::size_t i = 0; i < N; ++i)
        takes += (i == 0 ? "" : i + 1 == N ? " or " : ", ") + Quoted(rows[i].Key);
    return takes;
}

// ---------------------------------------------------------------------------------------
// The keys. Each row writes its value as JSON and reads it back, returning what is wrong
// with a value (after the key, which the caller puts in front), or nothing.

using Problem = std::optional<std::string>;

// Describes a value for a message. Numbers appear as they were typed, and lists and objects by
// kind alone, which keeps the message to one short line.
std::string Shown(const Json& v)
{
    switch (v.kind) {
    case Json::Kind::Null: return "null";
    case Json::Kind::Bool: return v.boolean ? "true" : "false";
    case Json::Kind::Number: return v.text;
    case Json::Kind::String: {
        // A long text is shown by its start, cut between characters.
        std::size_t cut = v.text.size() > 40 ? 40 : v.text.size();
        // If the byte at cut continues a character, the cut would split it, so it moves back to
        // that character's first byte. With a two-byte letter at bytes 39 and 40, cut goes from 40
        // to 39. The test against the size comes first because a text of 40 bytes or fewer has no
        // byte at cut.
        while (cut < v.text.size() && cut > 0 && (static_cast<unsigned char>(v.text[cut]) & 0xC0) == 0x80)
            --cut;
        return Quoted(v.text.substr(0, cut)) + (cut < v.text.size() ? "..." : "");
    }
    case Json::Kind::Array: return "a list";
    case Json::Kind::Object: return "an object";
    }
    return "";
}

// A field's text, as typed: a string, or a number taken as the text it is written with.
template <std::string ParameterInputs::*Text>
Problem ReadField(const Json& v, Setup& s)
{
    // A number is taken by its literal, so 44.1e3 is stored as "44.1e3" and not as 44100. Whether
    // the text makes sense for its field is not checked here.
    if (v.kind != Json::Kind::String && v.kind != Json::Kind::Number)
        return Shown(v) + " is not a field's text: give a string (\"44.1e3\") or a number";
    // A JSON string may hold line breaks and the like through escapes such as \n, so the decoded
    // text has to be checked even though the reader refuses them raw.
    for (const char ch : v.text)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
            return "a field's text is one line, without control characters";
    s.Main.*Text = v.text;
    return std::nullopt;
}
// Writes a string even if the field was read from a number: 48000 goes back out as "48000", which
// ReadField accepts just as well.
template <std::string ParameterInputs::*Text>
std::string WriteField(const Setup& s) { return Quoted(s.Main.*Text); }

// A list of names, each a bit of a set: the main window's display switches, the lab's traces.
template <class Row, std::size_t N>
Problem ReadNames(const Json& v, const Row (&rows)[N], unsigned& bits)
{
    std::string takes;
    for (std::size_t i = 0; i < N; ++i)
        takes += (i == 0 ? "" : ", ") + Quoted(rows[i].Key);
    if (v.kind != Json::Kind::Array)
        return Shown(v) + " is not a list: give a list of " + takes + " ([] for none)";
    // Collected apart from bits, so a list with a bad name leaves the caller's set as it was. A
    // bit is the row's index: the first and third names give 1 | 4 = 5. A table must therefore
    // have no more rows than unsigned has bits.
    unsigned read = 0;
    for (const Json& item : v.items) {
        std::size_t i = 0;
        while (i < N && !(item.kind == Json::Kind::String && item.text == rows[i].Key))
            ++i;
        if (i == N)
            return Shown(item) + " is not one of " + takes;
        if (read & (1u << i))
            return Shown(item) + " is named twice";
        read |= 1u << i;
    }
    bits = read;
    return std::nullopt;
}
// Names come out in the order of the table, whatever order they were read in. The size test tells
// whether anything follows the "[" yet, and so whether a comma is due.
template <class Row, std::size_t N>
std::string WriteNames(const Row (&rows)[N], unsigned bits)
{
    std::string out = "[";
    for (std::size_t i = 0; i < N; ++i)
        if (bits & (1u << i))
            out += (out.size() > 1 ? ", " : "") + Quoted(rows[i].Key);
    return out + "]";
}

// Ties a name to a bool of ParameterInputs. ReadShow and WriteShow use a row's index as its bit,
// and since the file holds names, the rows may be reordered without changing what a file means.
struct ShowRow {
    bool ParameterInputs::*Switch;
    std::string_view Key;
};
// The names of --show.
constexpr ShowRow kShowRows[] = {
    {&ParameterInputs::Input, "input"},
    {&ParameterInputs::Digital, "digital"},
    {&ParameterInputs::Output, "output"},
    {&ParameterInputs::Difference, "error"},
};
Problem ReadShow(const Json& v, Setup& s)
{
    unsigned bits = 0;
    if (auto problem = ReadNames(v, kShowRows, bits))
        return problem;
    // Sets the switches both ways: a name missing from the list turns its display off, so [] turns
    // off the four of them.
    for (std::size_t i = 0; i < std::size(kShowRows); ++i)
        s.Main.*kShowRows[i].Switch = (bits & (1u << i)) != 0;
    return std::nullopt;
}
std::string WriteShow(const Setup& s)
{
    unsigned bits = 0;
    for (std::size_t i = 0; i < std::size(kShowRows); ++i)
        bits |= s.Main.*kShowRows[i].Switch ? 1u << i : 0u;
    return WriteNames(kShowRows, bits);
}

// ReadNames numbers its bits by row, while Lab.Traces uses the bits of LabTraceBit. The loop
// translates one into the other, so the order of kLabTraceKeys need not match the trace bits.
Problem ReadTraces(const Json& v, Setup& s)
{
    unsigned bits = 0;
    if (auto problem = ReadNames(v, kLabTraceKeys, bits))
        return problem;
    unsigned traces = 0;
    for (std::size_t i = 0; i < std::size(kLabTraceKeys); ++i)
        if (bits & (1u << i))
            traces |= LabTraceBit(kLabTraceKeys[i].Trace);
    s.Lab.Traces = traces;
    return std::nullopt;
}
// The way back from ReadTraces: asks Shows for the trace of a row and gathers the answers by row
// index, which is what WriteNames expects.
std::string WriteTraces(const Setup& s)
{
    unsigned bits = 0;
    for (std::size_t i = 0; i < std::size(kLabTraceKeys); ++i)
        bits |= s.Lab.Shows(kLabTraceKeys[i].Trace) ? 1u << i : 0u;
    return WriteNames(kLabTraceKeys, bits);
}

// One of a table's kinds by its key, into kind.
template <const auto& Rows, class Kind>
Problem ParseKind(const Json& v, Kind& kind)
{
    if (v.kind == Json::Kind::String)
        for (const auto& row : Rows)
            if (v.text == row.Key) {
                kind = row.Kind;
                return std::nullopt;
            }
    // Reached by a value that is no string as well as by an unknown key, so 5 and "five" get the
    // same kind of answer, with the keys that would do.
    return Shown(v) + " is not one of " + TakesKeys(Rows);
}
// The member and the table are template arguments, which makes the result a plain function with
// the signature that KeyRow::Read needs. The other Read and Write templates below are built the
// same way.
template <auto Member, const auto& Rows>
Problem ReadKind(const Json& v, Setup& s) { return ParseKind<Rows>(v, s.Lab.*Member); }
template <auto Member, const auto& Rows>
std::string WriteKind(const Setup& s) { return KeyOf(Rows, s.Lab.*Member); }

// A whole number from min to max, written without a fraction or an exponent, into whole.
Problem ParseWhole(const Json& v, int min, int max, int& whole)
{
    const std::string range = "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    int value = 0;
    if (v.kind != Json::Kind::Number)
        return Shown(v) + " is not a number: give " + range;
    // from_chars stops at the first character that is no part of an int. For 12.5 it stops at the
    // point and for 1e3 at the "e", with characters left over, so both are refused as not whole,
    // even though 1e3 equals 1000.
    const auto [end, ec] = std::from_chars(v.text.data(), v.text.data() + v.text.size(), value);
    if (end != v.text.data() + v.text.size() && ec == std::errc())
        return v.text + " is not a whole number: give " + range;
    // A literal too large for int sets ec, and value then says nothing, so ec is tested first.
    if (ec != std::errc() || value < min || value > max)
        return v.text + " is out of range: give " + range;
    whole = value;
    return std::nullopt;
}
template <int LabSettings::*Member, int Min, int Max>
Problem ReadWhole(const Json& v, Setup& s) { return ParseWhole(v, Min, Max, s.Lab.*Member); }
template <int LabSettings::*Member>
std::string WriteWhole(const Setup& s) { return std::to_string(s.Lab.*Member); }

// A finite number, and whether it lies in the range that a check says.
std::optional<double> Finite(const Json& v)
{
    if (v.kind != Json::Kind::Number)
        return std::nullopt;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(v.text.data(), v.text.data() + v.text.size(), value);
    // A literal too large for a double, such as 1e400, is valid JSON but fails here. Callers
    // report it as out of range, having ruled out values that are not numbers beforehand.
    if (ec != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Min and Max are themselves allowed. Says is the wording for messages and is not derived from
// them, so a change of limits needs a change of text too.
struct RealRange {
    double Min, Max;
    const char* Says;
};
constexpr RealRange kRippleRange {dsp::kMinRippleDb, dsp::kMaxRippleDb, "a number of dB from 0.1 to 3"};
constexpr RealRange kErrorZoomRange {kMinLabErrorZoom, kMaxLabErrorZoom, "a number from 1 to 1e12"};

// A finite number in the range, into real.
Problem ParseReal(const Json& v, const RealRange& range, double& real)
{
    if (v.kind != Json::Kind::Number)
        return Shown(v) + " is not a number: give " + range.Says;
    // Tested in this order because *value may be read only once Finite has given one. real is
    // assigned after the last check, so a refused value leaves the setting alone.
    const std::optional<double> value = Finite(v);
    if (!value || *value < range.Min || *value > range.Max)
        return v.text + " is out of range: give " + range.Says;
    real = *value;
    return std::nullopt;
}
template <double LabSettings::*Member, const RealRange& Range>
Problem ReadReal(const Json& v, Setup& s) { return ParseReal(v, Range, s.Lab.*Member); }
template <double LabSettings::*Member>
std::string WriteReal(const Setup& s) { return Number(s.Lab.*Member); }

// A positive number of hertz, or null for the default that the option's help names.
template <std::optional<double> LabSettings::*Member>
Problem ReadHertz(const Json& v, Setup& s)
{
    const char* says = "a positive number of hertz, or null for the default";
    // null is a value of its own here: it clears the setting to nullopt, and WriteHertz writes
    // nullopt as null again.
    if (v.kind == Json::Kind::Null) {
        s.Lab.*Member = std::nullopt;
        return std::nullopt;
    }
    if (v.kind != Json::Kind::Number)
        return Shown(v) + " is not a number: give " + says;
    const std::optional<double> value = Finite(v);
    // Zero is refused along with negative numbers, as the message asks for a positive one.
    if (!value || !(*value > 0.0))
        return v.text + " is out of range: give " + says;
    s.Lab.*Member = *value;
    return std::nullopt;
}
template <std::optional<double> LabSettings::*Member>
std::string WriteHertz(const Setup& s) { return (s.Lab.*Member) ? Number(*(s.Lab.*Member)) : "null"; }

// Takes the JSON words true and false alone; 1, 0 and "true" are refused.
template <bool LabSettings::*Member>
Problem ReadSwitch(const Json& v, Setup& s)
{
    if (v.kind != Json::Kind::Bool)
        return Shown(v) + " is not true or false";
    s.Lab.*Member = v.boolean;
    return std::nullopt;
}
template <bool LabSettings::*Member>
std::string WriteSwitch(const Setup& s) { return s.Lab.*Member ? "true" : "false"; }

// A reader of its own because a seed uses the full 64 bits: ParseWhole stops at int, and a double
// would lose the last digits of large seeds. It works from the literal, so 18446744073709551615 is
// read exactly.
Problem ReadSeed(const Json& v, Setup& s)
{
    const std::string range = "a whole number from 0 to 18446744073709551615";
    std::uint64_t value = 0;
    if (v.kind != Json::Kind::Number)
        return Shown(v) + " is not a number: give " + range;
    // For an unsigned type from_chars accepts no minus sign, so -1 sets ec without reading a digit
    // and is reported below as out of range.
    const auto [end, ec] = std::from_chars(v.text.data(), v.text.data() + v.text.size(), value);
    if (ec == std::errc() && end != v.text.data() + v.text.size())
        return v.text + " is not a whole number: give " + range;
    if (ec != std::errc())
        return v.text + " is out of range: give " + range;
    s.Lab.Seed = value;
    return std::nullopt;
}
std::string WriteSeed(const Setup& s) { return std::to_string(s.Lab.Seed); }

// The settings of the signal and of the anti-aliasing filter, which the lab keeps in
// records of their own: Outer the record, Inner its member.
template <auto Outer, auto Inner>
auto& Nested(Setup& s) { return (s.Lab.*Outer).*Inner; }
// The const form serves the writers, which get the set-up as const; the readers use the one above
// to assign through it.
template <auto Outer, auto Inner>
const auto& Nested(const Setup& s) { return (s.Lab.*Outer).*Inner; }

// The same parsers as for the lab's own members, but aimed at a member of a record inside Lab,
// which a single member pointer cannot reach.
template <auto Outer, auto Inner, const auto& Rows>
Problem ReadNestedKind(const Json& v, Setup& s) { return ParseKind<Rows>(v, Nested<Outer, Inner>(s)); }
template <auto Outer, auto Inner, const auto& Rows>
std::string WriteNestedKind(const Setup& s) { return KeyOf(Rows, Nested<Outer, Inner>(s)); }

template <auto Outer, auto Inner, int Min, int Max>
Problem ReadNestedWhole(const Json& v, Setup& s) { return ParseWhole(v, Min, Max, Nested<Outer, Inner>(s)); }
template <auto Outer, auto Inner>
std::string WriteNestedWhole(const Setup& s) { return std::to_string(Nested<Outer, Inner>(s)); }

template <auto Outer, auto Inner, const RealRange& Range>
Problem ReadNestedReal(const Json& v, Setup& s) { return ParseReal(v, Range, Nested<Outer, Inner>(s)); }
template <auto Outer, auto Inner>
std::string WriteNestedReal(const Setup& s) { return Number(Nested<Outer, Inner>(s)); }

Problem ReadAntiAliasCutoff(const Json& v, Setup& s)
{
    // ReadHertz can store only into a direct member of LabSettings. A throwaway Setup takes the
    // value, and the result is copied from there, so the lab's own CutoffHz is not touched.
    Setup probe;
    if (Problem problem = ReadHertz<&LabSettings::CutoffHz>(v, probe))
        return problem;
    s.Lab.AntiAlias.CutoffHz = probe.Lab.CutoffHz;
    return std::nullopt;
}
std::string WriteAntiAliasCutoff(const Setup& s)
{
    return s.Lab.AntiAlias.CutoffHz ? Number(*s.Lab.AntiAlias.CutoffHz) : "null";
}

constexpr RealRange kDutyRange {dsp::kMinDutyPercent, dsp::kMaxDutyPercent, "a percentage from 1 to 99"};
// RealRange includes its limits, so the smallest positive double as Min is the way to say "above
// zero" with no special case.
constexpr RealRange kSecondHzRange {
    std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(), "a positive number of hertz"};
constexpr RealRange kSecondLevelRange {
    -std::numeric_limits<double>::max(), 6165.0, "a number of dB up to 6165"};

// The recording's file: a path, or null for none (the signal is the input).
Problem ReadInput(const Json& v, Setup& s)
{
    const char* says = "give a sound file's path, or null for none";
    if (v.kind == Json::Kind::Null) {
        s.Input.clear();
        return std::nullopt;
    }
    if (v.kind != Json::Kind::String)
        return Shown(v) + " is not a text: " + says;
    if (v.text.empty() || v.text.find('\0') != std::string::npos)
        return Shown(v) + " is not a file's path: " + says;
    s.Input = v.text;
    return std::nullopt;
}
// Writes the empty path as null, the form in which ReadInput takes "no recording".
std::string WriteInput(const Setup& s) { return s.Input.empty() ? "null" : Quoted(s.Input); }

// Channel and Input are members of Setup itself and not of Lab, so they have functions of their
// own instead of ReadWhole and the like.
Problem ReadChannel(const Json& v, Setup& s) { return ParseWhole(v, 0, kMaxSetupChannel, s.Channel); }
std::string WriteChannel(const Setup& s) { return std::to_string(s.Channel); }

// One key of the file. Write gives the value as finished JSON, quotes included. Read stores into
// the set-up, or returns what is wrong and leaves the setting unchanged. A pair must agree: what
// Write gives has to be a form that Read takes, or a written set-up could not be read back.
struct KeyRow {
    std::string_view Key;
    std::string (*Write)(const Setup&);
    Problem (*Read)(const Json&, Setup&);
};

using P = ParameterInputs;
using L = LabSettings;
// SetupText, ParseSetup and SetupKeys all work from this table, so a new setting needs one row
// here and nothing in them. The order of the rows is the order in the written file; reading does
// not depend on it. Renaming a key makes files that have the old one fail as "unknown key".
const KeyRow kKeyRows[] = {
    {"sample-rate", WriteField<&P::SampleRate>, ReadField<&P::SampleRate>},
    {"frequency", WriteField<&P::SignalFrequency>, ReadField<&P::SignalFrequency>},
    {"amplitude", WriteField<&P::SignalAmplitude>, ReadField<&P::SignalAmplitude>},
    {"phase", WriteField<&P::SignalPhase>, ReadField<&P::SignalPhase>},
    {"cycles", WriteField<&P::ViewportCycles>, ReadField<&P::ViewportCycles>},
    {"bits", WriteField<&P::ViewportBits>, ReadField<&P::ViewportBits>},
    {"zoom", WriteField<&P::AmplitudeZoom>, ReadField<&P::AmplitudeZoom>},
    {"show", WriteShow, ReadShow},
    {"filter", WriteKind<&L::Reconstruction, dsp::kReconstructionRows>,
        ReadKind<&L::Reconstruction, dsp::kReconstructionRows>},
    {"taps", WriteWhole<&L::Taps>, ReadWhole<&L::Taps, dsp::kMinSincTaps, dsp::kMaxSincTaps>},
    {"order", WriteWhole<&L::Order>, ReadWhole<&L::Order, dsp::kMinFilterOrder, dsp::kMaxFilterOrder>},
    {"ripple", WriteReal<&L::RippleDb>, ReadReal<&L::RippleDb, kRippleRange>},
    {"cutoff", WriteHertz<&L::CutoffHz>, ReadHertz<&L::CutoffHz>},
    {"no-delay", WriteSwitch<&L::RemoveDelay>, ReadSwitch<&L::RemoveDelay>},
    {"error-zoom", WriteReal<&L::ErrorZoom>, ReadReal<&L::ErrorZoom, kErrorZoomRange>},
    {"quantiser", WriteKind<&L::Rounding, dsp::kQuantizerRows>, ReadKind<&L::Rounding, dsp::kQuantizerRows>},
    {"dither", WriteKind<&L::Dither, dsp::kDitherRows>, ReadKind<&L::Dither, dsp::kDitherRows>},
    {"seed", WriteSeed, ReadSeed},
    {"shaping", WriteKind<&L::Shaping, dsp::kShapingRows>, ReadKind<&L::Shaping, dsp::kShapingRows>},
    {"limit", WriteHertz<&L::SpectrumLimitHz>, ReadHertz<&L::SpectrumLimitHz>},
    {"log", WriteSwitch<&L::LogFrequency>, ReadSwitch<&L::LogFrequency>},
    {"traces", WriteTraces, ReadTraces},
    {"theme", WriteKind<&L::Theme, kFigureThemeRows>, ReadKind<&L::Theme, kFigureThemeRows>},
    {"signal", WriteNestedKind<&L::Signal, &dsp::SignalSettings::Kind, dsp::kSignalRows>,
        ReadNestedKind<&L::Signal, &dsp::SignalSettings::Kind, dsp::kSignalRows>},
    {"harmonics", WriteNestedWhole<&L::Signal, &dsp::SignalSettings::Harmonics>,
        ReadNestedWhole<&L::Signal, &dsp::SignalSettings::Harmonics, dsp::kMinHarmonics, dsp::kMaxHarmonics>},
    {"slope", WriteNestedKind<&L::Signal, &dsp::SignalSettings::Slope, dsp::kHarmonicSlopeRows>,
        ReadNestedKind<&L::Signal, &dsp::SignalSettings::Slope, dsp::kHarmonicSlopeRows>},
    {"which", WriteNestedKind<&L::Signal, &dsp::SignalSettings::Which, dsp::kHarmonicSetRows>,
        ReadNestedKind<&L::Signal, &dsp::SignalSettings::Which, dsp::kHarmonicSetRows>},
    {"duty", WriteNestedReal<&L::Signal, &dsp::SignalSettings::DutyPercent>,
        ReadNestedReal<&L::Signal, &dsp::SignalSettings::DutyPercent, kDutyRange>},
    {"second-frequency", WriteNestedReal<&L::Signal, &dsp::SignalSettings::SecondFrequencyHz>,
        ReadNestedReal<&L::Signal, &dsp::SignalSettings::SecondFrequencyHz, kSecondHzRange>},
    {"second-level", WriteNestedReal<&L::Signal, &dsp::SignalSettings::SecondLevelDb>,
        ReadNestedReal<&L::Signal, &dsp::SignalSettings::SecondLevelDb, kSecondLevelRange>},
    {"noise", WriteNestedKind<&L::Signal, &dsp::SignalSettings::Colour, dsp::kNoiseColourRows>,
        ReadNestedKind<&L::Signal, &dsp::SignalSettings::Colour, dsp::kNoiseColourRows>},
    {"input", WriteInput, ReadInput},
    {"channel", WriteChannel, ReadChannel},
    {"anti-alias", WriteNestedKind<&L::AntiAlias, &dsp::AntiAliasSettings::Kind, dsp::kAntiAliasRows>,
        ReadNestedKind<&L::AntiAlias, &dsp::AntiAliasSettings::Kind, dsp::kAntiAliasRows>},
    {"anti-alias-order", WriteNestedWhole<&L::AntiAlias, &dsp::AntiAliasSettings::Order>,
        ReadNestedWhole<&L::AntiAlias, &dsp::AntiAliasSettings::Order, dsp::kMinFilterOrder, dsp::kMaxFilterOrder>},
    {"anti-alias-cutoff", WriteAntiAliasCutoff, ReadAntiAliasCutoff},
    {"anti-alias-ripple", WriteNestedReal<&L::AntiAlias, &dsp::AntiAliasSettings::RippleDb>,
        ReadNestedReal<&L::AntiAlias, &dsp::AntiAliasSettings::RippleDb, kRippleRange>},
};

// Filled once at start-up and must stay below kKeyRows, from which it is built. The views point at
// the string literals in the rows, so they stay valid.
const std::vector<std::string_view> kKeys = [] {
    std::vector<std::string_view> keys;
    for (const KeyRow& row : kKeyRows)
        keys.push_back(row.Key);
    return keys;
}();

// An experiment's texts, which may run over several lines.
struct TextRow {
    std::string_view Key;
    // A row names the member of Setup that holds the text; SetupText and ParseSetup both reach the
    // text through it.
    std::string Setup::*Text;
};
// Kept apart from kKeyRows because these are left out when empty and may contain line breaks,
// which ReadField would refuse. SetupKeys does not list them.
constexpr TextRow kTextRows[] = {
    {"title", &Setup::Title},
    {"question", &Setup::Question},
    {"answer", &Setup::Answer},
};

// Makes the failed result: no set-up, just the reason. A successful reading is the opposite, a
// set-up with an empty problem.
SetupReading Refuse(std::string problem) { return SetupReading {std::nullopt, std::move(problem)}; }

} // namespace

// A view of kKeys, not a copy: callers need not free or keep anything.
std::span<const std::string_view> SetupKeys() { return kKeys; }

// Writes the version, then the texts that are not empty, then a line for each row of kKeyRows,
// defaults included. folder is where the text is going to be kept; a recording below it is written
// relative to it, so the two can be moved together. An empty folder leaves the path absolute.
std::string SetupText(const Setup& given, const std::string& folder)
{
    // A copy, since the recording's path is rewritten for the file while the caller's set-up must
    // keep its own.
    Setup setup = given;
    if (!setup.Input.empty()) {
        std::error_code ec;
        fs::path file = fs::absolute(fs::path(setup.Input), ec).lexically_normal();
        if (ec)
            file = fs::path(setup.Input);
        setup.Input = file.string();
        if (!folder.empty()) {
            const fs::path base = fs::absolute(fs::path(folder), ec).lexically_normal();
            const fs::path below = file.lexically_relative(base);
            // With the folder /a/b, the file /a/b/c/d.wav becomes c/d.wav. For /a/x.wav the
            // relative form would start with "..", so it is left absolute. An empty result means
            // that no relative form exists, and "." that file and folder are the same path.
            // generic_string writes "/" between the parts.
            if (!ec && !below.empty() && *below.begin() != ".." && below != ".")
                setup.Input = below.generic_string();
        }
    }
    // The version needs no test for being first: later entries bring their own leading comma, so
    // an empty title or question leaves no gap.
    std::string text = "{\n  \"version\": " + std::to_string(kSetupVersion);
    for (const TextRow& row : kTextRows)
        if (!(setup.*row.Text).empty())
            text += ",\n  " + Quoted(row.Key) + ": " + Quoted(setup.*row.Text);
    for (const KeyRow& row : kKeyRows)
        text += ",\n  " + Quoted(row.Key) + ": " + row.Write(setup);
    return text + "\n}\n";
}

// Checks from the outside in: size, encoding, JSON, object, repeated keys, version, then the keys
// one at a time. The first problem ends the reading, and no half-filled set-up is returned. Keys
// that the text leaves out keep the defaults of Setup. folder is the one that a relative recording
// path starts from.
SetupReading ParseSetup(std::string_view text, const std::string& folder)
{
    if (text.size() > kMaxSetupBytes)
        return Refuse("the file is larger than " + std::to_string(kMaxSetupBytes / 1024) + " KiB: not a set-up");
    // Comes before parsing because JsonReader copies string bytes unchecked and counts columns by
    // UTF-8 characters.
    if (!IsUtf8(text))
        return Refuse("the file is not UTF-8 text: not a set-up");
    // An editor's byte order mark, which JSON readers may pass over.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::string problem;
    const std::optional<Json> json = JsonReader(text).Read(problem);
    if (!json)
        return Refuse(problem);
    if (json->kind != Json::Kind::Object)
        return Refuse("the file holds " + Shown(*json) + ", not a JSON object: not a set-up");

    const std::vector<std::string>& keys = json->keys;
    for (std::size_t i = 0; i < keys.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (keys[i] == keys[j])
                return Refuse(Quoted(keys[i]) + " is given twice");

    // The version first, so that a newer file is told as such, not by its new keys.
    const Json* version = nullptr;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == "version")
            version = &json->values[i];
    if (!version)
        return Refuse("no \"version\": not a set-up");
    int number = 0;
    // Runs whatever the kind: a string's text may parse and a list's is empty, so whole also asks
    // for the kind Number. That way the string "1" is not taken for version 1.
    const auto [end, ec] = std::from_chars(version->text.data(), version->text.data() + version->text.size(), number);
    const bool whole = version->kind == Json::Kind::Number && ec == std::errc()
        && end == version->text.data() + version->text.size();
    // A number too large for int is newer too, hence the test of ec as well as of number. The
    // minus sign is excluded because a very negative literal overflows in the same way; it goes on
    // to the next message.
    if (version->kind == Json::Kind::Number && !version->text.starts_with('-')
        && (ec == std::errc::result_out_of_range || (whole && number > kSetupVersion)))
        return Refuse("\"version\": " + version->text + " is newer than this program reads (version "
            + std::to_string(kSetupVersion) + "): open it with a newer Corvelle");
    if (!whole || number < 1)
        return Refuse("\"version\": " + Shown(*version) + " is not a version: give a whole number from 1 to "
            + std::to_string(kSetupVersion));

    Setup setup;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string& key = keys[i];
        const Json& value = json->values[i];
        if (key == "version")
            continue;
        const TextRow* textRow = nullptr;
        for (const TextRow& row : kTextRows)
            if (key == row.Key)
                textRow = &row;
        // The texts are stored as they are, line breaks included, with no check beyond being a
        // string.
        if (textRow) {
            if (value.kind != Json::Kind::String)
                return Refuse(Quoted(key) + ": " + Shown(value) + " is not a text");
            setup.*textRow->Text = value.text;
            continue;
        }
        const KeyRow* keyRow = nullptr;
        for (const KeyRow& row : kKeyRows)
            if (key == row.Key)
                keyRow = &row;
        // Unknown keys are refused and not skipped, so a misspelt key does not quietly leave its
        // setting at the default.
        if (!keyRow)
            return Refuse("unknown key " + Quoted(key));
        // The row's message starts with the value, and the key is put in front here, giving for
        // example: "taps": "x" is not a number, and so on.
        if (const Problem wrong = keyRow->Read(value, setup))
            return Refuse(Quoted(key) + ": " + *wrong);
    }
    if (!setup.Input.empty()) {
        // Without a folder, from the working folder, and in its normal form, as SetupText
        // writes it: what is read writes and reads back as the same.
        std::error_code ec;
        fs::path file(setup.Input);
        // c/d.wav read from the folder /a/b becomes /a/b/c/d.wav, undoing what SetupText did. An
        // absolute path ignores the folder.
        if (file.is_relative())
            file = folder.empty() ? fs::absolute(file, ec) : fs::path(folder) / file;
        // If the working folder cannot be found, the path stays as it was typed and the set-up is
        // still accepted.
        if (!ec)
            setup.Input = file.lexically_normal().string();
    }
    return SetupReading {std::move(setup), {}};
}

// Loads at most one byte more than the limit and leaves the judgement to ParseSetup, whose size
// test that extra byte trips. Failures to open or read come back as the system's own message.
SetupReading ReadSetupFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Refuse(std::strerror(errno));
    // Read one byte past the limit, so that a larger file is told as such without reading it all.
    std::string text(kMaxSetupBytes + 1, '\0');
    std::size_t got = 0;
    int error = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        // A read interrupted by a signal has moved nothing and is simply tried again. A short read
        // is no end either: the loop goes on until read gives 0 or the buffer is full.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Saved at once, because close below may change errno before the message is made.
            error = errno;
            break;
        }
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    ::close(fd);
    if (error != 0)
        return Refuse(std::strerror(error));
    // Drops the zero bytes that the buffer was filled with beyond what was read; left in, they
    // would count as text after the JSON.
    text.resize(got);
    std::error_code ec;
    // Made absolute first: for a bare name such as a.json, parent_path alone would be empty, and
    // the recording's path would lose its link to the file's folder.
    fs::path folder = fs::absolute(fs::path(path), ec).parent_path();
    if (ec)
        folder = fs::path(path).parent_path();
    return ParseSetup(text, folder.string());
}

FileWriteResult WriteSetupFile(const std::string& path, const Setup& setup)
{
    std::error_code ec;
    // The same folder that ReadSetupFile works out for this path, so a recording written relative
    // to it is found again when the file is read.
    const fs::path folder = fs::absolute(fs::path(path), ec).parent_path();
    return WriteFileWhole(path, SetupText(setup, ec ? fs::path(path).parent_path().string() : folder.string()));
}

// Loads the samples that Input and Channel name into Lab.Recording and returns the problem, or an
// empty text if there is none. Call it after Input or Channel has changed, since nothing else here
// updates Lab.Recording.
std::string ReadSetupRecording(Setup& setup)
{
    // No file is not an error: the recording of an earlier set-up is dropped, so that it does not
    // stay on as the input.
    if (setup.Input.empty()) {
        setup.Lab.Recording = nullptr;
        return {};
    }
    const dsp::RecordingRead read = dsp::ReadRecording(setup.Input, setup.Channel);
    // On failure the set-up is left as it was, with the recording it had before.
    if (!read.Recording)
        return read.Problem;
    setup.Lab.Recording = read.Recording;
    return {};
}
