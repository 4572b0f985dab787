// The daemon's orderly stop, read top to bottom: one sequence of named
// steps under one deadline counted from the signal. Each step gets what is
// left of its share and no more, whatever the converters and the box's
// store do:
//
//   Refuse     clients' sets of every converter's config are refused, with
//              the reason (RefuseClients; from the signal on they are
//              already, here for a stop without one).
//   Hear       each config's listener hears every change the store took
//              before, until kHearMs.
//   HandOver   each converter, on its own strand beside the others, is
//   Finish     given what waits for it run by run, then its wrapper writes
//              what it still holds (the configuration timer's write and
//              reread, or one more read where the configuration could not
//              be read, and what waited for that), while kConvertersMs has
//              not passed; the stop waits for them until then. Every
//              converter command's wait ends by kCommandsMs, set at the
//              signal (serial/readdeadline.h): a silent or slow converter
//              holds no step past it, nor what ran before the stop began,
//              and none holds another's turn.
//   LetGo      each converter is let go; what it did not take is counted
//              in the loss lines.
//   FreeSlots  the slots are freed in config 0 as one, by kBoxMs and within
//              kBoxWaitMs; one line names the slots left as they were when
//              that cannot be done.
//   Say        every loss line held back goes out.
//
// A converter's step begun before its deadline ends by kCommandsMs, a
// store request by its own; the whole stop ends within kBoundMs of the
// signal (the systemd unit's TimeoutStopSec leaves room above it).
#ifndef PORTVANE_STOPSEQUENCE_H
#define PORTVANE_STOPSEQUENCE_H

#include <QString>
#include <QVector>

#include <chrono>
#include <functional>

#include "base/daemonclock.h"
#include "paramlink/settogether.h"

// One occupied slot as the stop sees it.
class StopSlot {
public:
    virtual ~StopSlot() = default;
    // 0-based.
    virtual int Slot() const = 0;
    // Waits at most within until its config's listener has heard every
    // change the store took.
    virtual void Hear(std::chrono::milliseconds within) = 0;
    // Runs work where the converter's work runs (its strand), beside the
    // other converters'; the two calls below are made there.
    virtual void Post(std::function<void()> work) = 0;
    // Work posted still runs or waits.
    virtual bool Busy() const = 0;
    // Hands the next run that waits to the wrapper; false when none waits
    // or the wrapper takes none.
    virtual bool HandOverRun() = 0;
    // The wrapper writes what it still holds.
    virtual void Finish() = 0;
    // The converter is let go: what it did not take is given up (what its
    // config's listener never heard among it), the handler goes.
    virtual void LetGo() = 0;
};

// Config 0 as the stop sees it.
class StopBoard {
public:
    virtual ~StopBoard() = default;
    // The slots freed as one, the store's requests ending within within.
    virtual Together FreeSlots(const QVector<int>& freeing, std::chrono::milliseconds within) = 0;
    // Whether the box's store can be reached.
    virtual bool Reachable() = 0;
};

class StopSequence {
public:
    // The deadlines, in ms after the signal.
    static constexpr qint64 kHearMs = 1000;
    static constexpr qint64 kConvertersMs = 5000;
    static constexpr qint64 kCommandsMs = 6000;
    static constexpr qint64 kBoxMs = 8000;
    // The longest config 0's step waits for its store, its deadline not
    // reached.
    static constexpr qint64 kBoxWaitMs = 2000;
    // The whole stop: config 0's step, the last to wait, begun by kBoxMs
    // and waiting at most kBoxWaitMs.
    static constexpr qint64 kBoundMs = kBoxMs + kBoxWaitMs;
    static_assert(kHearMs < kConvertersMs && kConvertersMs < kCommandsMs && kCommandsMs < kBoxMs
                      && kBoxMs < kBoundMs,
                  "the steps' deadlines follow the steps' order");

    // How the stop waits for the converters' work: until idle() or the
    // time untilMs on the clock. Without one, the converters' work is
    // driven (ConverterWork::DriveUntil).
    using Settle = std::function<void(const std::function<bool()>& idle, qint64 untilMs)>;

    StopSequence(const DaemonClock& clock, qint64 signalledMs, Settle settle = Settle());

    // The stop's part at the signal itself (on the signals' thread, the
    // main thread busy or not): clients' sets of every converter's config
    // are refused from then on, and every converter command's wait ends by
    // kCommandsMs after it.
    static void AtSignal(qint64 signalledMs);
    // Clients' sets of every converter's config are refused from now on,
    // saying that Portvane stops: a set taken now would not reach its
    // converter within the stop's time.
    static void RefuseClients();

    // The stop of these slots (the occupied ones) and of freed, slots left
    // already whose freeing in config 0 waits for the stop; board null:
    // nothing to free in config 0.
    void Run(const QVector<StopSlot*>& occupied, const QVector<int>& freed, StopBoard* board);

    // The line that names the slots left as they were in config 0.
    static QString SlotsLeftLine(const QVector<int>& freeing, Together outcome, bool reachable);

private:
    void Hear(const QVector<StopSlot*>& occupied);
    // HandOver and Finish.
    void Converters(const QVector<StopSlot*>& occupied);
    // One converter's part of them, on its strand.
    void HandOverAndFinish(StopSlot& slot);
    void FreeSlots(QVector<int> freeing, StopBoard& board);
    bool Before(qint64 afterSignalMs) const;
    // What is left until afterSignalMs after the signal.
    std::chrono::milliseconds LeftOf(qint64 afterSignalMs) const;

    DaemonClock _clock;
    qint64 _signalledMs;
    Settle _settle;
};

#endif
