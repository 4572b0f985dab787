// A 64-bit count as the library's int fields hold it.
#ifndef LUMO_LUMOSATURATE_P_H
#define LUMO_LUMOSATURATE_P_H

#include <climits>

#include <QtGlobal>

// The value, or the int limit it passes.
inline int lumoSaturate(qint64 value)
{
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
}

#endif
