/*
 * Starts and stops the store, simulated converters and Portvane as child processes under one
 * TempDir. The waits and checks read the store's config 0 back through tovik-storedump. Each start
 * polls with WaitUntil, bounded by ToolkitBoundMs, until the child shows it is ready or exits.
 * Readiness is a log line, a link on disk or a device count. Converters sit in _sims by name, in
 * plug order, which fixes both their generated serials and the port list given to the daemon.
 */
#include "portvanerig.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <regex>
#include <sstream>
#include <unistd.h>

#include "toolkitbound.h"

namespace tovik {
namespace test {

PortvaneRig::PortvaneRig(const std::string& prefix) : _dir(prefix) {}

PortvaneRig::~PortvaneRig()
{
    // The daemon is killed first, then the converters' programs and the unplugged ones are
    // released, and the store is stopped last.
    _daemon.Stop(SIGKILL, ToolkitBoundMs());
    for (Sim& sim : _sims)
        sim.process.reset();
    _leaving.clear();
    _store.Stop(SIGTERM, ToolkitBoundMs());
}

bool PortvaneRig::StartStore()
{
    const auto serving = [this] { return _store.Output().find("serving config 0") != std::string::npos; };
    // Waits for the ready line or the store's exit; the final serving() tells the two apart.
    return _store.Start({BuildProgram("tovik-configstore")}, _dir.File("store.log")) &&
           WaitUntil([&] { return serving() || !_store.Running(); }, ToolkitBoundMs()) && serving();
}

PortvaneRig::Sim* PortvaneRig::Find(const std::string& name)
{
    for (Sim& sim : _sims)
        if (sim.name == name)
            return &sim;
    return nullptr;
}

const PortvaneRig::Sim* PortvaneRig::Find(const std::string& name) const
{
    for (const Sim& sim : _sims)
        if (sim.name == name)
            return &sim;
    return nullptr;
}

std::string PortvaneRig::Serial(const std::string& name) const
{
    const Sim* sim = Find(name);
    return sim ? sim->serial : std::string();
}

ChildProcess* PortvaneRig::Converter(const std::string& name)
{
    Sim* sim = Find(name);
    return sim ? sim->process.get() : nullptr;
}

bool PortvaneRig::Plug(const std::string& name, int type, const std::vector<std::string>& options)
{
    Sim* sim = Find(name);
    if (!sim) {
        // _sims is a deque, so this push_back leaves pointers to earlier entries valid.
        _sims.push_back({name, nullptr});
        sim = &_sims.back();
    }
    std::vector<std::string> argv = {BuildProgram("tovik-convsim"), "--link", Link(name), "--type",
                                     std::to_string(type), "--control", _dir.File(name + ".control")};
    const auto given = std::find(options.begin(), options.end(), "--serial");
    if (given != options.end() && given + 1 != options.end()) {
        // A given serial is taken from the options, which pass it on to the program unchanged.
        sim->serial = *(given + 1);
    } else {
        // Eight characters, one name's own: its place among the names.
        if (sim->serial.empty()) {
            size_t place = 0;
            while (&_sims[place] != sim)
                ++place;
            char serial[16];
            std::snprintf(serial, sizeof serial, "RIG%05zu", place + 1);
            sim->serial = serial;
        }
        argv.insert(argv.end(), {"--serial", sim->serial});
    }
    argv.insert(argv.end(), options.begin(), options.end());
    // Replaces any earlier program of the same name.
    sim->process.reset(new ChildProcess);
    ChildProcess& process = *sim->process;
    return process.Start(argv, _dir.File(name + ".log")) &&
           WaitUntil([&] { return Linked(name) || !process.Running(); }, ToolkitBoundMs()) && Linked(name);
}

bool PortvaneRig::Linked(const std::string& name) const
{
    return ::access(Link(name).c_str(), F_OK) == 0;
}

void PortvaneRig::Attach(const std::string& name)
{
    // An entry with no process: StartDaemon lists its link, Serial stays empty, and Unplug ignores
    // it.
    if (!Find(name))
        _sims.push_back({name, nullptr});
}

void PortvaneRig::Unplug(const std::string& name)
{
    Sim* sim = Find(name);
    if (!sim || !sim->process)
        return;
    ChildProcess& process = *sim->process;
    process.Signal(SIGTERM);
    WaitUntil([&] { return !Linked(name) || !process.Running(); }, ToolkitBoundMs());
    // The entry stays, so a later StartDaemon still lists the link. The program's exit is waited
    // for when _leaving is cleared.
    _leaving.push_back(std::move(sim->process));
}

std::string SlotLeftLine(int slot)
{
    // Slot 1 gives "Rozo 0 (configid 1) left", quotes included.
    return "\"Rozo " + std::to_string(slot - 1) + " (configid " + std::to_string(slot) + ") left\"";
}

std::vector<int> GivenUpCounts(const std::string& log, int configId, const std::string& why)
{
    const std::regex line("\"Config " + std::to_string(configId) +
                          ": (\\d+) acknowledged changes given up: ([^\"]*)\"");
    std::vector<int> counts;
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it)
        if ((*it)[2] == why)
            counts.push_back(std::stoi((*it)[1]));
    return counts;
}

bool SlotsWhole(const std::map<std::string, std::string>& box, int& occupied, std::string& why)
{
    occupied = 0;
    for (int slot = 1; slot <= 4; ++slot) {
        const std::string p = "eParamID_Device_" + std::to_string(slot) + "_";
        const auto at = [&](const char* field) {
            auto it = box.find(p + field);
            // A missing field reads "?", which fails every free test and passes every shown test.
            return it == box.end() ? std::string("?") : it->second;
        };
        const bool free = at("Type") == "0" && at("SN").empty() && at("Name").empty() && at("CxnStatus") == "1";
        const bool shown = at("Type") != "0" && !at("SN").empty() && !at("Name").empty() && at("CxnStatus") != "1";
        if (!free && !shown) {
            why = "slot " + std::to_string(slot) + " half freed: type " + at("Type") + ", serial '" + at("SN") +
                  "', name '" + at("Name") + "', status " + at("CxnStatus");
            return false;
        }
        // Past the check above a slot is free or shown, so this adds 1 for each shown slot.
        occupied += shown;
    }
    auto count = box.find("eParamID_DeviceCount");
    if (count == box.end() || count->second != std::to_string(occupied)) {
        why = "count " + (count == box.end() ? std::string("?") : count->second) + " for " +
              std::to_string(occupied) + " slots not free";
        return false;
    }
    return true;
}

int UnitStopTimeoutMs()
{
    const std::string unit = ReadFile(SourceDir() + "/dist/systemd/portvane.service.in");
    std::smatch m;
    // The setting must fill a whole line of the unit template: TimeoutStopSec=90 gives 90000.
    if (!std::regex_search(unit, m, std::regex("\nTimeoutStopSec=(\\d+)\n")))
        return 0;
    return std::stoi(m[1]) * 1000;
}

int StopAsSystemdWould(ChildProcess& portvane)
{
    const int timeoutMs = UnitStopTimeoutMs();
    return timeoutMs > 0 ? portvane.Stop(SIGTERM, timeoutMs) : -1;
}

bool WriteControlLine(const std::string& pipe, const std::string& line)
{
    // Opening a FIFO for writing with O_NONBLOCK fails at once when nothing reads it, rather than
    // blocking.
    const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const std::string text = line + "\n";
    // A short write counts as failure.
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

bool PortvaneRig::Tell(const std::string& name, const std::string& line)
{
    return WriteControlLine(_dir.File(name + ".control"), line);
}

bool PortvaneRig::StartDaemon(const std::string& program, bool journalLevels)
{
    std::string ports;
    for (const Sim& sim : _sims)
        ports += (ports.empty() ? "" : ":") + Link(sim.name);
    if (ports.empty())
        ports = _dir.File("ttyNONE");
    // Each start gets its own log: the first is portvane1.log.
    const std::string log = _dir.File("portvane" + std::to_string(++_daemonStarts) + ".log");
    ChildProcess::Environment env{{"PORTVANE_SERIAL_PORTS", ports}};
    if (journalLevels) {
        const std::string stream = JournalStreamFor(log);
        // Without a journal stream for the log, the daemon is not started.
        if (stream.empty())
            return false;
        env.push_back({"JOURNAL_STREAM", stream});
    }
    return _daemon.Start({program.empty() ? BuildProgram("Portvane") : program}, log, env);
}

std::map<std::string, std::string> StoreValues(const std::vector<std::string>& options, int* exitStatus)
{
    std::vector<std::string> argv = {BuildProgram("tovik-storedump")};
    argv.insert(argv.end(), options.begin(), options.end());
    std::map<std::string, std::string> values;
    std::istringstream lines(RunAndCapture(argv, ToolkitBoundMs(), exitStatus));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        // Splits at the first '=', so a value may contain '='. Lines without one are skipped, and
        // a repeated name keeps its last value.
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

std::map<std::string, std::string> PortvaneRig::Box() const
{
    return StoreValues();
}

bool PortvaneRig::WaitForDeviceCount(int count, int waitMs) const
{
    const std::string wanted = std::to_string(count);
    // Each poll runs a full dump; a missing count reads as empty and never matches.
    return WaitUntil([&] { return Box()["eParamID_DeviceCount"] == wanted; }, waitMs);
}

int PortvaneRig::SlotOf(const std::string& name) const
{
    return SlotOf(name, Box());
}

int PortvaneRig::SlotOf(const std::string& name, const std::map<std::string, std::string>& box) const
{
    const std::string serial = Serial(name);
    // An empty serial, for a name never plugged, skips the search and gives 0. Otherwise the first
    // slot showing the serial wins.
    for (int slot = 1; slot <= 4 && !serial.empty(); ++slot) {
        const auto shown = box.find("eParamID_Device_" + std::to_string(slot) + "_SN");
        if (shown != box.end() && shown->second == serial)
            return slot;
    }
    return 0;
}

} // namespace test
} // namespace tovik
