#include <gtest/gtest.h>

#include <vector>

#include "probeschedule.h"
#include "probeverdict.h"

namespace {

using ProbeVerdict::Loss;
using ProbeVerdict::PortHistory;

PortHistory Lost(Loss loss, int result)
{
    PortHistory h;
    h.loss = loss;
    h.lostResult = result;
    h.out = true;
    return h;
}

PortHistory AtLongest(PortHistory h)
{
    h.longestPause = true;
    return h;
}

PortHistory Out()
{
    PortHistory h;
    h.out = true;
    return h;
}

TEST(ProbeVerdictTest, TakeFromWhatBecameOfTheLastConverterTaken)
{
    const struct {
        const char* name;
        PortHistory history;
        int result;
        bool take;
        bool takenAgain;
    } cases[] = {
        {"clean answer on a new port", PortHistory(), 0, true, false},
        {"degraded answers on a new port are taken", PortHistory(), -9, true, false},
        {"bad FPGA version on a new port", PortHistory(), -8, true, false},
        {"every non-fatal result is taken", PortHistory(), -3, true, false},
        {"fatal result on a new port", PortHistory(), -1, false, false},
        {"an answer after failed probes", Out(), -9, true, true},
        {"ran and lost: taken again with the same result", Lost(Loss::AfterRun, -9), -9, true, true},
        {"ran and lost: taken again with another result", Lost(Loss::AfterRun, 0), -8, true, true},
        {"ran and lost: a fatal result is not taken", Lost(Loss::AfterRun, -9), -10, false, false},
        {"lost before it ran: the same clean answer leaves it out", Lost(Loss::BeforeRun, 0), 0, false, false},
        {"lost before it ran: the same degraded answer leaves it out", Lost(Loss::BeforeRun, -9), -9, false, false},
        {"lost before it ran: -8 again leaves it out", Lost(Loss::BeforeRun, -8), -8, false, false},
        {"lost before it ran: a clean answer after -9 takes it", Lost(Loss::BeforeRun, -9), 0, true, true},
        {"lost before it ran: -9 after a clean answer takes it", Lost(Loss::BeforeRun, 0), -9, true, true},
        {"lost before it ran: a fatal result is not taken", Lost(Loss::BeforeRun, 0), -1, false, false},
        {"lost before it ran: the same answer at the longest pause takes it", AtLongest(Lost(Loss::BeforeRun, 0)), 0,
         true, true},
        {"lost before it ran: at the longest pause a fatal result still is not", AtLongest(Lost(Loss::BeforeRun, 0)),
         -1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProbeVerdict::Verdict v = ProbeVerdict::For(c.history, c.result);
        EXPECT_EQ(v.take, c.take);
        EXPECT_EQ(v.takenAgain, c.takenAgain);
    }
}

// What became of a converter taken on the port.
enum class Then { Held, LostBeforeRun, LostAfterRun };

// One port's probes as the device factory makes them: the verdict on each
// answer, then the outcome in the schedule.
struct Probe {
    int result;   // what the converter answers
    Then then;    // once taken
    bool take;    // expected verdict
    bool said;    // expected: the port goes out or is taken again
    qint64 pause; // expected pause before the next probe; -1: held
};

struct StoryCase {
    const char* name;
    std::vector<Probe> probes;
};

TEST(ProbeVerdictTest, APortsProbesFollowWhatItsConvertersDid)
{
    const Then H = Then::Held, B = Then::LostBeforeRun, R = Then::LostAfterRun;
    const StoryCase cases[] = {
        {"lost before it ran: left out while it answers so, the pause growing, said once; tried again at each "
         "longest pause",
         {{0, B, true, true, 2000},
          {0, H, false, false, 4000},
          {0, H, false, false, 8000},
          {0, H, false, false, 16000},
          {0, H, false, false, 30000},
          {0, B, true, true, 30000},
          {0, B, true, true, 30000},
          {0, H, true, true, -1}}},
        {"ran, then lost: taken again at the first pause every time",
         {{-9, R, true, true, 2000}, {-9, R, true, true, 2000}, {-9, H, true, true, -1}}},
        {"another answer takes it again, but the count goes on until it runs",
         {{-9, B, true, true, 2000},
          {-9, H, false, false, 4000},
          {0, B, true, true, 8000},
          {0, H, false, false, 16000},
          {-9, R, true, true, 2000},
          {-9, B, true, true, 4000}}},
        {"a silent spell keeps it out",
         {{0, B, true, true, 2000}, {-1, H, false, false, 4000}, {0, H, false, false, 8000}}},
        {"a silent converter is taken once it answers",
         {{-1, H, false, true, 2000}, {-1, H, false, false, 4000}, {-9, H, true, true, -1}}},
        {"lost while it ran, then silent: taken once it answers",
         {{0, R, true, true, 2000}, {-1, H, false, false, 4000}, {-9, R, true, true, 2000}}},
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
            EXPECT_EQ(v.take, p.take);
            bool said = v.takenAgain;
            if (!v.take) {
                said = schedule.Failed(port, now).wentOut;
            } else {
                schedule.Taken(port, p.result);
                EXPECT_FALSE(schedule.IsDue(port, now)) << "held";
                if (p.then != Then::Held)
                    said = schedule.Lost(port, p.then == Then::LostAfterRun, now).wentOut || said;
            }
            EXPECT_EQ(said, p.said);
            EXPECT_EQ(schedule.NextDueIn(now), p.pause);
            if (p.pause > 0) {
                EXPECT_FALSE(schedule.IsDue(port, now + p.pause - 1));
                now += p.pause;
            }
        }
    }
}

} // namespace
