// The kinds of line one socket server keeps to a few a second: a flood of
// like events from its clients cannot flood the log, and each server
// counts only its own.
#ifndef PARAMLINK_SERVERLINES_H
#define PARAMLINK_SERVERLINES_H

#include "wire/logthrottle.h"

namespace paramlink {

struct ServerLines {
    // Connections closed for want of a greeting.
    LogThrottle ungreeted;
    // Clients that fall behind their events.
    LogThrottle behind;
    // Sets refused as longer than the parameter allows.
    LogThrottle overLong;
    // Sets refused as integers the parameter does not hold.
    LogThrottle notHeld;
};

} // namespace paramlink

#endif
