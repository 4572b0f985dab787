// Acknowledged sets on one connection, with the CPU time client and server
// spend per set, and set-to-event latency between two clients; the
// fan-out benchmarks live in fanout_bench.cpp, the many-clients ones in
// manyclients_bench.cpp.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>

#include "benchserver.h"
#include "settoevent.h"

using namespace bench;

namespace {

void BM_AcknowledgedIntegerSets(benchmark::State& state)
{
    Config* config = ConfigFactoryImpl::GetInstance()->CreateConfig(ServerUrl(), "");
    if (!config) {
        state.SkipWithError("no server");
        return;
    }
    int value = config->GetIntegerValue(kParam);
    std::int64_t failed = 0;
    const double clientBefore = ProcessCpuSeconds(getpid());
    const double serverBefore = ProcessCpuSeconds(ServerPid());
    for (auto _ : state) {
        if (!config->SetIntegerValue(kParam, ++value))
            ++failed;
    }
    const double cpu = ProcessCpuSeconds(getpid()) - clientBefore + ProcessCpuSeconds(ServerPid()) - serverBefore;
    state.counters["sets_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cpu_us_per_set"] = state.iterations() ? cpu * 1e6 / double(state.iterations()) : 0;
    state.counters["failed"] = double(failed);
    ConfigFactoryImpl::GetInstance()->ReleaseConfig(config);
}
BENCHMARK(BM_AcknowledgedIntegerSets)->MinTime(BenchSeconds())->UseRealTime();

void BM_SetToEventLatency(benchmark::State& state) { MeasureSetToEvent(state); }
BENCHMARK(BM_SetToEventLatency)->MinTime(BenchSeconds())->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The fan-out benchmarks hold a thousand connections and more.
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    return RunBenchmarks(argc, argv);
}
