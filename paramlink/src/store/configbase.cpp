/*
 * ConfigBase holds what the library's configs share: reads through read, each failure logged under
 * a throttle; the outcome of the calling thread's last set, kept by noteWrite, noteUnsent and
 * noteRefusal; the cached list of parameter ids; and changes queued to listeners through a
 * ListenerHub and the queue started on it. The free functions after it are the config link calls.
 * Each works on a Config only if dynamic_cast finds a ConfigBase, and otherwise returns a fixed
 * answer.
 */
#include "store/configbase.h"

#include <cstdio>

#include "paramlink/configlink.h"
#include "paramlink/descriptortable.h"

namespace paramlink {

namespace {
// The outcome of one thread's last set: numbered when it got a sequence, otherwise refusal may say
// why.
struct LastSet {
    const Config* config = nullptr;
    bool numbered = false;
    std::uint32_t sequence = 0;
    std::string refusal;
};
// Per thread, so a set on another thread never overwrites the outcome a caller reads back after
// its own set.
thread_local LastSet tLastSet;

} // namespace

ConfigBase::ConfigBase(eConfigID_t configID, const std::string& what)
    : _configID(configID),
      _table(DescriptorRegistry::GetDescriptorTable(configID)),
      _hub(std::make_shared<ListenerHub>(this)),
      _events(ListenerQueue::Start(_hub, what))
{
}

// True only when this thread's last set was on this config and got a sequence; a later set on
// another config makes it false.
bool ConfigBase::LastWrite(const Config* config, std::uint32_t& sequence)
{
    if (!config || tLastSet.config != config || !tLastSet.numbered)
        return false;
    sequence = tLastSet.sequence;
    return true;
}

std::string ConfigBase::LastRefusal(const Config* config)
{
    // Empty when this thread's last set was on another config; noteWrite clears it, so a numbered
    // set reads as empty.
    return config && tLastSet.config == config ? tLastSet.refusal : std::string();
}

void ConfigBase::noteWrite(std::uint32_t sequence) const
{
    tLastSet.config = this;
    tLastSet.numbered = true;
    tLastSet.sequence = sequence;
    tLastSet.refusal.clear();
}

// A set that got no sequence: LastWrite turns false, and reason is the refusal.
void ConfigBase::noteUnsent(std::string reason) const
{
    tLastSet.config = this;
    tLastSet.numbered = false;
    tLastSet.sequence = 0;
    tLastSet.refusal = std::move(reason);
}

void ConfigBase::noteRefusal(std::string reason) const
{
    // Amends only a record this config made, so another config's outcome on this thread stays as
    // it was.
    if (tLastSet.config == this)
        tLastSet.refusal = std::move(reason);
}

ConfigBase::~ConfigBase() { stopEvents(); }

void ConfigBase::stopEvents()
{
    _hub->Close();
    _events->Stop();
}

std::uint64_t ConfigBase::queueChange(const ValueChange& change, bool own)
{
    // With no listener nothing is queued and 0 is returned.
    if (!_hub->HasListeners())
        return 0;
    OwnedChange copy = OwnedChange::Of(change.id, change.kind, change.intValue, change.bytes, change.length,
                                       change.when, change.origin, own);
    // Number and repeats are carried over, so listeners see them through CurrentEventRepeats and
    // the change's origin.
    copy.number = change.number;
    copy.repeats = change.repeats;
    return _events->Push(std::move(copy));
}

ParamDescriptor* ConfigBase::GetParamDescriptor(eParam_t id) { return _table->GetDescriptor(id); }

ParamDescriptor* ConfigBase::GetParamDescriptor(std::string idName) { return _table->GetDescriptor(idName); }

std::list<eParam_t>& ConfigBase::GetParamIDList()
{
    std::lock_guard<std::mutex> lock(_idListMutex);
    const std::uint64_t generation = _table->GetGeneration();
    // The list is rebuilt only when the table's generation has moved since the last build, so
    // repeated calls copy nothing.
    if (generation != _idListGeneration) {
        std::vector<eParam_t> ids = _table->GetParamIDs();
        _idList.assign(ids.begin(), ids.end());
        _idListGeneration = generation;
    }
    return _idList;
}

bool ConfigBase::readOrSay(eParam_t id, ValueKind wanted, StoredValue& out)
{
    const ReadResult result = read(id, wanted, out);
    if (result == ReadResult::Ok)
        return true;
    std::string param = _table->GetParamIDName(id);
    // A parameter without a name is logged by its id, e.g. id 42 as "parameter 0x0000002A".
    if (param.empty()) {
        char number[24];
        std::snprintf(number, sizeof number, "parameter 0x%08X", unsigned(id));
        param = number;
    }
    _unread.Log(UnreadLine(_configID, param, result), "more reads failed since the last line");
    return false;
}

int ConfigBase::GetIntegerValue(eParam_t id)
{
    // 0 stands for a value that cannot be read (readOrSay has said why).
    int value = 0;
    if (!GetIntegerValue(id, value))
        return 0;
    return value;
}

bool ConfigBase::GetIntegerValue(eParam_t id, int& value)
{
    StoredValue v;
    if (!readOrSay(id, ValueKind::Integer, v))
        return false;
    value = v.intValue;
    return true;
}

bool ConfigBase::GetStringValue(eParam_t id, std::string& value)
{
    StoredValue v;
    if (!readOrSay(id, ValueKind::String, v))
        return false;
    // The swap hands over the read bytes without a copy; value's old contents go with v.
    value.swap(v.bytes);
    return true;
}

bool ConfigBase::GetDataValue(eParam_t id, std::string& bytes)
{
    StoredValue v;
    if (!readOrSay(id, ValueKind::Data, v))
        return false;
    bytes.swap(v.bytes);
    return true;
}

bool ConfigBase::SetIntegerValue(eParam_t id, int value) { return set(id, ValueKind::Integer, value, nullptr, 0); }

bool ConfigBase::SetStringValue(eParam_t id, std::string value)
{
    return set(id, ValueKind::String, 0, value.data(), value.size());
}

bool ConfigBase::SetDataValue(eParam_t id, std::string bytes)
{
    return set(id, ValueKind::Data, 0, bytes.data(), bytes.size());
}

bool ConfigBase::AddEventListener(ConfigEventListener* listener) { return _hub->Add(listener); }

bool ConfigBase::RemoveEventListener(ConfigEventListener* listener) { return _hub->Remove(listener); }

} // namespace paramlink

bool ConfigConnected(Config* config)
{
    auto* ours = dynamic_cast<paramlink::ConfigBase*>(config);
    // A Config of another kind counts as connected, as only a ConfigBase can report a lost link.
    return !ours || ours->Connected();
}

bool AddLinkListener(Config* config, ConfigLinkListener* listener)
{
    auto* ours = dynamic_cast<paramlink::ConfigBase*>(config);
    // False for a Config of another kind: only a ConfigBase keeps link listeners.
    return ours && ours->AddLinkListener(listener);
}

bool RemoveLinkListener(Config* config, ConfigLinkListener* listener)
{
    auto* ours = dynamic_cast<paramlink::ConfigBase*>(config);
    return ours && ours->RemoveLinkListener(listener);
}

bool CurrentEventOrigin(EventOrigin& out)
{
    const paramlink::OwnedChange* change = paramlink::ListenerHub::Current();
    // With no current change, false, and out is left as it was.
    if (!change)
        return false;
    out.writer = change->origin.writer;
    out.sequence = change->origin.sequence;
    out.own = change->own;
    return true;
}

bool CurrentEventRepeats()
{
    const paramlink::OwnedChange* change = paramlink::ListenerHub::Current();
    return change && change->repeats;
}

std::uint64_t ConfigWriterID(Config* config)
{
    auto* ours = dynamic_cast<paramlink::ConfigBase*>(config);
    // 0 for a Config of another kind.
    return ours ? ours->WriterID() : 0;
}

bool LastWriteSequence(Config* config, std::uint32_t& sequence)
{
    return paramlink::ConfigBase::LastWrite(config, sequence);
}

std::string LastWriteRefusal(Config* config) { return paramlink::ConfigBase::LastRefusal(config); }

ConditionalSet SetValueUnlessChangedSince(Config* config, eParam_t id, ValueKind kind, std::int32_t intValue,
                                          const std::string& bytes, const EventOrigin& lastHeard)
{
    auto* ours = dynamic_cast<paramlink::ConfigBase*>(config);
    if (!ours)
        return ConditionalSet::Failed;
    // Only writer and sequence of lastHeard are passed on; its own flag plays no part.
    paramlink::Origin heard;
    heard.writer = lastHeard.writer;
    heard.sequence = lastHeard.sequence;
    return ours->SetUnlessChanged(id, kind, intValue, bytes, heard);
}

ConfigLinkListener::~ConfigLinkListener() = default;

void ConfigLinkListener::LinkLost(Config*) {}

void ConfigLinkListener::LinkRestored(Config*) {}

bool ListHeldParams(Config* config, std::vector<HeldParam>& out)
{
    out.clear();
    auto* ours = dynamic_cast<paramlink::ConfigBase*>(config);
    // out is cleared before and again on failure, so a false return never leaves a partial list.
    if (!ours || !ours->ListHeld(out)) {
        out.clear();
        return false;
    }
    return true;
}
