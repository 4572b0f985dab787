#include <gtest/gtest.h>

#include <vector>

#include "probeschedule.h"
#include "probeverdict.h"

namespace {

using ProbeVerdict::PortHistory;

PortHistory Fresh()
{
    return PortHistory();
}

PortHistory Answered(int result)
{
    PortHistory h;
    h.answered = true;
    h.lastResult = result;
    return h;
}

PortHistory LostDegraded(int result, bool leftOut)
{
    PortHistory h = Answered(result);
    h.lostDegraded = true;
    h.leftOut = leftOut;
    return h;
}

TEST(ProbeVerdictTest, TakeAndLogFromTheResultAndThePortsHistory)
{
    const struct {
        const char* name;
        PortHistory history;
        int result;
        bool take;
        bool logResult;
        bool logLeftOut;
    } cases[] = {
        {"clean answer on a new port", Fresh(), 0, true, false, false},
        {"degraded answer on a new port is taken and said", Fresh(), -9, true, true, false},
        {"every non-fatal result is taken on a new port", Fresh(), -3, true, true, false},
        {"fatal result on a new port", Fresh(), -1, false, true, false},
        {"the same fatal result again is not said again", Answered(-1), -1, false, false, false},
        {"another fatal result is said", Answered(-1), -10, false, true, false},
        {"degraded after a clean binding was lost: taken", Answered(0), -9, true, true, false},
        {"degraded after a fatal probe: taken", Answered(-1), -9, true, true, false},
        {"degraded again after a degraded binding was lost: left out, once said",
         LostDegraded(-9, false), -9, false, false, true},
        {"left out already: nothing said", LostDegraded(-9, true), -9, false, false, false},
        {"another degraded result after the loss: left out, the result said", LostDegraded(-9, false), -8,
         false, true, true},
        {"clean answer after the loss: taken", LostDegraded(-9, true), 0, true, false, false},
        {"fatal answer after the loss: not taken, said", LostDegraded(-9, true), -1, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProbeVerdict::Verdict v = ProbeVerdict::For(c.history, c.result);
        EXPECT_EQ(v.take, c.take);
        EXPECT_EQ(v.logResult, c.logResult);
        EXPECT_EQ(v.logLeftOut, c.logLeftOut);
    }
}

// One port's probes as the device factory makes them: the verdict on each
// answer, then the outcome in the schedule.
struct Probe {
    int result;     // what the converter answers
    bool lost;      // once taken, its wrapper lets it go
    bool take;      // expected verdict
    bool logged;    // expected: any line (result or left out)
    qint64 pause;   // expected pause before the next probe; -1: bound
};

struct StoryCase {
    const char* name;
    std::vector<Probe> probes;
};

TEST(ProbeVerdictTest, AConverterThatAnswersDegradedSettlesOutOfItsSlot)
{
    const StoryCase cases[] = {
        {"taken once, then left out while the pause grows and the log stays quiet",
         {{-9, true, true, true, 2000},
          {-9, false, false, true, 4000},
          {-9, false, false, false, 8000},
          {-9, false, false, false, 16000},
          {-9, false, false, false, 30000},
          {-9, false, false, false, 30000},
          {-9, false, false, false, 30000}}},
        {"a clean answer brings it back, and a later degraded loss starts over",
         {{-9, true, true, true, 2000},
          {-9, false, false, true, 4000},
          {0, true, true, false, 2000},
          {-9, true, true, true, 2000},
          {-9, false, false, true, 4000}}},
        {"a converter that stays bound is never probed again",
         {{-9, false, true, true, -1}}},
        {"a silent spell between degraded answers keeps it out",
         {{-9, true, true, true, 2000},
          {-1, false, false, true, 4000},
          {-9, false, false, true, 8000},
          {-9, false, false, false, 16000}}},
    };
    const QString port = QStringLiteral("/dev/ttyUSB0");
    for (const StoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeSchedule schedule;
        qint64 now = 0;
        int step = 0;
        for (const Probe& p : c.probes) {
            SCOPED_TRACE(step++);
            ASSERT_TRUE(schedule.IsDue(port, now));
            const ProbeVerdict::Verdict v = ProbeVerdict::For(schedule.HistoryOf(port), p.result);
            schedule.Answered(port, p.result);
            EXPECT_EQ(v.take, p.take);
            EXPECT_EQ(v.logResult || v.logLeftOut, p.logged);
            if (p.result == -1)
                schedule.Failed(port, now);
            else if (!v.take)
                schedule.LeftOut(port, now);
            else {
                schedule.Settled(port);
                if (p.lost)
                    schedule.Lost(port, p.result, now);
            }
            EXPECT_EQ(schedule.NextDueIn(now), p.pause);
            if (p.pause > 0) {
                EXPECT_FALSE(schedule.IsDue(port, now + p.pause - 1));
                now += p.pause;
            }
        }
    }
}

// Hot-plug as the factory takes it: ports not held are forgotten, held ones
// keep their pause; what every port showed is forgotten.
TEST(ProbeVerdictTest, HotPlugForgetsWhatThePortShowed)
{
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "not held");
        ProbeSchedule schedule;
        const QString port = QStringLiteral("a");
        schedule.Answered(port, -9);
        schedule.Settled(port);
        schedule.Lost(port, -9, 0);
        schedule.Answered(port, -9);
        schedule.LeftOut(port, 2000);
        EXPECT_TRUE(schedule.HistoryOf(port).lostDegraded);
        EXPECT_TRUE(schedule.HistoryOf(port).leftOut);

        schedule.KeepOnly(held ? QStringList{port} : QStringList{});
        schedule.ForgetHistories();
        EXPECT_EQ(schedule.Failures(port), held ? 2 : 0);
        const ProbeVerdict::Verdict v = ProbeVerdict::For(schedule.HistoryOf(port), -9);
        EXPECT_TRUE(v.take);
        EXPECT_TRUE(v.logResult);
    }
}

} // namespace
