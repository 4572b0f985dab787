/*
 * Reads figures of a live process from the text files and directories under /proc. Each call opens
 * its file or directory afresh, parses it and returns -1, or an empty map or list, when it can't
 * be read. KiBLines and Tasks are shared helpers, and the per-thread functions sum what each
 * task/<tid> entry shows, so a thread whose file can't be read adds nothing. WaitUntilIdle polls
 * CpuTicks through WaitUntil and restarts its quiet window whenever the tick count changes.
 */
#include "procstatus.h"

#include "childprocess.h"

#include <dirent.h>

#include <chrono>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace tovik {
namespace test {

namespace {

// Builds "/proc/<pid>/<leaf>": pid 42 with "fd" gives "/proc/42/fd".
std::string ProcPath(pid_t pid, const char* leaf)
{
    return "/proc/" + std::to_string(pid) + "/" + leaf;
}

// "Name:   1234 kB" lines of a /proc file, by name.
std::map<std::string, long> KiBLines(const std::string& path)
{
    std::map<std::string, long> kib;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        // Only lines with " kB" are taken, so count lines such as "Threads:" are skipped; atol
        // skips the blanks after the colon and stops at the space before "kB", so "VmRSS:   1234
        // kB" gives 1234. An unreadable file fails getline at once and gives an empty map.
        if (colon != std::string::npos && line.find(" kB") != std::string::npos)
            kib[line.substr(0, colon)] = std::atol(line.c_str() + colon + 1);
    }
    return kib;
}

} // namespace

std::map<std::string, long> MemoryRollup(pid_t pid)
{
    return KiBLines(ProcPath(pid, "smaps_rollup"));
}

long StatusKiB(pid_t pid, const std::string& name)
{
    const std::map<std::string, long> kib = KiBLines(ProcPath(pid, "status"));
    const auto it = kib.find(name);
    // A missing file and a missing name both come out here as -1.
    return it == kib.end() ? -1 : it->second;
}

int OpenDescriptors(pid_t pid)
{
    DIR* dir = ::opendir(ProcPath(pid, "fd").c_str());
    if (!dir)
        return -1;
    int count = 0;
    // readdir also lists "." and "..", which the leading-dot test drops. When pid is the calling
    // process, the descriptor opendir holds is counted too.
    while (const struct dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.')
            ++count;
    ::closedir(dir);
    return count;
}

long CpuTicks(pid_t pid)
{
    std::ifstream in(ProcPath(pid, "stat"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name in parentheses may itself hold spaces or ')', so the last ')' marks its
    // end; close + 2 skips ") " to start at the state field.
    const size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 > text.size())
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long ticks = 0;
    // From the state on, utime and stime are the 12th and 13th fields.
    for (int i = 0; i < 13 && fields >> field; ++i)
        if (i == 11 || i == 12)
            ticks += std::atol(field.c_str());
    // Text cut short after the name gives a partial sum rather than -1.
    return ticks;
}

namespace {

// The ids of a process's threads.
std::vector<std::string> Tasks(pid_t pid)
{
    std::vector<std::string> tasks;
    DIR* dir = ::opendir(ProcPath(pid, "task").c_str());
    if (!dir)
        return tasks;
    while (const struct dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.')
            tasks.push_back(entry->d_name);
    ::closedir(dir);
    return tasks;
}

} // namespace

int ThreadCount(pid_t pid)
{
    const std::vector<std::string> tasks = Tasks(pid);
    // An unreadable task directory yields an empty list, reported as -1.
    return tasks.empty() ? -1 : int(tasks.size());
}

long long CpuNanoseconds(pid_t pid)
{
    // Stays -1 until some thread's schedstat yields its first field; threads showing 500 and 300
    // give 800.
    long long sum = -1;
    for (const std::string& task : Tasks(pid)) {
        std::ifstream in(ProcPath(pid, "task/") + task + "/schedstat");
        long long ran = 0;
        if (in >> ran)
            sum = (sum < 0 ? 0 : sum) + ran;
    }
    return sum;
}

long long TaskFigure(pid_t pid, const std::string& file, const std::string& name)
{
    long long sum = -1;
    for (const std::string& task : Tasks(pid)) {
        std::ifstream in(ProcPath(pid, "task/") + task + "/" + file);
        std::string line;
        while (std::getline(in, line)) {
            const size_t colon = line.find(':');
            // The whole text before the colon must equal name, so "syscr" does not match a line
            // "syscr_x: 4".
            if (colon == std::string::npos || line.compare(0, colon, name) != 0 || colon != name.size())
                continue;
            // atoll skips the blanks after the colon: "voluntary_ctxt_switches:\t12" adds 12.
            sum = (sum < 0 ? 0 : sum) + std::atoll(line.c_str() + colon + 1);
        }
    }
    return sum;
}

bool WaitUntilIdle(pid_t pid, int quietMs, int waitMs)
{
    // A process whose stat can't be read gives -1 on every poll, which counts as no change.
    long last = CpuTicks(pid);
    auto since = std::chrono::steady_clock::now();
    return WaitUntil(
        [&] {
            const long now = CpuTicks(pid);
            if (now != last) {
                last = now;
                since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(quietMs);
        },
        waitMs);
}

} // namespace test
} // namespace tovik
