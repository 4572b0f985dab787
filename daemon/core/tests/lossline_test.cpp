// The line that says acknowledged changes were given up, one row per cause.
#include <gtest/gtest.h>

#include "base/daemonclock.h"
#include "lossline.h"
#include "messagelog.h"
#include "protocol/ccommprotocol.h"
#include "support/losslines.h"

namespace {

// The line's form, by config, count and the lines held since the last one;
// its reasons are on the operator's page, whose docs test holds them.
TEST(LossLineTest, NamesTheConfigTheCountAndWhy)
{
    const QString why = LossWhy(LossCause::ConverterLost);
    const struct {
        int config;
        int count;
        int unsaid;
        QString line;
    } rows[] = {
        {1, 7, 0, "\"Config 1: 7 acknowledged changes given up: " + why + "\""},
        {4, 1, 0, "\"Config 4: 1 acknowledged changes given up: " + why + "\""},
        {2, 9, 4, "\"Config 2: 9 acknowledged changes given up: " + why + "\" (4 more since the last line)"},
        {3, 2, 1, "\"Config 3: 2 acknowledged changes given up: " + why + "\" (1 more since the last line)"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(LossLineText(row.config, LossCause::ConverterLost, row.count, row.unsaid), row.line);
}

// Each cause gives its own reason, and the line gives its cause's (a late
// converter's with how late and the bound filled in).
TEST(LossLineTest, EachCauseItsOwnReason)
{
    QStringList whys;
    for (int cause = 0; cause < kLossCauseCount; ++cause) {
        const QString why = LossWhy(LossCause(cause));
        EXPECT_FALSE(why.isEmpty()) << cause;
        EXPECT_FALSE(whys.contains(why)) << cause << " gives " << qPrintable(why) << " as another does";
        const QString said =
            LossCause(cause) == LossCause::ConverterLate ? why.arg(1150).arg(CCommProtocol::kAnswerStartMs) : why;
        const QString line = LossLineText(1, LossCause(cause), 3, 0, 1150);
        EXPECT_TRUE(line.endsWith(": " + said + "\"")) << cause << " " << qPrintable(line);
        EXPECT_FALSE(line.contains('%')) << qPrintable(line);
        whys << why;
    }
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
