/*
 * Tests ProbeWrapper, a test subclass of DeviceWrapper, in two ways: without a converter, and
 * against a simulated converter that answers on a pseudo-terminal. Without a link they check
 * status-bit extraction from the image, change runs, type codes, serial-number fallback and how an
 * unlinked engine answers. LinkedWrapperTest follows a fixed order of calls: Plug starts the
 * simulator and opens an engine, Wrap hands that engine to a fresh wrapper, and then the test
 * drives StartDevice, StatusTimer or PollStatus. ReadsSince and FailNextRead both key on
 * kReadImmediateCode, so the tests can count status reads and make chosen ones fail.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "applyalone.h"
#include "convsim/simulator.h"
#include "engine/ccmdengine.h"
#include "messagelog.h"
#include "myerrorreportif.h"
#include "platform/linif.h"
#include "serial/linserialif.h"
#include "signalcount.h"
#include "simrig.h"
#include "support/probewrapper.h"

namespace {

using tovik::test::SignalCount;

using tovik::test::MessageLog;
using tovik::test::SimRig;

// The command code that ReadsSince picks out of the simulator log and that FailNextRead makes
// fail, so both helpers agree on which requests are status reads.
const uint8_t kReadImmediateCode = 0x9E;

LinIF* Platform()
{
    // Made on first use and then kept, so every engine that Plug builds shares one platform
    // object.
    static LinIF* platform = new LinIF;
    return platform;
}

// One error report shared by every engine in the file.
MyErrorReportIF sErrors;

// An engine that was never connected to a converter.
CCmdEngine* OfflineEngine()
{
    // It has no port and no platform, so this engine never links; tests write its module record
    // directly instead.
    return new CCmdEngine(nullptr, &sErrors, nullptr, 0);
}

// The start address and byte count decoded from one logged read request.
struct ImmediateRead {
    uint32_t address;
    uint8_t count;
};

// A simulated converter on a pseudo-terminal and an engine identified on it.
class LinkedWrapperTest : public ::testing::Test {
protected:
    void Plug(int moduleType)
    {
        convsim::Personality p = convsim::Personality::ForType(moduleType);
        // Each byte gets its own value, 0xA0 plus its index (byte 3 is 0xA3), so the register
        // comparison in the polling test can tell bytes apart.
        for (size_t i = 0; i < p.statusImage.size(); ++i)
            p.statusImage[i] = uint8_t(0xA0 + i);
        _rig.reset(new SimRig(p));
        ASSERT_TRUE(_rig->Started());
        _sim = &_rig->Sim();
        ::setenv("PORTVANE_SERIAL_PORTS", _rig->PortList().c_str(), 1);

        // The environment variable set above limits enumeration to the rig's port list, so exactly
        // one port must be found, and index 0 is the simulator.
        LinSerialIF* port = new LinSerialIF;
        port->EnumeratePorts();
        ASSERT_EQ(port->GetPortCount(), 1);
        ASSERT_TRUE(port->Open(0));
        // Built on the open port with the shared error report and platform; it must open with an
        // empty name and report connected, because the identity tests rely on the module record
        // read here.
        _engine = new CCmdEngine(port, &sErrors, Platform(), 0);
        ASSERT_EQ(_engine->Open(QString()), 0);
        ASSERT_TRUE(_engine->IsConnected());
    }

    // The wrapper is released before the rig, so it goes while its simulator still exists; the
    // loop tests call this between cases so they can Plug again.
    void TearDown() override
    {
        _wrapper.reset();
        _rig.reset();
        ::unsetenv("PORTVANE_SERIAL_PORTS");
    }

    // The engine passes to the wrapper.
    ProbeWrapper* Wrap(CConfigBlockIF* block = nullptr)
    {
        // Replaces any earlier wrapper; _engine is cleared so the fixture no longer touches the
        // engine it gave away.
        _wrapper.reset(new ProbeWrapper(_engine, block));
        _engine = nullptr;
        return _wrapper.get();
    }

    // Walks the copied log from index from and keeps only read-immediate entries of at least 10
    // bytes; the address is big-endian in bytes 5 to 8 and the count is byte 9, so bytes 5 to 9 of
    // 00 00 00 20 20 give address 32 and count 32.
    std::vector<ImmediateRead> ReadsSince(size_t from) const
    {
        std::vector<ImmediateRead> reads;
        const std::vector<convsim::LogEntry> log = _sim->Log();
        for (size_t i = from; i < log.size(); ++i) {
            const convsim::Bytes& b = log[i].bytes;
            if (log[i].code != kReadImmediateCode || b.size() < 10)
                continue;
            reads.push_back({uint32_t(b[5]) << 24 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 8 | b[8], b[9]});
        }
        return reads;
    }

    // As the tests use it, nth 1 hits the next status read and 2 the one after that; times 1 makes
    // only that one read answer with an error status.
    void FailNextRead(unsigned nth)
    {
        convsim::Fault f;
        f.kind = convsim::Fault::Kind::ErrorStatus;
        f.code = kReadImmediateCode;
        f.nth = nth;
        f.times = 1;
        _sim->AddFault(f);
    }

    std::unique_ptr<SimRig> _rig;
    // Borrowed from _rig and valid only while _rig lives.
    convsim::Simulator* _sim = nullptr;
    // Held here only between Plug and Wrap.
    CCmdEngine* _engine = nullptr;
    std::unique_ptr<ProbeWrapper> _wrapper;
};

TEST(DeviceWrapperTest, StatusBits)
{
    // With no engine, image bytes that were never set read 0, as the case for index 1 shows.
    ProbeWrapper w(nullptr);
    w.SetImageByte(0, 0xB7);
    w.SetImageByte(43, 0x80);
    w.SetImageByte(53, 0x5C);
    w.SetImageByte(63, 0x3E);
    // The expected values are (byte & mask) >> shift: 0xB7 & 0xF0 is 0xB0, which shifts to 0x0B,
    // and 0x5C & 0x30 shifts by 4 to 1. An index past 63 or a shift of 8 or more gives 0.
    struct Case {
        UByte index, mask, shift, expected;
    } cases[] = {
        {63, 0xFF, 0, 0x3E}, {64, 0xFF, 0, 0}, {255, 0xFF, 0, 0}, {0, 0xF0, 4, 0x0B},
        {0, 0x0F, 0, 0x07},  {43, 0x80, 7, 1}, {53, 0x30, 4, 1},  {53, 0x40, 6, 1},
        {53, 0x80, 7, 0},    {0, 0xFF, 8, 0},  {0, 0xFF, 200, 0}, {1, 0xFF, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(w.GetStatusBits(c.index, c.mask, c.shift), c.expected)
            << int(c.index) << "/" << int(c.mask) << "/" << int(c.shift);
}

// A model that takes changes one at a time gets a run's changes in the
// run's order, each with its value and time, a repeated id as often as it
// comes; an empty run sets nothing. It always takes changes.
TEST(DeviceWrapperTest, ARunIsAppliedChangeByChangeInOrder)
{
    ProbeWrapper w(nullptr);
    EXPECT_TRUE(w.DeviceWrapper::TakesChanges());
    w.ApplyRun(ParamChanges());
    EXPECT_TRUE(w.params.isEmpty());
    // Id 7 appears twice to show duplicates are kept in place; the values mix uint, QString and a
    // QByteArray holding a zero byte.
    const ParamChanges run = {
        {7, QVariant(uint(1)), LumoTimeStamp(10, 1)},
        {3, QVariant(QString("x")), LumoTimeStamp(10, 2)},
        {7, QVariant(uint(2)), LumoTimeStamp(11, 0)},
        {9, QVariant(QByteArray("\x00\x01", 2)), LumoTimeStamp(12, 5)},
    };
    w.ApplyRun(run);
    ASSERT_EQ(w.params.size(), run.size());
    // Comparing by position checks order and duplicates together.
    for (int i = 0; i < run.size(); ++i) {
        EXPECT_EQ(w.params[i].first, run[i].id) << i;
        EXPECT_EQ(w.params[i].second, run[i].value) << i;
        EXPECT_EQ(w.times[i].seconds, run[i].when.seconds) << i;
        EXPECT_EQ(w.times[i].microseconds, run[i].when.microseconds) << i;
    }
}

// A change on its own is a run of one: it reaches the model once, through
// the one path of runs, and counts as reached like any run.
TEST(DeviceWrapperTest, AChangeOnItsOwnIsARunOfOne)
{
    ProbeWrapper w(nullptr);
    // Read first because the counter need not start at zero.
    const quint64 before = w.DeviceWrapper::ChangesReached();
    ApplyAlone(w, 7, QVariant(uint(3)), LumoTimeStamp(10, 1));
    // runs records the size of each run the model got, so one entry of 1 means exactly one pass.
    EXPECT_EQ(w.runs, QList<int>{1});
    ASSERT_EQ(w.params.size(), 1);
    EXPECT_EQ(w.params[0].first, 7u);
    EXPECT_EQ(w.params[0].second, QVariant(uint(3)));
    EXPECT_EQ(w.times[0].seconds, LumoTimeStamp(10, 1).seconds);
    EXPECT_EQ(w.DeviceWrapper::ChangesReached(), before + 1);
}

TEST(DeviceWrapperTest, TypeCodeOfEachModuleType)
{
    struct Case {
        int moduleType;
        quint32 code;
    } cases[] = {{1, 2}, {5, 6}, {14, 15}, {18, 19}, {19, 20}, {21, 22}, {0, 23}, {22, 23}, {33, 23}, {-1, 23}};
    for (const Case& c : cases)
        EXPECT_EQ(DeviceWrapper::TypeCodeForModuleType(c.moduleType), c.code) << c.moduleType;
}

// Members start in declaration order, so _engine exists before _wrapper is given it.
class OfflineIdentityTest : public ::testing::Test {
protected:
    CCmdEngine* _engine = OfflineEngine();
    ProbeWrapper _wrapper{_engine};
};

TEST_F(OfflineIdentityTest, TypeCodeFollowsTheModuleRecord)
{
    // The code is read from the module record on each call, so a change after construction shows
    // up: 5 gives 6, and 33 falls back to 23.
    _engine->GetModuleType()._moduleTypeID = 5;
    EXPECT_EQ(_wrapper.GetTypeCode(), 6u);
    _engine->GetModuleType()._moduleTypeID = 33;
    EXPECT_EQ(_wrapper.GetTypeCode(), 23u);
}

TEST_F(OfflineIdentityTest, MissingSerialNumbersAreMadeUpOnce)
{
    struct Case {
        const char* serial;
        bool madeUp;
    } cases[] = {{"0000000", true}, {"", true}, {"AAAAAAAA", true}, {"SIM05001", false},
                 {"AB", false},     {"00000001", false}, {"a", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        CCmdEngine* engine = OfflineEngine();
        engine->GetModuleType()._serialID = QString(c.serial);
        ProbeWrapper w(engine);
        const QString first = w.GetSerialNumber();
        // A second call must repeat the first, so a made-up number is stored rather than drawn
        // again.
        EXPECT_EQ(w.GetSerialNumber(), first);
        if (c.madeUp) {
            EXPECT_TRUE(first.startsWith("Sn")) << first.toStdString();
        } else {
            EXPECT_EQ(first, QString(c.serial));
        }
    }
}

TEST_F(OfflineIdentityTest, MadeUpSerialNumbersCountUp)
{
    // The numbering is shared across wrappers in the process, so only the step between two
    // wrappers is checked, not a fixed value.
    CCmdEngine* second = OfflineEngine();
    ProbeWrapper other(second);
    const QString a = _wrapper.GetSerialNumber();
    const QString b = other.GetSerialNumber();
    ASSERT_TRUE(a.startsWith("Sn") && b.startsWith("Sn"));
    EXPECT_EQ(b.mid(2).toInt(), a.mid(2).toInt() + 1);
    EXPECT_GE(a.mid(2).toInt(), 1);
    EXPECT_EQ(_wrapper.GetSerialNumber(), a);
}

TEST_F(OfflineIdentityTest, UnconnectedEngineAnswersUnknown)
{
    // A name is present in the record, yet the answer is still Unknown because the engine is not
    // connected.
    _engine->GetModuleType()._moduleName = "HESTRA";
    EXPECT_EQ(_wrapper.GetModuleName(), QString("Unknown"));
    EXPECT_EQ(_wrapper.GetFirmwareVersion(), QString("Unknown"));
    EXPECT_EQ(_wrapper.GetReleaseVersion(), QString("Unknown"));
    // Made just before the call so the stub's debug line is among what it sees.
    MessageLog messages;
    EXPECT_FALSE(_wrapper.UpdateFirmware());
    EXPECT_TRUE(messages.Contains(QtDebugMsg, "Firmware update stub"));
}

TEST_F(OfflineIdentityTest, StartWithoutLinkDisconnects)
{
    SignalCount<> lost(&_wrapper, &DeviceWrapper::CommError);
    // Start still runs initialisation once, then finds no link: one disconnect, one CommError, and
    // the timer never starts.
    _wrapper.StartDevice();
    EXPECT_EQ(_wrapper.initDevice, 1);
    EXPECT_EQ(_wrapper.disconnects, 1);
    EXPECT_EQ(lost.count(), 1);
    EXPECT_TRUE(_wrapper.HasCommError());
    EXPECT_FALSE(_wrapper.Timer()->isActive());
    EXPECT_FALSE(_wrapper.IsLinkUp());
}

TEST_F(LinkedWrapperTest, StartsAndPollsTheStatusImageInTwoHalves)
{
    Plug(7);
    // Marks the log after Plug so that traffic from identification is not counted.
    const size_t before = _sim->Log().size();
    ProbeWrapper* w = Wrap();
    SignalCount<ConfigDeviceState_t> published(w, &DeviceWrapper::DeviceStateUpdated);
    SignalCount<> lost(w, &DeviceWrapper::CommError);
    w->StartDevice();

    EXPECT_EQ(w->initDevice, 1);
    EXPECT_EQ(w->updateDevice, 1);
    EXPECT_EQ(w->updateStatus, 1);
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(lost.count(), 0);
    EXPECT_TRUE(w->IsLinkUp());
    EXPECT_FALSE(w->ConfigReadFailed());
    EXPECT_TRUE(w->Timer()->isActive());
    // A cycle every 1000 ms.
    EXPECT_EQ(w->Timer()->interval(), 1000);

    // One read at start, one in the first status cycle.
    std::vector<ImmediateRead> reads = ReadsSince(before);
    ASSERT_EQ(reads.size(), 4u);
    for (size_t i = 0; i < reads.size(); ++i) {
        // Odd reads are the second half at 32, even reads the first half at 0, each 32 bytes long.
        EXPECT_EQ(reads[i].address, i % 2 ? 32u : 0u);
        EXPECT_EQ(reads[i].count, 32);
    }
    // The decoded image must match the simulator's 64 registers byte for byte.
    const convsim::Bytes registers = _sim->ReadRegisters(1, 0, 0, 64);
    ASSERT_EQ(registers.size(), 64u);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(w->GetStatusBits(UByte(i), 0xFF, 0), registers[size_t(i)]) << i;
    const ConfigDeviceState_t state = std::get<0>(published.last());
    // The published state carries byte 63 as a uint under kLastByteParam.
    EXPECT_EQ(state.value(ProbeWrapper::kLastByteParam), QVariant(uint(registers[63])));

    // A timer tick is one more cycle.
    const size_t mark = _sim->Log().size();
    w->StatusTimer();
    EXPECT_EQ(ReadsSince(mark).size(), 2u);
    EXPECT_EQ(w->updateStatus, 2);
    EXPECT_EQ(published.count(), 2);

    // Busy: the tick reads nothing.
    w->SetBusy(true);
    const size_t busyMark = _sim->Log().size();
    w->StatusTimer();
    EXPECT_EQ(ReadsSince(busyMark).size(), 0u);
    EXPECT_EQ(published.count(), 2);
}

TEST_F(LinkedWrapperTest, IdentityFromTheConverter)
{
    Plug(7);
    ProbeWrapper* w = Wrap();
    w->StartDevice();
    EXPECT_EQ(w->GetSerialNumber(), QString("SIM07001"));
    EXPECT_EQ(w->GetTypeCode(), 8u);
    EXPECT_EQ(w->GetFirmwareVersion(), QString("1.0"));
    EXPECT_EQ(w->GetReleaseVersion(), QString("1.2"));
    EXPECT_FALSE(w->GetModuleName().isEmpty());
    EXPECT_NE(w->GetModuleName(), QString("Unknown"));

    FailNextRead(1);
    EXPECT_EQ(w->GetFirmwareVersion(), QString("Unknown"));
}

TEST_F(LinkedWrapperTest, FailedFirstHalfSkipsTheSecondAndPublishesNothing)
{
    Plug(7);
    ProbeWrapper* w = Wrap();
    w->StartDevice();
    SignalCount<ConfigDeviceState_t> published(w, &DeviceWrapper::DeviceStateUpdated);
    SignalCount<> lost(w, &DeviceWrapper::CommError);

    // The first half fails, so the second half at 32 is never sent.
    FailNextRead(1);
    const size_t mark = _sim->Log().size();
    w->StatusTimer();

    std::vector<ImmediateRead> reads = ReadsSince(mark);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].address, 0u);
    EXPECT_EQ(lost.count(), 1);
    EXPECT_EQ(w->disconnects, 1);
    EXPECT_EQ(published.count(), 0);
    // Still 1 from start, so updateStatus counts only completed cycles.
    EXPECT_EQ(w->updateStatus, 1);
    EXPECT_FALSE(w->Timer()->isActive());
}

TEST_F(LinkedWrapperTest, FailedSecondHalfPublishesNothing)
{
    Plug(7);
    ProbeWrapper* w = Wrap();
    w->StartDevice();
    SignalCount<ConfigDeviceState_t> published(w, &DeviceWrapper::DeviceStateUpdated);
    SignalCount<> lost(w, &DeviceWrapper::CommError);

    // Both halves go out, but the failed second still means no publish and no completed cycle.
    FailNextRead(2);
    const size_t mark = _sim->Log().size();
    w->StatusTimer();

    EXPECT_EQ(ReadsSince(mark).size(), 2u);
    EXPECT_EQ(lost.count(), 1);
    EXPECT_EQ(published.count(), 0);
    EXPECT_EQ(w->updateStatus, 1);
}

TEST_F(LinkedWrapperTest, ConverterLostOnTheWayUpIsNotPolled)
{
    Plug(7);
    ProbeWrapper* w = Wrap();
    SignalCount<ConfigDeviceState_t> published(w, &DeviceWrapper::DeviceStateUpdated);
    SignalCount<> lost(w, &DeviceWrapper::CommError);
    // Set before start, so it hits the first read of the start sequence; the log grows by exactly
    // that one request.
    FailNextRead(1);
    const size_t mark = _sim->Log().size();
    w->StartDevice();

    EXPECT_EQ(lost.count(), 1);
    EXPECT_TRUE(w->HasCommError());
    EXPECT_FALSE(w->Timer()->isActive());
    EXPECT_EQ(published.count(), 0);
    EXPECT_EQ(w->updateDevice, 0);
    // Nothing more is sent after the failed first half.
    EXPECT_EQ(_sim->Log().size(), mark + 1);
}

TEST_F(LinkedWrapperTest, FailedConfigurationReadKeepsRunningWithItsFlag)
{
    Plug(5);
    // Constructed with true, its read fails, as the readFails column of the table further down
    // also shows.
    ProbeBlock* block = new ProbeBlock(true);
    ProbeWrapper* w = Wrap(block);
    SignalCount<> lost(w, &DeviceWrapper::CommError);
    w->StartDevice();

    EXPECT_GE(block->reads, 1);
    EXPECT_TRUE(w->ConfigReadFailed());
    EXPECT_TRUE(w->IsLinkUp());
    EXPECT_TRUE(w->Timer()->isActive());
    EXPECT_EQ(lost.count(), 0);
    // A failed configuration read still lets device setup and the first status cycle run.
    EXPECT_EQ(w->updateDevice, 1);
    EXPECT_EQ(w->updateStatus, 1);
}

TEST_F(LinkedWrapperTest, GoodConfigurationReadClearsTheFlag)
{
    Plug(5);
    ProbeBlock* block = new ProbeBlock(false);
    ProbeWrapper* w = Wrap(block);
    w->StartDevice();
    EXPECT_GE(block->reads, 1);
    EXPECT_FALSE(w->ConfigReadFailed());
    EXPECT_TRUE(w->IsLinkUp());
}

TEST_F(LinkedWrapperTest, ConfigurationReadResults)
{
    Plug(7);
    ProbeWrapper* w = Wrap();
    w->StartDevice();
    struct Case {
        int result;
        bool running;
        bool readFailed;
    } cases[] = {{0, true, false}, {-3, true, true}, {-9, true, true}, {-8, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        w->ApplyConfigReadResult(c.result);
        EXPECT_EQ(w->IsLinkUp(), c.running);
        EXPECT_EQ(w->ConfigReadFailed(), c.readFailed);
        EXPECT_FALSE(w->HasCommError());
    }
}

TEST_F(LinkedWrapperTest, FatalConfigurationReadStopsTheDevice)
{
    // These results are fatal; each case needs a fresh Plug because the stopped wrapper is not
    // reused.
    for (int result : {-7, -10, -11, -1}) {
        SCOPED_TRACE(result);
        Plug(7);
        ProbeWrapper* w = Wrap();
        w->StartDevice();
        SignalCount<> lost(w, &DeviceWrapper::CommError);
        const int cycles = w->updateStatus;
        w->ApplyConfigReadResult(result);
        EXPECT_EQ(lost.count(), 1);
        // LossResult keeps the code that caused the stop.
        EXPECT_EQ(w->LossResult(), result) << "the cause of the loss";
        EXPECT_FALSE(w->IsLinkUp());
        EXPECT_FALSE(w->Timer()->isActive());
        EXPECT_EQ(w->updateStatus, cycles);
        // A later tick does nothing.
        w->StatusTimer();
        EXPECT_EQ(w->updateStatus, cycles);
        TearDown();
    }
}

TEST_F(LinkedWrapperTest, LostEngineLinkDisconnectsOnTheNextCycle)
{
    Plug(7);
    ProbeWrapper* w = Wrap();
    w->StartDevice();
    SignalCount<> lost(w, &DeviceWrapper::CommError);
    // The timer tick needs the link; a cycle called directly notices it is gone.
    _sim->Stop();
    w->PollStatus();
    EXPECT_EQ(lost.count(), 1);
    EXPECT_EQ(w->disconnects, 1);
}

// The converter ran once a status cycle completed in which the model
// decoded the image; cycles the model waits through, a failed configuration
// read or a loss in the cycle do not make it so.
TEST_F(LinkedWrapperTest, RunsOnceAStatusCycleIsDecoded)
{
    // Each row gives the model's behaviour, how start-up goes, and whether HasRun is expected
    // after start and after one more tick.
    const struct {
        const char* name;
        bool waits;
        bool dropInStatus;
        bool readFails;
        bool lostOnTheWayUp;
        bool ranAtStart;
        bool ranAfterATick;
    } cases[] = {
        {"a first cycle decoded at start", false, false, false, false, true, true},
        {"its configuration unread", false, false, true, false, true, true},
        {"the model waits", true, false, false, false, false, false},
        {"the model lets it go in its first pass", false, true, false, false, false, false},
        {"lost on the way up", false, false, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Plug(5);
        // A fresh rig and wrapper per row, with the block's read failing when readFails is set.
        ProbeWrapper* w = Wrap(new ProbeBlock(c.readFails));
        w->waits = c.waits;
        w->dropInStatus = c.dropInStatus;
        if (c.lostOnTheWayUp)
            FailNextRead(1);
        w->StartDevice();
        EXPECT_EQ(w->HasRun(), c.ranAtStart);
        w->StatusTimer();
        EXPECT_EQ(w->HasRun(), c.ranAfterATick);
        TearDown();
    }

    // Waiting ends: the next cycle runs it, and a later loss leaves it so.
    Plug(5);
    ProbeWrapper* w = Wrap();
    w->waits = true;
    w->StartDevice();
    w->StatusTimer();
    EXPECT_FALSE(w->HasRun());
    w->waits = false;
    w->StatusTimer();
    EXPECT_TRUE(w->HasRun());
    // Losing the link afterwards sets the comm error but does not clear HasRun.
    w->Lose();
    EXPECT_TRUE(w->HasCommError());
    EXPECT_TRUE(w->HasRun());
}

// A wrapper let go while its converter's work waits inside it would leave
// that work to run on what went: the process ends with the rule's line, in
// every build. Drained first, it goes.
TEST_F(LinkedWrapperTest, AWrapperGoesOnlyOnceItsWorkIsDrained)
{
    // The threadsafe style runs the death statement in a freshly started copy of the test binary,
    // as gtest advises when threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A 300 ms delay holds the converter's answer, so the posted ReadStatusBlock is still inside
    // Work when this returns; _wrapper still owns the wrapper.
    const auto waitingInside = [this] {
        Plug(5);
        ProbeWrapper* w = Wrap();
        convsim::Fault late;
        late.kind = convsim::Fault::Kind::Delay;
        late.delayMs = 300;
        _sim->AddFault(late);
        w->Work().Post([w] { w->ReadStatusBlock(); });
        return w;
    };
    // Releasing the wrapper with that task inside must end the process with this message.
    EXPECT_DEATH(
        {
            waitingInside();
            _wrapper.reset();
        },
        "Strand rule broken: a converter's work let go with a task inside");

    ProbeWrapper* w = waitingInside();
    EXPECT_FALSE(w->Work().Idle()) << "its read waits for the answer";
    // Drain waits for the delayed read to finish, after which the wrapper is Idle and can be
    // released.
    w->Work().Drain();
    EXPECT_TRUE(w->Work().Idle());
    _wrapper.reset();
}

} // namespace
