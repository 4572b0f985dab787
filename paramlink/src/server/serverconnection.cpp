/*
 * Serves one accepted client socket: it frames and parses its input, answers its greeting and
 * requests, and sends what its OutQueue holds. OnReadable reads up to sixteen times per call and
 * passes each parsed message to process. A false return from OnReadable tells the caller to close
 * the connection. An accepted greeting joins the channel for the client's config; events then
 * arrive through QueueEvents, and replies go through answer, which drains that channel first so
 * earlier changes precede the reply. account keeps the host's held-byte total equal to this
 * connection's buffers, and Detach gives that share back.
 */
#include "server/serverconnection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "paramlink/descriptortable.h"
#include "server/serverchannel.h"
#include "wire/netutil.h"

namespace paramlink {

namespace {

// Reads per readiness report before other clients get a turn.
const int kReadsPerTurn = 16;

} // namespace

// All three timestamps start at the accept time, so TakesOutput measures quiet time from the
// accept.
ServerConnection::ServerConnection(int fd, std::string peer, ConnectionHost& host, long long now)
    : _fd(fd),
      _peer(std::move(peer)),
      _host(host),
      _answers(host.Answers()),
      _id(NextWriterID()),
      _acceptedMs(now),
      _lastProgressMs(now),
      _lastOutputMs(now)
{
    // Nothing longer than a greeting before the greeting.
    _in.SetMaxBody(wire::kHelloBody);
    // Reports the initial buffers to the host's held total.
    account();
}

ServerConnection::~ServerConnection()
{
    // Detach runs before close, so the channel forgets this connection and the host's held count
    // is returned first.
    Detach();
    ::close(_fd);
}

void ServerConnection::Detach()
{
    if (_channel)
        _channel->Leave(this);
    _channel = nullptr;
    // Takes back exactly what account last added. _detached then stops any later account from
    // adding it again.
    _host.Held(-static_cast<long long>(_held));
    _held = 0;
    _detached = true;
}

void ServerConnection::Abort()
{
    // SO_LINGER on with a zero timeout makes the later close send a reset instead of an orderly
    // shutdown, discarding unsent data.
    linger reset{1, 0};
    setsockopt(_fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
}

void ServerConnection::Closing(const std::string& why) const
{
    if (!why.empty())
        Log("closing connection from " + _peer + ": " + why);
}

bool ServerConnection::TakesOutput(long long now, int deafMs) const
{
    // Example: with deafMs 5000, a connection with bytes queued whose last send was 6000 ms ago
    // takes no output. An empty queue always counts as taking output.
    return _out.Size() == 0 || now - _lastOutputMs < deafMs;
}

void ServerConnection::account()
{
    if (_detached)
        return;
    // Buffer capacity is counted, not contents, because capacity is the memory actually held.
    const size_t held = _in.Capacity() + _out.Held();
    // Only the change since the last call is passed on, so the host's total moves by the
    // difference.
    _host.Held(static_cast<long long>(held) - static_cast<long long>(_held));
    _held = held;
}

bool ServerConnection::OnReadable(long long now)
{
    bool keep = true;
    for (int round = 0; keep && round < kReadsPerTurn; ++round) {
        const size_t space = _in.WriteSpace();
        const ssize_t n = recv(_fd, _in.WritePtr(), space, MSG_DONTWAIT);
        // An interrupted read still uses up one of the rounds, because continue advances the
        // counter.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // Zero means the peer closed in order; any other error also ends the connection.
        if (n <= 0) {
            // A peer that leaves in the middle of a frame is worth a line.
            Closing(_in.Pending() ? "closed in the middle of a frame" : "");
            keep = false;
            break;
        }
        _lastProgressMs = now;
        _in.Commit(size_t(n));
        for (;;) {
            const std::uint8_t* body = nullptr;
            size_t length = 0;
            std::string why;
            auto status = _in.Next(body, length, why);
            if (status == wire::FrameBuffer::Status::NeedMore)
                break;
            if (status == wire::FrameBuffer::Status::Error) {
                // Before the greeting the body limit is the greeting's size, so the error is
                // marked as coming before it.
                Closing(Greeted() ? why : why + " before the greeting");
                keep = false;
                break;
            }
            wire::Message msg;
            const char* reason = "";
            if (!wire::ParseMessage(body, length, msg, reason)) {
                Closing(std::string("bad message: ") + reason);
                keep = false;
                break;
            }
            if (!process(msg)) {
                keep = false;
                break;
            }
        }
        // A read shorter than the free space means the socket is empty for now. A full read may
        // leave more waiting, so another round is tried.
        if (size_t(n) < space)
            break;
    }
    // Buffers may have grown while reading or answering, so the host's total is updated once per
    // call.
    account();
    return keep;
}

void ServerConnection::answer(const std::string& frame)
{
    // The changes before the answer go first, to every member in order.
    if (_channel)
        _channel->Drain(_host.EventLimit());
    _out.AppendReply(frame);
    answered = true;
    // Marks the connection for the loop to flush.
    _host.Dirty(this);
}

bool ServerConnection::process(const wire::Message& msg)
{
    _reply.clear();
    // A greeting goes to onHello even after an earlier one, and onHello rejects it there.
    if (msg.type == wire::MsgType::Hello)
        return onHello(msg);
    // _store is set only by an accepted greeting, so any other message before it closes the
    // connection.
    if (!_store) {
        Closing("request before greeting");
        return false;
    }
    switch (msg.type) {
    case wire::MsgType::Set:
        onSet(msg);
        return true;
    case wire::MsgType::Get:
        onGet(msg);
        return true;
    case wire::MsgType::List:
        onList(msg);
        return true;
    default:
        Closing("unexpected message type " + std::to_string(int(msg.type)));
        return false;
    }
}

bool ServerConnection::onHello(const wire::Message& msg)
{
    if (_store) {
        Closing("second greeting");
        return false;
    }
    if (msg.magic != wire::kMagic) {
        Closing("not a store client");
        return false;
    }
    // Versions outside the spoken range get a refusal that names the range, rather than a silent
    // close.
    if (msg.version < wire::kOldestVersion || msg.version > wire::kVersion)
        return refuseGreeting(wire::kWrongVersion, "the server speaks versions " +
                                                       std::to_string(wire::kOldestVersion) + " to " +
                                                       std::to_string(wire::kVersion) + " of the store protocol, not " +
                                                       std::to_string(msg.version));
    // Only a served config is looked up; otherwise store stays null and the greeting is refused
    // with the store's own reason.
    ConfigStore* store = ConfigStore::Served(msg.configID) ? ConfigStore::Get(msg.configID) : nullptr;
    if (!store)
        return refuseGreeting(wire::kConfigNotServed, ConfigStore::Refusal(msg.configID));
    // The channel depends on both the store and the client's version, so the client is sent only
    // the frames that version takes.
    ServerChannel* channel = _host.Channel(store, wire::Capabilities(msg.version));
    // Changes made before the greeting are the others'.
    channel->Drain(_host.EventLimit());
    // The welcome is queued before Join, so no event reaches this client ahead of it.
    wire::AppendWelcome(_reply, _id);
    _out.AppendReply(_reply);
    _host.Dirty(this);
    channel->Join(this);
    _channel = channel;
    _store = store;
    // The full body limit applies only once the greeting is accepted.
    _in.SetMaxBody(wire::kMaxBody);
    _host.Greeted(this);
    return true;
}

bool ServerConnection::refuseGreeting(std::uint8_t status, const std::string& reason)
{
    wire::AppendRefusal(_reply, status, reason);
    // The refusal is queued through answer even though the false return makes the caller close the
    // connection.
    answer(_reply);
    Closing("refused: " + reason);
    return false;
}

void ServerConnection::onSet(const wire::Message& msg)
{
    Origin origin;
    origin.writer = _id;
    origin.sequence = msg.tag;
    std::string refusal;
    const ConfigStore::Outcome outcome = _store->ClientSet(eParam_t(msg.paramID), msg.kind, msg.intValue,
                                                           msg.bytes, msg.length, origin, &refusal, _answers);
    // Answered once kept (AnswerKept).
    if (outcome == ConfigStore::Outcome::Waits)
        return;
    if (outcome == ConfigStore::Outcome::Written) {
        wire::AppendReply(_reply, msg.tag, wire::kOk);
    } else {
        if (outcome == ConfigStore::Outcome::TooLong)
            _host.Lines().overLong.Log("refused " + refusal);
        else if (outcome == ConfigStore::Outcome::NotHeld)
            _host.Lines().notHeld.Log("refused a client's set: " + refusal);
        // Each refused outcome is answered with the store's refusal text under the request's tag;
        // only too-long and not-held refusals are also logged.
        wire::AppendRefusedReply(_reply, msg.tag, refusal);
    }
    answer(_reply);
}

void ServerConnection::AnswerKept(std::uint32_t tag, const std::string& refusal)
{
    _reply.clear();
    if (refusal.empty())
        wire::AppendReply(_reply, tag, wire::kOk);
    else
        wire::AppendRefusedReply(_reply, tag, refusal);
    answer(_reply);
    // AnswerKept runs outside OnReadable, so it updates the host's total itself.
    account();
}

void ServerConnection::onGet(const wire::Message& msg)
{
    reads = true;
    // Answered under the store's lock, so it takes its place among this
    // client's events in change order: a client that caches it is never
    // left holding a value older than an event it already has.
    const std::uint32_t tag = msg.tag;
    _store->ReadInOrder(eParam_t(msg.paramID), msg.kind,
                        [this, tag](ConfigStore::Lookup result, const StoredValue& value) {
                            switch (result) {
                            case ConfigStore::Lookup::Ok:
                                wire::AppendReplyValue(_reply, tag, value.kind, value.intValue, value.bytes.data(),
                                                       value.bytes.size());
                                break;
                            case ConfigStore::Lookup::UnknownId:
                                wire::AppendReply(_reply, tag, wire::kUnknownId);
                                break;
                            case ConfigStore::Lookup::WrongKind:
                                // A wrong kind is answered with the plain refused status, without
                                // refusal text.
                                wire::AppendReply(_reply, tag, wire::kRefused);
                                break;
                            }
                            answer(_reply);
                        });
}

void ServerConnection::onList(const wire::Message& msg)
{
    std::vector<wire::ListedParam> entries;
    for (auto& summary : _store->GetTable()->Summaries()) {
        wire::ListedParam entry;
        entry.id = std::uint32_t(summary.id);
        entry.kind = summary.kind.kind;
        // The names are moved out of the summaries, which are not read again.
        entry.idName = std::move(summary.idName);
        entries.push_back(std::move(entry));
    }
    wire::AppendListing(_reply, msg.tag, entries);
    answer(_reply);
}

void ServerConnection::QueueEvents(const char* frames, size_t length, size_t limit)
{
    // An empty batch changes nothing, so no flush is requested.
    if (!length)
        return;
    const bool was = _out.Conflating();
    _out.AppendEvents(frames, length, limit);
    // Only the first switch into conflating is logged; _warnedBehind is not cleared here.
    if (!was && _out.Conflating() && !_warnedBehind) {
        _warnedBehind = true;
        _host.Lines().behind.Log(_peer +
                                 " falls behind its events; it is sent only the latest value of each parameter until "
                                 "it catches up");
    }
    _host.Dirty(this);
    account();
}

bool ServerConnection::Flush(long long now)
{
    bool alive = true;
    while (_out.Size() > 0) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE. One successful send, even a
        // partial one, ends the call, and the rest waits for the next flush.
        const ssize_t n = send(_fd, _out.Data(), _out.Size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            _out.Consumed(size_t(n), _host.EventLimit());
            _lastOutputMs = now;
            break;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // The peer is gone; the reading side notices and closes.
        _out.Consumed(_out.Size(), _host.EventLimit());
        alive = false;
        break;
    }
    // Sending may shrink the queue, so the host's total is brought up to date.
    account();
    return alive;
}

} // namespace paramlink
