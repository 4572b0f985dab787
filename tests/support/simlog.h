// What a simulated converter's output shows: the commands it got, from
// its verbose log (tovik-convsim -v), and its bytes as its dump lines
// (--dump) show them. For system tests that wait on what the converter saw
// rather than for a while.
#ifndef TOVIK_TEST_SIMLOG_H
#define TOVIK_TEST_SIMLOG_H

#include <functional>
#include <string>
#include <vector>

namespace tovik {
namespace test {

struct SimCommand {
    int code;
    long long atMs; // on the simulator's clock
};

// The "#index +ms 0xcode:" lines of the output, in order.
std::vector<SimCommand> SimCommands(const std::string& output);

// A timer's run: from command index `from` on, a run of commands other
// than status reads (0x9E) that began at least half of timerMs after the
// run before it, that run also at `from` or later, with nothing but status
// read in between. The first run after the mark is the change's own (the
// caller marks before its change); a change's run never pauses that long,
// and the daemon's timer fires timerMs after the change's handling.
// Whether one began, and whether one has reread the configuration (0x8C)
// and a status read followed.
bool TimerBeganSince(const std::vector<SimCommand>& commands, size_t from, int timerMs);
bool TimerRereadSince(const std::vector<SimCommand>& commands, size_t from, int timerMs);

// The bytes of the dump line at `at` (where its prefix, e.g. "config 0/0: ",
// starts); of the output's last line with the prefix when at is npos.
std::vector<int> DumpAt(const std::string& output, const std::string& prefix, size_t at = std::string::npos);
// Where, from `from` on, the first dump line with the prefix whose bytes
// satisfy shows; npos when none does yet.
size_t FirstDumpWhere(const std::string& output, size_t from, const std::string& prefix,
                      const std::function<bool(const std::vector<int>&)>& satisfies);

} // namespace test
} // namespace tovik

#endif
