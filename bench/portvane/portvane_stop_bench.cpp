// How long an orderly stop (SIGTERM, as systemd stops Portvane) takes, and
// what it leaves, with converters and a box's store that behave well or
// not. The store, the simulators and Portvane are the built programs
// (TOVIK_BUILD_DIR names another build to measure it), in a private
// network namespace, so run this as root. Each case is one scenario per
// repetition; its time is stop_ms, from the signal to Portvane's exit.
//
//   Drags   four Hestras on the wire's time, each dragged (its genlock
//       delay, 30 sets at 30/s, the four at once), then SIGTERM after the
//       last sets were acknowledged. last_kept: the converters that hold
//       their last value; restart_reads: those whose config answers it
//       once Portvane runs again.
//   SilentHungStore/N   N Hestras dragged fall silent, the box's store stops
//       answering (SIGSTOP), then SIGTERM. whole_after: 1 when config 0,
//       once its store goes on, shows every slot whole (a converter or
//       free) and the count of those not free; count_after: that count.
//   HungStore   two converters well, the box's store stopped, SIGTERM;
//       whole_after and count_after as above.
//   ActionFlood   four Hestras on the wire's time, 100 region actions to
//       each (64 kept per converter), then SIGTERM.
//
//   build-bench/bin/portvane_stop_bench --benchmark_repetitions=3
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "benchsetup.h"
#include "benchsmoke.h"
#include "converterclient.h"
#include "portvanerig.h"
#include "scalerdelays.h"
#include "simlog.h"

namespace {

using Clock = std::chrono::steady_clock;
using tovik::test::PortvaneRig;
using tovik::test::WaitUntil;

const int kHestra = 5;
const int kHestraModel = 6;
const char kDelay[] = "eParamID_GenHDelay";
const int kWaitMs = 60000;
// Long enough for any stop: what is measured is when it ends.
const int kStopWaitMs = 120000;
const char* const kNames[] = {"a", "b", "c", "d"};

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

bool StartConverters(PortvaneRig& rig, int count, const std::vector<std::string>& options)
{
    if (!rig.StartStore())
        return false;
    for (int i = 0; i < count; ++i)
        if (!rig.Plug(kNames[i], kHestra, options))
            return false;
    return rig.StartDaemon() && rig.WaitForDeviceCount(count, kWaitMs);
}

// Config 0 whole (tovik::test::SlotsWhole); count the slots not free.
bool Whole(const std::map<std::string, std::string>& box, int& count)
{
    std::string why;
    return tovik::test::SlotsWhole(box, count, why);
}

// The store goes on; config 0 once it has taken what it was sent (or as it
// stands after a while).
void ConfigZeroAfter(PortvaneRig& rig, benchmark::State& state)
{
    rig.Store().Signal(SIGCONT);
    int count = -1;
    const bool whole = WaitUntil([&] { return Whole(rig.Box(), count) && count == 0; }, 10000);
    state.counters["whole_after"] = whole || Whole(rig.Box(), count) ? 1 : 0;
    state.counters["count_after"] = count;
}

// SIGTERM, the time until Portvane exits as the iteration's.
void StopAndTime(PortvaneRig& rig, benchmark::State& state)
{
    const Clock::time_point signalled = Clock::now();
    rig.Daemon().Stop(SIGTERM, kStopWaitMs);
    const double stopMs = Ms(Clock::now() - signalled);
    state.SetIterationTime(stopMs / 1000);
    state.counters["stop_ms"] = stopMs;
}

// Each converter's delay dragged at 30 sets a second, the four at once;
// the last value each had acknowledged.
std::vector<int> Drag(int converters, int sets)
{
    std::vector<int> last(converters, -1);
    std::vector<std::thread> drags;
    for (int i = 0; i < converters; ++i)
        drags.emplace_back([i, sets, &last] {
            ConverterClient delay(kDelay, kHestraModel, i + 1);
            const Clock::time_point start = Clock::now();
            for (int n = 0; n < sets && delay.Ok(); ++n) {
                std::this_thread::sleep_until(start + std::chrono::milliseconds(33 * n));
                if (delay.Set(100 + 10 * i + n).empty())
                    last[i] = 100 + 10 * i + n;
            }
        });
    for (std::thread& t : drags)
        t.join();
    return last;
}

void Drags(benchmark::State& state)
{
    for (auto _ : state) {
        PortvaneRig rig("portvane-stop");
        if (!StartConverters(rig, 4, {"--wire-time", "--dump"})) {
            state.SkipWithError("the programs did not start");
            break;
        }
        const std::vector<int> last = Drag(4, benchsmoke::Count(30, 5));
        StopAndTime(rig, state);
        int kept = 0;
        for (int i = 0; i < 4; ++i)
            kept += tovik::test::DelaysOf(tovik::test::DumpAt(rig.Converter(kNames[i])->Output(), "config 0/0: ")).h ==
                    last[size_t(i)];
        int reads = 0;
        if (rig.StartDaemon() && rig.WaitForDeviceCount(4, kWaitMs))
            for (int i = 0; i < 4; ++i) {
                ConverterClient delay(kDelay, kHestraModel, i + 1);
                reads += WaitUntil([&] { return delay.Read() == last[size_t(i)]; }, 10000);
            }
        state.counters["last_kept"] = kept;
        state.counters["restart_reads"] = reads;
    }
}
BENCHMARK(Drags)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void SilentHungStore(benchmark::State& state)
{
    const int converters = int(state.range(0));
    for (auto _ : state) {
        PortvaneRig rig("portvane-stop");
        if (!StartConverters(rig, converters, {})) {
            state.SkipWithError("the programs did not start");
            break;
        }
        Drag(converters, 5);
        for (int i = 0; i < converters; ++i)
            rig.Tell(kNames[i], "fault silence");
        Drag(converters, 5);
        rig.Store().Signal(SIGSTOP);
        StopAndTime(rig, state);
        ConfigZeroAfter(rig, state);
    }
}
BENCHMARK(SilentHungStore)->Arg(2)->Arg(4)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void HungStore(benchmark::State& state)
{
    for (auto _ : state) {
        PortvaneRig rig("portvane-stop");
        if (!StartConverters(rig, 2, {})) {
            state.SkipWithError("the programs did not start");
            break;
        }
        rig.Store().Signal(SIGSTOP);
        StopAndTime(rig, state);
        ConfigZeroAfter(rig, state);
    }
}
BENCHMARK(HungStore)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void ActionFlood(benchmark::State& state)
{
    for (auto _ : state) {
        PortvaneRig rig("portvane-stop");
        if (!StartConverters(rig, 4, {"--wire-time"})) {
            state.SkipWithError("the programs did not start");
            break;
        }
        for (int config = 1; config <= 4; ++config) {
            ConverterClient action("eParamID_RoiAction", kHestraModel, config);
            // Two actions in turn: each a write of its own.
            for (int i = 0; i < benchsmoke::Count(100, 10) && action.Ok(); ++i)
                action.Set(1 + i % 2);
        }
        StopAndTime(rig, state);
    }
}
BENCHMARK(ActionFlood)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return portvanebench::Main("portvane_stop_bench", argc, argv);
}
