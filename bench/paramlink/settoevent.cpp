/*
 * Times how long an integer set through one socket config takes to reach a listener on a second
 * config to the same server. Each iteration raises the value, sets it, then spins until the
 * listener publishes that value, and takes the listener's own arrival stamp as the end point, so
 * the spin's polling delay does not enter the figure. A round that passes two seconds counts as
 * lost and adds no latency. Usage readings taken around the whole loop are reported per event,
 * then the latency spread.
 */
#include "settoevent.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "benchserver.h"
#include "callcount.h"

namespace bench {

namespace {

class ArrivalListener : public ConfigEventListener {
public:
    int IntegerChanged(eParam_t, int value, timeval) override
    {
        // The stamp is stored before the release store of lastValue, so a reader whose acquire
        // load sees the new value also sees this stamp.
        arrivedAt.store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_relaxed);
        lastValue.store(value, std::memory_order_release);
        return 0;
    }
    std::atomic<int> lastValue{0};
    std::atomic<std::int64_t> arrivedAt{0};
};

} // namespace

void MeasureSetToEvent(benchmark::State& state)
{
    Config* setter = ConfigFactoryImpl::GetInstance()->CreateConfig(ServerUrl(), "");
    Config* watcher = ConfigFactoryImpl::GetInstance()->CreateConfig(ServerUrl(), "");
    if (!setter || !watcher) {
        state.SkipWithError("no server");
        return;
    }
    ArrivalListener listener;
    watcher->AddEventListener(&listener);
    std::vector<double> latencies;
    latencies.reserve(200000);
    int value = setter->GetIntegerValue(kParam);
    std::int64_t lost = 0;
    const Usage before = Usage::Now();
    for (auto _ : state) {
        // Starting from the value read back at setup, each set carries a value the parameter does
        // not hold yet.
        ++value;
        const auto start = std::chrono::steady_clock::now();
        setter->SetIntegerValue(kParam, value);
        const auto deadline = start + std::chrono::seconds(2);
        bool arrivedInTime = true;
        // Spins without yielding; the end time comes from the listener, so how often this loop
        // checks does not change the result.
        while (listener.lastValue.load(std::memory_order_acquire) != value) {
            if (std::chrono::steady_clock::now() >= deadline) {
                arrivedInTime = false;
                break;
            }
        }
        if (!arrivedInTime) {
            ++lost;
            continue;
        }
        const std::int64_t arrived = listener.arrivedAt.load(std::memory_order_relaxed);
        // Both stamps are steady_clock tick counts divided by 1000, ticks taken as nanoseconds: a
        // gap of 250000 ticks is recorded as 250 µs.
        latencies.push_back(double(arrived - start.time_since_epoch().count()) / 1000.0);
    }
    ReportPer(state, before, Usage::Now(), double(state.iterations()), "event");
    ReportLatencies(state, latencies, lost);
    // The listener lives on this stack, so it is removed before the watcher is released and before
    // the function returns.
    watcher->RemoveEventListener(&listener);
    ConfigFactoryImpl::GetInstance()->ReleaseConfig(watcher);
    ConfigFactoryImpl::GetInstance()->ReleaseConfig(setter);
}

} // namespace bench
