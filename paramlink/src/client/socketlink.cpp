#include "client/socketlink.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

#include "client/linkopen.h"
#include "wire/netutil.h"

namespace paramlink {

namespace {

// Reads an event thread makes for one link before it turns to others.
const int kReadsPerTurn = 16;
// Reads that bring an unwatched link up to date, at most.
const int kRefreshReads = 1024;

} // namespace

std::uint32_t SocketLink::NextTag()
{
    // Tag 0 is never used.
    std::uint32_t tag;
    do
        tag = _nextTag.fetch_add(1, std::memory_order_relaxed) + 1;
    while (tag == 0);
    return tag;
}

bool SocketLink::Cached(std::uint32_t id, ValueKind kind, StoredValue& out)
{
    // Unwatched, the changes that came since are read first.
    if (!_cache.On() || !Refresh())
        return false;
    return _cache.Get(id, kind, out);
}

std::uint64_t SocketLink::LimitReplies(Clock::duration within)
{
    return _deadlines.Join((_clock.Now() + within).time_since_epoch().count());
}

bool SocketLink::replyTime(size_t requestBytes, Clock::duration& left) const
{
    left = std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(ReplyTimeoutMs(requestBytes)));
    const Clock::rep limit = _deadlines.Earliest();
    if (limit == LiveDeadlines::kNone)
        return true;
    left = std::min<Clock::duration>(left, Clock::time_point(Clock::duration(limit)) - _clock.Now());
    return left > Clock::duration::zero();
}

SocketLink::Outcome SocketLink::Exchange(std::uint32_t tag, const std::string& frame, Reply& reply,
                                         const std::uint32_t* cacheParam)
{
    Waiter w(tag, cacheParam, &reply);
    Waiter* const one[] = {&w};
    return exchange(one, 1, frame, false);
}

SocketLink::Outcome SocketLink::ExchangeTogether(const std::vector<std::uint32_t>& tags, const std::string& frames,
                                                 std::vector<Reply>& replies)
{
    replies.assign(tags.size(), Reply());
    // Waiters stay where they are made: the readers hold their addresses.
    std::deque<Waiter> waiters;
    std::vector<Waiter*> each;
    for (size_t i = 0; i < tags.size(); ++i) {
        waiters.emplace_back(tags[i], nullptr, &replies[i]);
        each.push_back(&waiters.back());
    }
    return exchange(each.data(), each.size(), frames, true);
}

SocketLink::Outcome SocketLink::exchange(Waiter* const* waiters, size_t count, const std::string& frames, bool whole)
{
    Clock::duration left;
    if (!replyTime(frames.size(), left))
        return Outcome::NotSent;
    const int sendMs = int(std::min<long long>(
        kReplyTimeoutMs, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
    std::uint64_t generation;
    if (!sendRequest(waiters, count, frames, generation, sendMs, whole))
        return Outcome::NotSent;
    const auto sent = _clock.Now();
    return awaitReplies(waiters, count, generation, sent, sent + left);
}

SocketLink::Outcome SocketLink::awaitReplies(Waiter* const* waiters, size_t count, std::uint64_t generation,
                                             Clock::time_point sent, Clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(_mutex);
    // In order: each reply comes after the one before it.
    for (size_t i = 0; i < count; ++i)
        awaitReply(*waiters[i], generation, deadline, lock);
    bool answered = true;
    for (size_t i = 0; i < count; ++i) {
        _waiters.Remove(waiters[i]);
        answered = answered && waiters[i]->answered;
    }
    // A reply may have been read for it between the turns: nothing else
    // takes the turn unless told.
    if (!_turn.Busy())
        endTurnLocked(Read::Idle);
    if (answered)
        _turn.Replied(std::chrono::duration_cast<std::chrono::microseconds>(_clock.Now() - sent).count());
    return answered ? Outcome::Answered : Outcome::NoAnswer;
}

bool SocketLink::sendRequest(Waiter* const* waiters, size_t count, const std::string& frame,
                             std::uint64_t& generation, int sendMs, bool whole)
{
    std::lock_guard<std::mutex> send(_sendMutex);
    int fd;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_closed || !_connected.load(std::memory_order_acquire))
            return false;
        generation = _generation;
        fd = _fd;
        for (size_t i = 0; i < count; ++i)
            _waiters.Add(waiters[i]);
    }
    const Whole sent = whole ? SendWhole(fd, frame.data(), frame.size(), sendMs)
                             : SendAll(fd, frame.data(), frame.size(), sendMs) ? Whole::Sent : Whole::Failed;
    if (sent == Whole::Sent)
        return true;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (size_t i = 0; i < count; ++i)
            _waiters.Remove(waiters[i]);
    }
    // No room for all of it: nothing went, the link stands.
    if (sent == Whole::NoRoom)
        return false;
    // Part of the frame at most went out: the server drops it with the
    // connection.
    lost(generation, "failed while sending");
    return false;
}

void SocketLink::awaitReply(Waiter& w, std::uint64_t generation, Clock::time_point deadline,
                            std::unique_lock<std::mutex>& lock)
{
    while (!w.done.load(std::memory_order_acquire) && !_closed && generation == _generation) {
        const Clock::duration left = deadline - _clock.Now();
        if (left <= Clock::duration::zero())
            break;
        if (_turn.Busy()) {
            // Another thread reads: it hands over the reply, or the turn.
            w.wake.wait_for(lock, left);
            continue;
        }
        readForReply(w, generation, deadline, lock);
    }
    // Woken past the deadline before it read at all (it waited for the
    // turn, or slept long): a reply that came meanwhile is still read.
    if (!w.done.load(std::memory_order_acquire) && !_closed && generation == _generation && !_turn.Busy())
        readForReply(w, generation, deadline, lock);
}

void SocketLink::readForReply(Waiter& w, std::uint64_t generation, Clock::time_point deadline,
                              std::unique_lock<std::mutex>& lock)
{
    takeTurnLocked();
    const int fd = _fd;
    _watch.Disarm(fd);
    // A reply that usually comes within the spin is read without a sleep
    // and a wake-up; past the deadline nothing is spun for.
    const Clock::time_point spinEnd = std::min(_clock.Now() + std::chrono::microseconds(_turn.SpinUs()), deadline);
    lock.unlock();
    std::string why;
    Read result = Read::Data;
    while (!w.done.load(std::memory_order_acquire) && result != Read::Lost && _clock.Now() < spinEnd)
        result = readOnce(fd, 0, why);
    while (!w.done.load(std::memory_order_acquire) && result != Read::Lost && _clock.Now() < deadline)
        result = readOnce(fd, kReadSliceMs, why);
    // Past the deadline (this thread may have woken late), a reply that
    // came in time is still read.
    if (!w.done.load(std::memory_order_acquire) && result != Read::Lost)
        result = readOnce(fd, 0, why);
    if (result == Read::Lost)
        lost(generation, why);
    lock.lock();
    endTurnLocked(result);
}

void SocketLink::takeTurnLocked() { _turn.Take(_generation, _connectionID.load(std::memory_order_relaxed)); }

void SocketLink::endTurnLocked(Read last)
{
    _turn.Give();
    if (_closed || !_connected.load(std::memory_order_relaxed))
        return;
    // A caller still waiting reads next; else an event thread, for a config
    // with listeners.
    if (!_waiters.WakeNext())
        _watch.Hand(_fd, ReadTurn::AskWatch(last));
}

void SocketLink::Watch()
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (_watch.Wanted())
        return;
    _watch.Want();
    // A reader now turns the watch on when it ends its turn.
    if (!_turn.Busy() && _connected.load(std::memory_order_relaxed) && !_closed)
        endTurnLocked(Read::Idle);
}

bool SocketLink::Refresh()
{
    readWaiting(kRefreshReads, ReadTurn::Reader::Refresh);
    return _connected.load(std::memory_order_acquire);
}

void SocketLink::OnReadable() { readWaiting(kReadsPerTurn, ReadTurn::Reader::Watch); }

void SocketLink::readWaiting(int maxReads, ReadTurn::Reader reader)
{
    std::unique_lock<std::mutex> lock(_mutex);
    if (_closed || !_connected.load(std::memory_order_relaxed))
        return;
    switch (_turn.Arrive(reader)) {
    case ReadTurn::Arrival::Read:
        break;
    case ReadTurn::Arrival::Leave:
        return;
    case ReadTurn::Arrival::Wait: {
        // The holder reads once more; then what is left is read here. Past
        // the reply time the cache answers as it is.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
        if (!_turn.WaitFreeUntil(lock, deadline) || _closed || !_connected.load(std::memory_order_relaxed))
            return;
        break;
    }
    }
    takeTurnLocked();
    const int fd = _fd;
    const std::uint64_t generation = _generation;
    std::string why;
    Read result = Read::Data;
    int reads = 0;
    do {
        lock.unlock();
        do
            result = readOnce(fd, 0, why);
        while (result == Read::Data && ++reads < maxReads);
        lock.lock();
    } while (_turn.ReadAgain(result));
    if (result == Read::Lost) {
        lock.unlock();
        lost(generation, why);
        lock.lock();
    }
    endTurnLocked(result);
}

void SocketLink::readGreetingRest(std::uint64_t generation)
{
    std::string why;
    if (!parseBuffered(why))
        lost(generation, why);
    std::lock_guard<std::mutex> lock(_mutex);
    endTurnLocked(Read::Idle);
}

SocketLink::Read SocketLink::readOnce(int fd, int waitMs, std::string& why)
{
    const size_t space = _in.WriteSpace();
    const ssize_t n = recv(fd, _in.WritePtr(), space, waitMs > 0 ? 0 : MSG_DONTWAIT);
    if (n < 0) {
        if (errno == EINTR)
            return Read::Data;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return Read::Idle;
        why = std::strerror(errno);
        return Read::Lost;
    }
    if (n == 0) {
        why = "closed by the server";
        return Read::Lost;
    }
    _in.Commit(size_t(n));
    if (!parseBuffered(why))
        return Read::Lost;
    // A short read emptied the socket; edge-triggered readiness reports
    // whatever comes next.
    return size_t(n) < space ? Read::Idle : Read::Data;
}

bool SocketLink::parseBuffered(std::string& why)
{
    bool ok = true;
    for (;;) {
        const std::uint8_t* body = nullptr;
        size_t length = 0;
        std::string error;
        auto status = _in.Next(body, length, error);
        if (status == wire::FrameBuffer::Status::NeedMore)
            break;
        if (status == wire::FrameBuffer::Status::Error) {
            why = "bad frame: " + error;
            ok = false;
            break;
        }
        wire::Message msg;
        const char* reason = "";
        if (!wire::ParseMessage(body, length, msg, reason) || !handle(msg)) {
            why = std::string("bad message: ") + reason;
            ok = false;
            break;
        }
    }
    // Everything this receive brought, in one hand-off.
    if (!_batch.empty())
        _events->PushAll(_batch);
    return ok;
}

bool SocketLink::handle(const wire::Message& msg)
{
    switch (msg.type) {
    case wire::MsgType::Reply:
    case wire::MsgType::Listing:
        return takeReply(msg);
    case wire::MsgType::Event:
        takeEvent(msg);
        return true;
    case wire::MsgType::Table:
        // What the cache holds may be gone from the store: read again.
        _cache.Clear();
        return true;
    default:
        return false;
    }
}

bool SocketLink::takeReply(const wire::Message& msg)
{
    std::vector<wire::ListedParam> listing;
    if (msg.type == wire::MsgType::Listing && !wire::ParseListing(msg.bytes, msg.length, listing))
        return false;
    std::lock_guard<std::mutex> lock(_mutex);
    // An answer on a connection since dropped is nobody's.
    if (_turn.Generation() == _generation)
        _waiters.Answer(msg, listing, _cache);
    return true;
}

void SocketLink::takeEvent(const wire::Message& msg)
{
    _cache.PutEvent(msg.paramID, msg);
    if (_hub->HasListeners())
        _batch.push_back(OwnedChange::Of(eParam_t(msg.paramID), msg.kind, msg.intValue, msg.bytes, msg.length,
                                         msg.when, msg.origin,
                                         msg.origin.writer != 0 && msg.origin.writer == _turn.Connection()));
}

} // namespace paramlink
