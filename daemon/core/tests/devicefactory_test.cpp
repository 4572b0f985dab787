#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalog/assemblyrecords.h"
#include "catalog/cmoduletype.h"
#include "convsim/fault.h"
#include "convsim/simulator.h"
#include "devicefactory.h"
#include "devicewrapper.h"
#include "engine/ccmdengine.h"
#include "fiber/wait.h"
#include "messagelog.h"
#include "modeldirectory.h"
#include "myerrorreportif.h"
#include "probeschedule.h"
#include "protocol/ccommprotocol.h"
#include "platform/linif.h"
#include "serial/linserialif.h"
#include "childprocess.h"
#include "simrig.h"
#include "linkrig.h"
#include "qtwait.h"
#include "synchronous.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using tovik::test::MessageLog;
using tovik::test::SimRig;

// How the next wrapper made comes up: not started (as if lost before its
// first status cycle completed, once it is disconnected), lost while it
// is made, or started through a first status cycle (it runs).
enum class Start { Idle, FailsAtOnce, Runs };
Start sStart = Start::Idle;

// A wrapper of this module type is brought up only once the pipe is
// readable: a box slow to bring it up, however long the test likes.
int sHeldType = -1;
int sBringUp[2] = {-1, -1};

// A model wrapper as the makers build them: it takes what the factory made.
class MadeWrapper : public DeviceWrapper {
public:
    MadeWrapper(CCmdEngine* engine, AssemblyRecords* records, CModuleType* moduleRecord, QObject* parent)
        : DeviceWrapper(engine, records, moduleRecord, parent), records(records), moduleRecord(moduleRecord)
    {
        if (engine->GetModuleType()._moduleTypeID == sHeldType)
            fiber::Ready(sBringUp[0], POLLIN, -1);
        if (sStart == Start::FailsAtOnce)
            DisconnectDevice();
        else if (sStart == Start::Runs)
            StartDevice();
    }
    CCmdEngine* Engine() const { return _engine; }
    void InitDeviceDescriptors(int) override {}
    void ApplyChange(const ParamChange&) override {}
    void InitDevice() override {}
    void UpdateDevice() override {}
    void UpdateDeviceStatus() override {}
    void DisconnectDevice() override { StopDevice(); }

    AssemblyRecords* records;
    CModuleType* moduleRecord;
};

DeviceWrapper* MakeWrapper(CCmdEngine* engine, AssemblyRecords* records, CModuleType* moduleRecord, QObject* parent)
{
    return new MadeWrapper(engine, records, moduleRecord, parent);
}

// Module types with a wrapper maker; every other type has none.
class TestModels : public ModelDirectory {
public:
    WrapperMaker WrapperFor(int moduleType) const override
    {
        return std::find(withWrapper.begin(), withWrapper.end(), moduleType) != withWrapper.end() ? &MakeWrapper
                                                                                                  : nullptr;
    }
    std::vector<int> withWrapper;
};

convsim::Personality Converter(int type)
{
    return convsim::Personality::ForType(type);
}

convsim::Personality WithProtocol(int type, int version)
{
    convsim::Personality p = Converter(type);
    p.protocolVersion = uint8_t(version);
    return p;
}

convsim::Personality Unconfigured(int type)
{
    convsim::Personality p = Converter(type);
    p.moduleState = 0;
    return p;
}

convsim::Personality WithRelease(int type, uint8_t major, uint8_t minor)
{
    convsim::Personality p = Converter(type);
    p.releaseVersion = {major, minor};
    return p;
}

// Simulated converters on pseudo-terminals, listed as the candidate ports.
class DeviceFactoryTest : public ::testing::Test {
protected:
    void Plug(const std::vector<convsim::Personality>& converters)
    {
        _rig.reset(new SimRig);
        for (const convsim::Personality& converter : converters)
            _rig->Add(converter);
        ASSERT_TRUE(_rig->Started());
        const std::string list = converters.empty() ? _rig->Dir().File("ttyNONE") : _rig->PortList();
        ::setenv("PORTVANE_SERIAL_PORTS", list.c_str(), 1);
    }

    void TearDown() override
    {
        _rig.reset();
        ::unsetenv("PORTVANE_SERIAL_PORTS");
        sStart = Start::Idle;
        _stopping = false;
    }

    // Converter i unplugged and plugged in again: its link is made anew.
    void Replug(size_t index)
    {
        _rig->Sim(index).Stop();
        ASSERT_TRUE(_rig->Sim(index).Start(_rig->Link(index)));
    }

    // A search for a free slot in a scan of its own, as the slot manager
    // begins one after a pause or on hot-plug.
    DeviceWrapper* Search(quint32* status, WrapperSource::Scan scan = WrapperSource::Scan::Due)
    {
        _factory.BeginScan(scan);
        return _factory.CreateDeviceWrapper(status, nullptr);
    }

    // Sets the release of the converter on the first port, as an update
    // tool would, while no search holds the port.
    void SetRelease(UByte major, UByte minor)
    {
        auto* port = new LinSerialIF;
        port->EnumeratePorts();
        ASSERT_TRUE(port->Open(0));
        CCmdEngine engine(port, &_errors, nullptr, 0);
        EXPECT_EQ(engine.WriteReleaseVersion(major, minor), 0);
        engine.CloseLink();
    }

    // Every port the search tried is given back.
    void ExpectPortsFree()
    {
        LinSerialIF port;
        port.EnumeratePorts();
        for (int i = 0; i < port.GetPortCount(); ++i)
            EXPECT_TRUE(port.Open(i)) << "port " << i;
        port.Close();
    }

    // Each search's probes run at once to their end, as the tests read
    // them right after it (unless a test lets them run beside each other).
    std::unique_ptr<tovik::test::Synchronous> _synchronous = std::make_unique<tovik::test::Synchronous>();
    std::unique_ptr<SimRig> _rig;
    LinIF _platform;
    MyErrorReportIF _errors;
    TestModels _models;
    // The factory's clock: it moves only when a test moves it.
    qint64 _now = 0;
    // Whether the daemon stops, as the factory asks it.
    bool _stopping = false;
    DeviceFactory _factory{&_platform, &_errors, &_models, DaemonClock([this] { return _now; }),
                           StopView([this] { return _stopping; })};
};

TEST_F(DeviceFactoryTest, SearchResults)
{
    const quint32 untouched = 99;
    struct Case {
        const char* name;
        std::vector<convsim::Personality> ports;
        quint32 status;
        std::vector<bool> asked;
        std::vector<const char*> warnings;
    };
    const Case cases[] = {
        {"no port", {}, untouched, {}, {}},
        {"converter without a wrapper", {Converter(7)}, 0, {true}, {}},
        {"search goes past models without a wrapper", {Converter(7), Converter(12)}, 0, {true, true}, {}},
        {"unconfigured converter", {Unconfigured(5)}, 0, {true}, {}},
        {"unknown type is not fatal", {Converter(40), Converter(7)}, 0, {true, true},
         {"\"Non-Fatal Connect result: -5\""}},
        {"release without description", {WithRelease(14, 1, 3)}, 8, {true},
         {"\"Non-Fatal Connect result: -9\""}},
        {"a protocol mismatch does not end the search", {WithProtocol(7, 2), Converter(7)}, 0, {true, true},
         {"\"Fatal Connect result: -2\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plug(c.ports);
        MessageLog messages;
        quint32 status = untouched;
        std::unique_ptr<DeviceWrapper> wrapper(Search(&status));

        // No model of these converters has a wrapper.
        EXPECT_EQ(wrapper, nullptr);
        EXPECT_EQ(status, c.status);
        for (size_t i = 0; i < c.asked.size(); ++i)
            EXPECT_EQ(!_rig->Sim(i).Log().empty(), c.asked[i]) << "port " << i;
        for (const char* line : c.warnings)
            EXPECT_TRUE(messages.Contains(QtWarningMsg, line)) << line;
        for (const QString& m : messages.Lines()) {
            if (m.contains("Connect result")) {
                EXPECT_TRUE(std::find(c.warnings.begin(), c.warnings.end(), m.toStdString()) != c.warnings.end())
                    << m.toStdString();
            }
        }

        ExpectPortsFree();
        TearDown();
    }
}

TEST_F(DeviceFactoryTest, ModelWithAMakerGetsItsWrapper)
{
    _models.withWrapper = {14};
    Plug({Converter(7), WithRelease(14, 1, 3), Converter(14)});
    quint32 status = 99;
    std::unique_ptr<DeviceWrapper> wrapper(Search(&status));

    // The first converter is skipped; the second is taken with its
    // non-fatal result, and the search ends there.
    ASSERT_NE(wrapper, nullptr);
    auto* made = static_cast<MadeWrapper*>(wrapper.get());
    EXPECT_EQ(made->Engine()->GetModuleType()._moduleTypeID, 14);
    EXPECT_TRUE(made->Engine()->IsConnected());
    EXPECT_NE(made->records, nullptr);
    EXPECT_NE(made->moduleRecord, nullptr);
    EXPECT_EQ(status, 8u);
    EXPECT_FALSE(_rig->Sim(0).Log().empty());
    EXPECT_FALSE(_rig->Sim(1).Log().empty());
    EXPECT_TRUE(_rig->Sim(2).Log().empty());

    // The wrapper holds its port until it goes.
    wrapper.reset();
    ExpectPortsFree();
}

} // namespace

namespace {

convsim::Fault Silence()
{
    convsim::Fault f;
    f.kind = convsim::Fault::Kind::Silence;
    return f;
}

size_t Asked(SimRig& rig, size_t index)
{
    return rig.Sim(index).Log().size();
}

const WrapperSource::Scan kHotPlug = WrapperSource::Scan::HotPlug;

// The Hestra's wrapper, on the first port, is brought up only once the
// test lets it: a box that takes long over it, its converter answering.
class HeldBringUpTest : public DeviceFactoryTest {
protected:
    void SetUp() override
    {
        _synchronous.reset();
        _models.withWrapper = {5, 14};
        ASSERT_EQ(::pipe(sBringUp), 0);
        sHeldType = 5;
        Plug({Converter(5), Converter(14)});
        _factory.SetWake([this] { ++_wakes; });
    }
    void TearDown() override
    {
        Release();
        for (DeviceWrapper* w : {_first.get(), _second.get()})
            if (w)
                w->Work().Drain();
        _first.reset();
        _second.reset();
        _factory.Stop();
        sHeldType = -1;
        for (int& fd : sBringUp) {
            ::close(fd);
            fd = -1;
        }
        DeviceFactoryTest::TearDown();
    }
    void Release()
    {
        if (!_released && ::write(sBringUp[1], "x", 1) == 1)
            _released = true;
    }
    // A scan that asks for one free slot.
    std::unique_ptr<DeviceWrapper> Next(WrapperSource::Scan scan = WrapperSource::Scan::Due)
    {
        _factory.BeginScan(scan);
        quint32 status = 99;
        return std::unique_ptr<DeviceWrapper>(_factory.CreateDeviceWrapper(&status, nullptr));
    }
    static int TypeOf(const std::unique_ptr<DeviceWrapper>& w)
    {
        return w ? static_cast<MadeWrapper*>(w.get())->Engine()->GetModuleType()._moduleTypeID : -1;
    }
    // The Hestra's probe begun by one search, the Mardex's by a later one
    // of the kind given: the types of the wrappers in the order they go
    // out, the Hestra's bring-up held until the Mardex's probe ended.
    std::vector<int> LaterSearch(WrapperSource::Scan kind)
    {
        EXPECT_EQ(Next(), nullptr);
        EXPECT_EQ(_factory.Probing(), 1);
        _factory.BeginScan(kind);
        quint32 status = 99;
        EXPECT_EQ(_factory.CreateDeviceWrapper(&status, nullptr), nullptr);
        EXPECT_EQ(_factory.CreateDeviceWrapper(&status, nullptr), nullptr);
        EXPECT_TRUE(WaitFor([&] { return _factory.Probing() == 1 && _wakes == 1; })) << "the Mardex's probe ended";
        std::vector<int> out;
        _first = Next();
        if (_first)
            out.push_back(TypeOf(_first));
        Release();
        EXPECT_TRUE(WaitFor([&] { return _factory.Probing() == 0 && _wakes >= 2; }));
        for (std::unique_ptr<DeviceWrapper>* slot : {&_first, &_second}) {
            if (*slot)
                continue;
            *slot = Next();
            if (*slot)
                out.push_back(TypeOf(*slot));
        }
        return out;
    }

    int _wakes = 0;
    bool _released = false;
    std::unique_ptr<DeviceWrapper> _first, _second;
};

// Each port's probe runs on its own, beside the others, one a free slot
// asks for. The wrappers of one search's probes go out in the order of
// their ports: the first port's holds the second's for as long as it runs,
// however long that is; a probe that ends wakes the search.
TEST_F(HeldBringUpTest, WrappersOfOneSearchGoOutInPortOrderHoweverLongTheFirstTakes)
{
    _factory.BeginScan(WrapperSource::Scan::Due);
    quint32 status = 99;
    EXPECT_EQ(_factory.CreateDeviceWrapper(&status, nullptr), nullptr);
    EXPECT_EQ(_factory.Probing(), 1) << "a probe a slot";
    EXPECT_EQ(_factory.CreateDeviceWrapper(&status, nullptr), nullptr);
    EXPECT_EQ(_factory.Probing(), 2);
    ASSERT_TRUE(WaitFor([&] { return _factory.Probing() == 1 && _wakes == 1; })) << "the Mardex's probe ended";
    _now += 3600 * 1000;
    EXPECT_EQ(Next(), nullptr) << "held while the Hestra's runs";

    Release();
    ASSERT_TRUE(WaitFor([&] { return _factory.Probing() == 0 && _wakes >= 2; })) << _factory.Probing() << " " << _wakes;
    _first = Next();
    _second = Next();
    EXPECT_EQ(TypeOf(_first), 5);
    EXPECT_EQ(TypeOf(_second), 14);
    EXPECT_EQ(_factory.NextProbeDelayMs(), -1);
}

// A probe a later search began goes out after the earlier ones too (a
// fifth port at the start, a port tried again after its pause), but for a
// hot-plug scan's: a converter plugged in while the start's are brought up
// is held by none of them.
TEST_F(HeldBringUpTest, AProbeOfALaterSearchIsHeldToo)
{
    EXPECT_EQ(LaterSearch(WrapperSource::Scan::Due), (std::vector<int>{5, 14}));
}

TEST_F(HeldBringUpTest, AConverterPluggedInIsNotHeld)
{
    EXPECT_EQ(LaterSearch(WrapperSource::Scan::HotPlug), (std::vector<int>{14, 5}));
}

// A port whose converter failed is due again after its pause; while its
// probe then runs, it is not due: no search is asked for it meanwhile.
TEST_F(HeldBringUpTest, APortBeingProbedIsNotDue)
{
    _rig->Sim(0).AddFault(Silence());
    EXPECT_EQ(Next(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return _factory.Probing() == 0; }));
    EXPECT_EQ(_factory.NextProbeDelayMs(), ProbeSchedule::kFirstPauseMs) << "the silent one's pause";
    _rig->Sim(0).ClearFaults();

    _now += ProbeSchedule::kFirstPauseMs;
    EXPECT_EQ(_factory.NextProbeDelayMs(), 0);
    EXPECT_EQ(Next(), nullptr);
    EXPECT_EQ(_factory.Probing(), 1);
    EXPECT_EQ(_factory.NextProbeDelayMs(), -1) << "its probe runs";
    Release();
    ASSERT_TRUE(WaitFor([&] { return _factory.Probing() == 0; }));
    _first = Next();
    EXPECT_EQ(TypeOf(_first), 5);
}

// A port left out lost its place: tried again after its pause, its probe
// holds none begun after it, however long it runs (here: the Hestra's
// bring-up, held); a converter whose probe ended meanwhile goes out.
TEST_F(HeldBringUpTest, APortTriedAgainAfterItsPauseHoldsNone)
{
    _rig->Sim(0).AddFault(Silence());
    EXPECT_EQ(Next(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return _factory.Probing() == 0; }));
    _rig->Sim(0).ClearFaults();
    _now += ProbeSchedule::kFirstPauseMs;

    _factory.BeginScan(WrapperSource::Scan::Due);
    quint32 status = 99;
    EXPECT_EQ(_factory.CreateDeviceWrapper(&status, nullptr), nullptr);
    EXPECT_EQ(_factory.CreateDeviceWrapper(&status, nullptr), nullptr);
    EXPECT_EQ(_factory.Probing(), 2) << "the Hestra's again, the Mardex's after it";
    ASSERT_TRUE(WaitFor([&] { return _factory.Probing() == 1 && _wakes >= 1; })) << "the Mardex's probe ended";
    _first = Next();
    EXPECT_EQ(TypeOf(_first), 14) << "not held by the Hestra's";
    Release();
    ASSERT_TRUE(WaitFor([&] { return _factory.Probing() == 0; }));
    _second = Next();
    EXPECT_EQ(TypeOf(_second), 5);
}

// A converter let go for how it answered (busy past the bound, or
// trickling) is left out with that cause, said once: its probes meanwhile
// do not say the fault again. Once taken again, the same fault is said
// anew. The busy rows' protocol clock runs a second on at each look, so
// the busy bound passes within a few busy answers.
TEST_F(DeviceFactoryTest, AConverterLetGoForHowItAnsweredSaysItsFaultAnewOnceTakenAgain)
{
    const struct {
        const char* name;
        const char* fault;
        bool skewed;
        const char* said;
        const char* leftOut;
    } cases[] = {
        {"busy", "busy,code=0x9e,times=1,count=20,gap=50", true,
         "answered kReadDeviceDataImmediateCmd busy for more than 5000 ms; taken as not answering",
         "is left out (it answers busy for more than 5000 ms)"},
        {"trickling", "split,code=0x9e,times=1,gap=100", false,
         "answered kReadDeviceDataImmediateCmd too slowly (its answer trickles in",
         "is left out (its answers trickle in too slowly to be used)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _models.withWrapper = {5};
        sStart = Start::Runs;
        Plug({Converter(5)});
        MessageLog messages;
        qint64 skew = 0;
        // The converter's status read meets the fault; the wrapper reports
        // the loss as the status timer would.
        const auto faultOn = [&](DeviceWrapper* wrapper) {
            CCommProtocol& protocol = static_cast<MadeWrapper*>(wrapper)->Engine()->GetCommProtocol();
            if (c.skewed)
                protocol.SetClock(DaemonClock([&skew] { return DaemonClock::MonotonicMs() + (skew += 1000); }));
            convsim::Fault fault;
            std::string why;
            ASSERT_TRUE(convsim::ParseFault(c.fault, fault, &why)) << why;
            _rig->Sim(0).AddFault(fault);
            UByte image[32];
            EXPECT_EQ(protocol.ReadDeviceDataImmediate(1, 0, 0, image, 32), kTimedOut);
            // What the converter still sends of it goes before the next probe.
            EXPECT_TRUE(_rig->Sim(0).WaitForAnswers(_rig->Sim(0).CommandCount(), 30000));
            _rig->Sim(0).ClearFaults();
            wrapper->DisconnectDevice();
        };
        quint32 status = 0;
        std::unique_ptr<DeviceWrapper> first(Search(&status));
        ASSERT_NE(first, nullptr);
        faultOn(first.get());
        first.reset();
        EXPECT_EQ(messages.Count(QString(c.said)), 1);
        EXPECT_EQ(messages.Count(QString(c.leftOut)), 1) << messages.Lines().join('\n').toStdString();

        _now += ProbeSchedule::kFirstPauseMs;
        std::unique_ptr<DeviceWrapper> second(Search(&status));
        ASSERT_NE(second, nullptr) << "taken again";
        faultOn(second.get());
        second.reset();
        EXPECT_EQ(messages.Count(QString(c.said)), 2) << "said anew once taken again";
        TearDown();
    }
}

// A port whose converter was unplugged makes the search a hot-plug one
// (every free port tried, pauses or not) only when the search's own list
// of ports shows it back (AScanThatListsAnUnpluggedPortAgainIsAHotPlugScan);
// its node alone, unlisted, does not.
TEST_F(DeviceFactoryTest, AnUnpluggedPortMakesAHotPlugScanOnlyWhenItsListShowsItBack)
{
    _models.withWrapper = {5};
    sStart = Start::Runs;
    Plug({Converter(5), Converter(5)});
    _rig->Sim(1).AddFault(Silence());
    quint32 status = 0;
    _factory.BeginScan(WrapperSource::Scan::Due);
    std::unique_ptr<DeviceWrapper> first(_factory.CreateDeviceWrapper(&status, nullptr));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(_factory.CreateDeviceWrapper(&status, nullptr), nullptr) << "the silent one";
    const size_t asked = Asked(*_rig, 1);
    ASSERT_GT(asked, 0u);

    // Unplugged, seen to go, and plugged in again on a new node.
    _rig->Sim(0).Stop();
    first->DisconnectDevice();
    first.reset();
    ASSERT_TRUE(_rig->Sim(0).Start(_rig->Link(0)));
    // A list without it: the silent one waits its pause.
    ::setenv("PORTVANE_SERIAL_PORTS", _rig->Link(1).c_str(), 1);
    EXPECT_EQ(Search(&status), nullptr);
    EXPECT_EQ(Asked(*_rig, 1), asked) << "a search after a pause, the pause not over";
    // Listed again, it is a port never seen: taken at once.
    ::setenv("PORTVANE_SERIAL_PORTS", _rig->PortList().c_str(), 1);
    std::unique_ptr<DeviceWrapper> again(Search(&status));
    EXPECT_NE(again, nullptr);
}

// Every slot taken, each converter a search would look at waits for one:
// one line says so per port, whatever it went through before (never
// probed, or lost and promised a probe), and one more when it is taken in
// a slot that came free. A converter held, or left alone for want of a
// wrapper, does not wait; one unplugged while it waits waits no more.
TEST_F(DeviceFactoryTest, AConverterWaitingForASlotIsSaidOnceAndWhenServed)
{
    _models.withWrapper = {5};
    sStart = Start::Runs;
    Plug({Converter(7), Converter(5), Converter(5), Converter(5)});
    MessageLog messages;
    const auto port = [&](size_t index) { return QString::fromStdString(_rig->Link(index)); };
    const auto waits = [&](size_t index) {
        return messages.Count(
            QStringLiteral("The converter on %1 waits for a slot: all 1 are taken; it is probed when one is free")
                .arg(port(index)));
    };
    const auto served = [&](size_t index) {
        return messages.Count(
            QStringLiteral("The converter on %1, which waited for a slot, is taken in one that came free")
                .arg(port(index)));
    };
    // One slot: the first converter with a wrapper takes it; the one
    // without is left alone.
    quint32 status = 0;
    std::unique_ptr<DeviceWrapper> first(Search(&status));
    ASSERT_NE(first, nullptr);
    _factory.EverySlotTaken(1);
    EXPECT_EQ(waits(0), 0) << "left alone";
    EXPECT_EQ(waits(1), 0) << "held";
    EXPECT_EQ(waits(2), 1);
    EXPECT_EQ(waits(3), 1);
    _factory.EverySlotTaken(1);
    EXPECT_EQ(waits(2), 1) << "said once";

    // Unplugged while it waits, it waits no more; back, it waits anew.
    _rig->Sim(3).Stop();
    _factory.EverySlotTaken(1);
    ASSERT_TRUE(_rig->Sim(3).Start(_rig->Link(3)));
    _factory.EverySlotTaken(1);
    EXPECT_EQ(waits(3), 2);

    // The held converter is lost after it ran, and promised a probe at the
    // end of its pause; its slot comes free and the next search takes the
    // first converter that waited.
    first->DisconnectDevice();
    first.reset();
    ASSERT_TRUE(messages.Contains(QtWarningMsg, QStringLiteral("The converter on %1 is left out (lost after it "
                                                               "ran); probing it again in 2 s, then at pauses "
                                                               "growing to 30 s")
                                                    .arg(port(1))));
    std::unique_ptr<DeviceWrapper> second(Search(&status));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(served(2), 1);
    EXPECT_EQ(served(3), 0);
    // The slot is taken again: the probe promised waits, and says so.
    _factory.EverySlotTaken(1);
    EXPECT_EQ(waits(1), 1);
    EXPECT_EQ(waits(3), 2);
}

// A search after a pause leaves a converter without a wrapper alone; a
// hot-plug scan asks every port no wrapper holds, once however many slots
// it searches for.
TEST_F(DeviceFactoryTest, IdentifiedPortsAreAskedAgainOnlyByAHotPlugScan)
{
    Plug({Converter(7), Converter(12)});
    quint32 status = 0;
    EXPECT_EQ(Search(&status), nullptr);
    const size_t asked0 = Asked(*_rig, 0), asked1 = Asked(*_rig, 1);
    ASSERT_GT(asked0, 0u);
    ASSERT_GT(asked1, 0u);
    EXPECT_EQ(_factory.NextProbeDelayMs(), -1) << "nothing failed";

    EXPECT_EQ(Search(&status), nullptr);
    EXPECT_EQ(Asked(*_rig, 0), asked0) << "not asked again after a pause";
    EXPECT_EQ(Asked(*_rig, 1), asked1);

    EXPECT_EQ(Search(&status, kHotPlug), nullptr);
    const size_t hot0 = Asked(*_rig, 0), hot1 = Asked(*_rig, 1);
    EXPECT_GT(hot0, asked0) << "a hot-plug scan tries every free port";
    EXPECT_GT(hot1, asked1);
    EXPECT_EQ(_factory.CreateDeviceWrapper(&status, nullptr), nullptr) << "the scan's next slot";
    EXPECT_EQ(Asked(*_rig, 0), hot0) << "each port once per scan";
    EXPECT_EQ(Asked(*_rig, 1), hot1);
    EXPECT_EQ(_factory.NextProbeDelayMs(), -1);

    // Plugged again, a port is new: a search after a pause looks at it.
    Replug(1);
    EXPECT_EQ(Search(&status), nullptr);
    EXPECT_EQ(Asked(*_rig, 0), hot0);
    EXPECT_GT(Asked(*_rig, 1), hot1);
}

TEST_F(DeviceFactoryTest, SilentConverterIsProbedAgainAfterAPause)
{
    _models.withWrapper = {5};
    Plug({Converter(5)});
    _rig->Sim(0).AddFault(Silence());
    const QString port = QString::fromStdString(_rig->Link(0));
    MessageLog messages;
    quint32 status = 0;
    EXPECT_EQ(Search(&status), nullptr);
    EXPECT_TRUE(messages.Contains(QtWarningMsg, "\"Fatal Connect result: -1\""));
    EXPECT_TRUE(messages.Has(QStringLiteral("The converter on %1 is left out (no usable answer: result -1); "
                                            "probing it again in 2 s, then at pauses growing to 30 s")
                                 .arg(port)));
    EXPECT_EQ(_factory.NextProbeDelayMs(), 2000);

    // Not due yet: the converter is not asked.
    _now += 1999;
    EXPECT_EQ(_factory.NextProbeDelayMs(), 1);
    const size_t asked = Asked(*_rig, 0);
    EXPECT_EQ(Search(&status), nullptr);
    EXPECT_EQ(Asked(*_rig, 0), asked);
    EXPECT_EQ(_factory.Schedule().Failures(port), 1);

    // Still silent when due: one more probe, said by its result only.
    _now += 1;
    EXPECT_EQ(Search(&status), nullptr);
    EXPECT_EQ(_factory.NextProbeDelayMs(), 4000);
    EXPECT_EQ(messages.Count(QStringLiteral("Fatal Connect result: -1")), 2);
    EXPECT_EQ(messages.Count(QStringLiteral("is left out")), 1);

    // It answers again; once due, the next search takes it.
    _rig->Sim(0).ClearFaults();
    _now += 4000;
    EXPECT_EQ(_factory.NextProbeDelayMs(), 0);
    sStart = Start::Runs;
    std::unique_ptr<DeviceWrapper> wrapper(Search(&status));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(status, 0u);
    EXPECT_TRUE(messages.Has(QStringLiteral("The converter on %1 is taken again after 1 further probes").arg(port)));
    EXPECT_EQ(_factory.NextProbeDelayMs(), -1);

    // Bound: not opened again while the wrapper lives, hot-plug or not.
    const size_t whileBound = Asked(*_rig, 0);
    EXPECT_EQ(Search(&status, kHotPlug), nullptr);
    EXPECT_EQ(Asked(*_rig, 0), whileBound);

    // A bound converter that ran and is lost later is due after the first
    // pause, whatever failed before.
    static_cast<MadeWrapper*>(wrapper.get())->DisconnectDevice();
    static_cast<MadeWrapper*>(wrapper.get())->DisconnectDevice();
    EXPECT_EQ(_factory.Schedule().Failures(port), 1) << "one loss, however often reported";
    EXPECT_EQ(_factory.NextProbeDelayMs(), 2000);
    EXPECT_TRUE(messages.Has(QStringLiteral("The converter on %1 is left out (lost after it ran)").arg(port)));
    EXPECT_EQ(Search(&status), nullptr) << "still held by the lost wrapper";
    wrapper.reset();
    EXPECT_EQ(Search(&status), nullptr) << "not due yet";
    EXPECT_EQ(Asked(*_rig, 0), whileBound);

    // Plugged again while its pause runs: the port is new and due at once.
    Replug(0);
    wrapper.reset(Search(&status));
    EXPECT_NE(wrapper, nullptr);
    EXPECT_EQ(_factory.NextProbeDelayMs(), -1);
    wrapper.reset();
    ExpectPortsFree();
}

// What happens to a converter after its loss, by the result it was taken
// with, how it was lost, what it answers when probed again and when that
// is: at the end of its port's pause, or before, in the hot-plug scan that
// follows a replug of another port. The simulated converter is a scaler
// answering 0, or -9 with a release that has no description ("Bad FPGA
// version", -8, is no result this engine gives: the verdict's own table
// has it). Beside it a converter without a wrapper, on a port of its own.
TEST_F(DeviceFactoryTest, ProbingAgainFollowsWhatHappenedToTheConverter)
{
    enum class Loss { WhileTaken, BeforeFirstCycle, AfterItRan };
    struct Row {
        int takenWith;
        Loss loss;
        bool answersZero; // else the same as when taken
        bool hotPlug;     // else at the end of the pause
        bool takenAgain;
        // Left out: the time until it is due after that probe. Taken
        // again: the pause after it is lost once more in the same way.
        qint64 pauseAfter;
    };
    const Loss W = Loss::WhileTaken, B = Loss::BeforeFirstCycle, R = Loss::AfterItRan;
    const bool Same = false, Zero = true, AtPause = false, HotPlug = true, Take = true, Leave = false;
    const Row rows[] = {
        // A first loss before it ran costs one pause; a repeated one grows
        // it. A hot-plug before the pause ends leaves it out while it
        // answers as it did when it was taken.
        {0, W, Same, AtPause, Take, 4000},
        {0, W, Same, HotPlug, Leave, 2000},
        {0, W, Zero, AtPause, Take, 4000},
        {0, W, Zero, HotPlug, Leave, 2000},
        {0, B, Same, AtPause, Take, 4000},
        {0, B, Same, HotPlug, Leave, 2000},
        {0, B, Zero, AtPause, Take, 4000},
        {0, B, Zero, HotPlug, Leave, 2000},
        {0, R, Same, AtPause, Take, 2000},
        {0, R, Same, HotPlug, Take, 2000},
        {0, R, Zero, AtPause, Take, 2000},
        {0, R, Zero, HotPlug, Take, 2000},
        {-9, W, Same, AtPause, Take, 4000},
        {-9, W, Same, HotPlug, Leave, 2000},
        {-9, W, Zero, AtPause, Take, 4000},
        {-9, W, Zero, HotPlug, Take, 4000},
        {-9, B, Same, AtPause, Take, 4000},
        {-9, B, Same, HotPlug, Leave, 2000},
        {-9, B, Zero, AtPause, Take, 4000},
        {-9, B, Zero, HotPlug, Take, 4000},
        {-9, R, Same, AtPause, Take, 2000},
        {-9, R, Same, HotPlug, Take, 2000},
        {-9, R, Zero, AtPause, Take, 2000},
        {-9, R, Zero, HotPlug, Take, 2000},
    };
    _models.withWrapper = {5};
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message()
                     << "taken with " << r.takenWith << ", lost "
                     << (r.loss == W ? "while taken" : r.loss == B ? "before its first cycle" : "after it ran")
                     << ", answers " << (r.answersZero ? "0" : "the same")
                     << (r.hotPlug ? " in the scan of the other port's replug" : " at the end of the pause"));
        Plug({r.takenWith == 0 ? Converter(5) : WithRelease(5, 1, 3), Converter(7)});
        const Start start = r.loss == W ? Start::FailsAtOnce : r.loss == B ? Start::Idle : Start::Runs;
        const auto takeAndLose = [&](quint32 expectedStatus, WrapperSource::Scan scan) {
            sStart = start;
            quint32 status = 99;
            std::unique_ptr<DeviceWrapper> wrapper(Search(&status, scan));
            // Lost while its wrapper is brought up: a failed probe, never
            // in a slot.
            if (r.loss == W) {
                EXPECT_EQ(wrapper, nullptr);
                return;
            }
            ASSERT_NE(wrapper, nullptr);
            EXPECT_EQ(status, expectedStatus);
            EXPECT_EQ(wrapper->HasRun(), r.loss == R);
            if (r.loss != W)
                static_cast<MadeWrapper*>(wrapper.get())->DisconnectDevice();
            EXPECT_TRUE(wrapper->HasCommError());
        };
        const quint32 takenStatus = r.takenWith == 0 ? 0u : 8u;
        takeAndLose(takenStatus, WrapperSource::Scan::Due);
        EXPECT_EQ(_factory.NextProbeDelayMs(), 2000) << "a first loss waits the first pause";

        if (r.answersZero && r.takenWith != 0)
            SetRelease(1, 2);
        WrapperSource::Scan scan = WrapperSource::Scan::Due;
        if (r.hotPlug) {
            Replug(1);
            scan = kHotPlug;
        } else {
            _now += 2000;
        }
        const quint32 answerStatus = r.answersZero ? 0u : takenStatus;
        if (r.takenAgain) {
            takeAndLose(answerStatus, scan);
        } else {
            const size_t asked = Asked(*_rig, 0);
            quint32 status = 99;
            EXPECT_EQ(Search(&status, scan), nullptr);
            EXPECT_GT(Asked(*_rig, 0), asked) << "probed";
        }
        EXPECT_EQ(_factory.NextProbeDelayMs(), r.pauseAfter);
        ExpectPortsFree();
        TearDown();
    }
}

TEST_F(DeviceFactoryTest, AFailingConvertersResultIsLoggedOnEveryIdentification)
{
    _models.withWrapper = {5};
    Plug({Converter(5)});
    _rig->Sim(0).AddFault(Silence());
    MessageLog messages;
    quint32 status = 0;
    for (qint64 pause : {2000, 4000, 8000}) {
        EXPECT_EQ(Search(&status), nullptr);
        _now += pause;
    }
    EXPECT_EQ(messages.Count(QStringLiteral("Fatal Connect result: -1")), 3) << "three probes";
    EXPECT_EQ(messages.Count(QStringLiteral("is left out")), 1) << "one change";

    // Plugged again, the port is new: it goes out, said once more.
    Replug(0);
    EXPECT_EQ(Search(&status), nullptr);
    EXPECT_EQ(messages.Count(QStringLiteral("Fatal Connect result: -1")), 4);
    EXPECT_EQ(messages.Count(QStringLiteral("is left out")), 2);
    EXPECT_EQ(_factory.NextProbeDelayMs(), 2000);
}

// A converter lost before it ran: the loss is said once with its pause,
// the hot-plug scans that leave it out meanwhile say nothing, and taking
// it again at the end of the pause says how many probes there were.
TEST_F(DeviceFactoryTest, ALeftOutConverterIsSaidOnceAndTakenAgainAtTheEndOfItsPause)
{
    _models.withWrapper = {5};
    Plug({WithRelease(5, 1, 3), Converter(7)});
    const QString port = QString::fromStdString(_rig->Link(0));
    MessageLog messages;
    quint32 status = 0;
    std::unique_ptr<DeviceWrapper> wrapper(Search(&status));
    ASSERT_NE(wrapper, nullptr);
    static_cast<MadeWrapper*>(wrapper.get())->DisconnectDevice();
    wrapper.reset();
    for (int replug = 0; replug < 2; ++replug) {
        SCOPED_TRACE(replug);
        Replug(1);
        const size_t asked = Asked(*_rig, 0);
        EXPECT_EQ(Search(&status, kHotPlug), nullptr);
        EXPECT_GT(Asked(*_rig, 0), asked) << "probed";
        EXPECT_EQ(_factory.NextProbeDelayMs(), 2000) << "the pause stays";
    }
    EXPECT_EQ(messages.Count(QStringLiteral("Non-Fatal Connect result: -9")), 3);
    EXPECT_EQ(messages.Count(QStringLiteral("The converter on %1 is left out (lost before it ran); probing it again "
                                            "in 2 s, then at pauses growing to 30 s")
                                 .arg(port)),
              1);
    EXPECT_EQ(messages.Count(QStringLiteral("is left out")), 1);
    ExpectPortsFree();

    _now += 2000;
    wrapper.reset(Search(&status));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(status, 8u);
    EXPECT_TRUE(messages.Has(QStringLiteral("The converter on %1 is taken again after 2 further probes").arg(port)));
}

// The loss of a taken converter says what became of its port: a converter
// that failed on the port's node is left out and probed again; one that
// went with the node (unplugged, or plugged in again on a new node, as in a
// swap) is routine, and the port starts afresh, searched at once. A node
// there anew is a plug-in whose hot-plug scan passed the port over: the
// search is a hot-plug scan, and a silent converter on the first port,
// whose pause runs, is tried too. At a stop no line promises a probe.
TEST_F(DeviceFactoryTest, ALossSaysWhatBecameOfThePort)
{
    enum class Node { Same, Gone, New };
    const char* const leftOut = "The converter on %1 is left out (%2); probing it again in 2 s, then at pauses "
                                "growing to 30 s";
    const char* const unplugged = "The converter on %1 was unplugged; one plugged in there is taken as a new one";
    const struct {
        const char* name;
        Node node;
        bool ran;
        bool stopping;
        // The one line of the loss, or none.
        QtMsgType level;
        const char* line;
        // After the loss: when the next search is due, and whether it
        // takes a converter.
        qint64 nextIn;
        bool taken;
    } rows[] = {
        {"failed after it ran", Node::Same, true, false, QtWarningMsg, leftOut, 2000, false},
        {"failed before it ran", Node::Same, false, false, QtWarningMsg, leftOut, 2000, false},
        {"failed at a stop", Node::Same, true, true, QtWarningMsg, nullptr, 2000, false},
        {"unplugged after it ran", Node::Gone, true, false, QtInfoMsg, unplugged, 0, false},
        {"unplugged before it ran", Node::Gone, false, false, QtInfoMsg, unplugged, 0, false},
        {"unplugged at a stop", Node::Gone, true, true, QtInfoMsg, unplugged, 0, false},
        {"plugged in again before the loss was seen", Node::New, true, false, QtInfoMsg, unplugged, 0, true},
        {"plugged in again, seen before it ran", Node::New, false, false, QtInfoMsg, unplugged, 0, true},
        {"plugged in again, seen at a stop", Node::New, true, true, QtInfoMsg, unplugged, 0, true},
    };
    _models.withWrapper = {5};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Plug({Converter(5), Converter(5)});
        _rig->Sim(0).AddFault(Silence());
        const QString port = QString::fromStdString(_rig->Link(1));
        sStart = row.ran ? Start::Runs : Start::Idle;
        quint32 status = 99;
        std::unique_ptr<DeviceWrapper> wrapper(Search(&status));
        ASSERT_NE(wrapper, nullptr);
        ASSERT_EQ(wrapper->HasRun(), row.ran);
        if (row.node == Node::Gone)
            _rig->Sim(1).Stop();
        else if (row.node == Node::New)
            Replug(1);
        _stopping = row.stopping;
        MessageLog messages;
        static_cast<MadeWrapper*>(wrapper.get())->DisconnectDevice();
        static_cast<MadeWrapper*>(wrapper.get())->DisconnectDevice();
        wrapper.reset();

        QStringList expected;
        if (row.line == leftOut)
            expected << QString::fromUtf8(leftOut).arg(port, row.ran ? QStringLiteral("lost after it ran")
                                                                     : QStringLiteral("lost before it ran"));
        else if (row.line)
            expected << QString::fromUtf8(row.line).arg(port);
        EXPECT_EQ(messages.Lines(row.level), expected) << "said once, at its level";
        EXPECT_EQ(messages.Count(QStringLiteral("probing")), row.line == leftOut ? 1 : 0);
        EXPECT_EQ(_factory.NextProbeDelayMs(), row.nextIn);

        _stopping = false;
        const size_t silentAsked = Asked(*_rig, 0);
        wrapper.reset(Search(&status));
        EXPECT_EQ(wrapper != nullptr, row.taken);
        EXPECT_EQ(messages.Count(QStringLiteral("taken again")), 0) << "a new one";
        EXPECT_EQ(Asked(*_rig, 0) > silentAsked, row.node == Node::New) << "the silent port tried";
        if (row.taken) {
            EXPECT_EQ(status, 0u);
        }
        EXPECT_EQ(_factory.Schedule().Failures(port), row.node == Node::Same ? 1 : 0)
            << "the lost port waits its pause; a port gone is forgotten";
        EXPECT_EQ(_factory.NextProbeDelayMs(), 2000) << "the silent port's pause, from the clock's start";
        wrapper.reset();
        TearDown();
    }
}

// A platform whose ports, as a search lists them, first run a step the
// test gives: the ports changed between a scan's start and its search.
class ListingPlatform : public tovik::test::TestPlatform {
public:
    ListingPlatform() : TestPlatform(tovik::test::ShippedResourceDir()) {}
    CSerialIF* CreateSerialIF() override { return new ListedPorts(*this); }

    // Runs once, as the next search lists the ports.
    std::function<void()> atListing;

private:
    class ListedPorts : public LinSerialIF {
    public:
        explicit ListedPorts(ListingPlatform& platform) : _platform(platform) {}
        void EnumeratePorts() override
        {
            if (std::function<void()> step = std::exchange(_platform.atListing, nullptr))
                step();
            LinSerialIF::EnumeratePorts();
        }

    private:
        ListingPlatform& _platform;
    };
};

// The link a wrapper's converter was taken on.
std::string PortOf(const DeviceWrapper& wrapper)
{
    CCmdEngine* engine = static_cast<const MadeWrapper&>(wrapper).Engine();
    return engine->GetSerialIF()->OpenPortName().toStdString();
}

// Every converter one scan takes, a search per free slot as the slot
// manager makes them, until one finds none.
std::vector<std::string> TakenInOneScan(DeviceFactory& factory, WrapperSource::Scan scan,
                                        std::vector<std::unique_ptr<DeviceWrapper>>& wrappers)
{
    std::vector<std::string> ports;
    factory.BeginScan(scan);
    quint32 status = 99;
    while (DeviceWrapper* wrapper = factory.CreateDeviceWrapper(&status, nullptr)) {
        wrappers.emplace_back(wrapper);
        ports.push_back(PortOf(*wrapper));
    }
    return ports;
}

// A converter unplugged comes back: a scan whose search lists its port
// again is a hot-plug scan, also when the port came back after the scan
// began (the list the search tries decides, not a look before it), and
// the converter on a port whose pause runs, answering again, is taken in
// that same scan. Back only after the search, the port is not listed: the
// paused one waits for its pause or for the scan of the return's hot-plug.
TEST_F(DeviceFactoryTest, AScanThatListsAnUnpluggedPortAgainIsAHotPlugScan)
{
    enum class Back { BeforeTheScan, AsTheSearchLists, AfterTheSearch };
    const struct {
        const char* name;
        Back back;
        bool takenInThatScan;
    } rows[] = {
        {"back before the scan began", Back::BeforeTheScan, true},
        {"back between the scan's start and its search", Back::AsTheSearchLists, true},
        {"back after the search", Back::AfterTheSearch, false},
    };
    _models.withWrapper = {5};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ListingPlatform platform;
        DeviceFactory factory(&platform, &_errors, &_models, DaemonClock([this] { return _now; }),
                              StopView([] { return false; }));
        Plug({Converter(5), Converter(5)});
        const std::string paused = _rig->Link(0), unplugged = _rig->Link(1);
        const auto plugBack = [this] { ASSERT_TRUE(_rig->Sim(1).Start(_rig->Link(1))); };
        // The first converter answers nothing, and waits its pause; the
        // second is taken, then unplugged.
        _rig->Sim(0).AddFault(Silence());
        std::vector<std::unique_ptr<DeviceWrapper>> wrappers;
        ASSERT_EQ(TakenInOneScan(factory, WrapperSource::Scan::Due, wrappers), std::vector<std::string>{unplugged});
        _rig->Sim(0).ClearFaults();
        _rig->Sim(1).Stop();
        static_cast<MadeWrapper*>(wrappers.front().get())->DisconnectDevice();
        wrappers.clear();
        ASSERT_EQ(factory.NextProbeDelayMs(), 0) << "an unplugged port is searched at once";
        ASSERT_GT(factory.Schedule().Failures(QString::fromStdString(paused)), 0) << "its pause runs";

        if (row.back == Back::BeforeTheScan)
            plugBack();
        else if (row.back == Back::AsTheSearchLists)
            platform.atListing = plugBack;
        const std::vector<std::string> taken = TakenInOneScan(factory, WrapperSource::Scan::Due, wrappers);
        if (row.takenInThatScan) {
            EXPECT_EQ(taken, (std::vector<std::string>{paused, unplugged}))
                << "the paused port answering is taken in the scan that finds the unplugged one back";
        } else {
            EXPECT_TRUE(taken.empty()) << "the paused port waits";
            plugBack();
            EXPECT_EQ(TakenInOneScan(factory, kHotPlug, wrappers), (std::vector<std::string>{paused, unplugged}))
                << "the return's hot-plug scan";
        }
        wrappers.clear();
        ExpectPortsFree();
        TearDown();
    }
}

// A converter port that does not open is passed over without a word; it
// waits a pause, as a failed probe does, and goes on waiting silently.
TEST_F(DeviceFactoryTest, APortThatDoesNotOpenIsPassedOverWithoutAWord)
{
    _models.withWrapper = {5};
    Plug({Converter(5)});
    const std::string shut = _rig->Dir().File("ttyDIR");
    ASSERT_EQ(::mkdir(shut.c_str(), 0700), 0);
    ::setenv("PORTVANE_SERIAL_PORTS", (shut + ":" + _rig->PortList()).c_str(), 1);
    MessageLog messages;
    quint32 status = 99;
    std::unique_ptr<DeviceWrapper> wrapper(Search(&status));
    ASSERT_NE(wrapper, nullptr) << "the next port's converter";
    EXPECT_EQ(status, 0u);
    for (int probe = 1; probe <= 2; ++probe) {
        SCOPED_TRACE(probe);
        EXPECT_EQ(_factory.NextProbeDelayMs(), ProbeSchedule::PauseAfter(probe));
        EXPECT_EQ(_factory.Schedule().Failures(QString::fromStdString(shut)), probe);
        _now += ProbeSchedule::PauseAfter(probe);
        EXPECT_EQ(Search(&status), nullptr);
    }
    for (const QString& m : messages.Lines())
        EXPECT_FALSE(m.contains(QStringLiteral("ttyDIR")) || m.contains(QStringLiteral("left out"))) << m.toStdString();
}

convsim::Fault Garbage()
{
    convsim::Fault f;
    f.kind = convsim::Fault::Kind::Garbage;
    return f;
}

// A converter without a usable answer on one port (port A) never keeps a
// supported converter on another (port B) out: B is taken in the first
// search, whether A comes before it and is due, comes before it and is
// tried early by the hot-plug scan that finds B, or comes after it. A keeps
// its own pause and its line.
TEST_F(DeviceFactoryTest, ABrokenConverterNeverKeepsAnotherOut)
{
    enum class Order { ADue, AEarly, BFirst };
    const struct {
        const char* name;
        convsim::Fault fault;
        Order order;
    } rows[] = {
        {"silent A due", Silence(), Order::ADue},
        {"silent A tried early by a hot-plug", Silence(), Order::AEarly},
        {"silent A after B", Silence(), Order::BFirst},
        {"garbage from A due", Garbage(), Order::ADue},
        {"garbage from A tried early by a hot-plug", Garbage(), Order::AEarly},
        {"garbage from A after B", Garbage(), Order::BFirst},
    };
    _models.withWrapper = {14};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const bool bFirst = row.order == Order::BFirst;
        Plug(bFirst ? std::vector<convsim::Personality>{Converter(14), Converter(5)}
                    : std::vector<convsim::Personality>{Converter(5), Converter(14)});
        const size_t a = bFirst ? 1 : 0, b = bFirst ? 0 : 1;
        _rig->Sim(a).AddFault(row.fault);
        const QString broken = QString::fromStdString(_rig->Link(a));
        MessageLog messages;
        quint32 status = 99;
        WrapperSource::Scan scan = WrapperSource::Scan::Due;
        if (row.order == Order::AEarly) {
            // B answers nothing at first; both wait their pause. Then B is
            // plugged in again, answering.
            _rig->Sim(b).AddFault(convsim::Fault(row.fault));
            EXPECT_EQ(Search(&status), nullptr);
            _rig->Sim(b).ClearFaults();
            Replug(b);
            scan = kHotPlug;
        }
        const size_t askedA = Asked(*_rig, a);
        std::unique_ptr<DeviceWrapper> wrapper(Search(&status, scan));
        ASSERT_NE(wrapper, nullptr) << "B is taken in the first search";
        EXPECT_EQ(static_cast<MadeWrapper*>(wrapper.get())->Engine()->GetModuleType()._moduleTypeID, 14);
        EXPECT_EQ(status, 0u);
        if (!bFirst)
            EXPECT_GT(Asked(*_rig, a), askedA) << "A had its turn before B";
        else
            EXPECT_EQ(_factory.CreateDeviceWrapper(&status, nullptr), nullptr) << "A's turn, for the next slot";
        EXPECT_EQ(_factory.Schedule().Failures(broken), 1) << "A's own pause";
        EXPECT_EQ(_factory.NextProbeDelayMs(), 2000);
        EXPECT_EQ(messages.Count(QStringLiteral("The converter on %1 is left out (no usable answer: result -1)")
                                     .arg(broken)),
                  1)
            << messages.Lines().join('|').toStdString();
        // B went out too while it answered nothing.
        EXPECT_EQ(messages.Count(QStringLiteral("is left out")), row.order == Order::AEarly ? 2 : 1);
        wrapper.reset();
        ExpectPortsFree();
        TearDown();
    }
}

// A converter whose module information cannot be read is not taken for
// one of a model without a wrapper: its port fails, said with the result,
// and it is taken at the next probe once it answers, or at once when a
// hot-plug scan finds it answering.
// A converter whose module type could not be read goes out; when it
// answers at the next probe (a hot-plug scan's, or the one at the end of
// its pause), the line says so, also for a model without a wrapper.
TEST_F(DeviceFactoryTest, AnUnreadModuleTypeIsAFailedProbe)
{
    const struct {
        int type;
        bool hotPlug;
        bool taken;
        const char* back;
    } rows[] = {
        {5, false, true, "The converter on %1 is taken again at its first probe"},
        {5, true, true, "The converter on %1 is taken again at its first probe"},
        {7, false, false, "The converter on %1 answers again at its first probe; its model has no wrapper"},
        {7, true, false, "The converter on %1 answers again at its first probe; its model has no wrapper"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << "type " << row.type
                                          << (row.hotPlug ? ", answers in a hot-plug scan"
                                                          : ", answers at its next probe"));
        _models.withWrapper = {5};
        Plug({Converter(row.type), Converter(7)});
        convsim::Fault refused;
        refused.kind = convsim::Fault::Kind::ErrorStatus;
        refused.code = 0x81;
        refused.times = 1;
        _rig->Sim(0).AddFault(refused);
        const QString port = QString::fromStdString(_rig->Link(0));
        MessageLog messages;
        quint32 status = 99;
        EXPECT_EQ(Search(&status), nullptr);
        EXPECT_EQ(status, 0u) << "the last port's converter";
        EXPECT_TRUE(messages.Contains(QtWarningMsg, "\"Non-Fatal Connect result: -6\""));
        EXPECT_TRUE(messages.Contains(QtWarningMsg,
                                      QStringLiteral("The converter on %1 is left out (no module information: "
                                                     "result -6); probing it again in 2 s, then at pauses growing "
                                                     "to 30 s")
                                          .arg(port)))
            << messages.Lines().join('|').toStdString();
        EXPECT_EQ(messages.Count(QStringLiteral("The converter on %1 is identified").arg(port)), 0);
        EXPECT_EQ(_factory.Schedule().Failures(port), 1);
        EXPECT_EQ(_factory.NextProbeDelayMs(), 2000);

        WrapperSource::Scan scan = WrapperSource::Scan::Due;
        if (row.hotPlug) {
            Replug(1);
            scan = kHotPlug;
        } else {
            _now += 2000;
        }
        std::unique_ptr<DeviceWrapper> wrapper(Search(&status, scan));
        EXPECT_EQ(wrapper != nullptr, row.taken) << "taken at the second probe";
        EXPECT_EQ(status, 0u);
        EXPECT_TRUE(messages.Contains(QtWarningMsg, QString::fromUtf8(row.back).arg(port)))
            << messages.Lines().join('|').toStdString();
        EXPECT_EQ(messages.Count(QStringLiteral("further probes")), 0);
        wrapper.reset();
        TearDown();
    }
}

// A converter of a model without a wrapper is said once per port node, at
// info level: with its module type, and that it is left alone.
TEST_F(DeviceFactoryTest, AConverterWithoutAWrapperIsSaidOncePerPlugIn)
{
    Plug({Converter(7), Converter(40)});
    const QString cadmer = QString::fromStdString(_rig->Link(0));
    const QString unknown = QString::fromStdString(_rig->Link(1));
    MessageLog messages;
    quint32 status = 0;
    EXPECT_EQ(Search(&status), nullptr);
    EXPECT_EQ(Search(&status, kHotPlug), nullptr);
    EXPECT_EQ(Search(&status, kHotPlug), nullptr);
    const QString line = QStringLiteral("The converter on %1 is identified as module type %2 (%3); its model has no "
                                        "wrapper: it is left alone until it is plugged in again");
    const QString cadmerLine = line.arg(cadmer).arg(7).arg(CModuleType::_moduleTypeIDNames[7].name);
    const QString unknownLine = line.arg(unknown).arg(40).arg(QStringLiteral("Unknown"));
    EXPECT_EQ(messages.Lines(QtInfoMsg).join('\n').toStdString(), (cadmerLine + '\n' + unknownLine).toStdString());

    Replug(0);
    EXPECT_EQ(Search(&status), nullptr);
    EXPECT_EQ(messages.Lines(QtInfoMsg).count(cadmerLine), 2) << "plugged in again";
    EXPECT_EQ(messages.Lines(QtInfoMsg).count(unknownLine), 1);
}

} // namespace

namespace {

using tovik::test::CopyShippedTypes;
using tovik::test::TestPlatform;

// A platform with a step of the test run once, as the engine has
// identified a converter: after it read the description files, before the
// search goes on.
class IdentifyingPlatform : public TestPlatform {
public:
    using TestPlatform::TestPlatform;
    void NotifyNewConnection() override
    {
        TestPlatform::NotifyNewConnection();
        if (std::function<void()> step = std::exchange(atIdentified, nullptr))
            step();
    }

    std::function<void()> atIdentified;
};

// A factory reading the description files of a folder of its own, with the
// Hestra's as shipped until a test changes them.
class DescriptionWaitTest : public DeviceFactoryTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_resources.isValid());
        ASSERT_TRUE(CopyShippedTypes(_resources.path(), {QStringLiteral("hestra")}));
        _moduleTypeFile = _resources.path() + QStringLiteral("/types/hestra/hestra.xml");
        QFile file(_moduleTypeFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        _shipped = file.readAll();
        _models.withWrapper = {5};
    }

    void WriteModuleType(const QByteArray& text)
    {
        QFile file(_moduleTypeFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(text), text.size());
    }

    DeviceWrapper* SearchHere(quint32* status, WrapperSource::Scan scan = WrapperSource::Scan::Due)
    {
        _own.BeginScan(scan);
        return _own.CreateDeviceWrapper(status, nullptr);
    }

    QTemporaryDir _resources;
    IdentifyingPlatform _ownPlatform{_resources.path()};
    QString _moduleTypeFile;
    QByteArray _shipped;
    DeviceFactory _own{&_ownPlatform, &_errors, &_models, DaemonClock([this] { return _now; })};
};

// A converter whose module-type file does not load is not taken: it waits,
// said once, with no pause to end, through searches after other ports'
// pauses; a hot-plug scan tries it again without a word; the file put back
// (or only touched) makes it due, and it is taken.
TEST_F(DescriptionWaitTest, AConverterWaitsForItsDescriptionFile)
{
    Plug({Converter(5), Converter(7)});
    _rig->Sim(1).AddFault(Silence());
    const QString port = QString::fromStdString(_rig->Link(0));
    WriteModuleType(_shipped.left(200));
    MessageLog messages;
    quint32 status = 99;
    EXPECT_EQ(SearchHere(&status), nullptr);
    const size_t asked = Asked(*_rig, 0);
    ASSERT_GT(asked, 0u);
    const QString waits = QStringLiteral("The converter on %1 waits for hardware description %2, which does not load (")
                              .arg(port, _moduleTypeFile);
    EXPECT_EQ(messages.Count(waits), 1) << messages.Lines().join('|').toStdString();
    EXPECT_TRUE(messages.Has(waits + QStringLiteral(
                                          "unexpected end of file (line 5, column 14)): replace it with the shipped "
                                          "one (apt-get install --reinstall portvane) or mend it; the converter is "
                                          "tried again when a file under %1/types changes")
                                          .arg(_resources.path())))
        << messages.Lines().join('|').toStdString();
    EXPECT_EQ(_own.NextProbeDelayMs(), 2000) << "the silent converter's pause only";

    // The pauses of the other port end, again and again.
    for (qint64 pause : {2000, 4000, 8000, 16000, 30000, 30000}) {
        _now += pause;
        EXPECT_EQ(SearchHere(&status), nullptr);
    }
    EXPECT_EQ(Asked(*_rig, 0), asked) << "not asked while the files stay as they are";

    // A hot-plug tries it, and says nothing new.
    EXPECT_EQ(SearchHere(&status, kHotPlug), nullptr);
    EXPECT_GT(Asked(*_rig, 0), asked);
    EXPECT_EQ(messages.Count(QStringLiteral("waits for hardware description")), 1);
    EXPECT_EQ(messages.Count(QStringLiteral("left out")), 1) << "the silent converter";

    // Mended, but cut once more: tried, and said again.
    WriteModuleType(_shipped.left(100));
    const size_t beforeCut = Asked(*_rig, 0);
    EXPECT_EQ(SearchHere(&status), nullptr);
    EXPECT_GT(Asked(*_rig, 0), beforeCut);
    EXPECT_EQ(messages.Count(QStringLiteral("waits for hardware description")), 2);

    // As shipped: taken.
    WriteModuleType(_shipped);
    sStart = Start::Runs;
    std::unique_ptr<DeviceWrapper> wrapper(SearchHere(&status));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(static_cast<MadeWrapper*>(wrapper.get())->Engine()->GetModuleType()._moduleTypeID, 5);
}

// The files are watched while a converter waits for them, through the
// searches that follow other ports' pauses, and no longer once none waits.
TEST_F(DescriptionWaitTest, TheFilesAreWatchedWhileAConverterWaits)
{
    Plug({Converter(5), Converter(7)});
    _rig->Sim(1).AddFault(Silence());
    WriteModuleType(_shipped.left(200));
    quint32 status = 99;
    EXPECT_FALSE(_own.WatchesDescriptions());
    EXPECT_EQ(SearchHere(&status), nullptr);
    EXPECT_TRUE(_own.WatchesDescriptions()) << "it waits";
    for (qint64 pause : {2000, 4000}) {
        _now += pause;
        EXPECT_EQ(SearchHere(&status), nullptr);
        EXPECT_TRUE(_own.WatchesDescriptions()) << "it still waits";
    }
    WriteModuleType(_shipped);
    sStart = Start::Runs;
    std::unique_ptr<DeviceWrapper> wrapper(SearchHere(&status));
    ASSERT_NE(wrapper, nullptr);
    _now += 8000;
    EXPECT_EQ(SearchHere(&status), nullptr);
    EXPECT_FALSE(_own.WatchesDescriptions()) << "none waits";
}

// While a converter waits, a change of a file under types/ wakes the
// search, touching one included; nothing wakes it while none waits.
TEST_F(DescriptionWaitTest, AChangedFileWakesTheSearch)
{
    Plug({Converter(5)});
    int wakes = 0;
    _own.SetWake([&wakes] { ++wakes; });
    const QString other = _resources.path() + QStringLiteral("/types/hestra/assembly.xml");

    WriteModuleType("<cut");
    quint32 status = 99;
    EXPECT_EQ(SearchHere(&status), nullptr);
    ASSERT_TRUE(::utimes(other.toLocal8Bit().constData(), nullptr) == 0);
    EXPECT_TRUE(WaitFor([&] { return wakes > 0; }, 30000)) << "touched";

    WriteModuleType(_shipped);
    const int before = wakes;
    EXPECT_TRUE(WaitFor([&] { return wakes > before; }, 30000)) << "written";
    sStart = Start::Runs;
    std::unique_ptr<DeviceWrapper> wrapper(SearchHere(&status));
    ASSERT_NE(wrapper, nullptr);
}

// A file mended after the search read the files and before it began to
// watch them sends the watch no event: the search's own look tells the
// watch, which wakes the search all the same.
TEST_F(DescriptionWaitTest, AFileMendedBeforeTheWatchBeganWakesTheSearch)
{
    Plug({Converter(5)});
    int wakes = 0;
    _own.SetWake([&wakes] { ++wakes; });
    WriteModuleType("<cut");
    _ownPlatform.atIdentified = [this] { WriteModuleType(_shipped); };
    quint32 status = 99;
    EXPECT_EQ(SearchHere(&status), nullptr) << "the cut file was read";
    EXPECT_TRUE(_own.WatchesDescriptions());
    EXPECT_TRUE(WaitFor([&] { return wakes > 0; }, 30000)) << "mended before the watch";
    sStart = Start::Runs;
    std::unique_ptr<DeviceWrapper> wrapper(SearchHere(&status));
    ASSERT_NE(wrapper, nullptr);
}

} // namespace
