/*
 * Fill puts the n-th argument in place of each %n, for n from 1 to 9; Count writes a number and a
 * word, adding s unless the number is 1.
 */
#include "configstore/statelines.h"

#include <vector>

namespace stateline {

std::string Fill(const char* form, std::initializer_list<std::string> args)
{
    const std::vector<std::string> values(args);
    std::string out;
    for (const char* p = form; *p; ++p) {
        // A % with no matching argument, such as %3 given two, is copied as written.
        const size_t n = p[0] == '%' && p[1] >= '1' && p[1] <= '9' ? size_t(p[1] - '1') : values.size();
        if (n < values.size()) {
            out += values[n];
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

std::string Count(size_t count, const char* what)
{
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

} // namespace stateline
