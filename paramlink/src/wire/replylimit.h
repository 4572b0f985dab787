// The time by which the calling thread's requests through socket configs
// end (LimitRepliesUntil in configlink.h): each waits for its reply, and
// for its send, no longer than that, within its own reply timeout.
#ifndef PARAMLINK_REPLYLIMIT_H
#define PARAMLINK_REPLYLIMIT_H

#include <chrono>

namespace paramlink {

// The calling thread's limit; false when it has none.
bool ReplyLimit(std::chrono::steady_clock::time_point& until);

} // namespace paramlink

#endif
