// A converter that answers every command correctly but slowly, or busy,
// or in trickling bytes, holds only itself: beside it a neighbour dragged
// at 30 sets a second stays within kNeighbourLagMs of its last set, a
// converter plugged meanwhile gets its slot, and at a stop every
// converter's sets are counted under its own cause. What becomes of the
// slow one is said once, in its own line: it is kept and served at its
// pace (its sets reach it, late), or let go once and not taken back while
// its answers stay unusable (config 0 changes once). At a start, one that
// answers its identification slowly keeps its port's place among the
// slots; only one that does not answer usefully is passed.
//
// Three Hestras: h1 and h2 are good, h0 (the third port) faults as the row
// says, from when it is taken or from its plug. A Pendro is plugged in on
// the fourth port while the neighbour is dragged. Each is found by its
// serial number, as a script finds a converter; a converter a loaded
// machine kept from answering its first probe in time is left out, and
// taken again.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "boxwatch.h"
#include "casebound.h"
#include "childprocess.h"
#include "converterclient.h"
#include "devicewrapper.h"
#include "drag.h"
#include "portvanerig.h"
#include "protocol/ccommprotocol.h"
#include "scalerdelays.h"
#include "simlog.h"
#include "stopsequence.h"

namespace {

using tovik::test::CaseLeftMs;
using tovik::test::CountOf;
using tovik::test::GivenUpCounts;
using tovik::test::PortvaneRig;
using tovik::test::SlotLeftLine;
using tovik::test::StopAsSystemdWould;
using tovik::test::WaitUntil;
using Clock = std::chrono::steady_clock;

const int kHestraType = 5;
const int kPendroType = 18;

// A neighbour's own work ahead of the drag's last set: at most its status
// poll and the run before that set's, each far within one status period;
// the rest is room for a loaded machine. Another converter's waits cost it
// nothing.
const int kNeighbourLagMs = 2 * DeviceWrapper::kStatusPeriodMs + 500;

// What becomes of the faulty converter.
enum class Fate {
    Kept,  // served at its pace: its slot stays, its sets reach it
    LetGo, // let go once, with its line; not taken back meanwhile
};

struct Row {
    const char* name;
    std::vector<std::string> faults;
    // The faults hold from its plug (else from when it was taken).
    bool fromPlug;
    Fate fate;
    // Its own line (a part of it), when it is let go for what it answered.
    const char* line;
    // Why its sets are given up once it is let go, as the loss line says.
    const char* cause;
    // Why it is left out, as its left-out line says, when it is let go.
    const char* leftOut;
};

const char kTrickle[] = "too slowly (its answer trickles in";
const char kSlowCause[] = "the converter's answers trickled in too slowly to be used and it was let go";
const char kSilentCause[] = "the converter stopped answering and was let go";
const char kSlowOut[] = "its answers trickle in too slowly to be used";
const char kLostOut[] = "lost after it ran";

const Row kRows[] = {
    {"BusyBeforeEveryAnswer", {"busy,count=18,gap=50"}, false, Fate::Kept, nullptr, nullptr, nullptr},
    {"EveryAnswerLate", {"delay,ms=400"}, false, Fate::Kept, nullptr, nullptr, nullptr},
    {"Bytes100msApart", {"split,gap=100"}, false, Fate::LetGo, kTrickle, kSlowCause, kSlowOut},
    {"SlowAndSilentAlternating", {"delay,ms=400", "silence,every=20"}, false, Fate::LetGo, nullptr, kSilentCause,
     kLostOut},
    {"BusyBeforeEachConfigurationWrite", {"busy,code=0x8b,count=40,gap=50"}, false, Fate::Kept, nullptr, nullptr,
     nullptr},
    {"BusyAtEachIdentificationRead", {"busy,code=0x80:0x81:0x9b:0x95:0x99:0x83:0x97:0x84,count=40,gap=50"}, true,
     Fate::Kept, nullptr, nullptr, nullptr},
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

std::vector<std::string> FaultOptions(const std::vector<std::string>& faults)
{
    std::vector<std::string> options;
    for (const std::string& fault : faults) {
        options.push_back("--fault");
        options.push_back(fault);
    }
    return options;
}

// The start of a line that gives up acknowledged changes of config id.
std::string GivenUpLine(int configId)
{
    return "\"Config " + std::to_string(configId) + ": ";
}

// A converter the rig plugged says nothing of itself but that it was left
// out and taken again, as often each (a probe a loaded machine kept from
// its answers).
void ExpectOnlyTakenAgain(PortvaneRig& rig, const std::string& log, const std::string& name)
{
    const std::string on = "The converter on " + rig.Link(name) + " ";
    EXPECT_EQ(CountOf(log, on + "is left out"), CountOf(log, on + "is taken again")) << name << "\n" << log;
    EXPECT_EQ(CountOf(log, on), 2 * CountOf(log, on + "is left out")) << name << "\n" << log;
}

class SlowConverterTest : public ::testing::TestWithParam<Row> {
protected:
    // h1, h2 and h0 in slots (h0 may come later, when its faults hold from
    // its plug), the Pendro's port listed but empty.
    void Start()
    {
        const Row& row = GetParam();
        ASSERT_TRUE(_rig.StartStore());
        ASSERT_TRUE(_rig.Plug("h1", kHestraType, {"--dump"}));
        ASSERT_TRUE(_rig.Plug("h2", kHestraType, {"--dump"}));
        std::vector<std::string> h0 = {"-v", "--dump"};
        if (row.fromPlug)
            for (const std::string& option : FaultOptions(row.faults))
                h0.push_back(option);
        ASSERT_TRUE(_rig.Plug("h0", kHestraType, h0));
        _rig.Attach("pendro");
        _slots.reset(new BoxWatch({1, 2, 3, 4}));
        ASSERT_TRUE(_slots->Ok());
        ASSERT_TRUE(_rig.StartDaemon());
        ASSERT_TRUE(_rig.WaitForDeviceCount(row.fromPlug ? 2 : 3, CaseLeftMs())) << _rig.DaemonLog();
        // Their slots are found before h0's faults may have it let go.
        ASSERT_GT(SlotOf("h1"), 0);
        ASSERT_GT(SlotOf("h2"), 0);
        if (!row.fromPlug) {
            ASSERT_GT(SlotOf("h0"), 0);
            for (const std::string& fault : row.faults)
                ASSERT_TRUE(_rig.Tell("h0", "fault " + fault));
        }
    }

    // The slot of the named converter, once it has one: the first found,
    // kept after it is let go.
    int SlotOf(const std::string& name)
    {
        int& slot = _slotOf[name];
        if (slot == 0)
            EXPECT_TRUE(WaitUntil([&] { return (slot = _rig.SlotOf(name)) > 0; }, CaseLeftMs()))
                << name << " in no slot\n" << _rig.DaemonLog();
        return slot;
    }

    int Held(const std::string& name)
    {
        return tovik::test::DelaysOf(tovik::test::DumpAt(_rig.Converter(name)->Output(), "config 0/0: ")).h;
    }

    // Sets of the converter in the slot at 30 a second for ms; the last
    // value set, and when.
    static int Drag(ConverterClient& client, int ms, int from, Clock::time_point& lastAt)
    {
        int last = -1;
        tovik::test::Drag(ms / tovik::test::kDragPauseMs, [&](int i) {
            last = from + i;
            EXPECT_EQ(client.Set(last), "") << i;
            lastAt = Clock::now();
            return true;
        });
        return last;
    }

    static long long MsSince(Clock::time_point at)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - at).count();
    }

    // The faulty converter's own line and its going, once; the others'
    // none but what a loaded machine gives them.
    void ExpectItsOwnLines(const std::string& log)
    {
        const Row& row = GetParam();
        const std::string link = _rig.Link("h0");
        const int letGo = row.fate == Fate::LetGo ? 1 : 0;
        EXPECT_EQ(CountOf(log, "The converter on " + link + " is left out ("), letGo) << log;
        if (row.leftOut)
            EXPECT_EQ(CountOf(log, "The converter on " + link + " is left out (" + row.leftOut + ")"), 1) << log;
        if (row.line)
            EXPECT_EQ(CountOf(log, "The converter on " + link + " answered"), 1) << log;
        EXPECT_EQ(CountOf(log, "taken as not answering"), row.line ? 1 : 0) << log;
        for (const std::string& other : {"h1", "h2"})
            ExpectOnlyTakenAgain(_rig, log, other);
        EXPECT_EQ(CountOf(log, "unplugged, or its link failed"), 0) << log;
    }

    PortvaneRig _rig{"tovik-slow"};
    std::unique_ptr<BoxWatch> _slots;
    std::map<std::string, int> _slotOf;
};

// A drag on the neighbour while the faulty converter does what the row
// says, and a Pendro plugged in meanwhile.
TEST_P(SlowConverterTest, ANeighbourDraggedAndAConverterPluggedMeanwhileAreNotHeld)
{
    const Row& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start());
    const int h1 = SlotOf("h1"), h2 = SlotOf("h2");
    ConverterClient neighbour("eParamID_GenHDelay", 6, h1);
    ASSERT_TRUE(neighbour.Ok());
    // The faulty one's own sets, while it is still in its slot.
    const int h0 = row.fromPlug ? 0 : SlotOf("h0");
    int faultyLast = -1;
    if (!row.fromPlug) {
        ConverterClient faulty("eParamID_GenHDelay", 6, h0);
        ASSERT_TRUE(faulty.Ok());
        for (int i = 0; i < 10; ++i)
            if (faulty.Set(400 + i).empty())
                faultyLast = 400 + i;
    }

    // Three seconds of a drag; the Pendro comes in its middle.
    Clock::time_point lastAt;
    int last = Drag(neighbour, 1500, 200, lastAt);
    ASSERT_TRUE(_rig.Plug("pendro", kPendroType));
    const Clock::time_point plugged = Clock::now();
    last = Drag(neighbour, 1500, last + 1, lastAt);

    EXPECT_TRUE(WaitUntil([&] { return Held("h1") == last; }, CaseLeftMs()))
        << Held("h1") << " for " << last << "\n" << _rig.DaemonLog() << "\nh1:\n" << _rig.Converter("h1")->Output();
    const long long lag = MsSince(lastAt);
    std::printf("the neighbour's converter held the drag's last set %lld ms after it\n", lag);
    EXPECT_LE(lag, kNeighbourLagMs) << "the neighbour's converter behind the drag's last set";
    // Its identification and bring-up are the box's work, which nothing
    // bounds on a loaded machine: its slot comes, held by no other probe
    // (the device factory's tests show that on a bring-up held at will).
    EXPECT_GT(SlotOf("pendro"), 0);
    std::printf("the Pendro's slot %lld ms after its plug\n", MsSince(plugged));

    if (row.fate == Fate::Kept) {
        // Its slot is kept; its sets reach it, at its pace.
        EXPECT_TRUE(WaitUntil([&] { return _slots->Adds(6) == 3; }, CaseLeftMs())) << _rig.DaemonLog();
        if (faultyLast >= 0)
            EXPECT_TRUE(WaitUntil([&] { return Held("h0") == faultyLast; }, CaseLeftMs()))
                << Held("h0") << " for " << faultyLast;
    } else {
        // Let go once.
        EXPECT_TRUE(WaitUntil([&] { return CountOf(_rig.DaemonLog(), SlotLeftLine(h0)) == 1; }, CaseLeftMs()))
            << _rig.DaemonLog();
    }
    const std::string log = _rig.DaemonLog();
    ExpectItsOwnLines(log);
    EXPECT_EQ(CountOf(log, GivenUpLine(h1)), 0) << log;
    EXPECT_EQ(CountOf(log, GivenUpLine(h2)), 0) << log;
    // What of its own was given up, under its cause.
    if (row.cause)
        EXPECT_EQ(CountOf(log, GivenUpLine(h0)), int(GivenUpCounts(log, h0, row.cause).size())) << log;
    // Config 0 changed once at most for it: each Hestra shown once.
    EXPECT_EQ(_slots->Adds(6), 3) << log;
    EXPECT_TRUE(_rig.Daemon().Running());
}

// All three dragged, then the stop (once the faulty one was let go, where
// it is): the good ones' sets all reach them, the faulty one's are counted
// under its own cause (or the stop's, where it is served at its pace),
// within the stop's bound.
TEST_P(SlowConverterTest, AStopCountsEachConvertersSetsUnderItsOwnCause)
{
    const Row& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start());
    if (row.fromPlug)
        ASSERT_TRUE(_rig.WaitForDeviceCount(3, CaseLeftMs())) << _rig.DaemonLog();
    const int s1 = SlotOf("h1"), s2 = SlotOf("h2"), s0 = SlotOf("h0");
    ConverterClient h1("eParamID_GenHDelay", 6, s1);
    ConverterClient h2("eParamID_GenHDelay", 6, s2);
    ConverterClient h0("eParamID_GenHDelay", 6, s0);
    ASSERT_TRUE(h1.Ok());
    ASSERT_TRUE(h2.Ok());
    ASSERT_TRUE(h0.Ok());
    int last = -1;
    tovik::test::Drag(60, [&](int i) {
        last = 200 + i;
        EXPECT_EQ(h1.Set(last), "") << i;
        EXPECT_EQ(h2.Set(last), "") << i;
        // Refused once it is let go: its config is gone.
        h0.Set(500 + i);
        return true;
    });
    // One let go is let go before the stop, as long into its fault.
    if (row.fate == Fate::LetGo)
        ASSERT_TRUE(WaitUntil([&] { return CountOf(_rig.DaemonLog(), SlotLeftLine(s0)) == 1; }, CaseLeftMs()))
            << _rig.DaemonLog();
    const Clock::time_point stopped = Clock::now();
    ASSERT_EQ(StopAsSystemdWould(_rig.Daemon()), 0) << _rig.DaemonLog();
    std::printf("stopped %lld ms after the signal\n", MsSince(stopped));
    EXPECT_LE(MsSince(stopped), StopSequence::kBoundMs);
    const std::string log = _rig.DaemonLog();
    EXPECT_EQ(CountOf(log, GivenUpLine(s1)), 0) << log;
    EXPECT_EQ(CountOf(log, GivenUpLine(s2)), 0) << log;
    EXPECT_EQ(Held("h1"), last);
    EXPECT_EQ(Held("h2"), last);
    // Whatever of its own was given up, under its cause.
    const char* cause = row.fate == Fate::LetGo ? row.cause : "Portvane let the converter go before they reached it";
    EXPECT_EQ(CountOf(log, GivenUpLine(s0)), int(GivenUpCounts(log, s0, cause).size())) << log;
    EXPECT_EQ(CountOf(log, "unplugged, or its link failed"), 0) << log;
}

INSTANTIATE_TEST_SUITE_P(Rows, SlowConverterTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// What the first port's converter does at the start, the three after it
// answering well: a converter that answers its identification keeps its
// port's place however long it takes; one silent, or busy or trickling past
// the bounds of an answer, is passed and the next ones take its place.
struct FirstPortRow {
    const char* name;
    std::vector<std::string> faults;
    bool keepsItsPlace;
};

const FirstPortRow kFirstPortRows[] = {
    {"EveryAnswerLate", {"delay,ms=400"}, true},
    {"BusyBeforeEveryAnswer", {"busy,count=10,gap=50"}, true},
    {"Silent", {"silence"}, false},
    {"BusyPastTheBound", {"busy,code=0x80,count=600,gap=50"}, false},
};

void PrintTo(const FirstPortRow& row, std::ostream* os)
{
    *os << row.name;
}

class StartOrderTest : public ::testing::TestWithParam<FirstPortRow> {};

TEST_P(StartOrderTest, AConverterThatAnswersKeepsItsPortsPlaceHoweverSlowly)
{
    const FirstPortRow& row = GetParam();
    PortvaneRig rig("tovik-startorder");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("first", kHestraType, FaultOptions(row.faults)));
    for (const char* name : {"second", "third", "fourth"})
        ASSERT_TRUE(rig.Plug(name, kHestraType));
    ASSERT_TRUE(rig.StartDaemon());
    ASSERT_TRUE(rig.WaitForDeviceCount(row.keepsItsPlace ? 4 : 3, CaseLeftMs())) << rig.DaemonLog();
    const std::map<std::string, std::string> box = rig.Box();
    const std::string log = rig.DaemonLog();
    const auto passed = [&](const std::string& name) {
        return CountOf(log, "The converter on " + rig.Link(name) + " is left out (") > 0;
    };
    if (!row.keepsItsPlace) {
        EXPECT_TRUE(passed("first")) << log;
        EXPECT_EQ(rig.SlotOf("first", box), 0) << log;
    }
    // In the order of their ports, but those passed: a loaded machine may
    // keep one from answering its first probe in time; it is left out and
    // taken again later, as the line says.
    int next = 1;
    for (const std::string& name : {"first", "second", "third", "fourth"}) {
        if (passed(name)) {
            if (row.keepsItsPlace || name != "first")
                ExpectOnlyTakenAgain(rig, log, name);
            continue;
        }
        ExpectOnlyTakenAgain(rig, log, name);
        EXPECT_EQ(rig.SlotOf(name, box), next) << name << "\n" << log;
        ++next;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, StartOrderTest, ::testing::ValuesIn(kFirstPortRows),
                         [](const ::testing::TestParamInfo<FirstPortRow>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
