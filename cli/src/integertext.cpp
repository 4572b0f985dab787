/*
 * Parses the value text of an integer set into the 32 bits to send, or into a reason for refusing
 * it. ReadIntegerText takes an optional sign and picks the base from the input format or a 0x
 * prefix. Digits then accumulates a capped magnitude, and the digits must end the text or be
 * followed only by the item suffix ItemSuffix extracts. Checks run in a fixed order: malformed
 * text, a decimal leading zero, range, and last, that the suffix names the item holding that
 * value.
 */
#include "integertext.h"

#include <cstring>

#include "argumentscanner.h"
#include "tovikconfig/enumdescriptor.h"

namespace {

// Past the largest magnitude taken, so the sum never overflows.
const std::uint64_t kCap = std::uint64_t(1) << 33;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Digits of base from p: their count, the magnitude (at most kCap).
size_t Digits(const char* p, int base, std::uint64_t& magnitude)
{
    size_t n = 0;
    magnitude = 0;
    for (; DigitValue(p[n]) < base; ++n) {
        magnitude = magnitude * unsigned(base) + unsigned(DigitValue(p[n]));
        // Clamping keeps magnitude * 16 + 15 within uint64 on the next step. kCap (8589934592)
        // lies past 4294967295, so a clamped value still fails the range check.
        if (magnitude > kCap)
            magnitude = kCap;
    }
    return n;
}

// The name in "<blanks>(name)" ending the text, or false.
bool ItemSuffix(const char* p, std::string& name)
{
    // At least one blank must separate number and name: "1(Variable)" is refused.
    if (!IsBlank(*p))
        return false;
    while (IsBlank(*p))
        ++p;
    const size_t length = std::strlen(p);
    // The parenthesis must open right after the blanks and close the text; anything after ")"
    // makes the suffix fail.
    if (length < 2 || p[0] != '(' || p[length - 1] != ')')
        return false;
    name.assign(p + 1, length - 2);
    return true;
}

std::string NotANumber(bool hex)
{
    return hex ? "not a number (an integer in hexadecimal, 0x optional)"
               : "not a number (an integer in decimal, or in hexadecimal after 0x)";
}

} // namespace

IntegerText ReadIntegerText(const std::string& text, const char* inputFormat, ParamDescriptor* descriptor)
{
    IntegerText result;
    // Any input format other than the hexadecimal one reads as decimal.
    const bool hex = std::strcmp(inputFormat, kHexInputFormat) == 0;
    const char* p = text.c_str();
    // A NUL inside the text ends no number.
    const char* end = p + text.size();
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // 0x counts as a prefix only when a hexadecimal digit follows. Otherwise the 0 is read in the
    // format's base and the x is left over, so the text is refused.
    const bool prefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16;
    int base = hex || prefix ? 16 : 10;
    if (prefix)
        p += 2;
    std::uint64_t magnitude = 0;
    const size_t digits = Digits(p, base, magnitude);
    // Computed before p moves past the digits. "007" in decimal is refused; "0" alone and "0x007"
    // are not, since a prefixed number is base 16.
    const bool leadingZero = base == 10 && digits > 1 && p[0] == '0';
    p += digits;
    std::string item;
    // A suffix is considered only when no NUL lies in the rest, which shows as strlen equalling
    // the remaining size.
    const bool whole = p == end || (std::strlen(p) == size_t(end - p) && ItemSuffix(p, item));
    if (digits == 0 || !whole) {
        result.why = NotANumber(hex);
        return result;
    }
    if (leadingZero) {
        result.why = "a leading 0 could mean octal or decimal: write the number without it, or in hexadecimal after 0x";
        return result;
    }
    // The magnitude is at most kCap, so the negation cannot overflow int64. "-1" and "4294967295"
    // both end as the bits of -1.
    const std::int64_t number = negative ? -std::int64_t(magnitude) : std::int64_t(magnitude);
    if (!ToInt32Bits(number, result.value)) {
        result.why = "out of range (-2147483648 to 4294967295)";
        return result;
    }
    // A nonempty rest here can only be a parsed item suffix, now in item.
    if (p != end) {
        EnumDescriptor* items = dynamic_cast<EnumDescriptor*>(descriptor);
        if (!items) {
            result.why = NotANumber(hex);
            return result;
        }
        const auto all = items->GetEnumValueDescriptors();
        // A negative number is looked up by its unsigned bits: "-1 (X)" searches for value
        // 4294967295.
        const auto it = all.find(unsigned(result.value));
        if (it == all.end()) {
            result.why = "(" + item + ") names no item: no item has the value " + std::to_string(unsigned(result.value));
            return result;
        }
        if (it->second.name != item) {
            result.why = "(" + item + ") is not the name of item " + std::to_string(unsigned(result.value)) + " (" +
                         it->second.name + ")";
            return result;
        }
    }
    result.taken = true;
    return result;
}
