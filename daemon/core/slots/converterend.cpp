#include "converterend.h"

LossCause CauseOfEnd(const EndFacts& facts)
{
    // A converter lost before the stop reached it keeps the loss's cause.
    if (facts.by == EndBy::Loss || facts.lost)
        return CauseOfLoss(facts.lossResult, facts.hungUp, facts.unanswered);
    if (facts.changesWait && !facts.wrapperTakes)
        return LossCause::StopUnreadable;
    return LossCause::Stopped;
}
