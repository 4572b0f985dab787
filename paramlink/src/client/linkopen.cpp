#include "client/linkopen.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "wire/netutil.h"

namespace paramlink {

namespace {

// Whether the store's answer to the greeting lets the link in (with its
// connection id), else why not, and whether for the version spoken.
bool welcomed(const std::uint8_t* body, size_t length, const StoreUrl& url, const std::string& where,
              std::uint64_t& connectionID, std::string& error, bool& versionRefused)
{
    wire::Message msg;
    const char* reason = nullptr;
    if (!wire::ParseMessage(body, length, msg, reason) || msg.type != wire::MsgType::Welcome) {
        error = where + " sent a bad greeting";
        return false;
    }
    if (msg.status != wire::kWelcome) {
        versionRefused = msg.status == wire::kWrongVersion;
        const std::string text(msg.bytes, msg.length);
        error = where + " refused the connection to config " + std::to_string(url.configID) + ": " +
                (text.empty() ? std::string("no reason given") : text);
        return false;
    }
    connectionID = msg.origin.writer;
    return true;
}

// OpenLink with one version of the protocol; versionRefused is set when
// the store refused that version.
int greet(const StoreUrl& url, std::uint16_t version, wire::FrameBuffer& in, std::uint64_t& connectionID,
          std::string& error, const Clock& clock, bool& versionRefused)
{
    const std::string where = url.host + ":" + std::to_string(url.port);
    std::string why;
    const int fd = ConnectTcp(url.host, url.port, kConnectTimeoutMs, why);
    if (fd < 0) {
        error = "cannot connect to " + where + ": " + why;
        return -1;
    }
    std::string hello;
    wire::AppendHello(hello, url.configID, version);
    // A server that refuses every newcomer may have answered and closed
    // already; its answer is still read below.
    const bool sent = SendAll(fd, hello.data(), hello.size(), kReplyTimeoutMs);
    const auto deadline = clock.Now() + std::chrono::milliseconds(kReplyTimeoutMs);
    for (;;) {
        const std::uint8_t* body = nullptr;
        size_t length = 0;
        auto status = in.Next(body, length, why);
        if (status == wire::FrameBuffer::Status::Error) {
            error = where + " sent a bad greeting: " + why;
            break;
        }
        if (status == wire::FrameBuffer::Status::Frame) {
            std::uint64_t id = 0;
            if (!welcomed(body, length, url, where, id, error, versionRefused))
                break;
            if (!sent) {
                error = "cannot greet " + where;
                break;
            }
            connectionID = id;
            timeval slice{0, kReadSliceMs * 1000};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &slice, sizeof slice);
            return fd;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock.Now()).count();
        // Past the deadline (this thread may have woken late), an answer
        // that came in time is still read.
        if (!WaitReadable(fd, int(std::max<long long>(left, 0)))) {
            error = sent ? where + " did not answer" : "cannot greet " + where;
            break;
        }
        const ssize_t n = recv(fd, in.WritePtr(), in.WriteSpace(), 0);
        if (n <= 0) {
            error = where + " closed the connection";
            break;
        }
        in.Commit(size_t(n));
    }
    close(fd);
    return -1;
}

} // namespace

int OpenLink(const StoreUrl& url, wire::FrameBuffer& in, std::uint64_t& connectionID, std::string& error,
             const Clock& clock)
{
    const size_t buffer = in.Capacity();
    bool versionRefused = false;
    const int fd = greet(url, wire::kVersion, in, connectionID, error, clock, versionRefused);
    if (fd >= 0 || !versionRefused)
        return fd;
    // A store of the oldest version still spoken, which sends no TABLE.
    in = wire::FrameBuffer(buffer);
    return greet(url, wire::kOldestVersion, in, connectionID, error, clock, versionRefused);
}

} // namespace paramlink
