// The debug lines a panel's drag writes, through the store connection as
// the daemon takes a client's sets: a line that comes with a read of the
// converter comes once per read the converter answers, however the sets
// were grouped into runs, and a run applied in memory adds none for the
// reads it replays; a refused module name is said once per write the
// converter refuses, and every set of it counted given up at warning.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTimer>

#include "changedelivery.h"
#include "lossline.h"
#include "messagelog.h"
#include "wrapperrig.h"

using namespace roiscaler;
using tovik::test::MessageLog;

namespace {

const int kConfigId = 2;
const int kReadConfig = 0x8C;
const int kWriteName = 0x98;
const QString kNameLine = " UpdateHestraInfoTab name";

int Count(const std::vector<convsim::LogEntry>& entries, int code)
{
    int n = 0;
    for (const convsim::LogEntry& e : entries)
        n += e.code == code ? 1 : 0;
    return n;
}

// The wrapper bound to the store with a free input region of 640 x 360
// at (100, 50), the first rereads and the format watch's record done.
void Start(WrapperRig& rig)
{
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.Bind(kConfigId));
    ASSERT_TRUE(rig.ClientSet(rig.Id(Param::CfgInMode), 1u));
    ASSERT_TRUE(rig.ClientSet(rig.Id(Param::CfgInW), 640u));
    ASSERT_TRUE(rig.ClientSet(rig.Id(Param::CfgInH), 360u));
    ASSERT_TRUE(rig.ClientSet(rig.Id(Param::CfgInX), 100u));
    ASSERT_TRUE(rig.ClientSet(rig.Id(Param::CfgInY), 50u));
    ASSERT_TRUE(WaitFor([&] {
        return rig.Connection().Delivery()->Waiting() == 0 && rig.MemoryField(RoiField::_inputHStartOffset) == 100 &&
               rig.MemoryField(RoiField::_inputVStartOffset) == 50;
    }));
    rig.Poll();
    rig.Poll();
}

// Groups of steps of a region dragged on a diagonal, each group set
// through the store before the wrapper takes any (so that it comes as a
// run of its X and Y), until the converter holds the group's last step.
int Drag(WrapperRig& rig, const std::vector<int>& groups)
{
    int step = 0;
    for (int size : groups) {
        for (int i = 0; i < size; ++i, ++step) {
            EXPECT_TRUE(rig.ClientSet(rig.Id(Param::CfgInX), 101u + unsigned(step)));
            EXPECT_TRUE(rig.ClientSet(rig.Id(Param::CfgInY), 51u + unsigned(step)));
        }
        const int x = 100 + step, y = 50 + step;
        EXPECT_TRUE(WaitFor([&] {
            return rig.Connection().Delivery()->Waiting() == 0 && rig.MemoryField(RoiField::_inputHStartOffset) == x &&
                   rig.MemoryField(RoiField::_inputVStartOffset) == y;
        })) << "step " << step;
    }
    return 2 * step;
}

class RoiWrapperJournal : public ::testing::TestWithParam<int> {};

// A drag of 40 steps (80 sets) in runs of 1 to 8 steps, then the
// configuration timer's rewrite and reread: the Hestra names its module
// once per configuration read the converter answered; no model writes any
// other line.
TEST_P(RoiWrapperJournal, ADragWritesALinePerReadTheConverterAnswers)
{
    WrapperRig rig(GetParam());
    ASSERT_NO_FATAL_FAILURE(Start(rig));
    MessageLog log;
    const uint64_t mark = rig.Mark();
    const int sets = Drag(rig, {1, 2, 3, 8, 1, 5, 4, 1, 7, 8});
    rig.W().ConfigTimer()->stop();
    rig.W().UpdateConfig();

    const std::vector<convsim::LogEntry> traffic = rig.Since(mark);
    const int reads = Count(traffic, kReadConfig);
    const QStringList lines = log.Lines(QtDebugMsg);
    const int named = lines.filter(kNameLine).size();
    ASSERT_GT(reads, 0);
    EXPECT_LT(reads, sets) << "runs of several sets";
    EXPECT_EQ(named, rig.Model().logsInfoTab ? reads : 0) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.size(), named) << lines.join('\n').toStdString();
    for (const QString& line : lines)
        EXPECT_EQ(line, kNameLine + " \"" + rig.S(Param::ModuleName) + "\"");
}

// The output format set: the readback of the block held that follows it
// says nothing; the configuration read after it does.
TEST_P(RoiWrapperJournal, AnOutputFormatSetIsNamedForItsReadOnly)
{
    WrapperRig rig(GetParam());
    ASSERT_NO_FATAL_FAILURE(Start(rig));
    MessageLog log;
    const uint64_t mark = rig.Mark();
    ASSERT_TRUE(rig.ClientSet(rig.Id(Param::OutRoiFormat), 2u));
    ASSERT_TRUE(WaitFor([&] { return Count(rig.Since(mark), kReadConfig) == 1; }));
    Spin(20);
    EXPECT_EQ(log.Lines(QtDebugMsg).filter(kNameLine).size(), rig.Model().logsInfoTab ? 1 : 0)
        << log.Lines().join('\n').toStdString();
}

// Names the converter refuses, typed as a panel sends them, in runs: the
// Hestra says each refused write once; the name's sets fold, so the
// converter gets at most one write per run, and each of them is counted
// given up.
TEST_P(RoiWrapperJournal, ARefusedNameIsSaidOncePerWrite)
{
    WrapperRig rig(GetParam());
    ASSERT_NO_FATAL_FAILURE(Start(rig));
    convsim::Fault refuse;
    refuse.kind = convsim::Fault::Kind::ErrorStatus;
    refuse.code = kWriteName;
    refuse.times = 1000;
    rig.Sim().AddFault(refuse);
    // What an earlier case left held goes out before this case's log.
    LossLine::SayAllHeld();
    MessageLog log;
    const uint64_t mark = rig.Mark();
    const QString typed = "studio";
    int at = 0;
    for (int group : {1, 3, 2}) {
        for (int i = 0; i < group; ++i, ++at)
            ASSERT_TRUE(rig.ClientSet(rig.Id(Param::ModuleName), typed.left(at % typed.size() + 1)));
        ASSERT_TRUE(WaitFor([&] { return rig.Connection().Delivery()->Waiting() == 0; }));
        Spin(20);
    }
    const int writes = Count(rig.Since(mark), kWriteName);
    ASSERT_GT(writes, 0);
    EXPECT_LE(writes, 6);
    EXPECT_EQ(log.Lines(QtDebugMsg).filter("SetModuleName failed-result:").size(),
              rig.Model().logsModuleNameFailure ? writes : 0)
        << log.Lines().join('\n').toStdString();
    LossLine::SayAllHeld();
    EXPECT_EQ(GivenUpIn(log, kConfigId, LossCause::ModuleNameRefused), at) << log.Lines().join('\n').toStdString();
    EXPECT_EQ(log.Count("acknowledged changes given up"), log.Count("the converter refused the new module name"));
}

// One rename refused: one line at warning counts it, beside the debug line.
TEST_P(RoiWrapperJournal, ARefusedRenameIsCountedAtWarning)
{
    WrapperRig rig(GetParam());
    ASSERT_NO_FATAL_FAILURE(Start(rig));
    convsim::Fault refuse;
    refuse.kind = convsim::Fault::Kind::ErrorStatus;
    refuse.code = kWriteName;
    refuse.times = 1;
    rig.Sim().AddFault(refuse);
    LossLine::SayAllHeld();
    MessageLog log;
    const uint64_t mark = rig.Mark();
    ASSERT_TRUE(rig.ClientSet(rig.Id(Param::ModuleName), QString("studio")));
    ASSERT_TRUE(WaitFor([&] { return Count(rig.Since(mark), kWriteName) == 1; }));
    ASSERT_TRUE(WaitFor([&] {
        LossLine::SayAllHeld();
        return GivenUpIn(log, kConfigId, LossCause::ModuleNameRefused) > 0;
    }));
    EXPECT_EQ(log.Lines(QtWarningMsg).filter("acknowledged changes given up").size(), 1);
    EXPECT_EQ(GivenUpIn(log, kConfigId, LossCause::ModuleNameRefused), 1);
    EXPECT_EQ(log.Lines(QtDebugMsg).filter("SetModuleName failed-result: -11").size(),
              rig.Model().logsModuleNameFailure ? 1 : 0)
        << log.Lines().join('\n').toStdString();
    EXPECT_FALSE(rig.W().HasCommError());
}

INSTANTIATE_TEST_SUITE_P(Models, RoiWrapperJournal, ::testing::ValuesIn(kScalerTypes),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(ModelName(info.param)); });

} // namespace
