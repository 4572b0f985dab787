// What the page's printers share: a name as code, and an item that only
// divides a list.
#ifndef PORTVANE_PANELDOC_PAGETEXT_H
#define PORTVANE_PANELDOC_PAGETEXT_H

#include <string>

#include "tovikconfig/descriptors.h"

inline std::string Code(const std::string& text)
{
    return "`" + text + "`";
}

// An item that only divides a list: its text all hyphens ("------").
inline bool IsSeparator(const EnumValueDescriptor& item)
{
    return !item.name.empty() && item.name.find_first_not_of('-') == std::string::npos;
}

#endif
