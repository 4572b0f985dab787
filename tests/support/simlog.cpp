#include "simlog.h"

#include <cstdio>
#include <sstream>

namespace tovik {
namespace test {

namespace {

const int kStatusRead = 0x9E;
const int kConfigRead = 0x8C;

} // namespace

std::vector<SimCommand> SimCommands(const std::string& output)
{
    std::vector<SimCommand> commands;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        unsigned long long index = 0;
        long long atMs = 0;
        int code = 0;
        if (std::sscanf(line.c_str(), "#%llu +%lldms 0x%x:", &index, &atMs, &code) == 3)
            commands.push_back({code, atMs});
    }
    return commands;
}

namespace {

// How far, from command index `from` on, a timer's run has come.
enum class TimerRun { None, Began, Reread, Done };

TimerRun TimerRunSince(const std::vector<SimCommand>& commands, size_t from, int timerMs)
{
    TimerRun furthest = TimerRun::None;
    TimerRun run = TimerRun::None; // of the current run of other commands
    long long lastOther = -1;      // the time of the last command other than a status read
    bool inRun = false;
    for (size_t i = 0; i < commands.size(); ++i) {
        const SimCommand& c = commands[i];
        if (c.code == kStatusRead) {
            if (run == TimerRun::Reread)
                return TimerRun::Done;
            inRun = false;
            continue;
        }
        if (!inRun) {
            inRun = true;
            // The pause counts from a command at `from` or later: the first
            // run after the mark is the change's own, however long the
            // converter was idle before it.
            const bool timer = i >= from && lastOther >= 0 && 2 * (c.atMs - lastOther) >= timerMs;
            run = timer ? TimerRun::Began : TimerRun::None;
        }
        if (run == TimerRun::Began && c.code == kConfigRead)
            run = TimerRun::Reread;
        if (run > furthest)
            furthest = run;
        if (i >= from)
            lastOther = c.atMs;
    }
    return furthest;
}

} // namespace

bool TimerBeganSince(const std::vector<SimCommand>& commands, size_t from, int timerMs)
{
    return TimerRunSince(commands, from, timerMs) != TimerRun::None;
}

bool TimerRereadSince(const std::vector<SimCommand>& commands, size_t from, int timerMs)
{
    return TimerRunSince(commands, from, timerMs) == TimerRun::Done;
}

namespace {

// Whether a line starts with the prefix at `at`.
bool LineStartsAt(const std::string& output, const std::string& prefix, size_t at)
{
    return (at == 0 || output[at - 1] == '\n') && output.compare(at, prefix.size(), prefix) == 0;
}

} // namespace

std::vector<int> DumpAt(const std::string& output, const std::string& prefix, size_t at)
{
    if (at == std::string::npos) {
        for (at = output.rfind(prefix); at != std::string::npos && !LineStartsAt(output, prefix, at);
             at = at == 0 ? std::string::npos : output.rfind(prefix, at - 1)) {
        }
    }
    std::vector<int> bytes;
    if (at == std::string::npos)
        return bytes;
    const size_t from = at + prefix.size();
    std::istringstream hex(output.substr(from, output.find('\n', from) - from));
    std::string word;
    while (hex >> word)
        bytes.push_back(std::stoi(word, nullptr, 16));
    return bytes;
}

size_t FirstDumpWhere(const std::string& output, size_t from, const std::string& prefix,
                      const std::function<bool(const std::vector<int>&)>& satisfies)
{
    for (size_t at = output.find(prefix, from); at != std::string::npos; at = output.find(prefix, at + 1))
        if (LineStartsAt(output, prefix, at) && satisfies(DumpAt(output, prefix, at)))
            return at;
    return std::string::npos;
}

} // namespace test
} // namespace tovik
