// The one decision of why a converter's end gives up what it did not take.
#include <gtest/gtest.h>

#include "converterend.h"
#include "engine/engineresults.h"

namespace {

// These are short names for how a converter's answer went unanswered, passed as the last argument
// of Facts. Rows without one get None.
const CCommProtocol::Unanswered Busy = CCommProtocol::Unanswered::Busy;
const CCommProtocol::Unanswered Trickle = CCommProtocol::Unanswered::Trickle;
const CCommProtocol::Unanswered Silent = CCommProtocol::Unanswered::Silent;
const CCommProtocol::Unanswered Cut = CCommProtocol::Unanswered::Cut;
const CCommProtocol::Unanswered Late = CCommProtocol::Unanswered::Late;

// Each row holds a name, which SCOPED_TRACE shows when the row fails, the facts of one end, and
// the single cause CauseOfEnd must return for them.
struct EndCase {
    const char* name;
    EndFacts facts;
    LossCause cause;
};

// The arguments are positional in the order by, lost, lossResult, hungUp, changesWait,
// wrapperTakes, unanswered. Every row of the table depends on this order.
EndFacts Facts(EndBy by, bool lost, int result, bool hungUp, bool waits, bool takes,
               CCommProtocol::Unanswered unanswered = CCommProtocol::Unanswered::None)
{
    EndFacts f;
    f.unanswered = unanswered;
    f.by = by;
    f.lost = lost;
    f.lossResult = result;
    f.hungUp = hungUp;
    f.changesWait = waits;
    f.wrapperTakes = takes;
    return f;
}

// In Loss rows, any unanswered kind decides the cause over the result, except that a hung-up line
// gives ConverterLost and Cut gives Stopped. In Stop and HandlerGone rows, an earlier loss keeps
// its cause. A Stop without a loss gives StopUnreadable only when changes wait and the wrapper
// takes none.
const EndCase kEndCases[] = {
    {"silent", Facts(EndBy::Loss, true, kEngineTimedOut, false, false, true), LossCause::ConverterSilent},
    {"a read cut short by an unplug", Facts(EndBy::Loss, true, kEngineTimedOut, true, false, true),
     LossCause::ConverterLost},
    {"a failed write", Facts(EndBy::Loss, true, kEngineWriteFailed, false, false, true),
     LossCause::ConverterLost},
    {"no result given", Facts(EndBy::Loss, true, 0, false, true, false), LossCause::ConverterLost},
    // What the converter gave, whichever result the wrapper's road gave.
    {"busy answers past the bound", Facts(EndBy::Loss, true, 0, false, true, true, Busy), LossCause::ConverterBusy},
    {"busy answers at a write", Facts(EndBy::Loss, true, kEngineConfigReadFailed, false, true, true, Busy),
     LossCause::ConverterBusy},
    {"an answer that trickled", Facts(EndBy::Loss, true, kEngineTimedOut, false, true, true, Trickle),
     LossCause::ConverterSlow},
    {"silence after no result", Facts(EndBy::Loss, true, 0, false, true, true, Silent), LossCause::ConverterSilent},
    {"an answer that came late", Facts(EndBy::Loss, true, kEngineTimedOut, false, true, true, Late),
     LossCause::ConverterLate},
    {"a late answer, then a wrong one", Facts(EndBy::Loss, true, kEngineWrongResponse, false, true, true, Late),
     LossCause::ConverterLate},
    {"an unplug in a busy answer", Facts(EndBy::Loss, true, kEngineTimedOut, true, true, true, Busy),
     LossCause::ConverterLost},
    {"a wait the stop's end of reads cut", Facts(EndBy::Loss, true, kEngineTimedOut, false, true, true, Cut),
     LossCause::Stopped},
    // Lost before the stop reached it: the loss's cause stays.
    {"a stop of a silent converter", Facts(EndBy::Stop, true, kEngineTimedOut, false, true, false),
     LossCause::ConverterSilent},
    {"a stop", Facts(EndBy::Stop, false, 0, false, false, true), LossCause::Stopped},
    {"a stop while changes wait for a wrapper that takes them",
     Facts(EndBy::Stop, false, 0, false, true, true), LossCause::Stopped},
    {"a stop while the configuration cannot be read", Facts(EndBy::Stop, false, 0, false, true, false),
     LossCause::StopUnreadable},
    {"a stop that takes none, nothing waiting", Facts(EndBy::Stop, false, 0, false, false, false),
     LossCause::Stopped},
    {"the handler's own end", Facts(EndBy::HandlerGone, false, 0, false, false, true), LossCause::Stopped},
    {"the handler's own end after a loss", Facts(EndBy::HandlerGone, true, kEngineTimedOut, false, false, true),
     LossCause::ConverterSilent},
};

// EXPECT_EQ does not end the loop, so every row runs even after one fails.
TEST(ConverterEndTest, OneCausePerEnd)
{
    for (const EndCase& c : kEndCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CauseOfEnd(c.facts), c.cause);
    }
}

TEST(ConverterEndTest, ATimeOutOnALiveLineIsASilentConverterAnyOtherLossALostOne)
{
    // Every fact is fixed except the result and the hang-up: a lost Loss, nothing waiting, and a
    // wrapper that takes changes.
    const auto loss = [](int result, bool hungUp) {
        return CauseOfEnd(Facts(EndBy::Loss, true, result, hungUp, false, true));
    };
    EXPECT_EQ(loss(kEngineTimedOut, false), LossCause::ConverterSilent);
    // An unplug during a read: the read is cut short, the line hung up.
    EXPECT_EQ(loss(kEngineTimedOut, true), LossCause::ConverterLost);
    // The int() casts give the braced list one element type. Each of these results gives
    // ConverterLost whether the line hung up or not, so only kEngineTimedOut on a live line gives
    // ConverterSilent.
    for (bool hungUp : {false, true})
        for (int result : {0, int(kEngineWriteFailed), int(kEngineCommFailed), int(kEngineWrongResponse)})
            EXPECT_EQ(loss(result, hungUp), LossCause::ConverterLost) << result << " " << hungUp;
}

} // namespace
