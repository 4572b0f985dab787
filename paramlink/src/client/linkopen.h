// Connecting to a store and greeting it: how a socket config's link starts,
// and how it is made again after a loss. On the caller's thread; touches
// nothing but its arguments.
#ifndef PARAMLINK_LINKOPEN_H
#define PARAMLINK_LINKOPEN_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "wire/clock.h"
#include "wire/storeurl.h"
#include "wire/wireformat.h"

namespace paramlink {

constexpr int kConnectTimeoutMs = 2000;
// How long a greeting or a request waits for its answer.
constexpr int kReplyTimeoutMs = 3000;
// A request's own bytes must reach the store and be taken in before it can
// answer, and its work on the value grows with it: on a busy machine that
// takes seconds for the largest values (a MiB). So a request waits this
// much longer per MiB it carries; a dead store is still noticed soon.
constexpr long long kReplyMsPerMiB = 8000;
constexpr int ReplyTimeoutMs(size_t requestBytes)
{
    return kReplyTimeoutMs + int((static_cast<long long>(requestBytes) * kReplyMsPerMiB) >> 20);
}
// A reader waiting on a link's socket looks up this often, to see whether
// its time is up or the link is closing.
constexpr int kReadSliceMs = 100;

// Connects and greets: the socket, or -1 with a reason. in keeps what came
// after the greeting; connectionID is the one the store gave. The
// greeting's deadline is read on clock. A store that refuses this
// library's version of the protocol is greeted again with the oldest one
// still spoken (wireformat.h).
int OpenLink(const StoreUrl& url, wire::FrameBuffer& in, std::uint64_t& connectionID, std::string& error,
             const Clock& clock = Clock());

} // namespace paramlink

#endif
