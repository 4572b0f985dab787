// The built programs together, for system tests and benchmarks: the box's
// config-0 store, simulated converters (tovik-convsim, each with a control
// pipe) and Portvane on their links, all in one temporary directory and
// stopped when the rig goes. The store's ports are fixed: run it in a
// network namespace of its own.
//
//   PortvaneRig rig("tovik-recovery");
//   rig.StartStore();
//   rig.Plug("a", 5);
//   rig.StartDaemon();
//   rig.WaitForDeviceCount(1, tovik::test::CaseLeftMs());
//   rig.Tell("a", "fault silence");
#ifndef TOVIK_TEST_PORTVANERIG_H
#define TOVIK_TEST_PORTVANERIG_H

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "childprocess.h"
#include "tempdir.h"

namespace tovik {
namespace test {

// The values of a config as tovik-storedump prints them ("name=value"
// lines), name to value; config 0 of the box's store when no options. The
// dump's exit status goes to *exitStatus when given.
std::map<std::string, std::string> StoreValues(const std::vector<std::string>& options = {},
                                               int* exitStatus = nullptr);

// The daemon's line, as its log shows it (quoted), for the converter that
// left slot (1 to 4).
std::string SlotLeftLine(int slot);

// One line to a simulator's control pipe; false when nobody reads it.
bool WriteControlLine(const std::string& pipe, const std::string& line);

// The counts K of a log's lines "Config N: K acknowledged changes given
// up: WHY" of one config and why, in order.
std::vector<int> GivenUpCounts(const std::string& log, int configId, const std::string& why);

// Whether config 0's device slots (as Box gives them) are whole: each shows
// a converter (type, serial number, name and a status other than "No
// Device") or is free (type 0, empty texts, status 1), and
// eParamID_DeviceCount counts the slots not free. occupied: those slots;
// why: what is wrong when they are not.
bool SlotsWhole(const std::map<std::string, std::string>& box, int& occupied, std::string& why);

// How long systemd lets Portvane stop after SIGTERM before it kills it:
// the unit's TimeoutStopSec in ms, room to exit above the stop's own
// bound; 0 when the unit sets none.
int UnitStopTimeoutMs();
// Stops Portvane as systemd stops it: SIGTERM, and SIGKILL once the unit's
// time is over. Its exit status (128 + SIGKILL when killed); -1, nothing
// sent, when the unit sets no time.
int StopAsSystemdWould(ChildProcess& portvane);

class PortvaneRig {
public:
    explicit PortvaneRig(const std::string& prefix = "tovik-portvane");
    ~PortvaneRig();
    PortvaneRig(const PortvaneRig&) = delete;
    PortvaneRig& operator=(const PortvaneRig&) = delete;

    const TempDir& Dir() const { return _dir; }

    // The config-0 store, up and serving.
    bool StartStore();
    ChildProcess& Store() { return _store; }

    // A converter of the type on the link <dir>/<name>, with further
    // options; a name plugged before is plugged again. Each name has a
    // serial number of its own (Serial), unless the options give one.
    bool Plug(const std::string& name, int type, const std::vector<std::string>& options = {});
    // A converter the caller serves on the link <dir>/<name> (the daemon
    // takes it as it takes those plugged here).
    void Attach(const std::string& name);
    // Ends the converter's program: returns once its link is gone (the
    // port is closed); the program's exit, a sanitized one's leak check
    // included, is waited for when the rig ends.
    void Unplug(const std::string& name);
    // One line to the converter's control pipe.
    bool Tell(const std::string& name, const std::string& line);
    std::string Link(const std::string& name) const { return _dir.File(name); }
    ChildProcess* Converter(const std::string& name);
    // The serial number of the converter plugged as name; empty for a name
    // never plugged here.
    std::string Serial(const std::string& name) const;

    // Portvane on the links of every converter plugged or attached so far,
    // in order; the built program, or the one at program. With
    // journalLevels its log is named as the journal's stream: each line
    // carries its level ("<4>...").
    bool StartDaemon(const std::string& program = std::string(), bool journalLevels = false);
    ChildProcess& Daemon() { return _daemon; }
    std::string DaemonLog() const { return _daemon.Output(); }

    // Config 0 as the store dump prints it, name to value.
    std::map<std::string, std::string> Box() const;
    bool WaitForDeviceCount(int count, int waitMs) const;
    // The slot (1 to 4) whose serial number is the named converter's, as
    // a script finds a converter; 0 when none shows it.
    int SlotOf(const std::string& name) const;
    int SlotOf(const std::string& name, const std::map<std::string, std::string>& box) const;

private:
    struct Sim {
        std::string name;
        std::unique_ptr<ChildProcess> process;
        std::string serial;
    };
    Sim* Find(const std::string& name);
    // The converter's link leads to its terminal.
    bool Linked(const std::string& name) const;
    const Sim* Find(const std::string& name) const;

    TempDir _dir;
    ChildProcess _store;
    std::deque<Sim> _sims;
    // Unplugged converters' programs, not yet ended.
    std::vector<std::unique_ptr<ChildProcess>> _leaving;
    ChildProcess _daemon;
    int _daemonStarts = 0;
};

} // namespace test
} // namespace tovik

#endif
