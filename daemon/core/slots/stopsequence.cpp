/*
 * Runs the daemon's stop as named steps whose deadlines are all counted from the signal time:
 * refuse clients, let each config's listener hear, hand over and finish each converter on its own
 * strand, let go, free the slots in config 0, then say the held loss lines. Each step takes its
 * share through Before or LeftOf, so a late step gets less time rather than pushing later ones
 * past kBoundMs.
 */
#include "stopsequence.h"

#include <QStringList>

#include <algorithm>

#include "base/quoteddebug.h"
#include "configbacking.h"
#include "converterwork.h"
#include "lossline.h"
#include "serial/readdeadline.h"
#include "slotlines.h"

StopSequence::StopSequence(const DaemonClock& clock, qint64 signalledMs, Settle settle)
    : _clock(clock), _signalledMs(signalledMs), _settle(std::move(settle))
{
    // The default settle turns the deadline on _clock into a monotonic time by adding what is left
    // of it to now.
    if (!_settle)
        _settle = [this](const std::function<bool()>& idle, qint64 untilMs) {
            ConverterWork::DriveUntil(idle, DaemonClock::MonotonicMs() + _clock.LeftMs(untilMs));
        };
}

void StopSequence::AtSignal(qint64 signalledMs)
{
    RefuseClients();
    serial::EndReadsBy(signalledMs + kCommandsMs);
}

void StopSequence::RefuseClients()
{
    ConfigBacking::Close();
}

bool StopSequence::Before(qint64 afterSignalMs) const
{
    return _clock.NowMs() < _signalledMs + afterSignalMs;
}

std::chrono::milliseconds StopSequence::LeftOf(qint64 afterSignalMs) const
{
    return std::chrono::milliseconds(_clock.LeftMs(_signalledMs + afterSignalMs));
}

void StopSequence::Run(const QVector<StopSlot*>& occupied, const QVector<int>& freed, StopBoard* board)
{
    RefuseClients();
    Hear(occupied);
    Converters(occupied);
    // Slots left earlier and the occupied ones are freed together, in one config 0 write.
    QVector<int> toFree = freed;
    for (StopSlot* slot : occupied) {
        toFree << slot->Slot();
        slot->LetGo();
    }
    if (board)
        FreeSlots(toFree, *board);
    LossLine::SayAllHeld();
}

void StopSequence::Hear(const QVector<StopSlot*>& occupied)
{
    for (StopSlot* slot : occupied)
        slot->Hear(LeftOf(kHearMs));
}

void StopSequence::Converters(const QVector<StopSlot*>& occupied)
{
    // Each converter on its own: one with much to take, or a slow one,
    // holds none of the others back.
    for (StopSlot* slot : occupied)
        slot->Post([this, slot] { HandOverAndFinish(*slot); });
    _settle(
        [&occupied] {
            return std::none_of(occupied.begin(), occupied.end(), [](StopSlot* slot) { return slot->Busy(); });
        },
        _signalledMs + kConvertersMs);
}

void StopSequence::HandOverAndFinish(StopSlot& slot)
{
    // Runs are handed over until none waits or kConvertersMs passes; once past it, Finish is
    // skipped.
    while (Before(kConvertersMs) && slot.HandOverRun()) {
    }
    if (!Before(kConvertersMs))
        return;
    slot.Finish();
    // A wrapper that took no changes may take them now: what waited for it
    // goes to it, and it finishes once more for them.
    bool handed = false;
    while (Before(kConvertersMs) && slot.HandOverRun())
        handed = true;
    if (handed && Before(kConvertersMs))
        slot.Finish();
}

void StopSequence::FreeSlots(QVector<int> freeing, StopBoard& board)
{
    if (freeing.isEmpty())
        return;
    // Sorted, so the store gets the slots, and the line names them, in ascending order.
    std::sort(freeing.begin(), freeing.end());
    // The wait is the lesser of what is left until kBoxMs and kBoxWaitMs. For example, 7500 ms
    // after the signal this is min(500, 2000) = 500 ms.
    const Together outcome =
        board.FreeSlots(freeing, std::min(LeftOf(kBoxMs), std::chrono::milliseconds(kBoxWaitMs)));
    // Only outcomes other than Taken and Refused produce a warning.
    if (outcome == Together::Taken || outcome == Together::Refused)
        return;
    WarnQuoted(SlotsLeftLine(freeing, outcome, board.Reachable()));
}

QString StopSequence::SlotsLeftLine(const QVector<int>& freeing, Together outcome, bool reachable)
{
    QStringList numbers;
    // Slots are shown 1-based, so {0, 3} becomes "1, 4".
    for (int slot : freeing)
        numbers << QString::number(slot + 1);
    const QString list = numbers.join(", ");
    if (outcome == Together::NoAnswer)
        return QString(slotline::kFreedUnanswered).arg(list);
    return QString(slotline::kNotFreed)
        .arg(list, QString(reachable ? slotline::kNotFreedNoWrites : slotline::kNotFreedUnreachable));
}
