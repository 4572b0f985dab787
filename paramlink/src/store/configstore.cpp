/*
 * Keeps one store per config id for the life of the process, and sends every set through write.
 * Under the store's one mutex, write checks the set against the descriptor table, applies the
 * client refusals and kept ids, stores the value and posts each change to the sinks. Reads fall
 * back to the descriptor's default when no value of the table's kind is held. Kept client sets
 * move from _waiting to _taken through TakeToKeep, and Settle writes and answers them. The free
 * functions at the end find the store by id and give false when Get gives null.
 */
#include "store/configstore.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>

#include "paramlink/configlink.h"
#include "paramlink/descriptortable.h"
#include "paramlink/maxconfigid.h"
#include "store/setcheck.h"
#include "wire/storeurl.h"
#include "wire/wireformat.h"

namespace paramlink {

// Returns 1, 2, 3 and so on across the process; fetch_add gives each thread a distinct number even
// with relaxed order, and 0 never comes out before the counter wraps.
std::uint64_t NextWriterID()
{
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// Integer matches only Integer; any two kinds that are not Integer match each other. For example,
// wanted Integer with held String gives false, while two different byte kinds give true.
bool KindsCompatible(ValueKind wanted, ValueKind held)
{
    if (wanted == ValueKind::Integer || held == ValueKind::Integer)
        return wanted == held;
    return true;
}

// The hook captures this, so it relies on Get never destroying a store.
ConfigStore::ConfigStore(eConfigID_t configID)
    : _configID(configID), _table(DescriptorRegistry::GetDescriptorTable(configID))
{
    // Both live as long as the process.
    _table->SetClearedHook([this] { tableEmptied(); });
}

// Takes the same mutex as write, so the TABLE frame falls between two changes in the one order
// every sink sees. With no sinks, nothing is encoded.
void ConfigStore::tableEmptied()
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (_sinks.empty())
        return;
    _frame.clear();
    wire::AppendTable(_frame);
    for (EventSinkIF* sink : _sinks)
        sink->TableEmptied(_frame);
}

// A store is made on the first request for its id, and the same pointer is returned from then on.
// The map and its mutex are leaked on purpose, so no static destructor runs while threads still
// use them.
ConfigStore* ConfigStore::Get(eConfigID_t configID)
{
    if (configID < 0 || configID > kMaxConfigID)
        return nullptr;
    // Never destroyed: library threads may use a store while the process
    // exits.
    static std::mutex* mutex = new std::mutex;
    static auto* stores = new std::map<eConfigID_t, std::unique_ptr<ConfigStore>>;
    std::lock_guard<std::mutex> lock(*mutex);
    auto& slot = (*stores)[configID];
    if (!slot)
        slot.reset(new ConfigStore(configID));
    return slot.get();
}

// Bounded by GetMaxConfigID, not the kMaxConfigID that Get uses, so Get may give a store for an id
// the server refuses.
bool ConfigStore::Served(eConfigID_t configID) { return configID >= 0 && configID <= GetMaxConfigID(); }

std::string ConfigStore::Refusal(eConfigID_t configID)
{
    return "no config " + std::to_string(configID) + " here (configs 0 to " + std::to_string(GetMaxConfigID()) + ")";
}

// An empty ConditionFn makes write skip the condition, and byClient false means client refusals,
// kept ids and repeat hearing never apply.
ConfigStore::Outcome ConfigStore::Set(eParam_t id, ValueKind kind, std::int32_t intValue, const char* bytes,
                                      size_t length, const Origin& origin, std::string* refusal)
{
    return SetIf(id, kind, intValue, bytes, length, origin, ConditionFn(), refusal);
}

ConfigStore::Outcome ConfigStore::SetIf(eParam_t id, ValueKind kind, std::int32_t intValue, const char* bytes,
                                        size_t length, const Origin& origin, const ConditionFn& mayWrite,
                                        std::string* refusal)
{
    return write(id, kind, intValue, bytes, length, origin, mayWrite, false, refusal);
}

ConfigStore::Outcome ConfigStore::ClientSet(eParam_t id, ValueKind kind, std::int32_t intValue, const char* bytes,
                                            size_t length, const Origin& origin, std::string* refusal,
                                            const std::shared_ptr<KeptAnswersIF>& answers)
{
    // answers is passed by address so that only waitToKeep copies the shared pointer, and only
    // when the set is kept.
    return write(id, kind, intValue, bytes, length, origin, ConditionFn(), true, refusal, &answers);
}

// _clientLook is worked out again from all three sources each time, so write can skip the refusal
// and kept-id lookups with one bool test.
void ConfigStore::RefuseClientSets(const std::string& reason)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _clientRefusal = reason;
    _clientLook = !_clientRefusal.empty() || !_paramRefusal.empty() || !_keptIds.empty();
}

// Replaces the earlier id set instead of adding to it, and an empty reason leaves the set empty.
// For example, {4,7} with "busy" refuses 4 and 7; a later call with {7} takes 4 again.
void ConfigStore::RefuseClientSetsOf(const std::vector<eParam_t>& ids, const std::string& reason)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _paramRefusal = reason;
    _refusedIds.clear();
    if (!reason.empty())
        for (eParam_t id : ids)
            _refusedIds.insert(std::uint32_t(id));
    _clientLook = !_clientRefusal.empty() || !_paramRefusal.empty() || !_keptIds.empty();
}

// Also replaces the kept ids, but sets already waiting or taken stay and Settle still answers
// them. The waiting callback later runs under the store's lock, from waitToKeep.
void ConfigStore::KeepSetsOf(const std::vector<eParam_t>& ids, std::function<void()> waiting)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _keptIds.clear();
    for (eParam_t id : ids)
        _keptIds.insert(std::uint32_t(id));
    _waitingFn = std::move(waiting);
    _clientLook = !_clientRefusal.empty() || !_paramRefusal.empty() || !_keptIds.empty();
}

// Returns copies of the sets, while their origins and answers move to _taken for Settle. Two calls
// before a Settle pile both batches into _taken.
std::vector<SetToKeep> ConfigStore::TakeToKeep()
{
    std::lock_guard<std::mutex> lock(_mutex);
    std::vector<SetToKeep> sets;
    sets.reserve(_waiting.size());
    for (WaitingSet& w : _waiting) {
        sets.push_back(w.set);
        _taken.push_back(std::move(w));
    }
    _waiting.clear();
    return sets;
}

// _taken is swapped out under the lock, but the writes run outside it because write takes the lock
// itself. With a non-empty refusal nothing is written and every set gets that refusal. Otherwise
// each set is written with byClient false, so client refusals and kept ids do not catch it again,
// and its own refusal reaches its answers; that refusal stays empty when the set is written.
void ConfigStore::Settle(const std::string& refusal)
{
    std::vector<WaitingSet> sets;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        sets.swap(_taken);
    }
    // Each goes in as its client's set, checked again on the table as it
    // is now; only then is it answered.
    std::vector<std::string> refusals(sets.size(), refusal);
    if (refusal.empty())
        for (size_t i = 0; i < sets.size(); ++i) {
            const SetToKeep& s = sets[i].set;
            write(s.id, s.kind, s.intValue, s.bytes.data(), s.bytes.size(), sets[i].origin, ConditionFn(), false,
                  &refusals[i]);
        }
    for (size_t i = 0; i < sets.size(); ++i)
        if (sets[i].answers)
            sets[i].answers->Settled(sets[i].origin, refusals[i]);
}

// Runs with _mutex held, after the table checks took the set. The cap counts waiting and taken
// sets together: once kMaxSetsToKeep are held, the next set is Refused. _waitingFn runs under the
// non-recursive lock, so calling this store from it would deadlock.
ConfigStore::Outcome ConfigStore::waitToKeep(eParam_t id, ValueKind kind, std::int32_t intValue, const char* bytes,
                                             size_t length, const Origin& origin,
                                             const std::shared_ptr<KeptAnswersIF>* answers, std::string* refusal)
{
    if (_waiting.size() + _taken.size() >= kMaxSetsToKeep) {
        if (refusal)
            *refusal = std::to_string(kMaxSetsToKeep) + " sets wait to be kept in config " + std::to_string(_configID) +
                       "; this one is not taken: set it again once they are answered";
        return Outcome::Refused;
    }
    WaitingSet w;
    w.set.id = id;
    w.set.kind = kind;
    // An integer set keeps no bytes, and a byte set keeps intValue 0.
    w.set.intValue = kind == ValueKind::Integer ? intValue : 0;
    if (kind != ValueKind::Integer)
        w.set.bytes.assign(bytes, length);
    w.origin = origin;
    if (answers)
        w.answers = *answers;
    _waiting.push_back(std::move(w));
    if (_waitingFn)
        _waitingFn();
    return Outcome::Waits;
}

ConfigStore::Outcome ConfigStore::write(eParam_t id, ValueKind kind, std::int32_t intValue, const char* bytes,
                                        size_t length, const Origin& origin, const ConditionFn& mayWrite,
                                        bool byClient, std::string* refusal,
                                        const std::shared_ptr<KeptAnswersIF>* answers)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Decided on the table as it is under the lock, so no value of a
    // parameter it dropped follows the TABLE of it.
    const IntegerHold held = _integerHold.load(std::memory_order_relaxed);
    // EverySet holds every set to the table, while ClientSets holds only client sets; a process
    // Set under ClientSets is checked with IntegerBound::Any.
    const bool hold = held == IntegerHold::EverySet || (byClient && held == IntegerHold::ClientSets);
    SetCheck check = CheckSet(*_table, _configID, id, kind, intValue, length, LengthBound::Parameter,
                              hold ? IntegerBound::Held : IntegerBound::Any);
    bool keep = false;
    // A client refusal returns before the table's verdict is read, so it wins even when the table
    // would refuse too. The refusal of all client sets wins over the per-id one.
    if (byClient && _clientLook) {
        const std::string* why = !_clientRefusal.empty() ? &_clientRefusal
                                 : _refusedIds.count(std::uint32_t(id)) ? &_paramRefusal
                                                                         : nullptr;
        if (why) {
            if (refusal)
                *refusal = *why;
            return Outcome::Refused;
        }
        keep = _keptIds.count(std::uint32_t(id)) != 0;
    }
    if (check.verdict != SetCheck::Verdict::Taken) {
        // swap moves the text without a copy; check.refusal is not read again.
        if (refusal)
            refusal->swap(check.refusal);
        switch (check.verdict) {
        case SetCheck::Verdict::TooLong:
            return Outcome::TooLong;
        case SetCheck::Verdict::NotHeld:
            return Outcome::NotHeld;
        default:
            return Outcome::Refused;
        }
    }
    // A set is kept only after the table took it, and Settle checks it again against the table as
    // it is then.
    if (keep)
        return waitToKeep(id, kind, intValue, bytes, length, origin, answers, refusal);
    const DescriptorKindInfo& info = check.info;

    auto it = _values.find(id);
    // A value never set gives the condition an empty LastChange. GaveWay leaves the value and its
    // last change as they were.
    if (mayWrite && !mayWrite(it == _values.end() ? LastChange() : it->second.last))
        return Outcome::GaveWay;
    bool changed = true;
    // A first set is compared with the descriptor's default, yet it is stored either way. For
    // example, with integerDefault 5, a set of 5 gives changed false but stores 5. Bytes differ in
    // length or in content; length 0 against an empty default is no change.
    if (it == _values.end()) {
        // A first set of the default value changes nothing visible.
        changed = kind == ValueKind::Integer
                      ? intValue != info.integerDefault
                      : info.stringDefault.size() != length ||
                            (length != 0 && info.stringDefault.compare(0, length, bytes, length) != 0);
        it = _values.emplace(std::uint32_t(id), Held()).first;
        it->second.value.Assign(kind, intValue, bytes, length);
    } else if (it->second.value.Equals(kind, intValue, bytes, length)) {
        changed = false;
    } else {
        it->second.value.Assign(kind, intValue, bytes, length);
    }
    // Of the sets that change nothing, only a client's is news, and only
    // while repeated sets are heard.
    const bool repeats = !changed && byClient && _hearRepeats.load(std::memory_order_relaxed);
    // A set that changes nothing leaves last as it was, so its origin and number stay.
    if (!changed && !repeats)
        return Outcome::Written;
    it->second.last.origin = origin;
    // _changes counts changes and heard repeats over all ids of this store, and it moves even with
    // no sinks, so BetweenChanges sees it.
    it->second.last.number = ++_changes;
    if (_sinks.empty())
        return Outcome::Written;

    // change.bytes points into the stored string, so it stays valid only while the lock is held
    // and the value is not set again, which covers the sink calls below.
    const StoredValue& value = it->second.value;
    ValueChange change;
    change.configID = _configID;
    change.id = id;
    change.kind = kind;
    change.intValue = value.intValue;
    change.bytes = value.bytes.data();
    change.length = value.bytes.size();
    gettimeofday(&change.when, nullptr);
    change.origin = origin;
    change.number = it->second.last.number;
    change.repeats = repeats;
    // A repeat goes only to Repeated, and no EVENT frame is encoded for it.
    if (repeats) {
        for (EventSinkIF* sink : _sinks)
            sink->Repeated(change);
        return Outcome::Written;
    }
    // The frame is encoded once into the shared buffer and passed to every sink.
    _frame.clear();
    wire::AppendEvent(_frame, id, kind, change.when, origin, change.intValue, change.bytes, change.length);
    for (EventSinkIF* sink : _sinks)
        sink->Post(change, _frame);
    return Outcome::Written;
}

// fn runs under the non-recursive lock, so calling back into this store would deadlock.
void ConfigStore::BetweenChanges(const std::function<void(std::uint64_t changes)>& fn)
{
    std::lock_guard<std::mutex> lock(_mutex);
    fn(_changes);
}

ConfigStore::Lookup ConfigStore::readLocked(eParam_t id, ValueKind wanted, const DescriptorKindInfo* info,
                                            StoredValue& out)
{
    if (!info)
        return Lookup::UnknownId;
    // The wanted kind is checked against the table's kind, not against the kind held.
    if (!KindsCompatible(wanted, info->kind))
        return Lookup::WrongKind;
    auto it = _values.find(id);
    // A value of another kind was left by an earlier table of this id.
    if (it != _values.end() && it->second.value.kind == info->kind) {
        out = it->second.value;
        return Lookup::Ok;
    }
    out.kind = info->kind;
    out.intValue = info->kind == ValueKind::Integer ? info->integerDefault : 0;
    out.bytes = info->kind == ValueKind::Integer ? std::string() : info->stringDefault;
    return Lookup::Ok;
}

ConfigStore::Lookup ConfigStore::Read(eParam_t id, ValueKind wanted, StoredValue& out)
{
    DescriptorKindInfo info;
    std::lock_guard<std::mutex> lock(_mutex);
    // The kind is looked up under the store's lock, so the read sees the table as it stands when a
    // write would.
    const bool known = _table->LookupKind(id, info);
    return readLocked(id, wanted, known ? &info : nullptr, out);
}

void ConfigStore::ReadInOrder(eParam_t id, ValueKind wanted, const AnswerFn& answer)
{
    DescriptorKindInfo info;
    StoredValue value;
    std::lock_guard<std::mutex> lock(_mutex);
    const bool known = _table->LookupKind(id, info);
    const Lookup result = readLocked(id, wanted, known ? &info : nullptr, value);
    // answer runs under the lock, so it must not call back into this store.
    answer(result, value);
}

void ConfigStore::List(std::vector<HeldParam>& out)
{
    out.clear();
    std::lock_guard<std::mutex> lock(_mutex);
    const std::vector<DescriptorTable::Summary> entries = _table->Summaries();
    out.reserve(entries.size());
    for (const auto& entry : entries) {
        StoredValue value;
        // Passing the entry's own kind and info, so the result is always Ok and is not checked.
        readLocked(entry.id, entry.kind.kind, &entry.kind, value);
        HeldParam held;
        held.id = entry.id;
        held.idName = entry.idName;
        held.kind = entry.kind.kind;
        held.intValue = value.intValue;
        held.bytes = std::move(value.bytes);
        out.push_back(std::move(held));
    }
}

void ConfigStore::Subscribe(EventSinkIF* sink)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // A sink that is already subscribed is not added twice, so it hears each change once.
    if (std::find(_sinks.begin(), _sinks.end(), sink) == _sinks.end())
        _sinks.push_back(sink);
}

void ConfigStore::Unsubscribe(EventSinkIF* sink)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Removes every copy of the sink; a sink that was never subscribed leaves the list as it was.
    _sinks.erase(std::remove(_sinks.begin(), _sinks.end(), sink), _sinks.end());
}

} // namespace paramlink

bool RefuseClientSets(eConfigID_t configID, const std::string& reason)
{
    // Get makes the store if none exists yet, so false comes only for ids outside 0..kMaxConfigID.
    paramlink::ConfigStore* store = paramlink::ConfigStore::Get(configID);
    if (!store)
        return false;
    store->RefuseClientSets(reason);
    return true;
}

bool RefuseClientSetsOf(eConfigID_t configID, const std::vector<eParam_t>& ids, const std::string& reason)
{
    paramlink::ConfigStore* store = paramlink::ConfigStore::Get(configID);
    if (!store)
        return false;
    store->RefuseClientSetsOf(ids, reason);
    return true;
}

bool HearRepeatedClientSets(eConfigID_t configID, bool hear)
{
    paramlink::ConfigStore* store = paramlink::ConfigStore::Get(configID);
    if (!store)
        return false;
    store->HearRepeatedClientSets(hear);
    return true;
}

bool KeepClientSetsOf(eConfigID_t configID, const std::vector<eParam_t>& ids, std::function<void()> waiting)
{
    paramlink::ConfigStore* store = paramlink::ConfigStore::Get(configID);
    if (!store)
        return false;
    store->KeepSetsOf(ids, std::move(waiting));
    return true;
}

std::vector<SetToKeep> TakeSetsToKeep(eConfigID_t configID)
{
    paramlink::ConfigStore* store = paramlink::ConfigStore::Get(configID);
    // An id Get rejects gives an empty vector, just as a store with nothing waiting does.
    return store ? store->TakeToKeep() : std::vector<SetToKeep>();
}

bool SettleSetsToKeep(eConfigID_t configID, const std::string& refusal)
{
    paramlink::ConfigStore* store = paramlink::ConfigStore::Get(configID);
    if (!store)
        return false;
    store->Settle(refusal);
    return true;
}

bool HoldIntegersToTable(eConfigID_t configID, IntegerHold hold)
{
    paramlink::ConfigStore* store = paramlink::ConfigStore::Get(configID);
    if (!store)
        return false;
    store->HoldIntegersToTable(hold);
    return true;
}
