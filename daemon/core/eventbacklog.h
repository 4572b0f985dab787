// Store changes by other writers waiting for the main thread. A change is a
// setting, an unfolded setting or an action, as the device wrapper says of
// its id.
//
// Settings are absolute, so a burst of changes of one parameter comes down
// to its last value: a setting replaces the waiting value of its id. The
// ids wait in the order of their last change, not their first. A setting
// may depend on another one set before it (a region after its constraint,
// a delay after the output format): with the last-change order the device
// wrapper applies each id's final value after the final values that
// preceded it in the writers' own order, so the converter ends as the
// unfolded sequence of sets would have left it. The order of first changes
// would apply a final value before settings that the writers made after it.
//
// That holds for settings whose effect is the value alone. A setting whose
// effect depends on the state it finds (a selection that refits the region
// it finds) is unfolded: its values in between leave their mark, so each
// write is taken on its own, like an action.
//
// An action asks for something done once per write (centre the region,
// run an upload), so each one waits on its own, never folded, and all
// changes are taken in the order the store took them relative to the
// actions. An action is a barrier: a setting folds only with the changes
// of its id made since the newest action that waits. One made before an
// action is taken before it, one made after is taken after it, whatever
// their ids: the action works on the settings made before it and on none
// made after it, as it would have without any waiting. Between two actions
// the settings fold as above. An unfolded setting is a barrier as well.
//
//   settings A, B and action X changed   A=1 B=1 A=2 X=2 B=2 A=3 B=3 X=0 A=4
//   are taken as                         B=1 A=2 X=2 A=3 B=3 X=0 A=4
//
// Memory stays bounded whatever the rate of the writers: at most
// kMaxActions barriers (actions and unfolded settings) wait, and before,
// between and after them at most one value per id of the config's table.
// A barrier beyond the bound gives up the oldest waiting one: an action is
// dropped, an unfolded setting joins the settings as one of them (its
// value is a client's last until a later one comes, so it is never lost);
// the settings on both sides of it then wait as one stretch and fold as
// one. Dropped actions are counted until the taker asks (TakeDropped) and
// reports them.
//
// Thread-safe.
#ifndef PORTVANE_EVENTBACKLOG_H
#define PORTVANE_EVENTBACKLOG_H

#include <QHash>
#include <QSet>
#include <QMutex>
#include <QVariant>

#include <list>

#include "lumo/lumotimestamp.h"

class EventBacklog {
public:
    // The most actions and unfolded settings that wait; the next gives up
    // the oldest.
    static constexpr int kMaxActions = 64;

    enum class Kind { Setting, Unfolded, Action };

    struct Event {
        quint32 id;
        QVariant value;
        LumoTimeStamp when;
    };

    // The kind of a change of id, from the ids that act and the settings
    // that never fold (the device wrapper's ActingIds and UnfoldedIds).
    static Kind KindOf(quint32 id, const QSet<quint32>& acting, const QSet<quint32>& unfolded);

    // Takes a change: a setting replaces the value of its id that waits
    // since the newest waiting barrier; an unfolded setting or an action
    // waits on its own. True when the taker is to be woken: nothing waited
    // and no wake-up was due.
    bool Add(quint32 id, const QVariant& value, const LumoTimeStamp& when, Kind kind = Kind::Setting);
    // The change that waited longest; more says whether others still wait.
    // False when none waits. Once it answers that none (or no other) waits,
    // the next Add wakes the taker again.
    bool Take(Event& event, bool& more);
    // Whether a change of the id waits.
    bool Holds(quint32 id) const;
    int Size() const;
    // The actions dropped since the last call.
    int TakeDropped();

private:
    struct Entry {
        Event event;
        Kind kind;
        bool Barrier() const { return kind != Kind::Setting; }
    };
    typedef std::list<Entry> Order;

    // Gives up the oldest waiting barrier (drops an action, makes an
    // unfolded setting a setting) and folds the settings around it.
    void DropOldestAction();
    void Forget(quint32 id);

    mutable QMutex _mutex;
    Order _order;
    // The settings that wait since the newest waiting barrier, by id.
    QHash<quint32, Order::iterator> _tail;
    // Per id, how many of its changes wait.
    QHash<quint32, int> _waiting;
    // Barriers waiting.
    int _barriers = 0;
    int _dropped = 0;
    bool _wakeDue = false;
};

#endif
