// Prints the texts of the daemon's lines that Portvane(8) quotes (the
// loss, slot and port lines, and the protocol's of an answer it could not
// use), from the code that writes them, the stop's deadlines its SIGNALS
// give and the other times it gives (the refusal check's, the bounds of a
// converter's answers), and the box's store's retry of its state file,
// which tovik-configstore(8) gives, for check_docs.py --line-texts: one a
// line, its kind and the text a tab apart.
//   form  a line's form, %1, %2, ... where it is filled in
//   why   a reason the form before it gives in its last %N (what a
//         refusing converter answers, for its line)
//   part  a text a line may end with
//   stop  a deadline of the stop: its name, a tab, its ms
//   time  another time the page gives: its name, a tab, its ms
#include <QString>

#include <chrono>
#include <cstdio>

#include "configstore/boxpace.h"
#include "devicefactorylines.h"
#include "devicewrapper.h"
#include "laglines.h"
#include "lossline.h"
#include "protocol/protocollines.h"
#include "slotlines.h"
#include "stopsequence.h"
#include "writerefusal.h"

namespace {

void Say(const char* kind, const QString& text)
{
    std::printf("%s\t%s\n", kind, qUtf8Printable(text));
}

void SayStop(const char* name, qint64 ms)
{
    std::printf("stop\t%s\t%lld\n", name, static_cast<long long>(ms));
}

void SayTime(const char* name, qint64 ms)
{
    std::printf("time\t%s\t%lld\n", name, static_cast<long long>(ms));
}

} // namespace

int main()
{
    Say("form", kLossLineForm);
    for (int cause = 0; cause < kLossCauseCount; ++cause)
        Say("why", LossWhy(LossCause(cause)));
    Say("part", kLossLineUnsaid);

    for (const char* form : slotline::kForms)
        Say("form", form);
    Say("form", slotline::kNotFreed);
    Say("why", slotline::kNotFreedNoWrites);
    Say("why", slotline::kNotFreedUnreachable);

    for (const char* form : factoryline::kForms)
        Say("form", form);
    Say("form", protocolline::kBusyTooLong);
    Say("form", protocolline::kTrickles);
    Say("form", protocolline::kLate);
    Say("form", lagline::kBehind);
    Say("form", lagline::kCaughtUp);
    Say("form", slotline::kPutBack);
    Say("form", kRefusesWritesLine);
    for (const char* answer : refusalanswer::kAll)
        Say("why", answer);
    Say("form", kTakesWritesAgainLine);

    SayStop("kHearMs", StopSequence::kHearMs);
    SayStop("kConvertersMs", StopSequence::kConvertersMs);
    SayStop("kCommandsMs", StopSequence::kCommandsMs);
    SayStop("kBoxMs", StopSequence::kBoxMs);
    SayStop("kBoxWaitMs", StopSequence::kBoxWaitMs);
    SayStop("kBoundMs", StopSequence::kBoundMs);
    SayTime("kRefusalCheckMs", RefusalCheck::kCheckMs);
    SayTime("kBusyBoundMs", CCommProtocol::kBusyBoundMs);
    SayTime("kLongBusyBoundMs", CCommProtocol::kLongBusyBoundMs);
    SayTime("kAnswerStartMs", CCommProtocol::kAnswerStartMs);
    SayTime("kAnswerBoundMs", CCommProtocol::kAnswerBoundMs);
    SayTime("kStateRetryMs", std::chrono::milliseconds(configstate::kBoxPace.retry).count());
    return 0;
}
