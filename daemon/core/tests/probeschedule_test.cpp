#include <gtest/gtest.h>

#include <string>

#include "probeschedule.h"

namespace {

PortNode Node(quint64 inode)
{
    PortNode node;
    node.device = 1;
    node.inode = inode;
    return node;
}

TEST(ProbeScheduleTest, PauseDoublesUpToTheLongest)
{
    const struct {
        int failures;
        qint64 pause;
    } cases[] = {{1, 2000}, {2, 4000}, {3, 8000}, {4, 16000}, {5, 30000}, {6, 30000}, {64, 30000}, {1000, 30000}};
    for (const auto& c : cases)
        EXPECT_EQ(ProbeSchedule::PauseAfter(c.failures), c.pause) << c.failures;
}

// One port through a sequence of events; what is due when.
struct Step {
    // "fail" (no usable answer), "unread" (the module type could not be
    // read), "shut" (the port did not open), "busy" and "slow" (a probe
    // answered busy past the bound, or too slowly), "early" (a
    // hot-plug scan tried it before its pause ended), "identify", "take",
    // "lost" (before it ran), "ran" (lost after it ran), "ran busy" (lost
    // after it ran for busy answers), "lost taking" (lost while its wrapper
    // was brought up), "same node", "new
    // node", "unplugged" (the taken converter went with its node),
    // "replugged" (it went, and the new node is there) or "" (only look).
    const char* event;
    qint64 at;
    bool dueAfter;
    qint64 nextDueIn;
};

struct StoryCase {
    const char* name;
    std::vector<Step> steps;
};

TEST(ProbeScheduleTest, OnePortThroughFailuresTakesLossesAndHotPlug)
{
    const StoryCase cases[] = {
        {"never seen is due, and nothing waits", {{"", 0, true, -1}}},
        {"a failure waits 2 s",
         {{"fail", 100, false, 2000}, {"", 2099, false, 1}, {"", 2100, true, 0}, {"", 9000, true, 0}}},
        {"failures in a row wait longer",
         {{"fail", 0, false, 2000},
          {"fail", 2000, false, 4000},
          {"fail", 6000, false, 8000},
          {"fail", 14000, false, 16000},
          {"fail", 30000, false, 30000},
          {"fail", 60000, false, 30000}}},
        {"identified: left alone, and the count starts over",
         {{"fail", 0, false, 2000}, {"fail", 2000, false, 4000}, {"identify", 6000, false, -1},
          {"", 1000000, false, -1}, {"fail", 1000000, false, 2000}}},
        {"held: not due; a loss before it ran is a failure of another kind",
         {{"fail", 0, false, 2000}, {"take", 2000, false, -1}, {"lost", 3000, false, 2000}}},
        {"losses before it ran in a row wait longer, though it is taken in between",
         {{"lost", 0, false, 2000},
          {"take", 2000, false, -1},
          {"lost", 2500, false, 4000},
          {"take", 6500, false, -1},
          {"lost", 7000, false, 8000}}},
        {"a failure of another kind starts the count over",
         {{"fail", 0, false, 2000},
          {"fail", 2000, false, 4000},
          {"shut", 6000, false, 2000},
          {"shut", 8000, false, 4000},
          {"fail", 12000, false, 2000}}},
        {"an unread module type is a failure of its own kind",
         {{"unread", 0, false, 2000},
          {"unread", 2000, false, 4000},
          {"fail", 6000, false, 2000},
          {"unread", 8000, false, 2000},
          {"", 10000, true, 0}}},
        {"a try in a hot-plug scan changes neither the pause nor the count",
         {{"fail", 0, false, 2000}, {"fail", 2000, false, 4000}, {"early", 3000, false, 3000},
          {"fail", 6000, false, 8000}}},
        {"a converter that ran starts the count over",
         {{"fail", 0, false, 2000}, {"fail", 2000, false, 4000}, {"take", 6000, false, -1},
          {"ran", 7000, false, 2000}}},
        {"answering busy or slowly: the first pause each time",
         {{"take", 0, false, -1},
          {"ran busy", 1000, false, 2000},
          {"busy", 3000, false, 2000},
          {"busy", 5000, false, 2000},
          {"slow", 7000, false, 2000},
          {"slow", 9000, false, 2000},
          {"fail", 11000, false, 2000},
          {"fail", 13000, false, 4000}}},
        {"answering late: the first pause each time",
         {{"late", 0, false, 2000}, {"late", 2000, false, 2000}, {"fail", 4000, false, 2000}}},
        {"lost while taken, again and again: the pause grows, as for losses before it ran",
         {{"lost taking", 0, false, 2000}, {"lost taking", 2000, false, 4000}, {"lost taking", 6000, false, 8000}}},
        {"the same node keeps the pause", {{"fail", 0, false, 2000}, {"same node", 10, false, 1990}}},
        {"a new node makes the port new", {{"fail", 0, false, 2000}, {"new node", 10, true, -1}}},
        {"an identified port is due once its node is new",
         {{"identify", 0, false, -1}, {"same node", 0, false, -1}, {"new node", 0, true, -1}}},
        {"unplugged while held: due at once, and so is the next search, until it meets the port",
         {{"take", 0, false, -1}, {"unplugged", 100, true, 0}, {"new node", 200, true, -1}}},
        {"plugged in again while held: the new node is due at once, its history gone",
         {{"lost", 0, false, 2000},
          {"take", 2000, false, -1},
          {"replugged", 2500, true, 0},
          {"new node", 2600, true, -1},
          {"take", 2600, false, -1},
          {"lost", 3000, false, 2000}}},
        {"unplugged while it waits its pause: due at once",
         {{"fail", 0, false, 2000}, {"fail", 2000, false, 4000}, {"unplugged", 2500, true, 0}}},
        {"waiting for the description files: no pause ends it, a change does",
         {{"fail", 0, false, 2000},
          {"box 1", 100, false, -1},
          {"", 1000000, false, -1},
          {"files 1", 1000000, false, -1},
          {"files 2", 1000001, true, 0}}},
        {"waiting for the description files ends with a new node",
         {{"box 1", 0, false, -1}, {"same node", 0, false, -1}, {"new node", 0, true, -1}}},
        {"taken after the wait, a change of the files leaves it held",
         {{"box 1", 0, false, -1}, {"files 2", 10, true, -1}, {"take", 20, false, -1}, {"files 3", 30, false, -1}}},
        {"a failure after the wait waits its pause",
         {{"box 1", 0, false, -1}, {"files 2", 10, true, -1}, {"fail", 20, false, 2000}, {"files 3", 30, false, 1990}}},
        {"a failure while it waits ends the wait: its pause, not the files, says when",
         {{"box 1", 0, false, -1}, {"fail", 20, false, 2000}, {"files 2", 30, false, 1990}}},
    };
    const QString port = QStringLiteral("/dev/ttyUSB0");
    for (const StoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeSchedule schedule;
        schedule.Meet(port, Node(1));
        for (const Step& step : c.steps) {
            const std::string event = step.event;
            if (event == "fail")
                schedule.Failed(port, ProbeSchedule::Failure::NoAnswer, step.at);
            else if (event == "unread")
                schedule.Failed(port, ProbeSchedule::Failure::NoModuleInfo, step.at);
            else if (event == "shut")
                schedule.Failed(port, ProbeSchedule::Failure::NotOpened, step.at);
            else if (event == "busy")
                schedule.Failed(port, ProbeSchedule::Failure::Busy, step.at);
            else if (event == "slow")
                schedule.Failed(port, ProbeSchedule::Failure::Slow, step.at);
            else if (event == "late")
                schedule.Failed(port, ProbeSchedule::Failure::Late, step.at);
            else if (event == "ran busy")
                schedule.Lost(port, true, step.at, ProbeSchedule::Failure::Busy);
            else if (event == "lost taking")
                schedule.LostWhileTaken(port, 0, step.at);
            else if (event == "early")
                schedule.TriedEarly(port);
            else if (event == "identify")
                schedule.Identified(port);
            else if (event == "take")
                schedule.Taken(port, 0);
            else if (event == "lost" || event == "ran")
                schedule.Lost(port, event == "ran", step.at);
            else if (event == "same node")
                schedule.Meet(port, Node(1));
            else if (event == "new node")
                schedule.Meet(port, Node(2));
            else if (event == "unplugged")
                schedule.Unplugged(port, PortNode());
            else if (event == "replugged")
                schedule.Unplugged(port, Node(2));
            else if (event.rfind("box ", 0) == 0)
                schedule.WaitsForBox(port, std::stoull(event.substr(4)));
            else if (event.rfind("files ", 0) == 0)
                schedule.BoxChanged(std::stoull(event.substr(6)));
            EXPECT_EQ(schedule.IsDue(port, step.at), step.dueAfter) << event << " at " << step.at;
            EXPECT_EQ(schedule.NextDueIn(step.at), step.nextDueIn) << event << " at " << step.at;
        }
    }
}

TEST(ProbeScheduleTest, PortsAreApartAndTheEarliestFailureCounts)
{
    ProbeSchedule schedule;
    const QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c");
    for (const QString& port : {a, b, c})
        schedule.Meet(port, Node(1));
    const ProbeSchedule::Failure silent = ProbeSchedule::Failure::NoAnswer;
    EXPECT_EQ(schedule.Failed(a, silent, 0).pause, 2000);
    EXPECT_EQ(schedule.Failed(a, silent, 2000).pause, 4000);
    EXPECT_EQ(schedule.Failed(b, silent, 3000).pause, 2000);
    schedule.Identified(c);
    EXPECT_EQ(schedule.Failures(a), 2);
    EXPECT_EQ(schedule.Failures(b), 1);
    EXPECT_EQ(schedule.Failures(c), 0);
    EXPECT_EQ(schedule.NextDueIn(3000), 2000) << "b is due at 5000, a at 6000";

    // A new node on one port leaves the others as they were.
    schedule.Meet(b, Node(1));
    schedule.Meet(c, Node(1));
    schedule.Meet(a, Node(2));
    EXPECT_EQ(schedule.Failures(a), 0);
    EXPECT_EQ(schedule.Failures(b), 1);
    EXPECT_FALSE(schedule.IsDue(c, 3000));
    EXPECT_EQ(schedule.NextDueIn(3000), 2000);

    // Ports that went away are forgotten; the memory stays bounded.
    schedule.KeepOnly({a});
    EXPECT_EQ(schedule.Size(), 1);
    EXPECT_TRUE(schedule.IsDue(b, 3000));
    EXPECT_EQ(schedule.NextDueIn(3000), -1);
}

// The port goes out once and says so once; the probes while it is out are
// counted for the line that says it is taken again, those of a hot-plug
// scan too. A port that does not open never goes out.
TEST(ProbeScheduleTest, GoingOutIsOneStepAndTheProbesWhileOutAreCounted)
{
    ProbeSchedule schedule;
    const QString port = QStringLiteral("a");
    const ProbeSchedule::Failure silent = ProbeSchedule::Failure::NoAnswer;
    const ProbeSchedule::Failure shut = ProbeSchedule::Failure::NotOpened;
    EXPECT_FALSE(schedule.Failed(port, shut, 0).wentOut);
    EXPECT_FALSE(schedule.HistoryOf(port).out);
    schedule.TriedEarly(port);
    EXPECT_EQ(schedule.HistoryOf(port).probesLeftOut, 0);

    EXPECT_TRUE(schedule.Failed(port, silent, 2000).wentOut);
    EXPECT_FALSE(schedule.Failed(port, silent, 4000).wentOut);
    schedule.TriedEarly(port);
    EXPECT_FALSE(schedule.Failed(port, shut, 8000).wentOut);
    EXPECT_TRUE(schedule.HistoryOf(port).out);
    EXPECT_EQ(schedule.HistoryOf(port).probesLeftOut, 3);

    schedule.Taken(port, -9);
    EXPECT_FALSE(schedule.HistoryOf(port).out);
    EXPECT_EQ(schedule.HistoryOf(port).loss, ProbeVerdict::Loss::None);
    const ProbeSchedule::Step lost = schedule.Lost(port, false, 9000);
    EXPECT_TRUE(lost.wentOut);
    EXPECT_EQ(lost.pause, 2000) << "failed probes of other kinds, then a first loss before it ran";
    EXPECT_EQ(schedule.HistoryOf(port).loss, ProbeVerdict::Loss::BeforeRun);
    EXPECT_EQ(schedule.HistoryOf(port).lostResult, -9);
    EXPECT_EQ(schedule.HistoryOf(port).probesLeftOut, 0);

    // Lost while its wrapper is brought up: a probe that failed, the port
    // out as it was; its history that of a loss before it ran.
    EXPECT_FALSE(schedule.LostWhileTaken(port, -9, 11000).wentOut);
    EXPECT_EQ(schedule.HistoryOf(port).probesLeftOut, 1);
    EXPECT_EQ(schedule.HistoryOf(port).loss, ProbeVerdict::Loss::BeforeRun);
    ProbeSchedule fresh;
    EXPECT_TRUE(fresh.LostWhileTaken(port, 0, 0).wentOut) << "a port that was not out goes out";
}

// A taken converter's loss asks whether the port's node is still the one
// met: gone or made anew, the converter went with it.
TEST(ProbeScheduleTest, APortMovedWhenItsNodeIsNotTheOneMet)
{
    ProbeSchedule schedule;
    const QString a = QStringLiteral("a");
    schedule.Meet(a, Node(1));
    schedule.Taken(a, 0);
    const struct {
        const char* port;
        PortNode node;
        bool moved;
    } cases[] = {
        {"a", Node(1), false},
        {"a", PortNode(), true},
        {"a", Node(2), true},
        {"b", Node(1), false},
        {"b", PortNode(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(schedule.Moved(QString::fromUtf8(c.port), c.node), c.moved) << c.port << " " << c.node.inode;

    // Its mode set after it was met: the node it opened on is the port's,
    // what it showed kept.
    schedule.Lost(a, true, 0);
    schedule.OpenedOn(a, Node(3));
    EXPECT_FALSE(schedule.Moved(a, Node(3)));
    EXPECT_TRUE(schedule.Moved(a, Node(1)));
    EXPECT_TRUE(schedule.HistoryOf(a).out);
    EXPECT_EQ(schedule.Failures(a), 1);
    schedule.OpenedOn(QStringLiteral("b"), Node(3));
    EXPECT_EQ(schedule.Size(), 1) << "a port not met stays unknown";
    schedule.Taken(a, 0);

    // Unplugged, nothing of its history stays: a loss before it ran, then a
    // probe that takes it, is no converter taken again. Until a search
    // meets the port, a node there anew is a plug-in to search for.
    schedule.Lost(a, false, 0);
    ASSERT_TRUE(schedule.HistoryOf(a).out);
    EXPECT_TRUE(schedule.UnpluggedPorts().isEmpty());
    schedule.Unplugged(a, Node(2));
    EXPECT_FALSE(schedule.HistoryOf(a).out);
    EXPECT_EQ(schedule.HistoryOf(a).loss, ProbeVerdict::Loss::None);
    EXPECT_EQ(schedule.Failures(a), 0);
    EXPECT_FALSE(schedule.Moved(a, Node(2)));
    EXPECT_EQ(schedule.UnpluggedPorts(), QStringList{a});
    schedule.Meet(a, Node(2));
    EXPECT_TRUE(schedule.UnpluggedPorts().isEmpty()) << "met";
    schedule.Unplugged(a, PortNode());
    EXPECT_EQ(schedule.UnpluggedPorts(), QStringList{a}) << "no node there yet";
    EXPECT_EQ(schedule.NextDueIn(0), 0);
    schedule.KeepOnly({});
    EXPECT_EQ(schedule.Size(), 0) << "its path gone from the machine";
}

// Waiting for the description files is said once per state of the files:
// again only when they changed and the converter still cannot run.
TEST(ProbeScheduleTest, WaitingForTheBoxIsNewOncePerStateOfTheFiles)
{
    ProbeSchedule schedule;
    const QString a = QStringLiteral("a"), b = QStringLiteral("b");
    EXPECT_FALSE(schedule.AnyWaitsForBox());
    EXPECT_TRUE(schedule.WaitsForBox(a, 7));
    EXPECT_FALSE(schedule.WaitsForBox(a, 7)) << "tried again by a hot-plug scan";
    EXPECT_TRUE(schedule.WaitsForBox(b, 7));
    EXPECT_TRUE(schedule.AnyWaitsForBox());
    EXPECT_TRUE(schedule.WaitsForBox(a, 8));
    schedule.BoxChanged(8);
    EXPECT_FALSE(schedule.IsDue(a, 0));
    EXPECT_TRUE(schedule.IsDue(b, 0));
    schedule.Taken(a, 0);
    EXPECT_FALSE(schedule.AnyWaitsForBox());
    schedule.BoxChanged(9);
    EXPECT_FALSE(schedule.IsDue(a, 0)) << "held";
    EXPECT_TRUE(schedule.WaitsForBox(b, 9));
    schedule.Failed(b, ProbeSchedule::Failure::NoAnswer, 0);
    EXPECT_FALSE(schedule.AnyWaitsForBox()) << "a failure ends the wait";
}

// A converter without a wrapper is new to say once per port node: again
// only after the port failed, held another converter or waited for the
// files, or its node was made anew.
TEST(ProbeScheduleTest, IdentifiedWithoutAWrapperIsNewOncePerNode)
{
    ProbeSchedule schedule;
    const QString a = QStringLiteral("a");
    schedule.Meet(a, Node(1));
    EXPECT_TRUE(schedule.Identified(a));
    EXPECT_FALSE(schedule.Identified(a)) << "tried again by a hot-plug scan";
    schedule.Meet(a, Node(1));
    EXPECT_FALSE(schedule.Identified(a)) << "the same node";
    schedule.Failed(a, ProbeSchedule::Failure::NoModuleInfo, 0);
    EXPECT_TRUE(schedule.Identified(a));
    schedule.Taken(a, 0);
    EXPECT_TRUE(schedule.Identified(a));
    schedule.WaitsForBox(a, 1);
    EXPECT_TRUE(schedule.Identified(a));
    schedule.Meet(a, Node(2));
    EXPECT_TRUE(schedule.Identified(a));
}

}
