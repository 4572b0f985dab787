// Portvane stopped by SIGTERM as systemd stops it, with converters and a
// box's store that misbehave: the stop ends before the unit's
// TimeoutStopSec would have it killed, and config 0 never contradicts
// itself once its store goes on: each slot shows its converter whole or is
// free, and the count is the number of slots not free.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "casebound.h"
#include "childprocess.h"
#include "converterclient.h"
#include "portvanerig.h"

namespace {

using tovik::test::CaseLeftMs;
using tovik::test::CountOf;
using tovik::test::PortvaneRig;
using tovik::test::StopAsSystemdWould;
using tovik::test::UnitStopTimeoutMs;
using tovik::test::WaitUntil;

const int kHestraType = 5;
const int kHestraModel = 6;

// The counts of the lines giving up changes of a config for why.
std::vector<int> GivenUp(const std::string& log, int config, const std::string& why)
{
    return tovik::test::GivenUpCounts(log, config, why);
}

bool SlotsWhole(const std::map<std::string, std::string>& box, std::string& why)
{
    int occupied = 0;
    return tovik::test::SlotsWhole(box, occupied, why);
}

int Sum(const std::vector<int>& counts)
{
    int sum = 0;
    for (int c : counts)
        sum += c;
    return sum;
}

class StopBoundTest : public ::testing::Test {
protected:
    void StartFour(const std::vector<std::string>& options = {})
    {
        ASSERT_TRUE(_rig.StartStore());
        for (const char* name : {"a", "b", "c", "d"})
            ASSERT_TRUE(_rig.Plug(name, kHestraType, options));
        ASSERT_TRUE(_rig.StartDaemon());
        ASSERT_TRUE(_rig.WaitForDeviceCount(4, CaseLeftMs())) << _rig.DaemonLog();
    }
    // Region actions to each scaler, two in turn (each a write of its own):
    // more than the stop has time to carry out.
    void Flood(int actions)
    {
        for (int config = 1; config <= 4; ++config) {
            ConverterClient action("eParamID_RoiAction", kHestraModel, config);
            ASSERT_TRUE(action.Ok());
            for (int i = 0; i < actions; ++i)
                ASSERT_EQ(action.Set(1 + i % 2), "");
        }
    }
    // The store goes on; config 0 as it then shows, once it has taken what
    // it was sent.
    void ConfigZeroWholeOnceTheStoreGoesOn(int occupied)
    {
        _rig.Store().Signal(SIGCONT);
        std::string why;
        const bool settled = WaitUntil(
            [&] {
                const auto box = _rig.Box();
                auto count = box.find("eParamID_DeviceCount");
                return count != box.end() && count->second == std::to_string(occupied) && SlotsWhole(box, why);
            },
            CaseLeftMs());
        const auto box = _rig.Box();
        EXPECT_TRUE(SlotsWhole(box, why)) << why;
        EXPECT_TRUE(settled) << "count " << box.at("eParamID_DeviceCount") << ", " << why << "\n"
                             << _rig.DaemonLog();
    }

    PortvaneRig _rig{"tovik-stopbound"};
};

// Four Hestras dragged fall silent and the box's store hangs: the stop
// lets them go within its bound and frees every slot; once the store goes
// on, config 0 shows all of them free, whole, and a count of 0.
TEST_F(StopBoundTest, SilentConvertersAndAHungStore)
{
    ASSERT_NO_FATAL_FAILURE(StartFour());
    std::vector<std::unique_ptr<ConverterClient>> drags;
    for (int config = 1; config <= 4; ++config) {
        drags.emplace_back(new ConverterClient("eParamID_GenHDelay", kHestraModel, config));
        ASSERT_TRUE(drags.back()->Ok());
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(drags.back()->Set(100 + i), "");
    }
    for (const char* name : {"a", "b", "c", "d"})
        ASSERT_TRUE(_rig.Tell(name, "fault silence"));
    for (auto& drag : drags)
        for (int i = 0; i < 5; ++i)
            drag->Set(200 + i);
    _rig.Store().Signal(SIGSTOP);
    EXPECT_EQ(StopAsSystemdWould(_rig.Daemon()), 0) << _rig.DaemonLog();
    ASSERT_NO_FATAL_FAILURE(ConfigZeroWholeOnceTheStoreGoesOn(0));
}

// A flood of region actions to four scalers at the wire's speed, then
// SIGTERM: what each could take within the stop's time reaches it, the
// rest is counted, and the stop ends within its bound.
TEST_F(StopBoundTest, AFloodOfActionsToFourScalers)
{
    ASSERT_NO_FATAL_FAILURE(StartFour({"--wire-time"}));
    const int kActions = 100;
    ASSERT_NO_FATAL_FAILURE(Flood(kActions));
    EXPECT_EQ(StopAsSystemdWould(_rig.Daemon()), 0) << _rig.DaemonLog();
    const std::string log = _rig.DaemonLog();
    for (int config = 1; config <= 4; ++config) {
        SCOPED_TRACE(config);
        const int dropped = Sum(GivenUp(log, config, "more than 64 actions waited, the oldest were dropped"));
        const int letGo = Sum(GivenUp(log, config, "Portvane let the converter go before they reached it"));
        EXPECT_GT(letGo, 0) << log;
        EXPECT_LE(dropped + letGo, kActions) << log;
    }
    std::string why;
    EXPECT_TRUE(SlotsWhole(_rig.Box(), why)) << why;
}

// Clients' sets are refused from the signal on, not once their converter
// is let go: while the stop still carries out what the scalers took before
// it, a set is refused and config 0 still shows every converter; none but
// those made as the signal was taken went through, and none after the
// first one refused.
TEST_F(StopBoundTest, ClientsSetsAreRefusedFromTheSignalOn)
{
    ASSERT_NO_FATAL_FAILURE(StartFour({"--wire-time"}));
    ASSERT_NO_FATAL_FAILURE(Flood(100));
    ConverterClient delay("eParamID_GenHDelay", kHestraModel, 1);
    ASSERT_TRUE(delay.Ok());
    _rig.Daemon().Signal(SIGTERM);
    std::string refusal;
    int taken = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            refusal = delay.Set(300 + taken % 2);
            taken += refusal.empty() ? 1 : 0;
            return !refusal.empty();
        },
        CaseLeftMs()))
        << _rig.DaemonLog();
    const auto box = _rig.Box();
    EXPECT_EQ(refusal, "refused: Portvane is stopping") << "the converter is still there";
    EXPECT_EQ(box.at("eParamID_DeviceCount"), "4") << "refused once the converters were let go\n"
                                                     << _rig.DaemonLog();
    // Before the signals' thread has run, a set or two may still be taken
    // (a stop that refused only at each converter's departure took about
    // 90 here, all through the scaler's kept actions).
    EXPECT_LE(taken, 10) << _rig.DaemonLog();
    EXPECT_EQ(delay.Set(302), refusal);
    EXPECT_EQ(_rig.Daemon().Wait(UnitStopTimeoutMs()), 0) << _rig.DaemonLog();
}

} // namespace
