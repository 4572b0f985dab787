// What an event costs the process that listens, through the library: CPU,
// context switches, system calls and event threads started per set, with
// the sets made by another process (this program run again, "--setter"),
// sporadic and in a burst, to one and to many handles; a writer's sets
// beside listening handles of its own process; what a listener that sits
// in its calls costs another config's events; and the wake-ups of an idle
// process that watches. The costs are counted (callcount.h), not timed.
//   BM_SporadicSets/H/MS        one set every MS ms, H watching handles
//   BM_BurstSets/H              sets back to back, H watching handles
//   BM_LocalWriter/C            local sets, C other handles of the config listening
//   BM_WriterBesideListener/L   acknowledged socket sets, L other handles of
//                               this process listening
//   BM_SetToEvent               one handle's set until another handle's
//                               listener has it (paramlink_bench's
//                               BM_SetToEventLatency), costs per event
//   BM_BesideSlowListener       another config's event delays while one
//                               listener sits in some of its calls
//   BM_CachedRead               a cached read of a watched config
//   BM_Idle/H                   nothing set, H watching handles
#include <benchmark/benchmark.h>

#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "benchserver.h"
#include "benchsmoke.h"
#include "callcount.h"
#include "settoevent.h"

extern char** environ;

using namespace bench;
using Clock = std::chrono::steady_clock;

namespace {

// The threads that called a listener, each once.
class DeliveringThreads {
public:
    void Note()
    {
        thread_local long notedFor = 0;
        if (notedFor == _serial)
            return;
        notedFor = _serial;
        std::lock_guard<std::mutex> lock(_mutex);
        _tids.insert(long(syscall(SYS_gettid)));
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _tids.size();
    }

private:
    static long next()
    {
        static std::atomic<long> serial{0};
        return ++serial;
    }
    const long _serial = next();
    std::mutex _mutex;
    std::set<long> _tids;
};

// Tells the waiting thread once every listener has heard the value it
// waits for, with one wake-up: a waiter that polled would cost more than
// what is measured.
class Arrivals {
public:
    void Expect(int value, int listeners)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _value.store(value, std::memory_order_release);
        _missing = listeners;
    }
    int Value() const { return _value.load(std::memory_order_acquire); }
    void Arrived()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (--_missing == 0)
            _all.notify_all();
    }
    bool Wait(std::chrono::seconds wait)
    {
        std::unique_lock<std::mutex> lock(_mutex);
        return _all.wait_for(lock, wait, [this] { return _missing <= 0; });
    }

private:
    std::mutex _mutex;
    std::condition_variable _all;
    std::atomic<int> _value{-1};
    int _missing = 0;
};

class CountingListener : public ConfigEventListener {
public:
    CountingListener(DeliveringThreads* threads, Arrivals* arrivals) : _threads(threads), _arrivals(arrivals) {}
    int IntegerChanged(eParam_t, int value, timeval) override
    {
        _threads->Note();
        calls.fetch_add(1, std::memory_order_relaxed);
        if (value == _arrivals->Value())
            _arrivals->Arrived();
        return 0;
    }
    std::atomic<long> calls{0};

private:
    DeliveringThreads* _threads;
    Arrivals* _arrivals;
};

// The setting process: waits for "go", makes its sets, says "done".
class Setter {
public:
    bool Start(int count, int intervalUs)
    {
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0)
            return false;
        self[n] = '\0';
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string port = std::to_string(ServerPort());
        const std::string countText = std::to_string(count);
        const std::string interval = std::to_string(intervalUs);
        char* argv[] = {self, const_cast<char*>("--setter"), const_cast<char*>(port.c_str()),
                        const_cast<char*>(countText.c_str()), const_cast<char*>(interval.c_str()), nullptr};
        const int rc = posix_spawn(&_pid, self, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        _go = in[1];
        _said = out[0];
        if (rc != 0) {
            _pid = -1;
            return false;
        }
        int base = 0;
        if (std::sscanf(line().c_str(), "base %d", &base) != 1)
            return false;
        last = base + count;
        return true;
    }
    void Go() { (void)!write(_go, "go\n", 3); }
    bool Done() { return line() == "done"; }
    ~Setter()
    {
        if (_go >= 0)
            close(_go);
        if (_said >= 0)
            close(_said);
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
        }
    }
    int last = 0;

private:
    std::string line()
    {
        std::string text;
        char c;
        pollfd p{_said, POLLIN, 0};
        while (poll(&p, 1, 600000) > 0 && read(_said, &c, 1) == 1 && c != '\n')
            text.push_back(c);
        return text;
    }
    pid_t _pid = -1;
    int _go = -1;
    int _said = -1;
};

int RunSetter(int port, int count, int intervalUs)
{
    FillTable();
    const std::string url = "socket://127.0.0.1:" + std::to_string(port) + "/configid=" + std::to_string(kConfig);
    Config* config = ConfigFactoryImpl::GetInstance()->CreateConfig(url, "");
    if (!config)
        return 1;
    const int base = config->GetIntegerValue(kParam);
    std::printf("base %d\n", base);
    std::fflush(stdout);
    char go[8];
    if (!std::fgets(go, sizeof go, stdin))
        return 1;
    auto next = Clock::now();
    for (int i = 1; i <= count; ++i) {
        if (intervalUs > 0) {
            next += std::chrono::microseconds(intervalUs);
            std::this_thread::sleep_until(next);
        }
        config->SetIntegerValue(kParam, base + i);
    }
    std::printf("done\n");
    std::fflush(stdout);
    ConfigFactoryImpl::GetInstance()->ReleaseConfig(config);
    return 0;
}

// H handles of the server's config, each with a listener.
class Watchers {
public:
    explicit Watchers(int handles)
    {
        for (int i = 0; i < handles; ++i) {
            Config* c = ConfigFactoryImpl::GetInstance()->CreateConfig(ServerUrl(), "");
            if (!c)
                return;
            _configs.push_back(c);
            _listeners.emplace_back(new CountingListener(&threads, &arrivals));
            c->AddEventListener(_listeners.back().get());
        }
    }
    ~Watchers()
    {
        for (size_t i = 0; i < _configs.size(); ++i) {
            _configs[i]->RemoveEventListener(_listeners[i].get());
            ConfigFactoryImpl::GetInstance()->ReleaseConfig(_configs[i]);
        }
    }
    bool Ok(int handles) const { return int(_configs.size()) == handles; }
    long Calls() const
    {
        long calls = 0;
        for (auto& l : _listeners)
            calls += l->calls.load(std::memory_order_relaxed);
        return calls;
    }
    DeliveringThreads threads;
    Arrivals arrivals;

private:
    std::vector<Config*> _configs;
    std::vector<std::unique_ptr<CountingListener>> _listeners;
};

// Sets from another process reach H watching handles; the costs are those
// of this process from "go" until every handle has the last value.
void RunSets(benchmark::State& state, int handles, int count, int intervalUs)
{
    Watchers watchers(handles);
    if (!watchers.Ok(handles)) {
        state.SkipWithError("no server");
        return;
    }
    for (auto _ : state) {
        Setter setter;
        if (!setter.Start(count, intervalUs)) {
            state.SkipWithError("no setter");
            return;
        }
        watchers.arrivals.Expect(setter.last, handles);
        const long callsBefore = watchers.Calls();
        const Usage before = Usage::Now();
        setter.Go();
        const bool heard = watchers.arrivals.Wait(std::chrono::seconds(120 + count * (intervalUs / 1000) / 1000));
        const Usage after = Usage::Now();
        setter.Done();
        ReportPer(state, before, after, count, "set");
        const long calls = watchers.Calls() - callsBefore;
        state.counters["listener_calls"] = double(calls);
        state.counters["cpu_us_per_call"] = calls ? (after.cpu - before.cpu) * 1e6 / double(calls) : 0;
        state.counters["voluntary_csw"] = double(after.voluntary - before.voluntary);
        state.counters["delivering_threads"] = double(watchers.threads.Count());
        state.counters["lost"] = heard ? 0 : 1;
    }
}

void BM_SporadicSets(benchmark::State& state)
{
    const int intervalMs = int(state.range(1));
    // Seconds apart: a few events; milliseconds apart: a few seconds' worth.
    const int count = intervalMs >= 1000 ? int(benchsmoke::Count(10, 2)) : int(benchsmoke::Count(250, 25));
    RunSets(state, int(state.range(0)), count, intervalMs * 1000);
}
BENCHMARK(BM_SporadicSets)
    ->Args({1, 20})
    ->Args({10, 20})
    ->Args({10, 2500})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_BurstSets(benchmark::State& state)
{
    RunSets(state, int(state.range(0)), int(benchsmoke::Count(20000, 1000)), 0);
}
BENCHMARK(BM_BurstSets)->Arg(1)->Arg(50)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A writer's sets on a local config while C other handles of it listen:
// the writer's own time per set, and the process's CPU until every
// listener has the last value.
void BM_LocalWriter(benchmark::State& state)
{
    const int handles = int(state.range(0));
    const int count = int(benchsmoke::Count(20000, 1000));
    const std::string url = "local://configid=" + std::to_string(kConfig);
    Config* writer = ConfigFactoryImpl::GetInstance()->CreateConfig(url, "");
    DeliveringThreads threads;
    Arrivals arrivals;
    std::vector<Config*> configs;
    std::vector<std::unique_ptr<CountingListener>> listeners;
    for (int i = 0; i < handles && writer; ++i) {
        Config* c = ConfigFactoryImpl::GetInstance()->CreateConfig(url, "");
        if (!c)
            break;
        configs.push_back(c);
        listeners.emplace_back(new CountingListener(&threads, &arrivals));
        c->AddEventListener(listeners.back().get());
    }
    if (!writer || int(configs.size()) != handles) {
        state.SkipWithError("no local config");
        return;
    }
    int value = writer->GetIntegerValue(kParam);
    for (auto _ : state) {
        arrivals.Expect(value + count, handles);
        const Usage before = Usage::Now();
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i)
            writer->SetIntegerValue(kParam, ++value);
        const auto written = Clock::now();
        const bool heard = arrivals.Wait(std::chrono::seconds(300));
        const Usage after = Usage::Now();
        state.counters["writer_us_per_set"] = MicrosBetween(start, written) / count;
        state.counters["delivered_s"] = MicrosBetween(start, Clock::now()) / 1e6;
        ReportPer(state, before, after, count, "set");
        state.counters["delivering_threads"] = double(threads.Count());
        state.counters["lost"] = heard ? 0 : 1;
    }
    for (size_t i = 0; i < configs.size(); ++i) {
        configs[i]->RemoveEventListener(listeners[i].get());
        ConfigFactoryImpl::GetInstance()->ReleaseConfig(configs[i]);
    }
    ConfigFactoryImpl::GetInstance()->ReleaseConfig(writer);
}
BENCHMARK(BM_LocalWriter)->Arg(1)->Arg(50)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A writer's acknowledged sets through a socket config while L other
// handles of the config in this process listen (a panel that watches and
// writes): the writer's time per set, the server's CPU per set, and this
// process's costs per set until every listener has the last value.
void BM_WriterBesideListener(benchmark::State& state)
{
    const int handles = int(state.range(0));
    const int count = int(benchsmoke::Count(10000, 500));
    Watchers watchers(handles);
    Config* writer = ConfigFactoryImpl::GetInstance()->CreateConfig(ServerUrl(), "");
    if (!watchers.Ok(handles) || !writer) {
        state.SkipWithError("no server");
        return;
    }
    int value = writer->GetIntegerValue(kParam);
    for (auto _ : state) {
        watchers.arrivals.Expect(value + count, handles);
        long failed = 0;
        const double serverBefore = ProcessCpuSeconds(ServerPid());
        const Usage before = Usage::Now();
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i)
            failed += writer->SetIntegerValue(kParam, ++value) ? 0 : 1;
        const auto written = Clock::now();
        const bool heard = watchers.arrivals.Wait(std::chrono::seconds(300));
        const Usage after = Usage::Now();
        state.counters["writer_us_per_set"] = MicrosBetween(start, written) / count;
        state.counters["server_cpu_us_per_set"] = (ProcessCpuSeconds(ServerPid()) - serverBefore) * 1e6 / count;
        ReportPer(state, before, after, count, "set");
        state.counters["failed"] = double(failed);
        state.counters["lost"] = heard ? 0 : 1;
    }
    ConfigFactoryImpl::GetInstance()->ReleaseConfig(writer);
}
BENCHMARK(BM_WriterBesideListener)->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SetToEvent(benchmark::State& state) { MeasureSetToEvent(state); }
BENCHMARK(BM_SetToEvent)->MinTime(benchsmoke::Seconds(3))->UseRealTime();

// Hears when each value was set; a slow one sits kSlowMs in every
// kSlowEvery-th call (a panel whose listener does I/O now and then).
class DelayListener : public ConfigEventListener {
public:
    static constexpr int kSlowMs = 40;
    static constexpr int kSlowEvery = 100;

    DelayListener(const std::vector<std::atomic<std::int64_t>>* sentAt, bool slow) : _sentAt(sentAt), _slow(slow) {}
    int IntegerChanged(eParam_t, int value, timeval) override
    {
        if (value < 0 || size_t(value) >= _sentAt->size())
            return 0;
        if (_slow) {
            if (value % kSlowEvery == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(kSlowMs));
            return 0;
        }
        const std::int64_t now = Clock::now().time_since_epoch().count();
        std::lock_guard<std::mutex> lock(_mutex);
        _delaysUs.push_back(double(now - (*_sentAt)[size_t(value)].load(std::memory_order_acquire)) / 1000.0);
        _last = value;
        _heard.notify_all();
        return 0;
    }
    bool WaitFor(int value)
    {
        std::unique_lock<std::mutex> lock(_mutex);
        return _heard.wait_for(lock, std::chrono::seconds(60), [&] { return _last == value; });
    }
    std::vector<double> Delays()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _delaysUs;
    }

private:
    const std::vector<std::atomic<std::int64_t>>* _sentAt;
    const bool _slow;
    std::mutex _mutex;
    std::condition_variable _heard;
    std::vector<double> _delaysUs;
    int _last = -1;
};

// A set every millisecond, heard by a healthy handle and by one whose
// listener sits 40 ms in every 100th call: how long the healthy one waits
// for its events, from the set's start (median, 99th percentile, most).
void BM_BesideSlowListener(benchmark::State& state)
{
    const int count = int(benchsmoke::Count(3000, 200));
    std::vector<std::atomic<std::int64_t>> sentAt(size_t(count) + 1);
    DelayListener healthy(&sentAt, false);
    DelayListener slow(&sentAt, true);
    ConfigFactoryImpl* factory = ConfigFactoryImpl::GetInstance();
    Config* writer = factory->CreateConfig(ServerUrl(), "");
    Config* healthyConfig = factory->CreateConfig(ServerUrl(), "");
    Config* slowConfig = factory->CreateConfig(ServerUrl(), "");
    if (!writer || !healthyConfig || !slowConfig || !writer->SetIntegerValue(kParam, -1)) {
        state.SkipWithError("no server");
        return;
    }
    healthyConfig->AddEventListener(&healthy);
    slowConfig->AddEventListener(&slow);
    for (auto _ : state) {
        const Usage before = Usage::Now();
        auto next = Clock::now();
        for (int v = 0; v <= count; ++v) {
            next += std::chrono::milliseconds(1);
            std::this_thread::sleep_until(next);
            sentAt[size_t(v)].store(Clock::now().time_since_epoch().count(), std::memory_order_release);
            writer->SetIntegerValue(kParam, v);
        }
        const bool heard = healthy.WaitFor(count);
        ReportPer(state, before, Usage::Now(), count, "set");
        std::vector<double> delays = healthy.Delays();
        ReportLatencies(state, delays, heard ? 0 : 1);
        state.counters["max_us"] = delays.empty() ? 0 : delays.back();
    }
    healthyConfig->RemoveEventListener(&healthy);
    slowConfig->RemoveEventListener(&slow);
    for (Config* c : {writer, healthyConfig, slowConfig})
        factory->ReleaseConfig(c);
}
BENCHMARK(BM_BesideSlowListener)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A cached read of a watched config: what the check of the socket that
// keeps it as new as the store's acknowledgements costs.
void BM_CachedRead(benchmark::State& state)
{
    Watchers watchers(1);
    Config* config = ConfigFactoryImpl::GetInstance()->CreateConfig(ServerUrl(), "");
    if (!watchers.Ok(1) || !config) {
        state.SkipWithError("no server");
        return;
    }
    CountingListener listener(&watchers.threads, &watchers.arrivals);
    config->AddEventListener(&listener);
    int value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(config->GetIntegerValue(kParam, value));
    config->RemoveEventListener(&listener);
    ConfigFactoryImpl::GetInstance()->ReleaseConfig(config);
}
BENCHMARK(BM_CachedRead)->MinTime(benchsmoke::Seconds(1));

// An idle process that watches: its context switches per second.
void BM_Idle(benchmark::State& state)
{
    Watchers watchers(int(state.range(0)));
    const double seconds = benchsmoke::Seconds(5, 0.5);
    for (auto _ : state) {
        // Threads left by earlier cases end first.
        std::this_thread::sleep_for(std::chrono::seconds(benchsmoke::On() ? 0 : 3));
        const Usage before = Usage::Now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const Usage after = Usage::Now();
        ReportPer(state, before, after, seconds, "s");
    }
}
BENCHMARK(BM_Idle)->Arg(10)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--setter") == 0)
        return RunSetter(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    return RunBenchmarks(argc, argv);
}
