/*
 * Runs the parameter store server for the benchmarks as a second copy of this program, and tells
 * the benchmarks its port, pid and URL. It also gives helpers for loopback connections, process
 * CPU time and latency counters. RunBenchmarks is the entry point of both processes. With "--serve
 * PORT" it fills the table, starts a SocketServer, prints "ready PORT" and waits for a signal.
 * Otherwise it spawns that child through StartServer, reads the ready line from a pipe and runs
 * the benchmarks; the file-local ServerProcess stops the child at exit.
 */
#include "benchserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tovikconfig/integerdescriptor.h"

// Passed to posix_spawn so the server child inherits this process's environment,
// PARAMLINK_BENCH_SECONDS included.
extern char** environ;

namespace bench {

namespace {

struct ServerProcess {
    pid_t pid = -1;
    int port = 0;

    // Runs at static destruction. SIGTERM reaches Serve's sigwait, and waitpid reaps the child so
    // no zombie remains.
    ~ServerProcess()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

ServerProcess g_server;

} // namespace

void FillTable()
{
    DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(kConfig);
    // Emptied first so a repeated call starts from an empty table.
    table->clear();
    auto* d = new IntegerDescriptor;
    d->SetParamID(kParam);
    d->SetParamIDName("eParamID_BenchValue");
    d->SetParamType(eCParam_IntegerValue);
    table->AddDescriptor(d);
    // Adds kClientParams parameters with ids from ClientParam, 0x01001000 up to 0x01001000 + 999.
    for (int client = 0; client < kClientParams; ++client) {
        auto* c = new IntegerDescriptor;
        c->SetParamID(ClientParam(client));
        c->SetParamIDName("eParamID_BenchClient_" + std::to_string(client));
        c->SetParamType(eCParam_IntegerValue);
        table->AddDescriptor(c);
    }
}

double BenchSeconds()
{
    const char* text = std::getenv("PARAMLINK_BENCH_SECONDS");
    const double seconds = text ? std::atof(text) : 0;
    // An unset, non-numeric or non-positive value falls back to 3 seconds; "0.5" gives 0.5.
    return seconds > 0 ? seconds : 3.0;
}

int ConnectLoopback(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // One branch covers both a failed socket and a failed connect, closing the descriptor only if
    // it was opened.
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    int one = 1;
    // TCP_NODELAY sends small requests at once instead of holding them for Nagle coalescing.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

double ProcessCpuSeconds(pid_t pid)
{
    // Fields 14 and 15 of /proc/PID/stat, in clock ticks; the name in
    // field 2 may hold blanks, so count from its closing parenthesis.
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    // Every failure returns 0, so a process that has gone reads as zero CPU seconds.
    if (!f)
        return 0;
    char line[1024];
    const bool got = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    const char* close = got ? std::strrchr(line, ')') : nullptr;
    unsigned long utime = 0, stime = 0;
    if (!close || std::sscanf(close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
        return 0;
    // Ticks become seconds, e.g. 180 + 70 ticks at 100 ticks per second gives 2.5.
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

int Serve(int port)
{
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    // Blocked before the server starts its threads, which inherit the mask, so SIGTERM and SIGINT
    // are taken only by sigwait below.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    FillTable();
    velora::stackline::config::access::SocketServer server(port);
    if (!server.Initialize() || !server.Start())
        return 1;
    // Prints the port the server reports, not the argument. The flush is needed because stdout is
    // a pipe and would otherwise stay buffered while the parent waits.
    std::printf("ready %d\n", server.GetPort());
    std::fflush(stdout);
    int sig = 0;
    sigwait(&stop, &sig);
    return 0;
}

int RunBenchmarks(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--serve") == 0)
        return Serve(std::atoi(argv[2]));
    FillTable();
    if (!StartServer()) {
        std::fprintf(stderr, "cannot start the store server\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

bool StartServer()
{
    char self[4096];
    // readlink writes no terminator, so one byte is kept free for it.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return false;
    self[n] = '\0';
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    char* argv[] = {self, const_cast<char*>("--serve"), const_cast<char*>("0"), nullptr};
    const int rc = posix_spawn(&g_server.pid, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that a child which exits early gives end of file instead
    // of a hang.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }
    std::string line;
    char c;
    pollfd p{fds[0], POLLIN, 0};
    // Reads one byte at a time, waiting up to 5 s for each. A timeout or end of file leaves the
    // line short, and the sscanf below then fails.
    while (poll(&p, 1, 5000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        line.push_back(c);
    close(fds[0]);
    return std::sscanf(line.c_str(), "ready %d", &g_server.port) == 1;
}

int ServerPort() { return g_server.port; }

pid_t ServerPid() { return g_server.pid; }

std::string ServerUrl()
{
    return "socket://127.0.0.1:" + std::to_string(g_server.port) + "/caching=true&configid=" + std::to_string(kConfig);
}

void ReportLatencies(benchmark::State& state, std::vector<double>& latencies, std::int64_t lost)
{
    state.counters["lost"] = double(lost);
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        // Upper middle for even sizes: for 4 sorted values, index 2.
        state.counters["median_us"] = latencies[latencies.size() / 2];
        // For 100 values, index 99; for 50 values, min(49, 49) = 49; for 1 value, index 0.
        state.counters["p99_us"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    }
}

double MicrosBetween(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end)
{
    // 1500 ns gives 1.5 µs.
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count()) / 1000.0;
}

} // namespace bench
