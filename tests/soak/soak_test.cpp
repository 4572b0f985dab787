// A soak of the whole system: the box's store, Portvane, three ROI scalers
// (Hestra, Mardex, Quastel) and a converter without a wrapper. Six clients
// each set a genlock delay every 50 ms, fourteen watch; meanwhile a
// converter is replugged every 30 s, one refuses three block reads every
// minute and the box's store restarts every 2 minutes, all through the
// simulators' control pipes and the store's program. At the end every
// client's last acknowledged value is in the converter's memory, in what
// a new reader of the store reads and in each watcher's last event, and
// every refused set said why.
//
// TOVIK_SOAK_SECONDS sets how long the clients and the disturbances run
// (default 180); the end waits for the system to settle.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "casebound.h"
#include "childprocess.h"
#include "paramlink/config.h"
#include "paramlink/configfactory.h"
#include "paramlink/configlink.h"
#include "paramlink/descriptortable.h"
#include "portvanerig.h"
#include "scalerdelays.h"
#include "simlog.h"
#include "tovikconfig/paramdescriptor.h"
#include "tovikconfig/tovikconfig.h"

namespace {

using tovik::test::CaseLeftMs;
using tovik::test::DelaysOf;
using tovik::test::DumpAt;
using tovik::test::PortvaneRig;
using tovik::test::WaitUntil;
using Clock = std::chrono::steady_clock;

const int kDefaultSeconds = 180;
const int kSetPauseMs = 50;
const int kWatchersPerConverter = 4;
const int kBoxWatchers = 2;
// Delays every output format takes, within the tables' limits (the
// vertical delay's 0..100): none is refused for its value.
const int kLargestValue = 100;
// Acknowledged sets each client makes once all is quiet again.
const int kFinalSets = 10;

struct Scaler {
    const char* name;
    int type;
    int modelNumber;
    // The slot it takes at start: the links are probed in this order.
    int slot;
};

const Scaler kScalers[] = {
    {"hestra", 5, 6, 1},
    {"mardex", 14, 15, 2},
    {"quastel", 19, 20, 3},
};
const char kUnbound[] = "estrow";
const int kUnboundType = 7;

// Which converter each disturbance takes in turn: the ones refusing reads
// first, and replugs in another order, so that a converter that refused
// reads is not the next one replugged (a new wrapper starts afresh).
const int kFaultOrder[] = {1, 0, 2};
const int kReplugOrder[] = {0, 2, 1};
const char* const kFaults[] = {"fault error,code=0x89,times=3", "fault error,code=0x8c,times=2"};

int SoakSeconds()
{
    const char* text = std::getenv("TOVIK_SOAK_SECONDS");
    const int seconds = text ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : kDefaultSeconds;
}

eParam_t IdIn(int slot, const std::string& name)
{
    ParamDescriptor* d = DescriptorRegistry::GetDescriptorTable(eConfigID_t(slot))->GetDescriptor(name);
    return d ? d->GetParamID() : eParam_t(0);
}

Config* Open(int configId)
{
    const int port = configId == 0 ? 43110 : 43111;
    return ConfigFactoryImpl::GetInstance()->CreateConfig(
        "socket://localhost:" + std::to_string(port) + "?caching=false&configid=" + std::to_string(configId), "");
}

void Release(Config* config)
{
    if (config)
        ConfigFactoryImpl::GetInstance()->ReleaseConfig(config);
}

// A client that sets one delay of one converter's config every 50 ms, on a
// thread of its own, and counts what became of its sets.
class Setter {
public:
    Setter(int slot, const char* param, int start) : _slot(slot), _param(param), _next(start)
    {
        _id = IdIn(slot, param);
        _config = Open(slot);
    }
    ~Setter()
    {
        Stop();
        Release(_config);
    }

    bool Ok() const { return _config && _id != eParam_t(0); }
    int Slot() const { return _slot; }
    const std::string& Param() const { return _param; }
    eParam_t Id() const { return _id; }
    void Start()
    {
        Stop();
        _stop = false;
        _thread = std::thread([this] { Run(); });
    }
    // Once a set has been acknowledged, unless none is for a while.
    void Stop()
    {
        _stop = true;
        if (_thread.joinable())
            _thread.join();
    }
    int Acknowledged() const { return _acknowledged; }
    // -1 before the first acknowledged set.
    int LastAcknowledged() const { return _last; }
    std::map<std::string, int> Refusals()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _refusals;
    }

private:
    void Run()
    {
        // The last set is an acknowledged one: a set whose outcome is
        // unknown may have left its value in the store.
        bool acknowledged = false;
        for (int extra = 0; !_stop || (!acknowledged && extra < 200); extra += _stop ? 1 : 0) {
            const int value = 1 + _next++ % kLargestValue;
            acknowledged = _config->SetIntegerValue(_id, value);
            if (acknowledged) {
                _last = value;
                ++_acknowledged;
            } else {
                std::lock_guard<std::mutex> lock(_mutex);
                ++_refusals[LastWriteRefusal(_config)];
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kSetPauseMs));
        }
    }

    int _slot;
    std::string _param;
    eParam_t _id = eParam_t(0);
    Config* _config = nullptr;
    int _next;
    std::atomic<bool> _stop{false};
    std::atomic<int> _last{-1};
    std::atomic<int> _acknowledged{0};
    std::mutex _mutex;
    std::map<std::string, int> _refusals;
    std::thread _thread;
};

// A client that watches one config and keeps each parameter's last value
// heard.
class Watcher : public ConfigEventListener {
public:
    explicit Watcher(int configId) : _configId(configId), _config(Open(configId))
    {
        if (_config)
            _config->AddEventListener(this);
    }
    ~Watcher() override
    {
        if (_config)
            _config->RemoveEventListener(this);
        Release(_config);
    }

    bool Ok() const { return _config != nullptr; }
    int ConfigId() const { return _configId; }
    // -1 when no event of the id came.
    int LastHeard(eParam_t id)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _last.find(id);
        return it == _last.end() ? -1 : it->second;
    }
    int Events()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _events;
    }
    int IntegerChanged(eParam_t id, int value, timeval) override
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _last[id] = value;
        ++_events;
        return 0;
    }
    int StringChanged(eParam_t, std::string&, timeval) override
    {
        std::lock_guard<std::mutex> lock(_mutex);
        ++_events;
        return 0;
    }

private:
    int _configId;
    Config* _config;
    std::mutex _mutex;
    std::map<eParam_t, int> _last;
    int _events = 0;
};

class SoakTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DescriptorTable* box = DescriptorRegistry::GetDescriptorTable(0);
        box->clear();
        tovikconfig::TovikConfig::AddParamDescriptors(box, 1);
        for (const Scaler& s : kScalers) {
            DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(eConfigID_t(s.slot));
            table->clear();
            tovikconfig::TovikConfig::AddParamDescriptors(table, tovikconfig::ViveRode_t(s.modelNumber));
        }
        ASSERT_TRUE(_rig.StartStore());
        for (const Scaler& s : kScalers)
            ASSERT_TRUE(_rig.Plug(s.name, s.type, {"--dump"}));
        ASSERT_TRUE(_rig.Plug(kUnbound, kUnboundType));
        ASSERT_TRUE(_rig.StartDaemon());
        ASSERT_TRUE(AllBound(CaseLeftMs())) << _rig.DaemonLog();
    }
    void TearDown() override
    {
        if (HasFailure())
            std::fprintf(stderr, "--- Portvane log (end) ---\n%s\n", Tail(_rig.DaemonLog()).c_str());
    }

    static std::string Tail(const std::string& text)
    {
        const size_t keep = 20000;
        return text.size() > keep ? text.substr(text.size() - keep) : text;
    }

    // Each scaler in its own slot, as at start.
    bool AllBound(int waitMs)
    {
        return WaitUntil(
            [&] {
                std::map<std::string, std::string> box = _rig.Box();
                bool all = box["eParamID_DeviceCount"] == std::to_string(std::size(kScalers));
                for (const Scaler& s : kScalers)
                    all = all && box["eParamID_Device_" + std::to_string(s.slot) + "_Type"] ==
                                     std::to_string(s.modelNumber);
                return all;
            },
            waitMs);
    }

    tovik::test::ScalerDelays Memory(const Scaler& s)
    {
        return DelaysOf(DumpAt(_rig.Converter(s.name)->Output(), "config 0/0: "));
    }

    // Whether each client's last acknowledged value is in its converter's
    // memory, in what a new reader of the store reads and in the last
    // event of each watcher of the config, waiting up to waitMs for each,
    // or until stop() holds (a converter lost meanwhile may never get it);
    // with expect, says where it is not.
    bool Reached(const std::vector<std::unique_ptr<Setter>>& setters,
                 const std::vector<std::unique_ptr<Watcher>>& watchers, int waitMs, bool expect,
                 const std::function<bool()>& stop = [] { return false; })
    {
        bool all = true;
        for (const auto& setter : setters) {
            const Scaler& s = kScalers[setter->Slot() - 1];
            const bool horizontal = setter->Param() == "eParamID_GenHDelay";
            const int last = setter->LastAcknowledged();
            const auto inMemory = [&] { return horizontal ? Memory(s).h : Memory(s).v; };
            const auto stored = [&] {
                Config* reader = Open(s.slot);
                int value = -1;
                if (reader)
                    reader->GetIntegerValue(setter->Id(), value);
                Release(reader);
                return value;
            };
            const auto heard = [&] {
                for (const auto& w : watchers)
                    if (w->ConfigId() == s.slot && w->LastHeard(setter->Id()) != last)
                        return false;
                return true;
            };
            const auto there = [&] { return inMemory() == last && stored() == last && heard(); };
            const bool reached = last > 0 && WaitUntil([&] { return there() || stop(); }, waitMs) && there();
            all = all && reached;
            if (!reached && !expect)
                return false;
            if (expect) {
                EXPECT_TRUE(reached) << s.name << " " << setter->Param() << ": last acknowledged " << last
                                     << ", converter " << inMemory() << ", store " << stored()
                                     << (heard() ? "" : ", a watcher heard another value last");
            }
        }
        return all;
    }

    PortvaneRig _rig{"tovik-soak"};
};

TEST_F(SoakTest, EveryLastAcknowledgedValueEndsInTheConverterAndTheStore)
{
    const int seconds = SoakSeconds();
    std::vector<std::unique_ptr<Setter>> setters;
    int start = 0;
    for (const Scaler& s : kScalers)
        for (const char* param : {"eParamID_GenHDelay", "eParamID_GenVDelay"}) {
            setters.emplace_back(new Setter(s.slot, param, start));
            ASSERT_TRUE(setters.back()->Ok()) << s.name << " " << param;
            start += 37;
        }
    std::vector<std::unique_ptr<Watcher>> watchers;
    for (const Scaler& s : kScalers)
        for (int i = 0; i < kWatchersPerConverter; ++i)
            watchers.emplace_back(new Watcher(s.slot));
    for (int i = 0; i < kBoxWatchers; ++i)
        watchers.emplace_back(new Watcher(0));
    for (const auto& w : watchers)
        ASSERT_TRUE(w->Ok());
    for (const auto& setter : setters)
        setter->Start();

    // The disturbances, on their schedule: a replug every 30 s, refused
    // reads every minute, a store restart every 2 minutes. Each waits until
    // every scaler is back in its slot, so that two never swap slots.
    struct Disturbance {
        int atSeconds;
        enum { Replug, Fault, StoreRestart } kind;
        int index;
    };
    std::vector<Disturbance> plan;
    for (int t = 5, i = 0; t < seconds; t += 60, ++i)
        plan.push_back({t, Disturbance::Fault, i});
    for (int t = 15, i = 0; t < seconds; t += 30, ++i)
        plan.push_back({t, Disturbance::Replug, i});
    for (int t = 25, i = 0; t < seconds; t += 120, ++i)
        plan.push_back({t, Disturbance::StoreRestart, i});
    std::sort(plan.begin(), plan.end(),
              [](const Disturbance& a, const Disturbance& b) { return a.atSeconds < b.atSeconds; });
    const Clock::time_point began = Clock::now();
    int replugs = 0, faults = 0, restarts = 0;
    for (const Disturbance& d : plan) {
        // The schedule's pace, not a wait for an outcome.
        std::this_thread::sleep_until(began + std::chrono::seconds(d.atSeconds));
        ASSERT_TRUE(AllBound(CaseLeftMs())) << "before the disturbance at " << d.atSeconds << " s";
        switch (d.kind) {
        case Disturbance::Replug: {
            const Scaler& s = kScalers[kReplugOrder[d.index % 3]];
            ASSERT_TRUE(_rig.Tell(s.name, "replug 3000"));
            ++replugs;
            break;
        }
        case Disturbance::Fault: {
            const Scaler& s = kScalers[kFaultOrder[d.index % 3]];
            ASSERT_TRUE(_rig.Tell(s.name, kFaults[d.index % 2]));
            ++faults;
            break;
        }
        case Disturbance::StoreRestart:
            ASSERT_EQ(_rig.Store().Stop(SIGTERM, CaseLeftMs()), 0);
            ASSERT_TRUE(_rig.StartStore());
            ++restarts;
            break;
        }
    }
    std::this_thread::sleep_until(began + std::chrono::seconds(seconds));

    // Quiet again: no fault left, every scaler in its slot, and each client
    // has had its sets acknowledged since. A converter that a loaded
    // machine loses meanwhile takes along what it had not written yet: the
    // end is then tried again.
    for (const Scaler& s : kScalers)
        ASSERT_TRUE(_rig.Tell(s.name, "clearfaults"));
    bool ended = false;
    for (int attempt = 0; attempt < 5 && !ended; ++attempt) {
        ASSERT_TRUE(AllBound(CaseLeftMs())) << "at the end";
        const int departures = tovik::test::CountOf(_rig.DaemonLog(), ") left");
        std::vector<int> before;
        for (const auto& setter : setters) {
            before.push_back(setter->Acknowledged());
            setter->Start();
        }
        EXPECT_TRUE(WaitUntil(
            [&] {
                for (size_t i = 0; i < setters.size(); ++i)
                    if (setters[i]->Acknowledged() < before[i] + kFinalSets)
                        return false;
                return true;
            },
            CaseLeftMs()));
        for (const auto& setter : setters)
            setter->Stop();
        const auto departed = [&] { return tovik::test::CountOf(_rig.DaemonLog(), ") left") > departures; };
        ended = Reached(setters, watchers, CaseLeftMs(), false, departed);
        if (!ended && !departed())
            break;
    }
    // Every last acknowledged value, where each reader finds it (waited
    // for above).
    Reached(setters, watchers, 0, true);
    for (const auto& setter : setters)
        for (const auto& refusal : setter->Refusals())
            EXPECT_TRUE(refusal.first == "no converter in slot " + std::to_string(setter->Slot()) ||
                        refusal.first == kWriteOutcomeUnknown)
                << setter->Param() << " of config " << setter->Slot() << ": " << refusal.first << ", "
                << refusal.second << " times";
    for (const auto& w : watchers)
        EXPECT_GT(w->Events(), 0) << "watcher of config " << w->ConfigId();
    EXPECT_TRUE(_rig.Daemon().Running());

    std::printf("soak: %d s, %d replugs, %d refused-read faults, %d store restarts\n", seconds, replugs, faults,
                restarts);
    for (const auto& setter : setters) {
        int refused = 0;
        for (const auto& refusal : setter->Refusals())
            refused += refusal.second;
        std::printf("soak: %s of config %d: %d sets acknowledged, %d refused, last %d\n", setter->Param().c_str(),
                    setter->Slot(), setter->Acknowledged(), refused, setter->LastAcknowledged());
    }
}

} // namespace
