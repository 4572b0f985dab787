// A set's value text through the reader the one-shot and the shell share.
// The first byte picks the input format and whether the parameter is an
// enumeration; the rest is the text. What is taken reads back the same from
// its decimal and hexadecimal forms, and a decimal-format number the C way
// (leading 0 octal, 0x hexadecimal) too, so no reading of it is another
// number.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "argumentscanner.h"
#include "integertext.h"
#include "tovikconfig/enumdescriptor.h"

namespace {

EnumDescriptor* Items()
{
    static EnumDescriptor* items = [] {
        auto* d = new EnumDescriptor;
        d->AddNameValuePair(0, "Auto", nullptr, "");
        d->AddNameValuePair(1, "Variable", nullptr, "");
        d->AddNameValuePair(4294967294u, "Minus Two", nullptr, "");
        return d;
    }();
    return items;
}

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool hex = data[0] & 1;
    ParamDescriptor* descriptor = (data[0] & 2) ? Items() : nullptr;
    const char* format = hex ? kHexInputFormat : kDecimalFormat;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const IntegerText read = ReadIntegerText(text, format, descriptor);
    Check(read.taken == read.why.empty());
    if (!read.taken)
        return 0;

    char decimal[16];
    char hexText[16];
    std::snprintf(decimal, sizeof decimal, "%d", read.value);
    std::snprintf(hexText, sizeof hexText, "0x%X", unsigned(read.value));
    for (const char* form : {static_cast<const char*>(hexText), hex ? nullptr : static_cast<const char*>(decimal)}) {
        if (!form)
            continue;
        const IntegerText again = ReadIntegerText(form, format);
        Check(again.taken && again.value == read.value);
    }
    if (!hex && text.find('(') == std::string::npos) {
        std::int64_t number = 0;
        size_t used = 0;
        std::int32_t bits = 0;
        Check(ReadNumber(text.c_str(), 0, number, &used) && used == text.size() && ToInt32Bits(number, bits) &&
              bits == read.value);
    }
    return 0;
}
