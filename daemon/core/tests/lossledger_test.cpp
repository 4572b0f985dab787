// What a converter did not take, counted (LossLedger): a row per count.
// The line's K is what was lost: the sets handed over since the converter
// last took a write that carries them, what still waited, what the stop
// counted besides, and the actions dropped at the backlog's bound, said as
// they are dropped. Never a set twice, never one it took.
#include <gtest/gtest.h>

#include <QStringList>

#include <functional>

#include "base/daemonclock.h"
#include "lossledger.h"
#include "lossline.h"
#include "messagelog.h"
#include "support/losslines.h"

namespace {

// A ledger's life: runs handed over (sets, the converter's taken writes as
// they stood), the converter's writes taken meanwhile, then how it goes.
struct LedgerCase {
    const char* name;
    std::function<void(LossLedger&)> life;
    QStringList lines;
};

// A config no other test of the program writes lines of: its lines' seconds
// are this test's.
const int kConfig = 30;

QString Line(LossCause cause, int count)
{
    return LossLineText(kConfig, cause, count, 0);
}

const LedgerCase kLedgerCases[] = {
    {"the converter took none of the runs handed over: all lost with it",
     [](LossLedger& l) {
         l.HandedOver(4, 7);
         l.HandedOver(3, 7);
         l.Closing(LossCause::ConverterLost, 7);
         l.Close(0);
     },
     {Line(LossCause::ConverterLost, 7)}},
    {"it took the first runs: only those handed since are lost",
     [](LossLedger& l) {
         l.HandedOver(4, 7);
         l.HandedOver(3, 8);
         l.HandedOver(2, 8);
         l.Closing(LossCause::ConverterSilent, 8);
         l.Close(0);
     },
     {Line(LossCause::ConverterSilent, 5)}},
    {"it took the last run: nothing handed over is lost, what waits is",
     [](LossLedger& l) {
         l.HandedOver(4, 7);
         l.Closing(LossCause::Stopped, 8);
         l.Close(6);
     },
     {Line(LossCause::Stopped, 6)}},
    {"let go at a stop before it took a run: the run and what waits",
     [](LossLedger& l) {
         l.HandedOver(5, 1);
         l.Closing(LossCause::Stopped, 1, 2);
         l.Close(3);
     },
     {Line(LossCause::Stopped, 10)}},
    {"lost, then closed again (a second end): the loss's cause and count, each set once",
     [](LossLedger& l) {
         l.HandedOver(5, 1);
         l.Closing(LossCause::ConverterSilent, 1, 2);
         l.Closing(LossCause::Stopped, 1, 2);
         l.Close(1);
         l.Close(9);
     },
     {Line(LossCause::ConverterSilent, 8)}},
    {"nothing lost, no line",
     [](LossLedger& l) {
         l.HandedOver(5, 1);
         l.Closing(LossCause::ConverterLost, 2);
         l.Close(0);
     },
     {}},
    {"actions dropped are said at once, apart from the loss",
     [](LossLedger& l) {
         l.Dropped(136);
         l.Closing(LossCause::StopUnreadable, 0);
         l.Close(64);
     },
     {Line(LossCause::ActionsOverBound, 136), Line(LossCause::StopUnreadable, 64)}},
    {"refused while kept: the runs since it last took one, said at once and not again at the stop",
     [](LossLedger& l) {
         l.HandedOver(3, 1);
         l.HandedOver(2, 1);
         l.GiveUpUnreached(LossCause::WritesRefused, 1);
         l.Closing(LossCause::Stopped, 1);
         l.Close(4);
     },
     {Line(LossCause::WritesRefused, 5), Line(LossCause::Stopped, 4)}},
    {"refused while kept after it took the last run: nothing",
     [](LossLedger& l) {
         l.HandedOver(3, 1);
         l.GiveUpUnreached(LossCause::WritesRefused, 2);
         l.Closing(LossCause::ConverterLost, 2);
         l.Close(0);
     },
     {}},
    {"refused again: only the runs since the last refusal",
     [](LossLedger& l) {
         l.HandedOver(3, 1);
         l.GiveUpUnreached(LossCause::WritesRefused, 1);
         l.GiveUpUnreached(LossCause::WritesRefused, 1);
         l.HandedOver(1, 1);
         l.Closing(LossCause::ConverterLost, 1);
         l.Close(0);
     },
     {Line(LossCause::WritesRefused, 3), Line(LossCause::ConverterLost, 1)}},
    {"a refused module name: its sets, not counted again with their run",
     [](LossLedger& l) {
         l.HandedOver(5, 1);
         l.GiveUpSets(LossCause::ModuleNameRefused, 3);
         l.Closing(LossCause::ConverterLost, 1);
         l.Close(0);
     },
     {Line(LossCause::ModuleNameRefused, 3), Line(LossCause::ConverterLost, 2)}},
};

class LossLedgerTest : public ::testing::TestWithParam<LedgerCase> {};

TEST_P(LossLedgerTest, CountsWhatTheConverterDidNotTake)
{
    // No earlier case's line holds one of this case by its second.
    ForgetLossLines();
    LossLine::UseClock(DaemonClock([] { return qint64(10000); }));
    tovik::test::MessageLog log;
    LossLedger ledger(kConfig);
    GetParam().life(ledger);
    EXPECT_EQ(log.Lines(QtWarningMsg), GetParam().lines);
    LossLine::UseClock(DaemonClock());
}

INSTANTIATE_TEST_SUITE_P(Cases, LossLedgerTest, ::testing::ValuesIn(kLedgerCases));

} // namespace
