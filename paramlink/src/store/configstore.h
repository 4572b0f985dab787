// The values of one config id held by this process, and the sinks that hear
// of every change. One store per config id, for the life of the process.
#ifndef PARAMLINK_CONFIGSTORE_H
#define PARAMLINK_CONFIGSTORE_H

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "paramlink/heldparams.h"
#include "paramlink/integerhold.h"
#include "paramlink/keptsets.h"
#include "values/lastchange.h"
#include "values/storedvalue.h"

class DescriptorTable;

namespace paramlink {

// Told of each change while the store's lock is held, so every sink sees
// the changes in one order. frame is the change encoded as an EVENT frame.
class EventSinkIF {
public:
    virtual ~EventSinkIF() = default;
    virtual void Post(const ValueChange& change, const std::string& frame) = 0;
    // The config's table was emptied, in its place among the changes; frame
    // is a TABLE frame.
    virtual void TableEmptied(const std::string& frame) { (void)frame; }
    // A client set the value the store held, in its place among the changes
    // (while the store hears repeated client sets); a sink that does not
    // take it hears nothing of it, as of any set that changes nothing.
    virtual void Repeated(const ValueChange& change) { (void)change; }
};

// Where the answer to a client's kept set goes (the server of the client
// that made it), told on the keeper's thread once the set is settled.
class KeptAnswersIF {
public:
    virtual ~KeptAnswersIF() = default;
    // The set origin names was taken into the config (refusal empty) or
    // refused.
    virtual void Settled(const Origin& origin, const std::string& refusal) = 0;
};

class ConfigStore {
public:
    // Null for ids outside 0..kMaxConfigID. This process may keep any of
    // them; Served tells which the socket server hands out.
    static ConfigStore* Get(eConfigID_t configID);
    // The config ids the socket server serves: 0..GetMaxConfigID().
    static bool Served(eConfigID_t configID);
    // Why the server refuses a config id, for people.
    static std::string Refusal(eConfigID_t configID);

    eConfigID_t GetConfigID() const { return _configID; }
    DescriptorTable* GetTable() const { return _table; }

    // A set or read is decided on the table as it stands when the store's
    // lock is taken, so none lands on the far side of an emptied table's
    // TABLE (posted to the sinks under that lock) from the table it saw.
    //
    // Refused when the table holds no descriptor for the id or its kind
    // differs; TooLong, also a refusal, when a string or data value is
    // longer than the parameter allows, and NotHeld when the store holds
    // its integers to its table and the parameter does not hold the value
    // (the checks of setcheck.h), which the caller may say in its log.
    // refusal, when given, then says why. A change of the value is posted
    // to every sink, naming origin as its writer, and becomes the value's
    // last change. Setting the value the store holds changes nothing: no
    // event, and the last change stays; but a client's set of it, while
    // the store hears them (HearRepeatedClientSets), is the value's last
    // change and is told to every sink as Repeated. Waits: a client's set
    // that waits to be kept (KeepClientSetsOf); its answer goes to its
    // server once settled.
    enum class Outcome { Written, Refused, TooLong, NotHeld, GaveWay, Waits };
    Outcome Set(eParam_t id, ValueKind kind, std::int32_t intValue, const char* bytes, size_t length,
                const Origin& origin, std::string* refusal = nullptr);

    // Set, when mayWrite, asked under the store's lock with the value's
    // last change, says yes; else nothing is written (GaveWay).
    typedef std::function<bool(const LastChange&)> ConditionFn;
    Outcome SetIf(eParam_t id, ValueKind kind, std::int32_t intValue, const char* bytes, size_t length,
                  const Origin& origin, const ConditionFn& mayWrite, std::string* refusal = nullptr);

    // Set, for a client of the socket server: Refused, with the reason,
    // while clients' sets are refused (RefuseClientSets, or
    // RefuseClientSetsOf for the parameter); Waits, once every check would
    // take it, for a parameter whose sets are kept before they are taken
    // (KeepSetsOf), its answer then told to answers.
    Outcome ClientSet(eParam_t id, ValueKind kind, std::int32_t intValue, const char* bytes, size_t length,
                      const Origin& origin, std::string* refusal = nullptr,
                      const std::shared_ptr<KeptAnswersIF>& answers = nullptr);
    // While reason is not empty, every ClientSet is refused with it,
    // whatever the table holds; an empty reason takes them again. Under the store's
    // lock, so no client's set is taken once this has returned. The
    // process's own sets (Set, SetIf) are never refused for it.
    void RefuseClientSets(const std::string& reason);
    // The same for the sets of these parameters only; the others' are
    // taken as ever (unless RefuseClientSets refuses every one).
    void RefuseClientSetsOf(const std::vector<eParam_t>& ids, const std::string& reason);

    // KeepClientSetsOf, TakeSetsToKeep and SettleSetsToKeep (keptsets.h).
    void KeepSetsOf(const std::vector<eParam_t>& ids, std::function<void()> waiting);
    std::vector<SetToKeep> TakeToKeep();
    void Settle(const std::string& refusal);

    // The sets of an integer the hold covers are refused (NotHeld) when
    // the parameter's descriptor does not hold the value (HoldsInteger);
    // with None, as a store starts, any integer is taken and the config's
    // wrapper decides what to make of it.
    void HoldIntegersToTable(IntegerHold hold) { _integerHold.store(hold, std::memory_order_relaxed); }
    // See HearRepeatedClientSets (configlink.h).
    void HearRepeatedClientSets(bool hear) { _hearRepeats.store(hear, std::memory_order_relaxed); }

    // Calls fn under the store's lock with the number of changes made so
    // far: no change is made while it runs.
    void BetweenChanges(const std::function<void(std::uint64_t changes)>& fn);

    enum class Lookup { Ok, UnknownId, WrongKind };
    // The value, or the descriptor's factory default when never set. String
    // and data reads accept either kind of byte value.
    Lookup Read(eParam_t id, ValueKind wanted, StoredValue& out);
    // Read, with answer called under the store's lock: whatever answer
    // posts to a sink lands after the changes the value includes and before
    // any later one.
    typedef std::function<void(Lookup, const StoredValue&)> AnswerFn;
    void ReadInOrder(eParam_t id, ValueKind wanted, const AnswerFn& answer);
    // Every parameter of the table with its value, in the table's order.
    void List(std::vector<HeldParam>& out);

    void Subscribe(EventSinkIF* sink);
    // No Post reaches the sink once this returns.
    void Unsubscribe(EventSinkIF* sink);

private:
    // Made by Get only, and never destroyed: the table calls it when it is
    // emptied.
    explicit ConfigStore(eConfigID_t configID);

    Outcome write(eParam_t id, ValueKind kind, std::int32_t intValue, const char* bytes, size_t length,
                  const Origin& origin, const ConditionFn& mayWrite, bool byClient, std::string* refusal,
                  const std::shared_ptr<KeptAnswersIF>* answers = nullptr);
    // With _mutex held: a client's set that is to wait to be kept.
    Outcome waitToKeep(eParam_t id, ValueKind kind, std::int32_t intValue, const char* bytes, size_t length,
                       const Origin& origin, const std::shared_ptr<KeptAnswersIF>* answers, std::string* refusal);
    // The table was emptied: a TABLE to every sink.
    void tableEmptied();
    // With _mutex held.
    Lookup readLocked(eParam_t id, ValueKind wanted, const DescriptorKindInfo* info, StoredValue& out);

    struct Held {
        StoredValue value;
        LastChange last;
    };

    eConfigID_t _configID;
    DescriptorTable* _table;
    std::mutex _mutex;
    // Values and their last changes outlive a refill of the table alike.
    std::unordered_map<std::uint32_t, Held> _values;
    std::uint64_t _changes = 0;
    std::atomic<IntegerHold> _integerHold{IntegerHold::None};
    std::atomic<bool> _hearRepeats{false};
    // Why clients' sets are refused, all of them or those of the ids;
    // empty while they are taken.
    std::string _clientRefusal;
    std::string _paramRefusal;
    std::unordered_set<std::uint32_t> _refusedIds;
    // The ids whose clients' sets wait to be kept; those that wait, in the
    // order they came, and those the keeper took and has not settled. A
    // set stands in one of the two from its client's set until Settle
    // answers it, once; both together hold at most kMaxSetsToKeep.
    struct WaitingSet {
        SetToKeep set;
        Origin origin;
        std::shared_ptr<KeptAnswersIF> answers;
    };
    std::unordered_set<std::uint32_t> _keptIds;
    std::function<void()> _waitingFn;
    std::vector<WaitingSet> _waiting;
    std::vector<WaitingSet> _taken;
    // Whether a client's set needs a look past the table's checks: a
    // refusal stands, or some sets are kept.
    bool _clientLook = false;
    std::vector<EventSinkIF*> _sinks;
    std::string _frame;
};

bool KindsCompatible(ValueKind wanted, ValueKind held);

} // namespace paramlink

#endif
