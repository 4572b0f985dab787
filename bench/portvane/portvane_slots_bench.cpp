// What a client sees of the device slots, from outside: the store, the
// simulators and Portvane are the built programs (TOVIK_BUILD_DIR names
// another build to measure it), in a private network namespace, so run
// this as root. Each case is one scenario per repetition:
//
//   Restart/9, Restart/15   Portvane killed (or stopped in order) beside a
//       Hestra whose genlock delay is 777, then started. announced_ms: from
//       the start until config 0 announces the slot; wrong_ms: from then
//       until config 1 answers 777 (0: at the first read); first_read: what
//       a read answers at the announcement; set_early: 1 when a client's
//       first set taken was taken before config 1 held 777. Time: from the
//       start until config 1 holds the converter's value.
//   Swap   the Hestra (777) swapped for another one (0): old_ms, how long
//       config 1 answers the old one's value after the announcement.
//   PassingFault/N   a Hestra whose first N status reads while it is taken
//       go unanswered (each a probe that fails; it never shows in its slot
//       meanwhile): out_s, from the line that leaves it out until its slot
//       is announced; adds, its slot's announcements (1 wanted).
//   HotPlugWaitingPort   a port without an answer for its first five
//       probes (its pause grown to 30 s) answers again while another
//       converter is plugged in again: back_s, from the replug until the
//       waiting port's converter is in a slot; other_back_s, the replugged
//       one.
//   HotPlugBesideSilentPort   the other converter plugged in again while
//       the port stays silent: other_back_s, until it is in its slot again;
//       set_reached_ms, from a client's set of it made then until the
//       converter holds the value (the scan that took it may still be
//       probing the silent port).
//   CannotRun   a Hestra whose configuration reads are refused, beside a
//       Mardex plugged in again every 10 s: the Hestra's adds in its first
//       40 s (adds_first) and in the minute after (adds_then).
//   PlugToSlot/N   N Hestras plugged in (one after the other, at once)
//       while Portvane runs with their N ports listed: slot_ms, from the
//       first plug until config 0 announces the last of them.
//   BrokenBesideGood   a converter that answers garbage on the first port,
//       a Hestra on the second: taken_ms, from the start until the Hestra's
//       slot is announced (-1: not within 20 s).
//   SlowBesideGood   a Hestra that answers every command 400 ms late on
//       the first port, a good one on the second: first_ms and second_ms,
//       from the start until config 0 announces each (slot 1 and slot 2,
//       in the order of their ports; -1: not within 60 s).
//   DescriptionWait   a Hestra whose module-type file is cut, beside a
//       silent converter whose probes run three searches: blinks, the
//       Hestra's slot announcements meanwhile (0 wanted); repaired_ms, from
//       the file put back until the slot is announced.
//   OrderlyStop/N   SIGTERM with two converters bound, after a burst of N
//       sets of the first one's audio input (each written on its own):
//       stop_ms, from the signal to the exit; count_after, the device count
//       config 0 shows then; last_kept, 1 when the converter holds the last
//       value set.
//
//   build-bench/bin/portvane_slots_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "benchsetup.h"
#include "benchsmoke.h"
#include "boxwatch.h"
#include "converterclient.h"
#include "owntree.h"
#include "portvanerig.h"
#include "scalerdelays.h"
#include "simlog.h"

namespace {

using Clock = std::chrono::steady_clock;
using tovik::test::CountOf;
using tovik::test::PortvaneRig;
using tovik::test::WaitUntil;

const char kDelay[] = "eParamID_GenHDelay";
const char kHestraShown[] = "eParamID_Device_1_Type=6";
const char kSlotFreed[] = "eParamID_Device_1_Type=0";
const int kWaitMs = 60000;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double Ms(Clock::duration d)
{
    return 1000.0 * Seconds(d);
}

// Reads config 1's delay until it answers the value; the first answer and
// when the value came.
struct Poll {
    int first = -1;
    Clock::time_point right;
};

bool PollUntil(ConverterClient& reader, int value, Poll& poll)
{
    bool first = true;
    return WaitUntil(
        [&] {
            const int read = reader.Read();
            if (first)
                poll.first = read;
            first = false;
            poll.right = Clock::now();
            return read == value;
        },
        kWaitMs);
}

// The box's store up for a scenario; false, the case skipped, when not.
bool StartStore(benchmark::State& state, PortvaneRig& rig)
{
    if (rig.StartStore())
        return true;
    state.SkipWithError("the store did not start");
    return false;
}

void Restart(benchmark::State& state)
{
    const int signal = int(state.range(0));
    for (auto _ : state) {
        PortvaneRig rig("portvane-slots");
        if (!rig.StartStore() || !rig.Plug("a", 5, {"--dump"}) || !rig.StartDaemon() ||
            !rig.WaitForDeviceCount(1, 30000)) {
            state.SkipWithError("the store, the simulator or Portvane did not start");
            break;
        }
        {
            ConverterClient delay(kDelay);
            if (!delay.Ok() || !delay.Set(777).empty() ||
                !WaitUntil([&] { return tovik::test::DelaysOf(tovik::test::DumpAt(rig.Converter("a")->Output(),
                                                                                  "config 0/0: "))
                                            .h == 777; },
                           30000)) {
                state.SkipWithError("the delay did not reach the converter");
                break;
            }
        }
        rig.Daemon().Stop(signal, 30000);
        BoxWatch announced({1});
        FirstTakenSet setter(kDelay);
        ConverterClient reader(kDelay);
        const Clock::time_point started = Clock::now();
        Clock::time_point at;
        Poll poll;
        if (!rig.StartDaemon() || !WaitUntil([&] { return reader.Connect(); }, kWaitMs) ||
            !announced.WaitFor(kHestraShown, kWaitMs, at) || !PollUntil(reader, 777, poll) ||
            !WaitUntil([&] { return setter.ReadWhenTaken() != FirstTakenSet::kNoneTaken; }, kWaitMs)) {
            state.SkipWithError("the slot or its values did not come");
            break;
        }
        state.SetIterationTime(Seconds(poll.right - started));
        state.counters["announced_ms"] = Ms(at - started);
        state.counters["wrong_ms"] = poll.first == 777 ? 0.0 : Ms(poll.right - at);
        state.counters["first_read"] = poll.first;
        state.counters["set_early"] = setter.ReadWhenTaken() == 777 ? 0 : 1;
    }
}
BENCHMARK(Restart)->Arg(SIGKILL)->Arg(SIGTERM)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void Swap(benchmark::State& state)
{
    for (auto _ : state) {
        PortvaneRig rig("portvane-slots");
        ConverterClient reader(kDelay);
        Poll ran;
        if (!rig.StartStore() || !rig.Plug("a", 5) || !rig.StartDaemon() || !rig.WaitForDeviceCount(1, 30000) ||
            !reader.Connect() || !reader.Set(777).empty() || !PollUntil(reader, 777, ran)) {
            state.SkipWithError("the store, the simulator or Portvane did not start");
            break;
        }
        BoxWatch announced({1});
        rig.Unplug("a");
        Clock::time_point at;
        Poll poll;
        if (!announced.WaitFor(kSlotFreed, kWaitMs, at) || !rig.Plug("a", 5) ||
            !announced.WaitFor(kHestraShown, kWaitMs, at) || !PollUntil(reader, 0, poll)) {
            state.SkipWithError("the other converter did not come");
            break;
        }
        const double oldMs = poll.first == 0 ? 0.0 : Ms(poll.right - at);
        state.SetIterationTime(oldMs / 1000.0);
        state.counters["old_ms"] = oldMs;
        state.counters["first_read"] = poll.first;
    }
}
BENCHMARK(Swap)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Whether the last change of slot 1's type shows the Hestra.
bool HestraShownNow(BoxWatch& slots)
{
    const std::string type = "eParamID_Device_1_Type=";
    const std::vector<std::string> changes = slots.Changes();
    for (auto c = changes.rbegin(); c != changes.rend(); ++c)
        if (c->compare(0, type.size(), type) == 0)
            return *c == kHestraShown;
    return false;
}

void PassingFault(benchmark::State& state)
{
    const std::string fault = "silence,code=0x9e,times=" + std::to_string(state.range(0));
    for (auto _ : state) {
        PortvaneRig rig("portvane-slots");
        if (!StartStore(state, rig))
            break;
        BoxWatch slots({1});
        ConverterClient input("eParamID_DviInConnected");
        Clock::time_point freed, back;
        // Back for good once it runs (its status is decoded) and its slot
        // is announced: config 1 may answer before config 0 shows it.
        const auto leftOut = [&] {
            if (CountOf(rig.DaemonLog(), " is left out (") == 0)
                return false;
            freed = Clock::now();
            return true;
        };
        if (!slots.Ok() || !rig.Plug("a", 5, {"--fault", fault}) || !rig.StartDaemon() ||
            !WaitUntil(leftOut, kWaitMs) ||
            !WaitUntil([&] { return input.Connect() && input.Read() == 1; }, 4 * kWaitMs) ||
            !WaitUntil([&] { return HestraShownNow(slots); }, kWaitMs) ||
            !slots.WaitFor(kHestraShown, 0, back, slots.Adds(6))) {
            state.SkipWithError("the converter did not come back");
            break;
        }
        state.SetIterationTime(Seconds(back - freed));
        state.counters["out_s"] = Seconds(back - freed);
        state.counters["adds"] = slots.Adds(6);
    }
}
BENCHMARK(PassingFault)
    ->Apply([](benchmark::internal::Benchmark* b) {
        b->Arg(1);
        if (!benchsmoke::On())
            b->Arg(3);
    })
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A Mardex on the first port, a Hestra that does not answer on the second;
// the Mardex plugged in again once the Hestra's port has failed five times
// (twice in smoke mode). Both programs start; false when they did not.
bool StartBesideASilentPort(benchmark::State& state, PortvaneRig& rig, std::unique_ptr<BoxWatch>& slots)
{
    const int failures = int(benchsmoke::Count(5, 2));
    if (!rig.StartStore()) {
        state.SkipWithError("the store did not start");
        return false;
    }
    slots.reset(new BoxWatch({1, 2}));
    if (!slots->Ok() || !rig.Plug("other", 14, {"--dump"}) || !rig.Plug("silent", 5, {"--fault", "silence"}) ||
        !rig.StartDaemon() || !rig.WaitForDeviceCount(1, kWaitMs) ||
        !WaitUntil([&] { return CountOf(rig.DaemonLog(), "\"Fatal Connect result: ") >= failures; }, 2 * kWaitMs)) {
        state.SkipWithError("the programs did not start");
        return false;
    }
    return true;
}

void HotPlugWaitingPort(benchmark::State& state)
{
    for (auto _ : state) {
        PortvaneRig rig("portvane-slots");
        std::unique_ptr<BoxWatch> slots;
        if (!StartBesideASilentPort(state, rig, slots))
            break;
        rig.Tell("silent", "clearfaults");
        const Clock::time_point replugged = Clock::now();
        rig.Tell("other", "replug 300");
        if (!WaitUntil([&] { return slots->Adds(6) == 1; }, kWaitMs)) {
            state.SkipWithError("the waiting converter did not come");
            break;
        }
        const double back = Seconds(Clock::now() - replugged);
        state.SetIterationTime(back);
        state.counters["back_s"] = back;
    }
}
BENCHMARK(HotPlugWaitingPort)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The Mardex unplugged long enough for its wrapper to notice, so the scan
// of its return takes it first, then tries the silent port: what that
// probe costs a client's set of the Mardex made the moment it is back.
void HotPlugBesideSilentPort(benchmark::State& state)
{
    for (auto _ : state) {
        PortvaneRig rig("portvane-slots");
        std::unique_ptr<BoxWatch> slots;
        if (!StartBesideASilentPort(state, rig, slots))
            break;
        ConverterClient delay(kDelay, 15);
        const Clock::time_point replugged = Clock::now();
        rig.Tell("other", "replug 1500");
        Clock::time_point back;
        if (!slots->WaitFor("eParamID_Device_1_Type=15", kWaitMs, back, 2) ||
            !WaitUntil([&] { return delay.Connect() && delay.Set(333).empty(); }, kWaitMs)) {
            state.SkipWithError("the replugged converter did not come");
            break;
        }
        const Clock::time_point set = Clock::now();
        if (!WaitUntil([&] { return tovik::test::DelaysOf(tovik::test::DumpAt(rig.Converter("other")->Output(),
                                                                             "config 0/0: "))
                                        .h == 333; },
                       kWaitMs)) {
            state.SkipWithError("the set did not reach the converter");
            break;
        }
        const double reached = Ms(Clock::now() - set);
        state.SetIterationTime(reached / 1000.0);
        state.counters["other_back_s"] = Seconds(back - replugged);
        state.counters["set_reached_ms"] = reached;
    }
}
BENCHMARK(HotPlugBesideSilentPort)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A Hestra whose configuration reads are refused (it cannot run) beside a
// Mardex plugged in again every 10 s: the Hestra's adds in the first 40 s
// and in the minute after (smoke mode: 4 s and 6 s).
void CannotRun(benchmark::State& state)
{
    const auto first = std::chrono::milliseconds(benchsmoke::Count(40000, 4000));
    const auto then = std::chrono::milliseconds(benchsmoke::Count(60000, 6000));
    for (auto _ : state) {
        PortvaneRig rig("portvane-slots");
        if (!StartStore(state, rig))
            break;
        BoxWatch slots({1, 2, 3, 4});
        Clock::time_point started = Clock::now();
        if (!slots.Ok() || !rig.Plug("refused", 5, {"--fault", "error,code=0x8c"}) || !rig.Plug("other", 14) ||
            !rig.StartDaemon()) {
            state.SkipWithError("the programs did not start");
            break;
        }
        int firstAdds = -1;
        int replugs = 0;
        while (Clock::now() < started + first + then) {
            std::this_thread::sleep_for(std::chrono::milliseconds(benchsmoke::Count(10000, 1000)));
            if (firstAdds < 0 && Clock::now() >= started + first)
                firstAdds = slots.Adds(6);
            rig.Tell("other", "replug 300");
            ++replugs;
        }
        state.SetIterationTime(Seconds(Clock::now() - started));
        state.counters["adds_first"] = firstAdds;
        state.counters["adds_then"] = slots.Adds(6) - firstAdds;
        state.counters["replugs"] = replugs;
        state.counters["other_adds"] = slots.Adds(15);
    }
}
BENCHMARK(CannotRun)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void PlugToSlot(benchmark::State& state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        PortvaneRig rig("portvane-slots");
        if (!StartStore(state, rig))
            break;
        BoxWatch slots({1, 2, 3, 4});
        for (int i = 0; i < count; ++i)
            rig.Attach("c" + std::to_string(i));
        if (!slots.Ok() || !rig.StartDaemon() ||
            !WaitUntil([&] { return CountOf(rig.DaemonLog(), "No mini found for pos 0") > 0; }, kWaitMs)) {
            state.SkipWithError("Portvane did not start");
            break;
        }
        const Clock::time_point plugged = Clock::now();
        bool all = true;
        for (int i = 0; i < count; ++i)
            all = rig.Plug("c" + std::to_string(i), 5) && all;
        Clock::time_point at;
        if (!all || !slots.WaitFor("eParamID_Device_" + std::to_string(count) + "_Type=6", kWaitMs, at)) {
            state.SkipWithError("the converters did not take their slots");
            break;
        }
        state.SetIterationTime(Seconds(at - plugged));
        state.counters["slot_ms"] = Ms(at - plugged);
    }
}
BENCHMARK(PlugToSlot)->Arg(1)->Arg(4)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A Hestra with the fault on the first port and a good one on the second,
// then Portvane: when it started, or none (the run skipped) when one of
// them did not start.
std::optional<Clock::time_point> StartBesideGood(benchmark::State& state, PortvaneRig& rig, const BoxWatch& slots,
                                                 const char* fault)
{
    if (!slots.Ok() || !rig.Plug("first", 5, {"--fault", fault}) || !rig.Plug("good", 5)) {
        state.SkipWithError("the simulators did not start");
        return std::nullopt;
    }
    const Clock::time_point started = Clock::now();
    if (!rig.StartDaemon()) {
        state.SkipWithError("Portvane did not start");
        return std::nullopt;
    }
    return started;
}

void BrokenBesideGood(benchmark::State& state)
{
    for (auto _ : state) {
        PortvaneRig rig("portvane-slots");
        if (!StartStore(state, rig))
            break;
        BoxWatch slots({1});
        const std::optional<Clock::time_point> started = StartBesideGood(state, rig, slots, "garbage");
        if (!started)
            break;
        Clock::time_point at;
        const bool taken = slots.WaitFor(kHestraShown, benchsmoke::Count(20000, 5000), at);
        state.SetIterationTime(Seconds((taken ? at : Clock::now()) - *started));
        state.counters["taken_ms"] = taken ? Ms(at - *started) : -1.0;
    }
}
BENCHMARK(BrokenBesideGood)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void SlowBesideGood(benchmark::State& state)
{
    for (auto _ : state) {
        PortvaneRig rig("portvane-slots");
        if (!StartStore(state, rig))
            break;
        BoxWatch slots({1, 2});
        const std::optional<Clock::time_point> started = StartBesideGood(state, rig, slots, "delay,ms=400");
        if (!started)
            break;
        Clock::time_point first, second;
        const int wait = int(benchsmoke::Count(kWaitMs, 5000));
        const bool firstShown = slots.WaitFor("eParamID_Device_1_Type=6", wait, first);
        const bool secondShown = slots.WaitFor("eParamID_Device_2_Type=6", wait, second);
        state.SetIterationTime(Seconds((secondShown ? second : Clock::now()) - *started));
        state.counters["first_ms"] = firstShown ? Ms(first - *started) : -1.0;
        state.counters["second_ms"] = secondShown ? Ms(second - *started) : -1.0;
    }
}
BENCHMARK(SlowBesideGood)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void DescriptionWait(benchmark::State& state)
{
    const std::string file = "hestra/hestra.xml";
    for (auto _ : state) {
        PortvaneRig rig("portvane-slots");
        if (!StartStore(state, rig))
            break;
        tovik::test::OwnTree tree(rig.Dir().File("tree"));
        const std::string shipped = tree.Type(file);
        tree.SetType(file, shipped.substr(0, 200));
        BoxWatch slots({1});
        const auto probes = [&] { return CountOf(rig.Converter("silent")->Output(), " 0x80:"); };
        if (!slots.Ok() || !rig.Plug("a", 5) || !rig.Plug("silent", 5, {"-v", "--fault", "silence"}) ||
            !rig.StartDaemon(tree.Program()) || !WaitUntil([&] { return probes() >= 3; }, kWaitMs)) {
            state.SkipWithError("the searches did not run");
            break;
        }
        const int blinks = slots.Adds(6);
        const Clock::time_point repaired = Clock::now();
        tree.SetType(file, shipped);
        Clock::time_point at;
        if (!slots.WaitFor(kHestraShown, kWaitMs, at)) {
            state.SkipWithError("the converter did not come once its file was put back");
            break;
        }
        state.SetIterationTime(Seconds(at - repaired));
        state.counters["blinks"] = blinks;
        state.counters["repaired_ms"] = Ms(at - repaired);
    }
}
BENCHMARK(DescriptionWait)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void OrderlyStop(benchmark::State& state)
{
    for (auto _ : state) {
        PortvaneRig rig("portvane-slots");
        if (!rig.StartStore() || !rig.Plug("a", 5, {"--wire-time"}) || !rig.Plug("b", 19) || !rig.StartDaemon() ||
            !rig.WaitForDeviceCount(2, kWaitMs)) {
            state.SkipWithError("the programs did not start");
            break;
        }
        int last = 0;
        {
            ConverterClient audio("eParamID_AudInSelect");
            const int sets = int(state.range(0));
            for (int i = 0; i < sets && audio.Ok(); ++i) {
                last = i == sets - 1 ? 2 : i % 2;
                audio.Set(last);
            }
        }
        const Clock::time_point signalled = Clock::now();
        rig.Daemon().Stop(SIGTERM, kWaitMs);
        const Clock::time_point ended = Clock::now();
        const std::string count = rig.Box()["eParamID_DeviceCount"];
        // Started again, Portvane shows what the converter holds once a
        // status cycle ran.
        ConverterClient input("eParamID_DviInConnected");
        if (!rig.StartDaemon() || !rig.WaitForDeviceCount(2, kWaitMs) ||
            !WaitUntil([&] { return input.Connect() && input.Read() == 1; }, kWaitMs)) {
            state.SkipWithError("Portvane did not come back");
            break;
        }
        ConverterClient audio("eParamID_AudInSelect");
        state.SetIterationTime(Seconds(ended - signalled));
        state.counters["stop_ms"] = Ms(ended - signalled);
        state.counters["count_after"] = std::stoi(count.empty() ? "-1" : count);
        state.counters["last_kept"] = audio.Read() == last ? 1 : 0;
    }
}
BENCHMARK(OrderlyStop)->Arg(0)->Arg(40)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return portvanebench::Main("portvane_slots_bench", argc, argv);
}
