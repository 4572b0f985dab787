/*
 * Hand-written readers replace scanf and strtol on a command line. ArgumentScanner holds a
 * reference to the line, so the line must outlive the scanner, and it holds a cursor that Literal,
 * Word and Integer move forward. Literal and Integer move the cursor only when they succeed. Word
 * skips white space even when it then finds no word. Integer uses ReadNumber for the digits and
 * ToInt32Bits to narrow the result to 32 bits, and other code also calls both on their own.
 */
#include "argumentscanner.h"

#include <cctype>
#include <cstring>

const char* const kDecimalFormat = "%d";
const char* const kHexInputFormat = "%X";
const char* const kHexOutputFormat = "0x%X";

namespace {

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

} // namespace

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // 99 is larger than every base up to 36, so the test DigitValue(c) < base stops on any
    // character that is no digit, including the terminating NUL.
    return 99;
}

bool ArgumentScanner::Literal(const char* literal)
{
    const size_t n = std::strlen(literal);
    if (_text.compare(_pos, n, literal) != 0)
        return false;
    _pos += n;
    return true;
}

bool ArgumentScanner::Word(std::string& word)
{
    while (_pos < _text.size() && IsSpace(_text[_pos]))
        ++_pos;
    const size_t start = _pos;
    while (_pos < _text.size() && !IsSpace(_text[_pos]))
        ++_pos;
    if (_pos == start)
        return false;
    word = _text.substr(start, _pos - start);
    return true;
}

bool ArgumentScanner::Integer(const char* inputFormat, std::int32_t& value)
{
    // The format is compared by content, so any format text other than "%X" reads in base 10.
    const int base = std::strcmp(inputFormat, kHexInputFormat) == 0 ? 16 : 10;
    std::int64_t number = 0;
    size_t used = 0;
    if (_pos >= _text.size() || !ReadNumber(_text.c_str() + _pos, base, number, &used))
        return false;
    if (!ToInt32Bits(number, value))
        return false;
    _pos += used;
    return true;
}

bool ScanArgumentWord(const std::string& line, const char* keyword, std::string& word)
{
    ArgumentScanner scanner(line);
    return scanner.Literal(keyword) && scanner.Word(word);
}

bool ReadNumber(const char* text, int base, std::int64_t& value, size_t* end)
{
    if (end)
        *end = 0;
    const char* p = text;
    while (IsSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // A "0x" counts as a prefix only when a hex digit follows it, as with strtol: "0xg" reads as 0
    // and stops at the x.
    const bool hexPrefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16;
    if (base == 0)
        base = hexPrefix ? 16 : (p[0] == '0' ? 8 : 10);
    if (base == 16 && hexPrefix)
        p += 2;
    const char* digits = p;
    // A negative number may reach 2^63 in magnitude so that INT64_MIN fits. The test below keeps
    // magnitude * base + d within this limit without wrapping.
    const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : (std::uint64_t(1) << 63) - 1;
    std::uint64_t magnitude = 0;
    bool overflow = false;
    for (; DigitValue(*p) < base; ++p) {
        const unsigned d = unsigned(DigitValue(*p));
        // Digits are still consumed after an overflow, so *end spans the whole number: in base 10,
        // twenty nines set overflow and end is still 20.
        if (magnitude > (limit - d) / unsigned(base))
            overflow = true;
        else
            magnitude = magnitude * unsigned(base) + d;
    }
    if (p == digits)
        return false;
    // end is set before the overflow return, so a caller can tell an overflow (end > 0) from a
    // missing number (end 0).
    if (end)
        *end = size_t(p - text);
    if (overflow)
        return false;
    // The negation is done in unsigned arithmetic, so a magnitude of 2^63 gives INT64_MIN.
    value = negative ? std::int64_t(0 - magnitude) : std::int64_t(magnitude);
    return true;
}

bool ToInt32Bits(std::int64_t value, std::int32_t& out)
{
    if (value < INT32_MIN || value > std::int64_t(UINT32_MAX))
        return false;
    // For example, 4294967294 passes the bounds and wraps through uint32 to -2.
    out = std::int32_t(std::uint32_t(value));
    return true;
}
