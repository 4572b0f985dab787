// What keeping config 0's persisting values costs the box's store: a client
// makes a run of acknowledged sets of the system name (or of the address
// type, an enumeration the store holds to its items), back to back or one
// every few milliseconds as a person at a panel would, against the store
// with and without a state folder; or several clients at once, each its
// own preset name back to back (Burst). Counted from outside the store:
//   ack_us_per_set        how long a client waits for a set's answer
//   store_cpu_us_per_set  the store's CPU time per set, once it is idle
//                         again (its writer's writes included)
//   store_ctx_per_set     context switches of all its threads per set
//   store_threads         its threads after the run
//   file_writes           times the state file was replaced (renames seen
//                         in its folder), sets_per_file_write
//   last_set_to_file_ms   from the last set's acknowledgement until the
//                         file holds its value (0 without a state folder)
// And what one write of the state file costs in system calls, counted by
// strace attached to the store's threads once it is warm (WriteCalls; the
// row is skipped without strace): per file write, the flushes to the disk
// (fsync, fdatasync) and the looks at the folder's path and files (the
// stat family), and the opens and renames; and all the system calls of
// its threads per set.
// The store listens on a port the system picks. STORE_PROGRAM names another
// build of the store (one without --state-dir runs the state-less rows
// only), SETS another length of SetRun's runs; instructions.sh counts the
// store's instructions per set with both:
//
//   build-bench/bin/configstore_state_bench
#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "benchsmoke.h"
#include "childprocess.h"
#include "paramlink/paramlink.h"
#include "procstatus.h"
#include "tempdir.h"
#include "tovikconfig/paramdescriptor.h"
#include "tovikconfig/tovikconfig.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string StoreProgram()
{
    const char* other = std::getenv("STORE_PROGRAM");
    return other && *other ? other : tovik::test::BuildProgram("tovik-configstore");
}

// Starts the store on a port the system picks, keeping its values in
// stateDir unless that is empty; a client's URL of config 0, or "" when it
// did not start.
std::string StartStore(tovik::test::ChildProcess& store, const std::string& stateDir)
{
    std::vector<std::string> argv = {StoreProgram(), "--port", "0"};
    if (!stateDir.empty())
        argv.insert(argv.end(), {"--state-dir", stateDir});
    std::string line;
    if (!store.StartPiped(argv) || !store.WaitForLine("serving config 0 on port ", 20000, &line))
        return "";
    return "socket://127.0.0.1:" + line.substr(line.rfind(' ') + 1) + "/caching=true&configid=0";
}

// What the threads of a process have used so far: CPU time in ns (the
// scheduler's count, finer than the clock ticks of a few sets) and context
// switches; a thread that ended meanwhile is left out.
struct ThreadsUse {
    long threads = 0;
    double cpuNs = 0;
    long switches = 0;
};

ThreadsUse Use(pid_t pid)
{
    ThreadsUse use;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir)
        return use;
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        ++use.threads;
        const std::string task = tasks + "/" + entry->d_name;
        std::ifstream schedstat(task + "/schedstat");
        double ns = 0;
        if (schedstat >> ns)
            use.cpuNs += ns;
        std::ifstream status(task + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                use.switches += std::atol(line.substr(line.find(':') + 1).c_str());
    }
    ::closedir(dir);
    return use;
}

// Counts the renames onto the state file in its folder.
class FileWrites {
public:
    explicit FileWrites(const std::string& dir)
        : _fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), _dir(dir)
    {
        // Both ends of a rename: the kernel merges like events that wait
        // side by side, and a rename's two never are alike.
        if (_fd >= 0)
            ::inotify_add_watch(_fd, dir.c_str(), IN_MOVED_FROM | IN_MOVED_TO);
    }
    ~FileWrites()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    // Renames seen so far, waiting up to waitMs for one more.
    long Count(int waitMs = 0)
    {
        pollfd p{_fd, POLLIN, 0};
        while (::poll(&p, 1, waitMs) > 0) {
            alignas(inotify_event) char buffer[4096];
            const ssize_t n = ::read(_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((e->mask & IN_MOVED_TO) && e->len && std::strcmp(e->name, "config0.state") == 0)
                    ++_count;
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
            waitMs = 0;
        }
        return _count;
    }
    bool Holds(const std::string& line) const
    {
        std::ifstream file(_dir + "/config0.state");
        for (std::string l; std::getline(file, l);)
            if (l == line)
                return true;
        return false;
    }

private:
    int _fd;
    std::string _dir;
    long _count = 0;
};

// SETS, when set, is the length of every run of SetRun (instructions.sh
// runs one row at two lengths).
int RunLength(std::int64_t full)
{
    const char* sets = std::getenv("SETS");
    return sets && *sets ? std::atoi(sets) : int(benchsmoke::Count(full, 20));
}

void SetRun(benchmark::State& state)
{
    const int sets = RunLength(state.range(0));
    const int gapMs = int(state.range(1));
    const bool persist = state.range(2) != 0;
    const bool integer = state.range(3) != 0;
    state.SetLabel(std::string(persist ? "state folder" : "memory only") +
                   (gapMs ? ", a set every " + std::to_string(gapMs) + " ms" : ", back to back") +
                   (integer ? ", address type" : ""));
    DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(0);
    table->clear();
    tovikconfig::TovikConfig::AddParamDescriptors(table, 1);
    const eParam_t name = table->GetDescriptor(std::string("eParamID_SystemName"))->GetParamID();
    const eParam_t addressType = table->GetDescriptor(std::string("eParamID_IPConfig"))->GetParamID();
    // The address type goes 1, 2, 1, ... and ends at 2 (DHCP, its default,
    // is not in the file).
    const auto set = [&](Config* client, int i) {
        return integer ? client->SetIntegerValue(addressType, i % 2 ? 1 : 2)
                       : client->SetStringValue(name, "name-" + std::to_string(i));
    };

    for (auto _ : state) {
        tovik::test::TempDir dir("configstore-bench");
        tovik::test::ChildProcess store;
        const std::string url = StartStore(store, persist ? dir.Path() : "");
        if (url.empty()) {
            state.SkipWithError("the store did not start");
            break;
        }
        Config* client = ConfigFactoryImpl::GetInstance()->CreateConfig(url, "");
        if (!client || !client->SetStringValue(name, "warm")) {
            state.SkipWithError("no client");
            break;
        }
        FileWrites writes(dir.Path());
        const pid_t pid = store.Pid();
        tovik::test::WaitUntilIdle(pid, 300, 10000);
        writes.Count(persist ? 1000 : 0);
        const long writesBefore = writes.Count();
        const ThreadsUse before = Use(pid);

        const Clock::time_point start = Clock::now();
        bool refused = false;
        Clock::duration waited{};
        for (int i = 1; i <= sets && !refused; ++i) {
            const Clock::time_point sent = Clock::now();
            refused = !set(client, i);
            waited += Clock::now() - sent;
            if (gapMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
        }
        const Clock::time_point acknowledged = Clock::now();
        const std::string last = integer ? "eParamID_IPConfig 2"
                                         : "eParamID_SystemName \"name-" + std::to_string(sets) + "\"";
        double toFileMs = 0;
        if (persist) {
            while (!writes.Holds(last) && Clock::now() - acknowledged < std::chrono::seconds(30))
                writes.Count(100);
            toFileMs = std::chrono::duration<double, std::milli>(Clock::now() - acknowledged).count();
        }
        tovik::test::WaitUntilIdle(pid, 300, 10000);
        const ThreadsUse after = Use(pid);
        const long fileWrites = writes.Count() - writesBefore;
        state.SetIterationTime(std::chrono::duration<double>(acknowledged - start).count());

        state.counters["sets"] = sets;
        state.counters["refused"] = refused;
        state.counters["ack_us_per_set"] = std::chrono::duration<double, std::micro>(waited).count() / sets;
        state.counters["store_cpu_us_per_set"] = (after.cpuNs - before.cpuNs) / 1000.0 / sets;
        state.counters["store_ctx_per_set"] = double(after.switches - before.switches) / sets;
        state.counters["store_threads"] = double(after.threads);
        state.counters["file_writes"] = double(fileWrites);
        state.counters["sets_per_file_write"] = fileWrites ? double(sets) / fileWrites : 0;
        state.counters["last_set_to_file_ms"] = toFileMs;
        ConfigFactoryImpl::GetInstance()->ReleaseConfig(client);
        store.Stop(SIGTERM, 10000);
    }
}
// Clients setting at once, each its own preset name back to back, against
// the store with a state folder: how many of their sets one write takes.
void Burst(benchmark::State& state)
{
    const int clients = int(state.range(0));
    const int sets = int(benchsmoke::Count(state.range(1), 5));
    state.SetLabel("state folder, " + std::to_string(clients) + " clients at once");
    DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(0);
    table->clear();
    tovikconfig::TovikConfig::AddParamDescriptors(table, 1);
    for (auto _ : state) {
        tovik::test::TempDir dir("configstore-bench");
        tovik::test::ChildProcess store;
        const std::string url = StartStore(store, dir.Path());
        if (url.empty()) {
            state.SkipWithError("the store did not start");
            break;
        }
        std::vector<Config*> configs;
        for (int c = 0; c < clients; ++c)
            configs.push_back(ConfigFactoryImpl::GetInstance()->CreateConfig(url, ""));
        FileWrites writes(dir.Path());
        const pid_t pid = store.Pid();
        tovik::test::WaitUntilIdle(pid, 300, 10000);
        const long writesBefore = writes.Count();
        const ThreadsUse before = Use(pid);
        std::atomic<long> refused{0};
        std::atomic<long long> waitedNs{0};
        const Clock::time_point start = Clock::now();
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                const eParam_t id = table->GetDescriptor("eParamID_PresetName_" + std::to_string(c + 1))->GetParamID();
                for (int i = 1; i <= sets; ++i) {
                    const Clock::time_point sent = Clock::now();
                    if (!configs[c] || !configs[c]->SetStringValue(id, "preset-" + std::to_string(i)))
                        ++refused;
                    waitedNs += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - sent).count();
                }
            });
        for (std::thread& t : threads)
            t.join();
        const Clock::time_point done = Clock::now();
        tovik::test::WaitUntilIdle(pid, 300, 10000);
        const ThreadsUse after = Use(pid);
        const long fileWrites = writes.Count() - writesBefore;
        const double all = double(clients) * sets;
        state.SetIterationTime(std::chrono::duration<double>(done - start).count());
        state.counters["sets"] = all;
        state.counters["refused"] = double(refused);
        state.counters["ack_us_per_set"] = double(waitedNs) / 1000.0 / all;
        state.counters["store_cpu_us_per_set"] = (after.cpuNs - before.cpuNs) / 1000.0 / all;
        state.counters["store_ctx_per_set"] = double(after.switches - before.switches) / all;
        state.counters["file_writes"] = double(fileWrites);
        state.counters["sets_per_file_write"] = fileWrites ? all / fileWrites : 0;
        for (Config* c : configs)
            if (c)
                ConfigFactoryImpl::GetInstance()->ReleaseConfig(c);
        store.Stop(SIGTERM, 10000);
    }
}
BENCHMARK(Burst)
    ->ArgNames({"clients", "sets"})
    ->Args({8, 200})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The calls strace counted ("calls" column of its summary), by name.
std::map<std::string, long> CountedCalls(const std::string& summary)
{
    std::map<std::string, long> calls;
    std::istringstream lines(summary);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        // "% time seconds usecs/call calls [errors] syscall"
        if (w.size() < 5 || w[0].find_first_not_of("0123456789.") != std::string::npos)
            continue;
        calls[w.back()] += std::atol(w[3].c_str());
    }
    return calls;
}

// Whether every thread of pid is traced by tracer.
bool AllTracedBy(pid_t pid, pid_t tracer)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir)
        return false;
    bool all = true;
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream status(tasks + "/" + entry->d_name + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("TracerPid:", 0) == 0)
                all = all && std::atol(line.substr(10).c_str()) == tracer;
    }
    ::closedir(dir);
    return all;
}

// Sets of the system name one every gap, each written to the file on its
// own, while strace counts the store's calls.
void WriteCalls(benchmark::State& state)
{
    const int sets = int(benchsmoke::Count(state.range(0), 5));
    const std::string strace = "/usr/bin/strace";
    if (::access(strace.c_str(), X_OK) != 0) {
        state.SkipWithError("strace is not installed (apt-get install strace)");
        return;
    }
    state.SetLabel("state folder, a set every " + std::to_string(state.range(1)) + " ms");
    DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(0);
    table->clear();
    tovikconfig::TovikConfig::AddParamDescriptors(table, 1);
    const eParam_t name = table->GetDescriptor(std::string("eParamID_SystemName"))->GetParamID();
    for (auto _ : state) {
        tovik::test::TempDir dir("configstore-bench");
        tovik::test::ChildProcess store;
        const std::string url = StartStore(store, dir.Path());
        if (url.empty()) {
            state.SkipWithError("the store did not start");
            break;
        }
        Config* client = ConfigFactoryImpl::GetInstance()->CreateConfig(url, "");
        FileWrites writes(dir.Path());
        // Warm: its threads started, a first write made.
        if (!client || !client->SetStringValue(name, "warm") ||
            !tovik::test::WaitUntil([&] { return writes.Holds("eParamID_SystemName \"warm\""); }, 20000)) {
            state.SkipWithError("no client, or no first write");
            break;
        }
        tovik::test::WaitUntilIdle(store.Pid(), 300, 10000);
        const std::string summary = dir.File("strace");
        tovik::test::ChildProcess tracer;
        if (!tracer.Start({strace, "-f", "-qq", "-c", "-o", summary, "-p", std::to_string(store.Pid())},
                          dir.File("strace.log")) ||
            !tovik::test::WaitUntil([&] { return AllTracedBy(store.Pid(), tracer.Pid()); }, 20000)) {
            state.SkipWithError("strace could not attach");
            break;
        }
        const long before = writes.Count();
        for (int i = 1; i <= sets; ++i) {
            client->SetStringValue(name, "name-" + std::to_string(i));
            const std::string last = "eParamID_SystemName \"name-" + std::to_string(i) + "\"";
            if (!tovik::test::WaitUntil([&] { return writes.Count(10) >= 0 && writes.Holds(last); }, 20000)) {
                state.SkipWithError("a set never reached the file");
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(state.range(1)));
        }
        tovik::test::WaitUntilIdle(store.Pid(), 300, 10000);
        const long fileWrites = writes.Count() - before;
        tracer.Stop(SIGINT, 20000);
        const std::map<std::string, long> calls = CountedCalls(tovik::test::ReadFile(summary));
        long stats = 0;
        long total = 0;
        for (const auto& call : calls) {
            total += call.first == "total" ? 0 : call.second;
            if (call.first.find("stat") != std::string::npos)
                stats += call.second;
        }
        const auto count = [&calls](const char* call) { return calls.count(call) ? calls.at(call) : 0L; };
        const double perWrite = fileWrites ? 1.0 / double(fileWrites) : 0;
        state.counters["sets"] = sets;
        state.counters["file_writes"] = double(fileWrites);
        state.counters["fsync_per_write"] = double(count("fsync") + count("fdatasync")) * perWrite;
        state.counters["stat_per_write"] = double(stats) * perWrite;
        state.counters["open_per_write"] = double(count("openat")) * perWrite;
        state.counters["rename_per_write"] =
            double(count("rename") + count("renameat") + count("renameat2")) * perWrite;
        state.counters["calls_per_set"] = double(total) / sets;
        ConfigFactoryImpl::GetInstance()->ReleaseConfig(client);
        store.Stop(SIGTERM, 10000);
    }
}
BENCHMARK(WriteCalls)->ArgNames({"sets", "gap_ms"})->Args({50, 20})->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK(SetRun)
    ->ArgNames({"sets", "gap_ms", "state", "integer"})
    ->Args({20000, 0, 0, 0})
    ->Args({20000, 0, 1, 0})
    ->Args({100, 20, 0, 0})
    ->Args({100, 20, 1, 0})
    ->Args({20000, 0, 0, 1})
    ->Args({20000, 0, 1, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
