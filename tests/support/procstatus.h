// What /proc shows of a running process: its memory, descriptors and CPU
// time.
#ifndef TOVIK_TEST_PROCSTATUS_H
#define TOVIK_TEST_PROCSTATUS_H

#include <sys/types.h>

#include <map>
#include <string>

namespace tovik {
namespace test {

// The kB figures of /proc/<pid>/smaps_rollup by name ("Rss",
// "Private_Dirty"); empty when unreadable.
std::map<std::string, long> MemoryRollup(pid_t pid);
// One kB figure of /proc/<pid>/status ("VmRSS", "VmHWM"); -1 when missing.
long StatusKiB(pid_t pid, const std::string& name);
// Open file descriptors; -1 when unreadable.
int OpenDescriptors(pid_t pid);
// User and system time, in clock ticks; -1 when unreadable.
long CpuTicks(pid_t pid);
// Its threads; -1 when unreadable.
int ThreadCount(pid_t pid);
// The time its threads ran, in nanoseconds (schedstat); -1 when unreadable.
long long CpuNanoseconds(pid_t pid);
// A "Name: number" figure of /proc/<pid>/task/*/<file> summed over its
// threads ("status": "voluntary_ctxt_switches"; "io": "syscr"); -1 when
// none shows it.
long long TaskFigure(pid_t pid, const std::string& file, const std::string& name);
// Waits until the process has used no CPU time for quietMs, at most waitMs.
bool WaitUntilIdle(pid_t pid, int quietMs, int waitMs);

} // namespace test
} // namespace tovik

#endif
