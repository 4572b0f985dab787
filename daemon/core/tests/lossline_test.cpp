// The line that says acknowledged changes were given up, one row per cause,
// and the cause of a converter's loss by the engine's result.
#include <gtest/gtest.h>

#include "engine/engineresults.h"
#include "daemonclock.h"
#include "lossline.h"
#include "messagelog.h"
#include "support/losslines.h"

namespace {

TEST(LossLineTest, NamesTheConfigTheCountAndWhy)
{
    const struct {
        LossCause cause;
        int count;
        int unsaid;
        const char* line;
    } rows[] = {
        {LossCause::ActionsOverBound, 3, 0,
         "\"Config 1: 3 acknowledged changes given up: more than 64 actions waited, the oldest were dropped\""},
        {LossCause::ConverterSilent, 101, 0,
         "\"Config 1: 101 acknowledged changes given up: the converter stopped answering and was let go\""},
        {LossCause::ConverterLost, 7, 0,
         "\"Config 1: 7 acknowledged changes given up: the converter was lost (unplugged, or its link failed)\""},
        {LossCause::WritesRefused, 12, 0,
         "\"Config 1: 12 acknowledged changes given up: the converter refuses its configuration writes\""},
        {LossCause::ModuleNameRefused, 1, 0,
         "\"Config 1: 1 acknowledged changes given up: the converter refused the new module name\""},
        {LossCause::StopUnreadable, 200, 0,
         "\"Config 1: 200 acknowledged changes given up: Portvane stopped while the converter's configuration "
         "could not be read\""},
        {LossCause::Stopped, 1, 0,
         "\"Config 1: 1 acknowledged changes given up: Portvane let the converter go before they reached it\""},
        {LossCause::ActionsOverBound, 9, 4,
         "\"Config 1: 9 acknowledged changes given up: more than 64 actions waited, the oldest were dropped\" "
         "(4 more since the last line)"},
        {LossCause::ConverterLost, 2, 1,
         "\"Config 1: 2 acknowledged changes given up: the converter was lost (unplugged, or its link failed)\" "
         "(1 more since the last line)"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(LossLineText(1, row.cause, row.count, row.unsaid).toStdString(), row.line);
}

TEST(LossLineTest, ATimeOutOnALiveLineIsASilentConverterAnyOtherLossALostOne)
{
    EXPECT_EQ(CauseOfLoss(kEngineTimedOut, false), LossCause::ConverterSilent);
    // An unplug during a read: the read is cut short, the line hung up.
    EXPECT_EQ(CauseOfLoss(kEngineTimedOut, true), LossCause::ConverterLost);
    for (bool hungUp : {false, true})
        for (int result : {0, int(kEngineWriteFailed), int(kEngineCommFailed), int(kEngineWrongResponse)})
            EXPECT_EQ(CauseOfLoss(result, hungUp), LossCause::ConverterLost) << result << " " << hungUp;
}

// A line due within the second of the last one is held until that second
// is over, not a second from when it was due.
TEST(LossLineTest, AHeldLineGoesOutWhenItsSecondIsOver)
{
    qint64 now = 0;
    ForgetLossLines();
    LossLine::UseClock(DaemonClock([&now] { return now; }));
    tovik::test::MessageLog log;
    LossLine& line = LossLine::For(41, LossCause::ConverterSilent);
    line.GaveUp(2);
    EXPECT_EQ(line.ReleaseInMs(), -1) << "said at once";
    now = 900;
    line.GaveUp(3);
    EXPECT_EQ(line.ReleaseInMs(), 100);
    now = 1000;
    LossLine::SayAllHeld();
    EXPECT_EQ(log.Lines(QtWarningMsg), (QStringList{LossLineText(41, LossCause::ConverterSilent, 2, 0),
                                                    LossLineText(41, LossCause::ConverterSilent, 3, 0)}));
    LossLine::UseClock(DaemonClock());
}

} // namespace
