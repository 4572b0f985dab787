/*
 * Reads commands from a named pipe and carries them out on a Simulator. Open makes the FIFO and
 * opens a non-blocking reader plus a writer of its own. Poll drains whatever is readable, builds
 * lines in _pending, and passes each whole, non-blank line to RunControlCommand. RunControlCommand
 * picks a handler from kCommands by the line's first word. A partial line waits in _pending across
 * Poll calls, and Close, which Open calls first, forgets it along with the pipe.
 */
#include "convsim/controlchannel.h"

#include "convsim/fault.h"
#include "convsim/textparse.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace convsim {

namespace {

bool RunReg(Simulator& sim, std::istringstream& in, std::string* error)
{
    std::string word;
    unsigned long addr = 0;
    // The address may be any 32-bit value, so the later uint32_t cast is exact; each following
    // word must be 0..255, e.g. "reg 0x14 0x40 7" writes 0x40 to register 20 and 7 to 21.
    if (!(in >> word) || !ParseNumber(word, 0xFFFFFFFFul, addr)) {
        *error = "reg: expected an address";
        return false;
    }
    Bytes bytes;
    while (in >> word) {
        unsigned long v = 0;
        if (!ParseNumber(word, 0xFF, v)) {
            *error = "reg: not a byte: " + word;
            return false;
        }
        bytes.push_back(uint8_t(v));
    }
    if (bytes.empty()) {
        *error = "reg: expected bytes";
        return false;
    }
    // Always interface 1, device 0, the status image.
    if (!sim.WriteRegisters(1, 0, uint32_t(addr), bytes)) {
        *error = "reg: register space full";
        return false;
    }
    return true;
}

bool RunFault(Simulator& sim, std::istringstream& in, std::string* error)
{
    std::string text;
    Fault f;
    if (!(in >> text) || !ParseFault(text, f, error)) {
        // ParseFault may already have given a reason; Poll passes an empty string, so the generic
        // reason is used only when there was no word or ParseFault said nothing.
        if (error->empty())
            *error = "fault: expected a fault";
        return false;
    }
    sim.AddFault(f);
    return true;
}

bool RunClearFaults(Simulator& sim, std::istringstream&, std::string*)
{
    sim.ClearFaults();
    return true;
}

bool RunReplug(Simulator& sim, std::istringstream& in, std::string* error)
{
    std::string word;
    unsigned long pauseMs = 0;
    // The pause is optional and no word leaves it 0; a bad word fails before anything is stopped.
    if (in >> word && !ParseNumber(word, kMaxReplugPauseMs, pauseMs)) {
        *error = "replug: not a pause in ms up to " + std::to_string(kMaxReplugPauseMs) + ": " + word;
        return false;
    }
    // The same converter on a fresh pseudo-terminal at the same link.
    const std::string link = sim.LinkPath();
    // The link is read before Stop so that Start gets the same path back.
    sim.Stop();
    if (pauseMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    return sim.Start(link, error);
}

struct CommandRow {
    ControlCommand command;
    bool (*run)(Simulator& sim, std::istringstream& in, std::string* error);
};

const CommandRow kCommands[] = {
    {{"reg", "ADDR BYTE...", "write status registers from ADDR up"}, RunReg},
    {{"fault", "TEXT", "add a fault (the --fault syntax)"}, RunFault},
    {{"clearfaults", "", "drop every fault"}, RunClearFaults},
    {{"replug", "[MS]", "unplug, wait MS milliseconds (default 0), plug in again"}, RunReplug},
};

} // namespace

std::vector<ControlCommand> ControlCommands()
{
    std::vector<ControlCommand> commands;
    for (const CommandRow& row : kCommands)
        commands.push_back(row.command);
    return commands;
}

bool RunControlCommand(Simulator& sim, const std::string& line, std::string* error)
{
    std::istringstream in(line);
    std::string command;
    in >> command;
    // Matches the whole first word; a blank line gives an empty word and "unknown command", though
    // Poll filters blank lines out first.
    for (const CommandRow& row : kCommands)
        if (command == row.command.name)
            return row.run(sim, in, error);
    *error = "unknown command: " + command;
    return false;
}

ControlChannel::~ControlChannel()
{
    Close();
}

bool ControlChannel::Open(const std::string& path, std::string* error)
{
    Close();
    struct stat st;
    // Only a FIFO is removed; any other file at path makes mkfifo fail.
    if (::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
        ::unlink(path.c_str());
    if (::mkfifo(path.c_str(), 0600) != 0) {
        *error = "cannot make " + path + ": " + std::strerror(errno);
        return false;
    }
    // The reader must open first: a non-blocking write-only open of a FIFO fails while no reader
    // has it open.
    _fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (_fd >= 0)
        _keepOpen = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (_fd < 0 || _keepOpen < 0) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        Close();
        ::unlink(path.c_str());
        return false;
    }
    _path = path;
    return true;
}

void ControlChannel::Close()
{
    if (_fd >= 0)
        ::close(_fd);
    if (_keepOpen >= 0)
        ::close(_keepOpen);
    // _path is set only by a successful Open, so a failed Open unlinks the pipe itself.
    if (!_path.empty())
        ::unlink(_path.c_str());
    _fd = -1;
    _keepOpen = -1;
    _path.clear();
    _pending.clear();
    _discarding = false;
}

void ControlChannel::Poll(Simulator& sim)
{
    if (_fd < 0)
        return;
    char buffer[1024];
    for (;;) {
        const ssize_t n = ::read(_fd, buffer, sizeof buffer);
        // Ends on EAGAIN when nothing is queued; 0 (end of file) cannot come while _keepOpen holds
        // a writer.
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c != '\n') {
                // A line of exactly kMaxLine bytes is kept; one more byte before its newline
                // starts discarding, e.g. 4097 bytes then '\n' is reported as dropped.
                if (_pending.size() >= kMaxLine) {
                    _pending.clear();
                    _discarding = true;
                }
                if (!_discarding)
                    _pending.push_back(c);
                continue;
            }
            if (_discarding) {
                std::fprintf(stderr, "tovik-convsim: control line too long, dropped\n");
            } else if (_pending.find_first_not_of(" \t\r") != std::string::npos) {
                std::string error;
                if (!RunControlCommand(sim, _pending, &error))
                    std::fprintf(stderr, "tovik-convsim: control: %s\n", error.c_str());
            }
            _pending.clear();
            _discarding = false;
        }
    }
}

} // namespace convsim
