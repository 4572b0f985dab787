// For a caller that must be done by a time whatever the store does (a
// process that stops): while a ReplyDeadline lives, each request made
// through its socket config (a set, a get, set together; by any thread)
// waits for its send and its reply no later than the deadline, its own
// reply timeout holding within it. The deadline is now + within, read on
// the library's clock when the guard is made. A request whose wait runs
// out is a set without an answer (kWriteOutcomeUnknown); from the deadline
// on none is sent, and each fails as while the link is away. Requests
// through other configs are not limited; a config of this process's store
// waits for no reply. Guards on one config nest: while several live, the
// earliest of their deadlines holds (a later one never lifts an earlier
// one), and as each ends those still living hold, in whatever order they
// end.
#ifndef PARAMLINK_REPLYDEADLINE_H
#define PARAMLINK_REPLYDEADLINE_H

#include <chrono>
#include <cstdint>

#include "paramlink/paramlinkexport.h"

class Config;

class PARAMLINK_EXPORT ReplyDeadline {
public:
    ReplyDeadline(Config* config, std::chrono::milliseconds within);
    ~ReplyDeadline();
    ReplyDeadline(const ReplyDeadline&) = delete;
    ReplyDeadline& operator=(const ReplyDeadline&) = delete;

private:
    Config* _config;
    // The guard's number among its config's (0: the config keeps none).
    std::uint64_t _guard;
};

#endif
