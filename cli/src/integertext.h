// The value text of an integer set, read one way by the one-shot -set and
// the shell's set: the whole text is one number, or nothing is sent.
#ifndef KNOBCTL_INTEGERTEXT_H
#define KNOBCTL_INTEGERTEXT_H

#include <cstdint>
#include <string>

class ParamDescriptor;

struct IntegerText {
    bool taken = false;
    // The number's 32 bits (ToInt32Bits): 4294967295 is -1.
    std::int32_t value = 0;
    // Why the text is not taken, said after the text itself.
    std::string why;
};

// In the decimal input format: an optional sign, then decimal digits with
// no leading 0 (0 itself excepted), or "0x" and hexadecimal digits. In the
// hexadecimal one: an optional sign, an optional "0x", hexadecimal digits.
// -2147483648 to 4294967295. For an enumeration, the number may be
// followed by blanks and its item's name in parentheses, as completion
// writes it ("1 (Variable)"); the name must be that item's.
IntegerText ReadIntegerText(const std::string& text, const char* inputFormat,
                            ParamDescriptor* descriptor = nullptr);

#endif
