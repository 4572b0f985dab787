// For a caller that must be done by a time whatever the store does (a
// process that stops): while a ReplyDeadline lives, each request made
// through its socket config (a set, a get, set together; by any thread)
// waits for its send and its reply no later than the deadline, its own
// reply timeout holding within it. The deadline is now + within, read on
// the library's clock when the guard is made. A request whose wait runs
// out is a set without an answer (kWriteOutcomeUnknown); from the deadline
// on none is sent, and each fails as while the link is away. Requests
// through other configs are not limited; a config of this process's store
// waits for no reply. The guard puts back the deadline the config had
// before it (none, or an enclosing guard's).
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
    // The config's limit before, in its link's terms.
    std::int64_t _before;
};

#endif
