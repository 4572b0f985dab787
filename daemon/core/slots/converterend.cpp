#include "converterend.h"

#include "engine/engineresults.h"

namespace {

// The cause of a converter's loss, by the engine's result that ended it
// (0: not known), whether its line had hung up (a read cut short by an
// unplug times out at once, and the converter was lost, not silent) and
// how its last unanswered command ended (what the converter gave: busy
// answers, an answer that trickled or came late, nothing; a wait the stop
// cut is the stop's).
LossCause CauseOfLoss(int result, bool lineHungUp, CCommProtocol::Unanswered unanswered)
{
    if (lineHungUp)
        return LossCause::ConverterLost;
    switch (unanswered) {
    case CCommProtocol::Unanswered::Busy:
        return LossCause::ConverterBusy;
    case CCommProtocol::Unanswered::Trickle:
        return LossCause::ConverterSlow;
    case CCommProtocol::Unanswered::Late:
        return LossCause::ConverterLate;
    case CCommProtocol::Unanswered::Silent:
        return LossCause::ConverterSilent;
    case CCommProtocol::Unanswered::Cut:
        return LossCause::Stopped;
    case CCommProtocol::Unanswered::None:
        break;
    }
    return result == kEngineTimedOut ? LossCause::ConverterSilent : LossCause::ConverterLost;
}

} // namespace

LossCause CauseOfEnd(const EndFacts& facts)
{
    // A converter lost before the stop reached it keeps the loss's cause.
    if (facts.by == EndBy::Loss || facts.lost)
        return CauseOfLoss(facts.lossResult, facts.hungUp, facts.unanswered);
    if (facts.changesWait && !facts.wrapperTakes)
        return LossCause::StopUnreadable;
    return LossCause::Stopped;
}
