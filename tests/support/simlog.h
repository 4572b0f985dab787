// What a simulated converter's verbose log (tovik-convsim -v) shows of the
// commands it got: their codes and times in order, and whether the
// daemon's configuration timer has rewritten and reread it. For system
// tests that wait on what the converter saw rather than for a while.
#ifndef TOVIK_TEST_SIMLOG_H
#define TOVIK_TEST_SIMLOG_H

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
// than status reads (0x9E) that began at least timerMs after the run
// before it (nothing but status was read in between). Whether one began,
// and whether one has reread the configuration (0x8C) and a status read
// followed.
bool TimerBeganSince(const std::vector<SimCommand>& commands, size_t from, int timerMs);
bool TimerRereadSince(const std::vector<SimCommand>& commands, size_t from, int timerMs);

} // namespace test
} // namespace tovik

#endif
