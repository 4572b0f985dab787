/*
 * Turns a config's typed calls into frames that a SocketLink sends and waits on: each call takes a
 * fresh tag, builds its frame with the wire helpers and maps the link's outcome (not sent, sent
 * but unanswered, answered) to its own result. Connect opens and greets the socket before the
 * config is made. Writes are checked against this process's descriptor table first; reads go
 * through the table, the link's cache, then the store.
 */
#include "client/socketconfig.h"

#include "client/linkopen.h"
#include "paramlink/configlink.h"
#include "paramlink/descriptortable.h"
#include "store/configstore.h"
#include "store/setcheck.h"

namespace paramlink {

SocketConfig* SocketConfig::Connect(const StoreUrl& url, std::string& error)
{
    // Receives any bytes that came after the greeting; it is moved into the link with the socket.
    wire::FrameBuffer in(16 * 1024);
    std::uint64_t connectionID = 0;
    const int fd = OpenLink(url, in, connectionID, error);
    if (fd < 0)
        return nullptr;
    auto* config = new SocketConfig(url);
    config->_link = SocketLink::Start(url, config->_table, config->_events, config->_hub, fd, std::move(in),
                                      connectionID);
    return config;
}

SocketConfig::SocketConfig(const StoreUrl& url)
    : ConfigBase(url.configID, "config " + std::to_string(url.configID) + " at " + url.host + ":" +
                                   std::to_string(url.port)),
      _url(url)
{
}

SocketConfig::~SocketConfig()
{
    if (_link)
        _link->Close();
}

void SocketConfig::Release()
{
    // A callback in progress on another thread may still use the config:
    // it ends first. From inside one of our own callbacks this cannot wait
    // for the callback; the event thread holds what it still needs.
    stopEvents();
    // After the events have stopped, the link is closed and the config freed; nothing may use this
    // pointer afterwards.
    _link->Close();
    delete this;
}

bool SocketConfig::AddEventListener(ConfigEventListener* listener)
{
    if (!ConfigBase::AddEventListener(listener))
        return false;
    // The link is watched only after the base accepted the listener; Watch returns at once when
    // already wanted.
    _link->Watch();
    return true;
}

bool SocketConfig::AddLinkListener(ConfigLinkListener* listener)
{
    if (!ConfigBase::AddLinkListener(listener))
        return false;
    _link->Watch();
    return true;
}

bool SocketConfig::set(eParam_t id, ValueKind kind, std::int32_t intValue, const char* bytes, size_t length)
{
    // The tag is taken and noted as a write before the check, so a write refused locally still
    // uses up a tag.
    const std::uint32_t tag = _link->NextTag();
    noteWrite(tag);
    // What this process's table refuses is not sent.
    SetCheck check = CheckSet(*_table, _configID, id, kind, intValue, length, LengthBound::Frame, IntegerBound::Any);
    if (check.verdict != SetCheck::Verdict::Taken) {
        noteRefusal(std::move(check.refusal));
        return false;
    }
    std::string frame;
    wire::AppendSet(frame, tag, id, kind, intValue, bytes, length);
    Reply reply;
    // NotSent means no request left, because the link was down or the frame could not be sent, and
    // this call adds no refusal for it.
    switch (_link->Exchange(tag, frame, reply)) {
    case SocketLink::Outcome::NotSent:
        return false;
    case SocketLink::Outcome::NoAnswer:
        // The server may have taken it: not a refusal.
        noteRefusal(kWriteOutcomeUnknown);
        return false;
    case SocketLink::Outcome::Answered:
        break;
    }
    // Any other status is a refusal; its reason is whatever the reply carried, possibly empty.
    if (reply.status == wire::kOk)
        return true;
    noteRefusal(std::move(reply.reason));
    return false;
}

Together SocketConfig::SetTogether(const std::vector<ValueToSet>& values, std::vector<std::uint32_t>* sequences)
{
    std::vector<std::uint32_t> tags;
    std::string frames;
    // All frames are built into one string before anything is sent, so a value refused locally
    // stops the loop with nothing on the wire; earlier values still got tags and notes.
    for (const ValueToSet& v : values) {
        const std::uint32_t tag = _link->NextTag();
        noteWrite(tag);
        if (sequences)
            sequences->push_back(tag);
        const bool integer = v.kind == ValueKind::Integer;
        // Integer values send no bytes and other kinds send 0 as their integer, so only the field
        // of the value's kind goes out.
        const size_t length = integer ? 0 : v.bytes.size();
        // What this process's table refuses is not sent, nor is the rest.
        SetCheck check = CheckSet(*_table, _configID, v.id, v.kind, v.intValue, length, LengthBound::Frame,
                                  IntegerBound::Any);
        if (check.verdict != SetCheck::Verdict::Taken) {
            noteRefusal(std::move(check.refusal));
            return Together::NotSent;
        }
        tags.push_back(tag);
        wire::AppendSet(frames, tag, v.id, v.kind, integer ? v.intValue : 0, integer ? nullptr : v.bytes.data(),
                        length);
    }
    std::vector<Reply> replies;
    switch (_link->ExchangeTogether(tags, frames, replies)) {
    case SocketLink::Outcome::NotSent:
        return Together::NotSent;
    case SocketLink::Outcome::NoAnswer:
        noteRefusal(kWriteOutcomeUnknown);
        return Together::NoAnswer;
    case SocketLink::Outcome::Answered:
        break;
    }
    // Only the first non-kOk reply becomes the refusal and the call returns Refused; the replies
    // after it are not looked at.
    for (Reply& reply : replies) {
        if (reply.status != wire::kOk) {
            noteRefusal(std::move(reply.reason));
            return Together::Refused;
        }
    }
    return Together::Taken;
}

std::uint64_t SocketConfig::LimitReplies(std::chrono::milliseconds within)
{
    return _link->LimitReplies(std::chrono::duration_cast<Clock::duration>(within));
}

void SocketConfig::EndReplyLimit(std::uint64_t guard) { _link->EndLimit(guard); }

ConditionalSet SocketConfig::SetUnlessChanged(eParam_t, ValueKind, std::int32_t, const std::string&, const Origin&)
{
    noteUnsent(kConditionalSetUnsupported);
    return ConditionalSet::Failed;
}

SocketLink::Outcome SocketConfig::get(eParam_t id, ValueKind kind, bool cache, Reply& reply)
{
    const std::uint32_t tag = _link->NextTag();
    std::string frame;
    wire::AppendGet(frame, tag, id, kind);
    const std::uint32_t param = std::uint32_t(id);
    return _link->Exchange(tag, frame, reply, cache ? &param : nullptr);
}

ReadResult SocketConfig::read(eParam_t id, ValueKind wanted, StoredValue& out)
{
    DescriptorKindInfo info;
    if (!_table->LookupKind(id, info))
        return ReadResult::NotInClientTable;
    if (!KindsCompatible(wanted, info.kind))
        return ReadResult::OtherKind;
    // While the link is away nothing is answered, not even from the cache.
    if (!_link->Connected())
        return ReadResult::NotConnected;
    // A hit needs the cache to be on; Cached first reads what waited on the socket, so a link
    // found lost there also misses.
    if (_link->Cached(id, info.kind, out))
        return ReadResult::Ok;
    Reply reply;
    // A miss asks the store for the table's kind, and the reply is cached under the id.
    switch (get(id, info.kind, true, reply)) {
    case SocketLink::Outcome::NotSent:
        return ReadResult::NotConnected;
    case SocketLink::Outcome::NoAnswer:
        return ReadResult::NoAnswer;
    case SocketLink::Outcome::Answered:
        break;
    }
    // A value of another kind than the table's counts as OtherKind even with status kOk.
    if (reply.status == wire::kOk && reply.hasValue && reply.value.kind == info.kind) {
        out = std::move(reply.value);
        return ReadResult::Ok;
    }
    // The store's table does not hold it (no longer, maybe: another model
    // took the slot), or holds another kind of value.
    return reply.status == wire::kUnknownId ? ReadResult::NoSuchParameter : ReadResult::OtherKind;
}

bool SocketConfig::ListHeld(std::vector<HeldParam>& out)
{
    Reply listed;
    {
        const std::uint32_t tag = _link->NextTag();
        std::string frame;
        wire::AppendList(frame, tag);
        if (_link->Exchange(tag, frame, listed) != SocketLink::Outcome::Answered || listed.status != wire::kOk)
            return false;
    }
    // Values by the server's kinds, past this process's table and cache.
    for (const auto& entry : listed.listing) {
        Reply reply;
        // Asked by the server's kind without caching; a link failure returns false, leaving
        // entries already added in out.
        if (get(eParam_t(entry.id), entry.kind, false, reply) != SocketLink::Outcome::Answered)
            return false;
        if (reply.status != wire::kOk || !reply.hasValue || reply.value.kind != entry.kind)
            continue; // left the server's table meanwhile
        HeldParam held;
        held.id = eParam_t(entry.id);
        held.idName = entry.idName;
        held.kind = entry.kind;
        held.intValue = reply.value.intValue;
        held.bytes = std::move(reply.value.bytes);
        out.push_back(std::move(held));
    }
    return true;
}

} // namespace paramlink
