// Small helpers of the simulator's parsers of options and control lines.
#ifndef CONVSIM_TEXTPARSE_H
#define CONVSIM_TEXTPARSE_H

#include <cerrno>
#include <cstdlib>
#include <string>

namespace convsim {

// A whole unsigned number (decimal, 0x hex or 0 octal) of at most max.
inline bool ParseNumber(const std::string& text, unsigned long max, unsigned long& out)
{
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 0);
    if (errno != 0 || end == text.c_str() || *end != '\0' || v > max)
        return false;
    out = v;
    return true;
}

// Says text through error, when there is one; false.
inline bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace convsim

#endif
