// A stand-in for a store that greets its clients (of any version, or of
// one only) and then behaves in one way: it never answers, closes at the
// first request, closes right after the greeting, answers requests in
// pairs (the second when the test says), answers each at once, or each
// when the test says. Serves any number of
// clients on a free loopback port until it is destroyed, tells how many of
// its answers (greetings included) the clients' ends have taken in, and
// sends them events the test makes up.
#ifndef STORE_SCRIPTEDSTORE_H
#define STORE_SCRIPTEDSTORE_H

#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "wire/wireformat.h"

namespace storetest {

class ScriptedStore {
public:
    enum class Behaviour {
        // Reads requests and answers none.
        Silent,
        // Closes the connection once a request has come.
        CloseAtRequest,
        // Closes the connection right after the greeting.
        CloseAfterGreeting,
        // Holds each request until the next one has come; then answers the
        // first at once and the second when the test lets it go (LetGo): a
        // set accepted, a read with the value 1.
        Paired,
        // Answers each request at once, as Paired does.
        Answering,
        // Answers each request, in order, when the test lets it go.
        Held
    };

    explicit ScriptedStore(Behaviour behaviour) : _behaviour(behaviour)
    {
        _listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a;
        std::memset(&a, 0, sizeof a);
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (bind(_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(_listen, 16) != 0 ||
            getsockname(_listen, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            return;
        _port = ntohs(a.sin_port);
        _thread = std::thread([this] { run(); });
    }
    ~ScriptedStore()
    {
        _stop = true;
        if (_thread.joinable())
            _thread.join();
        for (auto& peer : _peers)
            close(peer.first);
        close(_listen);
    }
    ScriptedStore(const ScriptedStore&) = delete;
    ScriptedStore& operator=(const ScriptedStore&) = delete;

    // 0 when it could not listen.
    int Port() const { return _port; }
    // Requests received, all clients together.
    int Requests() const { return _requests; }
    // Answers sent whose every byte the client's end has acknowledged, so
    // they wait in its socket: all clients together.
    int AnswersTaken() const { return _taken; }
    // Paired: the next held second answer goes out; Held: the next answer.
    void LetGo() { ++_letGo; }
    // From now on a greeting of another version of the protocol is refused
    // as another version's, and the connection closed, as a store that
    // speaks only this one does.
    void SpeakOnly(std::uint16_t version) { _speaks = version; }
    // Greetings come, all clients together, and the version of the last.
    int Greetings() const { return _greetings; }
    std::uint16_t LastVersion() const { return _lastVersion; }
    // An event of an integer value goes to every greeted client (whatever
    // reads are answered), before the answer to any request that comes
    // after this call.
    void Announce(std::uint32_t id, int value)
    {
        std::string frame;
        paramlink::wire::AppendEvent(frame, id, ValueKind::Integer, timeval{1, 0}, paramlink::Origin(), value,
                                     nullptr, 0);
        std::lock_guard<std::mutex> lock(_announceMutex);
        _announced += frame;
    }

private:
    void run()
    {
        while (!_stop) {
            std::vector<pollfd> fds{{_listen, POLLIN, 0}};
            for (auto& peer : _peers)
                fds.push_back({peer.first, POLLIN, 0});
            sendLetGo();
            sendAnnounced();
            countTaken();
            if (poll(fds.data(), fds.size(), 10) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int fd = accept4(_listen, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0)
                    _peers.emplace(fd, paramlink::wire::FrameBuffer(4096));
            }
            for (size_t i = 1; i < fds.size(); ++i)
                if (fds[i].revents && !serve(fds[i].fd)) {
                    close(fds[i].fd);
                    _peers.erase(fds[i].fd);
                    _greeted.erase(fds[i].fd);
                    _untaken.erase(fds[i].fd);
                }
        }
    }
    // Reads what came; false when the connection is to go.
    bool serve(int fd)
    {
        paramlink::wire::FrameBuffer& in = _peers.at(fd);
        const ssize_t n = recv(fd, in.WritePtr(), in.WriteSpace(), MSG_DONTWAIT);
        if (n <= 0)
            return false;
        in.Commit(size_t(n));
        for (;;) {
            const std::uint8_t* body = nullptr;
            size_t length = 0;
            std::string why;
            const auto status = in.Next(body, length, why);
            if (status != paramlink::wire::FrameBuffer::Status::Frame)
                return status == paramlink::wire::FrameBuffer::Status::NeedMore;
            if (paramlink::wire::MsgType(body[0]) == paramlink::wire::MsgType::Hello) {
                paramlink::wire::Message hello;
                const char* reason = nullptr;
                paramlink::wire::ParseMessage(body, length, hello, reason);
                ++_greetings;
                _lastVersion = hello.version;
                std::string welcome;
                if (_speaks && hello.version != _speaks) {
                    paramlink::wire::AppendRefusal(welcome, paramlink::wire::kWrongVersion,
                                                   "the server speaks version " + std::to_string(_speaks));
                    answer(fd, welcome);
                    return false;
                }
                paramlink::wire::AppendWelcome(welcome, 7);
                if (!answer(fd, welcome))
                    return false;
                _greeted.insert(fd);
                if (_behaviour == Behaviour::CloseAfterGreeting)
                    return false;
                continue;
            }
            ++_requests;
            // What was announced before the request came goes first.
            sendAnnounced();
            if (_behaviour == Behaviour::CloseAtRequest)
                return false;
            if (_behaviour == Behaviour::Paired)
                hold(fd, body, length);
            if (_behaviour == Behaviour::Held)
                _seconds.push_back(Answer{fd, answerTo(body, length)});
            if (_behaviour == Behaviour::Answering && !answer(fd, answerTo(body, length)))
                return false;
        }
    }
    bool answer(int fd, const std::string& frame)
    {
        if (send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != ssize_t(frame.size()))
            return false;
        ++_untaken[fd];
        return true;
    }
    // What a store that takes every request would answer.
    static std::string answerTo(const std::uint8_t* body, size_t length)
    {
        paramlink::wire::Message msg;
        const char* reason = nullptr;
        std::string frame;
        if (!paramlink::wire::ParseMessage(body, length, msg, reason))
            return frame;
        if (msg.type == paramlink::wire::MsgType::Get)
            paramlink::wire::AppendReplyValue(frame, msg.tag, msg.kind, 1, "1", 1);
        else
            paramlink::wire::AppendReply(frame, msg.tag, paramlink::wire::kOk);
        return frame;
    }
    // Answers whose bytes are no longer in this end's send queue have been
    // acknowledged by the client's end.
    void countTaken()
    {
        for (auto it = _untaken.begin(); it != _untaken.end();) {
            int queued = 0;
            if (ioctl(it->first, SIOCOUTQ, &queued) != 0 || queued != 0) {
                ++it;
                continue;
            }
            _taken += it->second;
            it = _untaken.erase(it);
        }
    }
    void hold(int fd, const std::uint8_t* body, size_t length)
    {
        std::string frame = answerTo(body, length);
        if (frame.empty())
            return;
        _held.push_back(Answer{fd, std::move(frame)});
        if (_held.size() < 2)
            return;
        if (_peers.count(_held[0].fd))
            answer(_held[0].fd, _held[0].frame);
        _seconds.push_back(std::move(_held[1]));
        _held.clear();
    }
    void sendAnnounced()
    {
        std::string frames;
        {
            std::lock_guard<std::mutex> lock(_announceMutex);
            frames.swap(_announced);
        }
        if (!frames.empty())
            for (auto& peer : _greeted)
                send(peer, frames.data(), frames.size(), MSG_NOSIGNAL);
    }
    void sendLetGo()
    {
        while (!_seconds.empty() && _sentSeconds < _letGo) {
            if (_peers.count(_seconds.front().fd))
                answer(_seconds.front().fd, _seconds.front().frame);
            _seconds.erase(_seconds.begin());
            ++_sentSeconds;
        }
    }

    struct Answer {
        int fd;
        std::string frame;
    };

    const Behaviour _behaviour;
    int _listen = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<int> _requests{0};
    std::atomic<int> _taken{0};
    // Answers sent on each connection and not yet acknowledged.
    std::map<int, int> _untaken;
    std::map<int, paramlink::wire::FrameBuffer> _peers;
    std::set<int> _greeted;
    std::mutex _announceMutex;
    std::string _announced;
    std::vector<Answer> _held;
    // Second answers of pairs (Held: every answer), until let go.
    std::vector<Answer> _seconds;
    std::atomic<int> _letGo{0};
    std::atomic<std::uint16_t> _speaks{0};
    std::atomic<int> _greetings{0};
    std::atomic<std::uint16_t> _lastVersion{0};
    int _sentSeconds = 0;
    std::thread _thread;
};

} // namespace storetest

#endif
