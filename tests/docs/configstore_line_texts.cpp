// Prints the forms of the lines the box's store writes (statelines.h), each
// with the reasons its code gives where a line ends with one, and the text
// a line may end with, for check_docs.py --line-texts against
// tovik-configstore(8): one a line, its kind and the text a tab apart
// (portvane_line_texts.cpp says the kinds).
#include <cstdio>
#include <cstring>
#include <string>

#include "configstore/statelines.h"

namespace {

void Say(const char* kind, const std::string& text)
{
    std::printf("%s\t%s\n", kind, text.c_str());
}

} // namespace

int main()
{
    using namespace stateline;
    for (const char* form : kLines) {
        Say("form", std::string(kPrefix) + form);
        if (form == kKeptAside || form == kNotKeptAside) {
            Say("why", kAllDefaults);
            Say("why", kTookSome);
        }
        if (form == kNotWrittenAtStop) {
            Say("why", kNothingLost);
            Say("why", kLost);
            Say("why", kNotListed);
        }
    }
    Say("part", kCannotSaySo);
    return 0;
}
