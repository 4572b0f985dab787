// A write that goes whole or not at all (SendWhole): once the peer stops
// reading and the socket's buffers fill, nothing of it leaves; once the
// peer has read, all of it does.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "wire/netutil.h"

namespace {

class Pair {
public:
    Pair()
    {
        const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 1) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
            close(listener);
            return;
        }
        writer = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Small buffers fill soon.
        const int small = 4096;
        setsockopt(writer, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        if (connect(writer, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
            reader = accept(listener, nullptr, nullptr);
        setsockopt(reader, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        close(listener);
    }
    ~Pair()
    {
        close(writer);
        close(reader);
    }
    // What the reader gets until it has want bytes (more when more came),
    // or nothing came for 30 s.
    std::string Read(size_t want)
    {
        std::string got;
        char buffer[65536];
        while (got.size() < want) {
            pollfd p{reader, POLLIN, 0};
            if (poll(&p, 1, 30000) <= 0)
                break;
            const ssize_t n = recv(reader, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0)
                got.append(buffer, size_t(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                break;
        }
        return got;
    }

    int writer = -1;
    int reader = -1;
};

TEST(SendWholeTest, AllOfItOrNothing)
{
    Pair pair;
    ASSERT_GE(pair.reader, 0);
    const std::string batch(100, 'b');
    EXPECT_EQ(paramlink::SendWhole(pair.writer, batch.data(), batch.size(), 1000), paramlink::Whole::Sent);

    // The peer reads nothing: fill what the buffers hold.
    const std::string chunk(512, 'f');
    size_t filled = batch.size();
    for (;;) {
        const ssize_t n = send(pair.writer, chunk.data(), chunk.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0) {
            ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << errno;
            break;
        }
        filled += size_t(n);
    }
    EXPECT_EQ(paramlink::SendWhole(pair.writer, batch.data(), batch.size(), 1000), paramlink::Whole::NoRoom);

    // What arrives is what was sent before, not a byte of the refused one.
    std::string got = pair.Read(filled);
    ASSERT_EQ(got.size(), filled);
    EXPECT_EQ(got.find('b', batch.size()), std::string::npos);

    EXPECT_EQ(paramlink::SendWhole(pair.writer, batch.data(), batch.size(), 1000), paramlink::Whole::Sent);
    EXPECT_EQ(pair.Read(batch.size()), batch);
}

} // namespace
