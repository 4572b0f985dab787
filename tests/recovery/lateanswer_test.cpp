// A converter whose answer begins past its bound (1 s) is taken for what it
// gave: its late answer is read and dropped, so that the command after it
// gets its own; a ROI scaler late on a read it can do without (the status
// mirror after each configuration read, the firmware version) is kept, one
// late on every command is kept or let go under its cause ("answers N ms
// late"), never as silent or lost; and one that answers just inside the
// bound and refuses its writes is kept and says so. Whatever it did is said once, at warning level: its
// probes repeat it at debug level.
//
// A good Hestra (config 1) and the faulty Mardex (config 2), the faults
// told once both are taken; then sets on the Mardex's config, each of which
// writes the converter and reads its configuration back.
#include <gtest/gtest.h>

#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "casebound.h"
#include "childprocess.h"
#include "converterclient.h"
#include "portvanerig.h"
#include "protocol/ccommprotocol.h"
#include "scalerdelays.h"
#include "simlog.h"

namespace {

using tovik::test::CaseLeftMs;
using tovik::test::CountOf;
using tovik::test::PortvaneRig;
using tovik::test::WaitUntil;

const int kHestraType = 5;
const int kMardexType = 14;
const char kMardexModel[] = "15";
// Register reads a converter kept answers while it is watched after its
// fault: a converter just inside the bound was let go after about ten of
// them when its late answers were taken for silence.
const size_t kServedReads = 16;

enum class Fate {
    Kept,        // its slot stays, its sets reach it
    KeptOrLetGo, // either, under its cause
    LetGo,       // let go once, and left out while it answers so
};

struct Row {
    const char* name;
    std::vector<std::string> faults;
    Fate fate;
    // What the converter did, as its line says it (a part), said once at
    // warning level; null when it may not come (just inside the bound).
    const char* line;
    // It takes no configuration write: its sets never reach it.
    bool refusesWrites = false;
};

// The late line, whichever command and however late.
const char kLateLine[] = " ms late, past the 1000 ms bound; taken as not answering";

// The lines that give up config 2's sets as those of a converter that
// answers late, however late.
int LateLosses(const std::string& log)
{
    const std::regex line("\"Config 2: [0-9]+ acknowledged changes given up: the converter answers [0-9]+ ms late, "
                          "past the 1000 ms bound, and was let go\"");
    return int(std::distance(std::sregex_iterator(log.begin(), log.end(), line), std::sregex_iterator()));
}

const Row kRows[] = {
    {"TheStatusMirrorReadLate", {"delay,code=0x9e,addr=44,ms=1150"}, Fate::Kept, kLateLine},
    {"TheFirmwareVersionReadLate", {"delay,code=0x9e,addr=1,ms=1150"}, Fate::Kept, kLateLine},
    {"EveryAnswerJustInsideTheBound", {"delay,ms=990"}, Fate::KeptOrLetGo, nullptr},
    {"EveryAnswerJustPastTheBound", {"delay,ms=1500"}, Fate::LetGo, kLateLine},
    {"JustInsideTheBoundAndRefusingItsWrites", {"delay,ms=990", "error,code=0x8b"}, Fate::Kept,
     "refuses its configuration writes (error status 0x01)", true},
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

class LateAnswerTest : public ::testing::TestWithParam<Row> {
protected:
    // The register reads (status, mirrors, firmware version) the converter
    // answered so far.
    size_t Reads()
    {
        size_t reads = 0;
        for (const tovik::test::SimCommand& c : tovik::test::SimCommands(_rig.Converter("late")->Output()))
            reads += c.code == 0x9E;
        return reads;
    }
    int Held() { return tovik::test::DelaysOf(tovik::test::DumpAt(_rig.Converter("late")->Output(), "config 0/0: ")).h; }
    std::string Log() const { return _rig.DaemonLog(); }
    bool LetGo() const { return CountOf(Log(), "(configid 2) left\"") > 0; }

    PortvaneRig _rig{"tovik-late"};
};

TEST_P(LateAnswerTest, ItsLinesNameWhatItGave)
{
    const Row& row = GetParam();
    ASSERT_TRUE(_rig.StartStore());
    ASSERT_TRUE(_rig.Plug("good", kHestraType));
    ASSERT_TRUE(_rig.Plug("late", kMardexType, {"--wire-time", "--dump", "-v"}));
    ASSERT_TRUE(_rig.StartDaemon(std::string(), true));
    ASSERT_TRUE(_rig.WaitForDeviceCount(2, CaseLeftMs())) << Log();
    const std::string link = _rig.Link("late");
    ConverterClient delay("eParamID_GenHDelay", 15, 2);
    ASSERT_TRUE(delay.Ok());
    const size_t before = Reads();
    for (const std::string& fault : row.faults)
        ASSERT_TRUE(_rig.Tell("late", "fault " + fault));

    // A set: a write and a read of the configuration (its status mirror
    // and the firmware version read with it).
    int last = -1;
    if (delay.Set(300).empty())
        last = 300;
    if (row.line)
        ASSERT_TRUE(WaitUntil([&] { return CountOf(Log(), row.line) > 0; }, CaseLeftMs())) << Log();

    switch (row.fate) {
    case Fate::Kept:
        ASSERT_GE(last, 0);
        // It was never let go, and a set after the late answer reaches it:
        // the commands after that answer got their own.
        ASSERT_EQ(delay.Set(400), "");
        last = 400;
        if (!row.refusesWrites)
            EXPECT_TRUE(WaitUntil([&] { return Held() == last; }, CaseLeftMs())) << Held() << " for " << last << "\n"
                                                                                 << Log();
        EXPECT_FALSE(LetGo()) << Log();
        break;
    case Fate::KeptOrLetGo:
        EXPECT_TRUE(WaitUntil([&] { return Held() == last || LetGo(); }, CaseLeftMs())) << Log();
        break;
    case Fate::LetGo:
        ASSERT_TRUE(WaitUntil([&] { return LetGo(); }, CaseLeftMs())) << Log();
        // Probed again and again meanwhile, each probe late as before.
        EXPECT_TRUE(WaitUntil([&] { return CountOf(Log(), "Fatal Connect result: -1") >= 3; }, CaseLeftMs())) << Log();
        EXPECT_EQ(CountOf(Log(), "The converter on " + link + " is left out (it answers "), 1) << Log();
        EXPECT_EQ(_rig.Box()["eParamID_DeviceCount"], "1");
        break;
    }

    // Watched for a while more: kServedReads further register reads, or
    // its probes once it was let go.
    EXPECT_TRUE(
        WaitUntil([&] { return Reads() >= before + kServedReads || CountOf(Log(), "Fatal Connect result: -1") >= 3; },
                  CaseLeftMs()))
        << Log();

    const std::string log = Log();
    if (row.line)
        EXPECT_EQ(CountOf(log, row.line), 1) << log;
    // Never taken for silent, lost or unusable; the good one untouched.
    EXPECT_EQ(CountOf(log, "stopped answering"), 0) << log;
    EXPECT_EQ(CountOf(log, "unplugged, or its link failed"), 0) << log;
    EXPECT_EQ(CountOf(log, "no usable answer"), 0) << log;
    EXPECT_EQ(CountOf(log, "(configid 1) left"), 0) << log;
    EXPECT_EQ(CountOf(log, "\"Config 1: "), 0) << log;
    if (LetGo()) {
        EXPECT_EQ(CountOf(log, "The converter on " + link + " is left out (it answers "), 1) << log;
        EXPECT_EQ(CountOf(log, "\"Config 2: "), LateLosses(log)) << log;
        // Its probes say what is known at debug level: at warning once.
        EXPECT_LE(CountOf(log, "<4>ReadProtocolVersion failed"), 1) << log;
        EXPECT_LE(CountOf(log, "<4>\"Fatal Connect result"), 1) << log;
        EXPECT_LE(CountOf(log, "<4>Wanted 4 bytes"), 2) << log;
    }
    EXPECT_TRUE(_rig.Daemon().Running());
}

INSTANTIATE_TEST_SUITE_P(Rows, LateAnswerTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
