// The changes of one config on their way to a server's clients of it. The
// store posts each change's EVENT frame here (and a TABLE when the config's
// table is emptied), from whichever thread made it; the server's loop hands
// what waits to every member connection at its next pass (or before it
// answers one of them, so a client's own change comes before the answer to
// its set), and each connection sends all of it with one write.
#ifndef PARAMLINK_SERVERCHANNEL_H
#define PARAMLINK_SERVERCHANNEL_H

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "store/configstore.h"
#include "wire/capabilities.h"

namespace paramlink {

class ServerConnection;

class ServerChannel : private EventSinkIF {
public:
    // Past this many bytes waiting for the loop (writers of this process
    // far ahead of it), only the latest change of each parameter waits.
    static constexpr size_t kMaxWaiting = 64u << 20;

    // Made on the loop thread; wake asks the loop for a pass, from
    // another thread. Its members take the same frames as peers: it
    // sends them no frame they do not take (a TABLE to peers of the oldest
    // version still spoken), and peers that take other frames have a
    // channel of their own, so the hand-out to the others looks at no
    // frame.
    ServerChannel(ConfigStore* store, std::function<void()> wake,
                  wire::Capabilities peers = wire::Capabilities(wire::kVersion));
    ~ServerChannel() override;
    ServerChannel(const ServerChannel&) = delete;
    ServerChannel& operator=(const ServerChannel&) = delete;

    ConfigStore* Store() const { return _store; }
    wire::Capabilities Peers() const { return _peers; }

    // The loop thread's.
    void Join(ServerConnection* connection);
    void Leave(ServerConnection* connection);
    bool Waiting() const { return _waiting.load(std::memory_order_acquire); }
    // Hands every waiting change to every member; limit as in OutQueue.
    void Drain(size_t limit);
    // Bytes waiting for the loop.
    size_t WaitingBytes();

private:
    void Post(const ValueChange& change, const std::string& frame) override;
    void TableEmptied(const std::string& frame) override;

    ConfigStore* _store;
    std::function<void()> _wake;
    const wire::Capabilities _peers;
    std::thread::id _loop;
    std::atomic<int> _memberCount{0};
    std::atomic<bool> _waiting{false};

    std::mutex _mutex;
    std::string _pending;

    // Loop thread only.
    std::string _taken;
    std::vector<ServerConnection*> _members;
};

} // namespace paramlink

#endif
