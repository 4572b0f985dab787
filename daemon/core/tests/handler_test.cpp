#include <gtest/gtest.h>

#include <QPointer>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "configbacking.h"
#include "configserver.h"
#include "changedelivery.h"
#include "configwrapper.h"
#include "connectresult.h"
#include "converterstop.h"
#include "base/daemonclock.h"
#include "engine/ccmdengine.h"
#include "engine/engineresults.h"
#include "eventbacklog.h"
#include "lossline.h"
#include "messagelog.h"
#include "myerrorreportif.h"
#include "paramlink/configfactory.h"
#include "paramlink/configlink.h"
#include "paramlink/descriptortable.h"
#include "qtwait.h"
#include "signalcount.h"
#include "stopsequence.h"
#include "support/probewrapper.h"
#include "support/rawclient.h"
#include "tovikconfig/boxparamids.h"
#include "tovikconfig/paramdescriptor.h"
#include "tovikconfig/tovikconfig.h"
#include "wrappersource.h"
#include "zirudodorav.h"

namespace {

// The loss lines live as long as the process; a line an earlier test left
// held goes out before the next test starts, not into its log.
class HeldLossLinesOut : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { LossLine::SayAllHeld(); }
};

const bool kHeldLossLinesOut = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new HeldLossLinesOut);
    return true;
}();

using tovik::test::SignalCount;

const int kConfigId = 2;
const quint32 kCxnStatus = quint32(tovikconfig::eParamID_CxnStatus);

MyErrorReportIF sErrors;

// The daemon's stop of one handler's converter, as the manager runs it,
// from now; letGo ends the handler. Config 0 has nothing to free. The stop
// closed every config to clients' sets; a handler made afterwards backs
// its config again, as under a new manager.
void StopOne(ZiruDodorav* handler, std::function<void()> letGo = nullptr)
{
    ConverterStop stop(0, handler, std::move(letGo));
    const DaemonClock clock;
    StopSequence(clock, clock.NowMs()).Run({&stop}, {}, nullptr);
    ConfigBacking::Open();
}

class HandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Lumo::registerTimeStampMetaType();
        // A manager's stop in an earlier test closed every config to
        // clients' sets; a new manager opens them, as this fixture does.
        ConfigBacking::Open();
        DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(kConfigId);
        table->clear();
        // A version-only converter model: the connection status and three texts.
        tovikconfig::TovikConfig::AddParamDescriptors(table, 8);
        ASSERT_TRUE(_raw.ok());
    }

    static ProbeWrapper* Wrapper(bool startNow = false)
    {
        return new ProbeWrapper(new CCmdEngine(nullptr, &sErrors, nullptr, 0), nullptr, startNow);
    }

    RawClient _raw{kConfigId};
};

TEST_F(HandlerTest, BindsTheWrapperToTheConvertersConfig)
{
    ProbeWrapper* wrapper = Wrapper();
    ZiruDodorav handler(9, wrapper, kConfigId);

    EXPECT_EQ(wrapper->parent(), &handler);
    EXPECT_EQ(wrapper->descriptorsFor, QList<int>{kConfigId});
    EXPECT_EQ(handler.GetConnectionStatus(), 9u);
    EXPECT_EQ(handler.GetConfigId(), kConfigId);
    EXPECT_EQ(_raw.Integer(kCxnStatus), 9);

    // Store to wrapper, queued on this thread.
    ASSERT_TRUE(_raw->SetIntegerValue(eParam_t(kCxnStatus), 4));
    ASSERT_TRUE(WaitFor([&] { return !wrapper->params.isEmpty(); }));
    EXPECT_EQ(wrapper->params.first().first, kCxnStatus);
    EXPECT_EQ(wrapper->params.first().second, QVariant(uint(4)));

    // Wrapper to store.
    ConfigDeviceState_t state;
    state.insert(kCxnStatus, QVariant(uint(12)));
    wrapper->EmitState(state);
    EXPECT_EQ(_raw.Integer(kCxnStatus), 12);

    SignalCount<QObject*> renamed(&handler, &ZiruDodorav::DeviceNameChange);
    wrapper->EmitModuleNameChange();
    ASSERT_EQ(renamed.count(), 1);
    EXPECT_EQ(std::get<0>(renamed.last()), &handler);
}

// The ids the wrapper says act, and the settings it says never fold, reach
// it write by write: a burst written while this thread takes nothing would
// otherwise fold to its last value.
TEST_F(HandlerTest, TheWrappersActingAndUnfoldedIdsAreNeverFolded)
{
    const quint32 kId = kCxnStatus;
    const int kWrites = 40;
    ASSERT_LE(kWrites, EventBacklog::kMaxActions);
    for (const ChangeKind kind : {ChangeKind::Acts, ChangeKind::NeverFolds}) {
        SCOPED_TRACE(kind == ChangeKind::Acts ? "acting" : "never folding");
        ProbeWrapper* wrapper = Wrapper();
        wrapper->kinds = {{kId, kind}};
        ZiruDodorav handler(0, wrapper, kConfigId);
        QList<QPair<quint32, QVariant>> expected;
        for (int i = 1; i <= kWrites; ++i) {
            ASSERT_TRUE(_raw->SetIntegerValue(eParam_t(kId), i));
            expected.append(qMakePair(kId, QVariant(uint(i))));
        }
        ASSERT_TRUE(WaitFor([&] { return wrapper->params.size() >= kWrites; }, 10000)) << wrapper->params.size();
        Spin(50);
        EXPECT_EQ(wrapper->params, expected);
    }
}

TEST_F(HandlerTest, LostConverterDeletesTheHandlerLater)
{
    ProbeWrapper* wrapper = Wrapper();
    QPointer<ZiruDodorav> handler = new ZiruDodorav(0, wrapper, kConfigId);
    QPointer<ProbeWrapper> watched = wrapper;
    wrapper->Lose();
    EXPECT_FALSE(handler.isNull());
    ASSERT_TRUE(WaitFor([&] { return handler.isNull(); }));
    EXPECT_TRUE(watched.isNull());
}

TEST_F(HandlerTest, LossDuringConstructionStillFreesTheHandler)
{
    // Started on an engine without a link: the loss is reported before
    // the handler exists.
    ProbeWrapper* wrapper = Wrapper(true);
    ASSERT_TRUE(wrapper->HasCommError());
    QPointer<ZiruDodorav> handler = new ZiruDodorav(0, wrapper, kConfigId);
    ASSERT_TRUE(WaitFor([&] { return handler.isNull(); }));
}

TEST_F(HandlerTest, WithoutWrapper)
{
    ZiruDodorav handler(3, nullptr, kConfigId);
    EXPECT_EQ(handler.GetTypeCode(), 23u);
    EXPECT_EQ(handler.GetSerialNumber(), QString());
    EXPECT_EQ(handler.GetModuleName(), QString());
    EXPECT_EQ(handler.GetConnectionStatus(), 3u);
    EXPECT_EQ(_raw.Integer(kCxnStatus), 3);
}

// A client of the config through the daemon's server, as knobctl would be.
class HandlerClientTest : public HandlerTest {
protected:
    void SetUp() override
    {
        HandlerTest::SetUp();
        ASSERT_TRUE(_server.IsRunning());
        _client = ConfigFactoryImpl::GetInstance()->CreateConfig(
            "socket://127.0.0.1:" + std::to_string(ConfigServer::kPort) + "/caching=false&configid=" +
                std::to_string(kConfigId),
            "");
        ASSERT_NE(_client, nullptr);
    }
    void TearDown() override
    {
        if (_client)
            ConfigFactoryImpl::GetInstance()->ReleaseConfig(_client);
    }

    // The client's set of the connection status; the store's reason when
    // refused.
    std::string Set(int value)
    {
        return _client->SetIntegerValue(eParam_t(kCxnStatus), value) ? "taken" : LastWriteRefusal(_client);
    }

    ConfigServer _server;
    Config* _client = nullptr;
};

// Clients' sets of the converter's config are taken only while a wrapper
// backs it: the refusal stands from the loss of the converter on, before
// the handler goes, and after it.
TEST_F(HandlerClientTest, ClientSetsAreTakenOnlyWhileAWrapperBacksTheConfig)
{
    const std::string noConverter = "no converter in slot 2";
    ProbeWrapper* wrapper = Wrapper();
    QPointer<ZiruDodorav> handler = new ZiruDodorav(0, wrapper, kConfigId);
    EXPECT_EQ(Set(4), "taken");
    ASSERT_TRUE(WaitFor([&] { return !wrapper->params.isEmpty(); }));

    wrapper->Lose();
    ASSERT_FALSE(handler.isNull());
    EXPECT_EQ(Set(5), noConverter);
    EXPECT_EQ(_raw.Integer(kCxnStatus), 4);
    ASSERT_TRUE(WaitFor([&] { return handler.isNull(); }));
    EXPECT_EQ(Set(5), noConverter);

    const struct {
        const char* name;
        std::function<DeviceWrapper*()> wrapper;
        std::string refusal;
    } cases[] = {
        {"a converter without a wrapper", [] { return nullptr; }, noConverter},
        {"lost while the wrapper was built", [] { return Wrapper(true); }, noConverter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<ZiruDodorav> other = new ZiruDodorav(0, c.wrapper(), kConfigId);
        EXPECT_EQ(Set(6), c.refusal);
        // The daemon's own writes are taken.
        EXPECT_EQ(_raw.Integer(kCxnStatus), 0);
        delete other;
    }

    // A handler that goes whatever the reason.
    ZiruDodorav* last = new ZiruDodorav(0, Wrapper(), kConfigId);
    EXPECT_EQ(Set(7), "taken");
    delete last;
    EXPECT_EQ(Set(8), noConverter);
}

// The wrapper published its first state while it started, before anyone
// listened: the handler has it published again once it is wired, and
// clients' sets are taken only after that.
TEST_F(HandlerClientTest, TheFirstStateIsInTheConfigBeforeClientsSetsAreTaken)
{
    ConfigBacking::Back(kConfigId, false);
    ParamDescriptor* version =
        DescriptorRegistry::GetDescriptorTable(kConfigId)->GetDescriptor(std::string("eParamID_FpgaVersion"));
    ASSERT_NE(version, nullptr);
    const quint32 versionId = quint32(version->GetParamID());
    ASSERT_TRUE(_raw->SetStringValue(eParam_t(versionId), "old converter's"));

    ProbeWrapper* wrapper = Wrapper();
    wrapper->PutState(versionId, QVariant(QString("1.7")));
    wrapper->PublishState();
    std::string setWhilePublished = "not published";
    wrapper->onPublish = [&] { setWhilePublished = Set(4); };
    ZiruDodorav handler(0, wrapper, kConfigId);
    EXPECT_EQ(_raw.Text(versionId), "1.7");
    EXPECT_EQ(setWhilePublished, "no converter in slot 2");
    EXPECT_EQ(Set(5), "taken");
}

// The daemon stops while changes the store took wait for this thread: the
// wrapper gets each of them at once, in order, and a client's set made
// afterwards is refused.
TEST_F(HandlerClientTest, AStopHandsOnEveryChangeTakenAndRefusesLaterOnes)
{
    ProbeWrapper* wrapper = Wrapper();
    wrapper->kinds = {{kCxnStatus, ChangeKind::Acts}};
    ZiruDodorav handler(0, wrapper, kConfigId);
    QList<QPair<quint32, QVariant>> expected;
    for (int i = 1; i <= 10; ++i) {
        ASSERT_EQ(Set(i), "taken");
        expected.append(qMakePair(kCxnStatus, QVariant(uint(i))));
    }
    EXPECT_TRUE(wrapper->params.isEmpty()) << "nothing ran on this thread";

    StopOne(&handler);
    EXPECT_EQ(wrapper->params, expected);
    EXPECT_EQ(wrapper->finishedBeforeStop, 1);
    EXPECT_EQ(Set(11), ConfigBacking::StopRefusal());
    Spin(50);
    EXPECT_EQ(wrapper->params, expected) << "each change once";
}

// What a client of the config reads and is told after each kind of end:
// the slot's status says "No Device" once its handler has gone, as config
// 0's does, and a set is refused with the reason that is true then.
TEST_F(HandlerClientTest, EachEndSaysWhatIsTrue)
{
    const int kNoDevice = int(ConnectResult::kNoDeviceStatus);
    const std::string noConverter = "no converter in slot 2";
    const struct {
        const char* name;
        std::function<void(QPointer<ZiruDodorav>&, ProbeWrapper*)> end;
        std::string refusalDuring;
    } cases[] = {
        {"the converter lost (unplugged, silent)",
         [](QPointer<ZiruDodorav>& handler, ProbeWrapper* wrapper) {
             wrapper->Lose();
             ASSERT_TRUE(WaitFor([&] { return handler.isNull(); }));
         },
         noConverter},
        {"the handler let go", [](QPointer<ZiruDodorav>& handler, ProbeWrapper*) { delete handler.data(); },
         noConverter},
        {"the daemon's stop",
         [](QPointer<ZiruDodorav>& handler, ProbeWrapper*) {
             ConfigBacking::Close();
             StopOne(handler.data(), [&handler] { delete handler.data(); });
         },
         "Portvane is stopping"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigBacking::Open();
        ProbeWrapper* wrapper = Wrapper();
        QPointer<ZiruDodorav> handler = new ZiruDodorav(0, wrapper, kConfigId);
        ASSERT_EQ(Set(4), "taken");
        ASSERT_TRUE(WaitFor([&] { return !wrapper->params.isEmpty(); }));
        EXPECT_EQ(_raw.Integer(kCxnStatus), 4);
        c.end(handler, wrapper);
        EXPECT_TRUE(handler.isNull());
        EXPECT_EQ(_raw.Integer(kCxnStatus), kNoDevice);
        EXPECT_EQ(Set(5), c.refusalDuring);
        EXPECT_EQ(_raw.Integer(kCxnStatus), kNoDevice);
    }
    ConfigBacking::Open();
}

// Wherever acknowledged changes are given up, one line counts them and
// says why: the changes still waiting when the converter is lost or the
// daemon stops, those handed to the wrapper since the changes last
// reached the converter when it is lost or let go, or when it refuses its
// writes (the converter kept), and a module name it refused. None when
// nothing was given up.
TEST_F(HandlerClientTest, ChangesGivenUpAreCountedInALineThatSaysWhy)
{
    const int kSets = 5;
    struct Case {
        enum Refusal { None, Writes, Name };
    };
    const struct {
        const char* name;
        bool takes;      // the wrapper takes the changes as they come
        bool reached;    // they reached the converter after they were handed over
        int lossResult;  // the engine's result that lost the converter; 0: a stop
        Case::Refusal refused; // the kept converter refuses
        int givenUp;
        LossCause cause;
    } cases[] = {
        {"unplugged while changes wait", false, false, kEngineWriteFailed, Case::None, kSets,
         LossCause::ConverterLost},
        {"silent since the changes were handed over", true, false, kEngineTimedOut, Case::None, kSets,
         LossCause::ConverterSilent},
        {"silent after they reached it", true, true, kEngineTimedOut, Case::None, 0, LossCause::ConverterSilent},
        {"its writes refused since the changes were handed over", true, false, 0, Case::Writes, kSets,
         LossCause::WritesRefused},
        {"its writes refused after they reached it", true, true, 0, Case::Writes, 0, LossCause::WritesRefused},
        {"a new module name refused", true, true, 0, Case::Name, 1, LossCause::ModuleNameRefused},
        {"a stop while the configuration cannot be read", false, false, 0, Case::None, kSets,
         LossCause::StopUnreadable},
        {"a stop after every change reached the wrapper, none the converter", true, false, 0, Case::None, kSets,
         LossCause::Stopped},
        {"a stop after they reached the converter", true, true, 0, Case::None, 0, LossCause::Stopped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lines live as long as the process: what an earlier test or
        // case left held goes out first, so this case's line counts its own.
        LossLine::SayAllHeld();
        tovik::test::MessageLog log;
        ProbeWrapper* wrapper = Wrapper();
        // Each set waits on its own, so the count of those waiting shows
        // that all came in.
        wrapper->kinds = {{kCxnStatus, ChangeKind::Acts}};
        wrapper->takes = c.takes;
        wrapper->reached = 7;
        QPointer<ZiruDodorav> handler = new ZiruDodorav(0, wrapper, kConfigId);
        for (int i = 1; i <= kSets; ++i)
            ASSERT_EQ(Set(i), "taken");
        if (c.takes)
            ASSERT_TRUE(WaitFor([&] { return wrapper->params.size() == kSets; }));
        else
            ASSERT_TRUE(WaitFor([&] { return handler->GetConfig()->Delivery()->Waiting() == kSets; }));
        if (c.reached)
            ++wrapper->reached;

        if (c.refused != Case::None) {
            if (c.refused == Case::Writes)
                wrapper->RefuseWrites();
            else
                wrapper->RefuseModuleName(kCxnStatus);
            EXPECT_FALSE(handler.isNull()) << "the converter is kept";
        } else if (c.lossResult != 0) {
            wrapper->LoseWith(c.lossResult);
            ASSERT_TRUE(WaitFor([&] { return handler.isNull(); }));
        } else {
            StopOne(handler, [&] { delete handler; });
        }
        const QString line = LossLineText(kConfigId, c.cause, c.givenUp, 0);
        if (c.givenUp > 0) {
            // A line of the cause said within the second before is held
            // until it is over.
            EXPECT_TRUE(WaitFor([&] { return log.Contains(QtWarningMsg, line); }, 30000))
                << log.Lines().join('\n').toStdString();
        } else {
            Spin(50);
            EXPECT_EQ(log.Count("acknowledged changes given up"), 0) << log.Lines().join('\n').toStdString();
        }
        // A kept converter's handler goes at a stop, with nothing more to give up.
        if (!handler.isNull()) {
            StopOne(handler, [&] { delete handler; });
            LossLine::SayAllHeld();
            EXPECT_EQ(log.Count("acknowledged changes given up"), c.givenUp > 0 ? 1 : 0)
                << log.Lines().join('\n').toStdString();
        }
    }
}

// A line held back by its second goes out when the daemon stops, with
// what it held; the event loop does not run again to release it.
TEST_F(HandlerTest, ALineHeldBackGoesOutAtTheStop)
{
    // A config of its own: no line of it was said before, also when the
    // tests run again in this process.
    static int sConfig = 100;
    const int kConfig = sConfig++;
    tovik::test::MessageLog log;
    LossLine::For(kConfig, LossCause::ConverterLost).GaveUp(2);
    LossLine::For(kConfig, LossCause::ConverterLost).GaveUp(3);
    LossLine::For(kConfig, LossCause::ConverterLost).GaveUp(4);
    EXPECT_EQ(log.Lines(QtWarningMsg), QStringList{LossLineText(kConfig, LossCause::ConverterLost, 2, 0)});
    LossLine::SayAllHeld();
    EXPECT_EQ(log.Lines(QtWarningMsg), (QStringList{LossLineText(kConfig, LossCause::ConverterLost, 2, 0),
                                                    LossLineText(kConfig, LossCause::ConverterLost, 7, 1)}));
}

// A wrapper that takes no changes when the daemon stops takes them again
// as it finishes (its configuration read once more): each change that
// waited, the only one too, reaches it before the stop returns (the event
// loop does not run again), and it finishes once more for them.
TEST_F(HandlerClientTest, ChangesThatWaitedForTheWrapperReachItAtTheStop)
{
    for (int waiting : {1, 2, 3}) {
        SCOPED_TRACE(std::to_string(waiting) + " waiting");
        ProbeWrapper* wrapper = Wrapper();
        wrapper->kinds = {{kCxnStatus, ChangeKind::Acts}};
        wrapper->takes = false;
        wrapper->onFinishBeforeStop = [wrapper] {
            if (wrapper->takes)
                return;
            wrapper->SetTakes(true);
        };
        ZiruDodorav handler(0, wrapper, kConfigId);
        for (int i = 1; i <= waiting; ++i)
            ASSERT_EQ(Set(i), "taken");
        ASSERT_TRUE(WaitFor([&] { return handler.GetConfig()->Delivery()->Waiting() == waiting; }));

        StopOne(&handler);
        EXPECT_EQ(wrapper->params.size(), waiting);
        EXPECT_EQ(handler.GetConfig()->Delivery()->Waiting(), 0);
        EXPECT_EQ(wrapper->finishedBeforeStop, 2);
    }
}

// The listener's store thread is held back at the gate with the first
// change the store took, the others waiting behind it.
class GatedConfigWrapper : public ConfigWrapper {
public:
    explicit GatedConfigWrapper(int configId) : ConfigWrapper(configId) {}
    ~GatedConfigWrapper() override { open = true; }

    int IntegerChanged(eParam_t id, int value, timeval when) override
    {
        atGate = true;
        while (!open)
            std::this_thread::yield();
        return ConfigWrapper::IntegerChanged(id, value, when);
    }

    std::atomic<bool> atGate{false};
    std::atomic<bool> open{false};
};

// The stop waits, within its time to hear, for the listener to hear what
// the store took. A listener that does not hear in time: the changes still
// waiting for it are counted when the converter is let go, the one it is
// being handed at that moment is not (never twice), and none of them comes
// in afterwards. The handler's own end after the stop's waits for nothing
// and counts nothing again, also while the listener is still held.
TEST_F(HandlerClientTest, WhatTheListenerNeverHeardIsCountedAtTheStop)
{
    for (bool heldAtTheHandlersEnd : {false, true}) {
        SCOPED_TRACE(heldAtTheHandlersEnd ? "held at the handler's end" : "free at the handler's end");
        LossLine::SayAllHeld();
        tovik::test::MessageLog log;
        ProbeWrapper* wrapper = Wrapper();
        wrapper->reached = 3;
        auto* config = new GatedConfigWrapper(kConfigId);
        config->Bind(wrapper);
        ASSERT_TRUE(config->Connect());
        config->open = true;
        ZiruDodorav* handler = new ZiruDodorav(0, wrapper, kConfigId, nullptr, config);
        // The handler's own writes heard, the gate closes.
        ASSERT_EQ(config->WaitHeard(std::chrono::milliseconds(30000)), 0);
        config->atGate = false;
        config->open = false;
        // The first change held at the gate, two waiting behind it.
        const int first = _raw.Integer(kCxnStatus) + 1;
        ASSERT_EQ(Set(first), "taken");
        ASSERT_TRUE(WaitFor([&] { return config->atGate.load(); }));
        ASSERT_EQ(Set(first + 1), "taken");
        ASSERT_EQ(Set(first + 2), "taken");

        // The time to hear is nearly over when the stop begins.
        const DaemonClock clock;
        const qint64 begun = clock.NowMs();
        int handedToTheWrapper = -1;
        ConverterStop stop(0, handler, [&] {
            handedToTheWrapper = wrapper->params.size();
            // Deleting the connection opens the gate.
            if (!heldAtTheHandlersEnd)
                config->open = true;
            delete handler;
        });
        StopSequence(clock, begun - StopSequence::kHearMs + 50).Run({&stop}, {}, nullptr);
        EXPECT_EQ(handedToTheWrapper, 0);
        EXPECT_EQ(log.Lines(QtWarningMsg), QStringList{LossLineText(kConfigId, LossCause::Stopped, 2, 0)});
        ConfigBacking::Open();
        ConfigBacking::Back(kConfigId, false);
    }
}

// A listener that hears in time: the stop hands what it heard on.
TEST_F(HandlerClientTest, AStopHandsOnWhatTheListenerHeardWithinItsTime)
{
    ProbeWrapper* wrapper = Wrapper();
    wrapper->kinds = {{kCxnStatus, ChangeKind::Acts}};
    auto* config = new GatedConfigWrapper(kConfigId);
    config->Bind(wrapper);
    ASSERT_TRUE(config->Connect());
    ZiruDodorav handler(0, wrapper, kConfigId, nullptr, config);
    const int value = _raw.Integer(kCxnStatus) + 1;
    ASSERT_EQ(Set(value), "taken");
    ASSERT_TRUE(WaitFor([&] { return config->atGate.load(); }));
    // The store's thread goes on as the stop begins to wait, which has all
    // the time it needs here.
    class OpeningStop : public ConverterStop {
    public:
        OpeningStop(ZiruDodorav& handler, GatedConfigWrapper& config)
            : ConverterStop(0, &handler, nullptr), _config(config)
        {
        }
        void Hear(std::chrono::milliseconds within) override
        {
            _config.open = true;
            ConverterStop::Hear(within);
        }

    private:
        GatedConfigWrapper& _config;
    } stop(handler, *config);
    const DaemonClock clock;
    StopSequence(clock, clock.NowMs() + 60000).Run({&stop}, {}, nullptr);
    ASSERT_EQ(wrapper->params.size(), 1);
    EXPECT_EQ(wrapper->params.first().second, QVariant(uint(value)));
    ConfigBacking::Back(kConfigId, false);
}

// Counts the ends of its changes where the test can read them after the
// connection has gone with its handler.
class EndCountingConfigWrapper : public ConfigWrapper {
public:
    EndCountingConfigWrapper(int configId, int& ends) : ConfigWrapper(configId), _ends(ends) {}
    int EndChanges(std::chrono::milliseconds hearWithin) override
    {
        ++_ends;
        return ConfigWrapper::EndChanges(hearWithin);
    }

private:
    int& _ends;
};

// A converter's end is one: whatever ends it, and however many of them come
// (a loss, also one reported twice or during the stop, the stop's let-go,
// the handler's own end after either), its changes are heard and sealed
// once; the ends after the first wait for nothing.
TEST_F(HandlerTest, AConvertersEndComesOnceWhateverEndsIt)
{
    // Ends the handler's converter; the handler is gone after it.
    using Ending = std::function<void(ZiruDodorav*, ProbeWrapper*)>;
    const Ending lostTwice = [](ZiruDodorav* handler, ProbeWrapper* wrapper) {
        QPointer<ZiruDodorav> alive = handler;
        wrapper->Lose();
        wrapper->Lose();
        ASSERT_TRUE(WaitFor([&] { return alive.isNull(); }));
    };
    const Ending stopped = [](ZiruDodorav* handler, ProbeWrapper*) {
        StopOne(handler, [handler] { delete handler; });
    };
    const Ending lostDuringTheStop = [](ZiruDodorav* handler, ProbeWrapper* wrapper) {
        wrapper->onFinishBeforeStop = [wrapper] { wrapper->Lose(); };
        StopOne(handler, [handler] { delete handler; });
    };
    const Ending handlerGone = [](ZiruDodorav* handler, ProbeWrapper*) { delete handler; };
    const struct {
        const char* name;
        Ending end;
    } rows[] = {
        {"lost, reported twice, then the handler goes later", lostTwice},
        {"let go by the stop, then the handler goes", stopped},
        {"lost during the stop, let go, then the handler goes", lostDuringTheStop},
        {"the handler goes", handlerGone},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ConfigBacking::Open();
        int ends = 0;
        ProbeWrapper* wrapper = Wrapper();
        auto* config = new EndCountingConfigWrapper(kConfigId, ends);
        config->Bind(wrapper);
        ASSERT_TRUE(config->Connect());
        row.end(new ZiruDodorav(0, wrapper, kConfigId, nullptr, config), wrapper);
        EXPECT_EQ(ends, 1);
    }
    ConfigBacking::Open();
}

// Answers with a fixed code and builds a probe wrapper or none.
class ScriptedSource : public WrapperSource {
public:
    DeviceWrapper* CreateDeviceWrapper(quint32* code, QObject* parent) override
    {
        *code = _code;
        if (!_builds)
            return nullptr;
        ProbeWrapper* w = new ProbeWrapper(new CCmdEngine(nullptr, &sErrors, nullptr, 0));
        w->setParent(parent);
        return w;
    }
    quint32 _code = 0;
    bool _builds = false;
};

TEST_F(HandlerTest, CreateUsesTheSourcesCode)
{
    ScriptedSource source;
    source._code = 4;
    EXPECT_EQ(ZiruDodorav::Create(source, kConfigId, nullptr), nullptr);

    source._code = 8;
    source._builds = true;
    std::unique_ptr<ZiruDodorav> handler(ZiruDodorav::Create(source, kConfigId, nullptr));
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->GetConnectionStatus(), 8u);
    EXPECT_EQ(handler->GetConfigId(), kConfigId);
    EXPECT_EQ(_raw.Integer(kCxnStatus), 8);
}

} // namespace
