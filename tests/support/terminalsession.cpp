/*
 * Runs a program on a pseudo-terminal's slave side with an 80 by 24 window and gathers everything
 * it writes into one output string. A test can then wait for text past a moving mark, or for the
 * program's exit. Pump is the one reader both waits use. The destructor kills the program with
 * SIGKILL, allowing it the toolkit bound to end.
 */
#include "terminalsession.h"

#include "deadline.h"
#include "toolkitbound.h"

#include <chrono>
#include <csignal>
#include <thread>

#include <sys/ioctl.h>

namespace tovik {
namespace test {

TerminalSession::~TerminalSession()
{
    _program.Stop(SIGKILL, ToolkitBoundMs());
}

bool TerminalSession::Start(const std::vector<std::string>& argv, const ChildProcess::Environment& env)
{
    if (!_terminal.Ok())
        return false;
    // The window size is set before the program starts, so it is in place when the program first
    // asks.
    struct winsize size {};
    size.ws_row = 24;
    size.ws_col = 80;
    ::ioctl(_terminal.Fd(), TIOCSWINSZ, &size);
    return _program.StartOnTerminal(argv, _terminal.SlavePath(), env);
}

void TerminalSession::Send(const std::string& keys)
{
    _terminal.Send(keys);
}

void TerminalSession::Pump(int waitMs)
{
    std::uint8_t buffer[4096];
    const int n = _terminal.ReadOnce(buffer, sizeof buffer, waitMs);
    // Reads that bring bytes are appended. A result of -2 goes straight back to the caller, while
    // any other empty result pauses 5 ms first so the callers' loops do not spin.
    if (n > 0)
        _output.append(reinterpret_cast<const char*>(buffer), size_t(n));
    else if (n != -2)
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // no slave open (yet or any more)
}

bool TerminalSession::WaitFor(const std::string& text, int waitMs)
{
    const Deadline until(waitMs);
    for (;;) {
        const size_t at = _output.find(text, _mark);
        if (at != std::string::npos) {
            // The mark moves past the match, so waiting twice for the same text needs it to appear
            // twice.
            _mark = at + text.size();
            return true;
        }
        const int left = until.LeftMs();
        // Gives up once the deadline has passed; otherwise Pump may wait for up to the time that
        // is left.
        if (left == 0)
            return false;
        Pump(left);
    }
}

int TerminalSession::Wait(int waitMs)
{
    const Deadline until(waitMs);
    for (;;) {
        // Keep reading, so the program never blocks on a full terminal.
        Pump(10);
        // Wait(0) only polls. A negative status means the program still runs, and it is what the
        // caller gets back when the deadline passes first.
        const int status = _program.Wait(0);
        if (status >= 0 || until.LeftMs() == 0)
            return status;
    }
}

} // namespace test
} // namespace tovik
