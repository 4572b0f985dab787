/*
 * Tests ProbeVerdict::For, which takes a port's history, a converter's result and whether the
 * probe comes at the end of the port's pause or early in a hot-plug scan, and returns whether to
 * take the converter and whether that counts as taking the port again. The first test checks
 * single verdicts from a table. The second plays whole stories through one ProbeSchedule. Each
 * verdict is fed back through Taken, Lost, Failed or TriedEarly, and the test checks the pause the
 * schedule then sets before the next due probe.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "connectresult.h"
#include "probeschedule.h"
#include "probeverdict.h"

namespace {

using ProbeVerdict::Loss;
using ProbeVerdict::PortHistory;

// Builds the history of a converter that was taken and then lost, with how it was lost and what it
// answered then; out is set as well, as for every history built here.
PortHistory Lost(Loss loss, int result)
{
    PortHistory h;
    h.loss = loss;
    h.lostResult = result;
    h.out = true;
    return h;
}

// A port that went out after failed probes, with no loss recorded.
PortHistory Out()
{
    PortHistory h;
    h.out = true;
    return h;
}

// Lets table rows read as a probe at the end of the pause (Due) or one made early in a hot-plug
// scan (Early).
const bool Due = true, Early = false;

// Results -1 and -10 are never taken in these rows; 0, -9, -8 and -3 are, except a repeat of the
// same answer early after a loss before it ran. For example, Lost(BeforeRun, 0) answering 0 early
// is left out, while answering -9 early is taken again.
TEST(ProbeVerdictTest, TakeAtTheEndOfThePauseOrFromTheHistoryBefore)
{
    // takenAgain is expected only of a taken port that already has a history; a new port is never
    // taken again.
    const struct {
        const char* name;
        PortHistory history;
        int result;
        bool due;
        bool take;
        bool takenAgain;
    } cases[] = {
        {"clean answer on a new port", PortHistory(), 0, Due, true, false},
        {"degraded answers on a new port are taken", PortHistory(), -9, Due, true, false},
        {"bad FPGA version on a new port", PortHistory(), -8, Due, true, false},
        {"every non-fatal result is taken", PortHistory(), -3, Due, true, false},
        {"fatal result on a new port", PortHistory(), -1, Due, false, false},
        {"an answer after failed probes", Out(), -9, Due, true, true},
        {"a silent port answering in a hot-plug scan", Out(), 0, Early, true, true},
        {"a silent port still silent in a hot-plug scan", Out(), -10, Early, false, false},
        {"ran and lost: taken again with the same result", Lost(Loss::AfterRun, -9), -9, Due, true, true},
        {"ran and lost: taken again with another result", Lost(Loss::AfterRun, 0), -8, Due, true, true},
        {"ran and lost: taken in a hot-plug scan", Lost(Loss::AfterRun, 0), 0, Early, true, true},
        {"ran and lost: a fatal result is not taken", Lost(Loss::AfterRun, -9), -10, Due, false, false},
        {"lost before it ran: the same clean answer at the end of the pause takes it", Lost(Loss::BeforeRun, 0), 0,
         Due, true, true},
        {"lost before it ran: the same degraded answer at the end of the pause takes it",
         Lost(Loss::BeforeRun, -9), -9, Due, true, true},
        {"lost before it ran: the same clean answer in a hot-plug scan leaves it out", Lost(Loss::BeforeRun, 0), 0,
         Early, false, false},
        {"lost before it ran: the same degraded answer in a hot-plug scan leaves it out",
         Lost(Loss::BeforeRun, -9), -9, Early, false, false},
        {"lost before it ran: -8 again in a hot-plug scan leaves it out", Lost(Loss::BeforeRun, -8), -8, Early, false,
         false},
        {"lost before it ran: a clean answer after -9 takes it in a hot-plug scan", Lost(Loss::BeforeRun, -9), 0,
         Early, true, true},
        {"lost before it ran: -9 after a clean answer takes it in a hot-plug scan", Lost(Loss::BeforeRun, 0), -9,
         Early, true, true},
        {"lost before it ran: a fatal result is not taken", Lost(Loss::BeforeRun, 0), -1, Due, false, false},
        {"lost before it ran: nor in a hot-plug scan", Lost(Loss::BeforeRun, 0), -1, Early, false, false},
    };
    // SCOPED_TRACE puts the row's name on any failure, so a failing row can be found.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProbeVerdict::Verdict v = ProbeVerdict::For(c.history, c.result, c.due);
        EXPECT_EQ(v.take, c.take);
        EXPECT_EQ(v.takenAgain, c.takenAgain);
    }
}

// What became of a converter taken on the port.
enum class Then { Held, LostBeforeRun, LostAfterRun };

// One port's probes as the device factory makes them: at the end of the
// port's pause (the clock moves there first) or early, in a hot-plug scan
// of another port's replug; the verdict on each answer, then the outcome
// in the schedule.
struct Probe {
    // Due moves the clock to when the schedule says the port is due before probing; Early probes
    // at the current time.
    bool due;
    int result;   // what the converter answers
    Then then;    // once taken
    bool take;    // expected verdict
    // Combines takenAgain with whether Failed or Lost put the port out.
    bool said;    // expected: the port goes out or is taken again
    qint64 pause; // expected time before the next probe is due; -1: held
};

struct StoryCase {
    const char* name;
    std::vector<Probe> probes;
};

TEST(ProbeVerdictTest, APortsProbesFollowWhatItsConvertersDid)
{
    // Short names keep each story row on one line.
    const Then H = Then::Held, B = Then::LostBeforeRun, R = Then::LostAfterRun;
    // Worked pauses: losses before the converter ran double the pause 2000, 4000, 8000, 16000 up
    // to a cap of 30000, and early probes in between leave it as it was. A failure of another kind
    // starts again at 2000: B gives 2000, then -1 gives 2000 and 4000, then B gives 2000 again.
    const StoryCase cases[] = {
        {"a passing fault while it is taken costs the first pause",
         {{Due, 0, B, true, true, 2000}, {Due, 0, H, true, true, -1}}},
        {"lost before it ran, again and again: taken at the end of each pause, the pause growing to the longest; "
         "hot-plug scans in between leave it out",
         {{Due, 0, B, true, true, 2000},
          {Early, 0, H, false, false, 2000},
          {Due, 0, B, true, true, 4000},
          {Due, 0, B, true, true, 8000},
          {Early, 0, H, false, false, 8000},
          {Early, 0, H, false, false, 8000},
          {Due, 0, B, true, true, 16000},
          {Due, 0, B, true, true, 30000},
          {Due, 0, B, true, true, 30000},
          {Due, 0, H, true, true, -1}}},
        {"ran, then lost: taken again at the first pause every time",
         {{Due, -9, R, true, true, 2000}, {Due, -9, R, true, true, 2000}, {Due, -9, H, true, true, -1}}},
        {"ran, then lost: a hot-plug scan takes it before its pause ends",
         {{Due, 0, R, true, true, 2000}, {Early, 0, H, true, true, -1}}},
        {"only failures of one kind grow the pause",
         {{Due, 0, B, true, true, 2000},
          {Due, -1, H, false, false, 2000},
          {Due, -1, H, false, false, 4000},
          {Due, 0, B, true, true, 2000},
          {Due, 0, B, true, true, 4000}}},
        {"a silent converter is taken once it answers, also in a hot-plug scan",
         {{Due, -1, H, false, true, 2000},
          {Due, -1, H, false, false, 4000},
          {Early, -1, H, false, false, 4000},
          {Early, -9, H, true, true, -1}}},
        {"lost before it ran, then silent: left out by a hot-plug scan while it answers as it did, taken at the end "
         "of the pause",
         {{Due, 0, B, true, true, 2000},
          {Due, -1, H, false, false, 2000},
          {Early, 0, H, false, false, 2000},
          {Due, 0, H, true, true, -1}}},
        {"lost before it ran: another answer in a hot-plug scan takes it at once",
         {{Due, -9, B, true, true, 2000}, {Early, 0, B, true, true, 4000}, {Early, -9, H, true, true, -1}}},
    };
    // Each case gets a fresh schedule below, so stories share no history.
    const QString port = QStringLiteral("/dev/ttyUSB0");
    for (const StoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeSchedule schedule;
        // The clock starts at 0 and only moves forward.
        qint64 now = 0;
        int step = 0;
        for (const Probe& p : c.probes) {
            SCOPED_TRACE(step++);
            // The max with 0 keeps the clock from going back when NextDueIn is negative, as it is
            // for a held port (-1).
            if (p.due)
                now += std::max<qint64>(schedule.NextDueIn(now), 0);
            // ASSERT ends the story when the row's due flag disagrees with the schedule, since
            // every later verdict would be judged under the wrong conditions.
            ASSERT_EQ(schedule.IsDue(port, now), p.due);
            // The history is read from the schedule, so each step sees what the earlier steps
            // recorded.
            const ProbeVerdict::Verdict v = ProbeVerdict::For(schedule.HistoryOf(port), p.result, p.due);
            EXPECT_EQ(v.take, p.take);
            // said starts as takenAgain. A probe that is not taken replaces it with Failed's
            // wentOut; a taken one ORs in Lost's wentOut.
            bool said = v.takenAgain;
            if (!v.take) {
                // An early probe that is not taken is only noted as tried, and it leaves the pause
                // unchanged.
                if (!p.due)
                    schedule.TriedEarly(port);
                else if (ConnectResult::IsFatal(p.result))
                    said = schedule.Failed(port, ProbeSchedule::Failure::NoAnswer, now).wentOut;
                else
                    ADD_FAILURE() << "a usable answer at the end of the pause is taken";
            } else {
                // Once taken, the port is held, so it must not be due even at the same instant.
                schedule.Taken(port, p.result);
                EXPECT_FALSE(schedule.IsDue(port, now)) << "held";
                // The flag tells Lost whether the converter had run before it was lost.
                if (p.then != Then::Held)
                    said = schedule.Lost(port, p.then == Then::LostAfterRun, now).wentOut || said;
            }
            EXPECT_EQ(said, p.said);
            EXPECT_EQ(schedule.NextDueIn(now), p.pause);
            // One millisecond before the pause ends the port must still not be due, so the pause
            // is no shorter than NextDueIn reports.
            if (p.pause > 0) {
                EXPECT_FALSE(schedule.IsDue(port, now + p.pause - 1));
            }
        }
    }
}

} // namespace
