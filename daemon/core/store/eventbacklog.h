// Store changes by other writers waiting for the main thread: the one place
// where a client's change waits before its converter's wrapper applies it.
// A change folds, waits on its own or acts, as the wrapper says of its id
// (changekind.h).
//
// Settings that fold are absolute, so a burst of changes of one parameter
// comes down to its last value: a setting replaces the waiting value of its
// id. The ids wait in the order of their last change, not their first. A
// setting may depend on another one set before it (a region after its
// constraint, a delay after the output format): with the last-change order
// the device wrapper applies each id's final value after the final values
// that preceded it in the writers' own order, so the converter ends as the
// unfolded sequence of sets would have left it. The order of first changes
// would apply a final value before settings that the writers made after it.
//
// That holds for settings whose effect is the value alone. A setting whose
// effect depends on the state it finds (a selection that refits the region
// it finds) never folds: its values in between leave their mark, so each
// write waits on its own, kept in its place.
//
// An action asks for something done once per write (centre the region,
// run an upload), so each one waits on its own, never folded, and all
// changes are taken in the order the store took them relative to the
// actions. Actions and kept settings are barriers: a setting folds only
// with the changes of its id made since the newest barrier that waits. One
// made before a barrier is taken before it, one made after is taken after
// it, whatever their ids.
//
//   settings A, B and action X changed   A=1 B=1 A=2 X=2 B=2 A=3 B=3 X=0 A=4
//   wait as                              B=1 A=2 X=2 A=3 B=3 X=0 A=4
//
// The taker takes a run at a time: everything that waits up to the first
// action, or that action alone when it comes first. The wrapper applies a
// run of settings as one (its converter gets the block once) and carries
// an action out on its own, after the settings before it.
//
// Memory stays bounded whatever the rate of the writers: at most
// kMaxActions actions and kMaxKept kept settings wait, and before, between
// and after them at most one value per id of the config's table. An
// action beyond its bound drops the oldest action that waits; a kept
// setting beyond its bound makes the oldest kept setting one that folds
// (its value is a client's last until a later one comes, so it is never
// lost). The settings on both sides of a barrier given up wait as one
// stretch and fold as one. Dropped actions are counted until the taker
// asks (TakeDropped) and reports them.
//
// Each entry counts the clients' sets it stands for (a folded value all
// the sets it replaced), so what is taken, dropped or left waiting is
// counted in sets the store acknowledged (SetsWaiting), and keeps when the
// oldest of them came (a monotonic ms the adder gives), so that how long
// the oldest set has waited is known (OldestSince). A folded value
// repeats the value its config showed (ParamChange::repeats) only where
// every set it stands for did.
//
// Thread-safe.
#ifndef PORTVANE_EVENTBACKLOG_H
#define PORTVANE_EVENTBACKLOG_H

#include <QHash>
#include <QVariant>

#include <algorithm>
#include <deque>
#include <list>
#include <mutex>

#include "actionbound.h"
#include "changekind.h"
#include "lumo/lumotimestamp.h"
#include "paramchange.h"

class EventBacklog {
public:
    // The most actions that wait; the next drops the oldest.
    static constexpr int kMaxActions = kMaxWaitingActions;
    // The most writes of settings that never fold that wait; the next makes
    // the oldest one fold with the settings around it.
    static constexpr int kMaxKept = 1024;

    // Takes a change: a setting that folds replaces the value of its id
    // that waits since the newest waiting barrier; a kept setting or an
    // action waits on its own. True when the taker is to be woken: nothing
    // waited and no wake-up was due. dropped, when given, says whether an
    // action was dropped to make room.
    // atMs: when it came (-1: not known).
    bool Add(ParamChange change, ChangeKind kind = ChangeKind::Folds, bool* dropped = nullptr, qint64 atMs = -1);
    bool Add(quint32 id, const QVariant& value, const LumoTimeStamp& when, ChangeKind kind = ChangeKind::Folds,
             bool* dropped = nullptr, qint64 atMs = -1)
    {
        return Add(ParamChange{id, value, when}, kind, dropped, atMs);
    }
    // Hands over one run, in order: the changes that wait up to the first
    // action, or that action alone when it comes first. False when none
    // waits. more says whether changes still wait; once it is false (or
    // nothing was taken), the next Add wakes the taker again.
    bool TakeRun(ParamChanges& run, bool& more);
    // The same; sets counts the clients' sets the run stands for and,
    // when given, changeSets those of each of its changes, in order, and
    // since when the oldest of them came (-1: not known).
    bool TakeRun(ParamChanges& run, bool& more, int& sets, QVector<int>* changeSets = nullptr,
                 qint64* since = nullptr);
    // Whether a change of the id waits.
    bool Holds(quint32 id) const;
    int Size() const;
    // The clients' sets that the waiting changes stand for.
    int SetsWaiting() const;
    // When the oldest set that waits came; -1 when none waits (or none
    // came with its time).
    qint64 OldestSince() const;
    // The actions dropped since the last call.
    int TakeDropped();

private:
    struct Entry {
        ParamChange change;
        ChangeKind kind;
        // The sets this entry stands for, and when the oldest came.
        int sets;
        qint64 since;
        bool Barrier() const { return kind != ChangeKind::Folds; }
        // Takes the place of an older entry of its id.
        void Replaces(const Entry& older)
        {
            sets += older.sets;
            since = since < 0 ? older.since : older.since < 0 ? since : std::min(since, older.since);
            change.repeats = change.repeats && older.change.repeats;
        }
    };
    typedef std::list<Entry> Order;
    typedef std::deque<Order::iterator> Barriers;

    // Gives up the oldest barrier of the list: drops an action, makes a
    // kept setting one that folds; the settings around it then fold as one
    // stretch.
    void GiveUpOldest(Barriers& barriers);
    void Forget(quint32 id);

    // The entries in the order they are taken. Per id, _waiting counts its
    // entries in _order; _actions and _kept list the barriers of _order of
    // their kind, oldest first; _tail maps each id to its setting after the
    // newest barrier. All under _mutex.
    mutable std::mutex _mutex;
    Order _order;
    QHash<quint32, Order::iterator> _tail;
    QHash<quint32, int> _waiting;
    Barriers _actions;
    Barriers _kept;
    int _dropped = 0;
    // The sum of the entries' sets.
    int _sets = 0;
    bool _wakeDue = false;
};

#endif
