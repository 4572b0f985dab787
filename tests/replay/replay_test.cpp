// Replays every daemon/models/<model>/replay/<case>.script (case
// <model>/<case>): the config-0 store, simulated converters and Portvane run
// as in the field, the script's client actions reach the store, and what
// tovik-storedump shows of the named configs must equal <case>.chk. With
// TOVIK_REPLAY_REBUILD=1 the output is written to the .chk instead
// (rebuild.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "casebound.h"
#include "childprocess.h"
#include "paramlink/config.h"
#include "paramlink/configfactory.h"
#include "paramlink/descriptortable.h"
#include "paramlink/listenersheard.h"
#include "paramlink/valuekind.h"
#include "portvanerig.h"
#include "replayscript.h"
#include "tempdir.h"
#include "tovikconfig/paramdescriptor.h"
#include "tovikconfig/tovikconfig.h"

using tovik::test::BuildProgram;
using tovik::test::CaseLeftMs;
using tovik::test::ChildProcess;
using tovik::test::PathExists;
using tovik::test::ReadFile;
using tovik::test::RunAndCapture;
using tovik::test::SourceDir;
using tovik::test::StopAsSystemdWould;
using tovik::test::TempDir;
using tovik::test::WaitUntil;

namespace {

// Each entry here is taken as a model, and Cases looks for a replay directory under each.
std::string ModelsDir()
{
    return SourceDir() + "/daemon/models";
}

// A model's cases: <model>/replay/.
std::string ReplayDir(const std::string& model)
{
    return ModelsDir() + "/" + model + "/replay";
}

// Lists the names in a directory, leaving out those that start with a dot, and sorts them so cases
// always run and are named in the same order whatever order readdir gives. A directory that cannot
// be opened gives an empty list, so a missing models directory yields no cases.
std::vector<std::string> Entries(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A failed stat counts as not a directory; stat follows symbolic links, so a link to a directory
// counts as one.
bool IsDirectory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}


// One test parameter: the model's directory name and the case's file name without ".script". Path
// gives the stem that both the .script and the .chk share.
struct Case {
    std::string model;
    std::string name;
    std::string Path() const { return ReplayDir(model) + "/" + name; }
};

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    for (const std::string& model : Entries(ModelsDir())) {
        if (!IsDirectory(ReplayDir(model)))
            continue;
        for (const std::string& file : Entries(ReplayDir(model))) {
            // A file is a case only when ".script" ends its name: for "boot.script", dot is 4 and
            // 4 + 7 equals the size 11, giving case "boot"; for "boot.script.bak", 4 + 7 is not
            // 15, so it is skipped.
            const size_t dot = file.rfind(".script");
            if (dot != std::string::npos && dot + 7 == file.size())
                cases.push_back({model, file.substr(0, dot)});
        }
    }
    return cases;
}

// Any character that is not a letter or digit becomes '_', so model "h-6" with case "roi.a" is
// named "h_6_roi_a".
std::string TestName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name = info.param.model + "_" + info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// "idname=value" lines of tovik-storedump, by id name, in its order.
using Values = std::vector<std::pair<std::string, std::string>>;

// Keeps only lines that start with "eParamID_" and hold an '='. The value is everything after the
// first '=', so a value with '=' in it stays whole. A line shorter than the prefix fails the
// comparison and is dropped.
Values ParseDump(const std::string& text)
{
    Values values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos && line.compare(0, 9, "eParamID_") == 0)
            values.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return values;
}

// Lines of a text from an offset on that start with a prefix, or hold a
// part.
std::vector<std::string> LinesFrom(const std::string& text, size_t from, const std::string& prefix,
                                   const std::string& part = std::string())
{
    std::vector<std::string> found;
    // An offset at or past the end gives no lines; without this check, substr would throw for an
    // offset past the end.
    std::istringstream lines(from < text.size() ? text.substr(from) : std::string());
    std::string line;
    while (std::getline(lines, line))
        if (line.compare(0, prefix.size(), prefix) == 0 && (part.empty() || line.find(part) != std::string::npos))
            found.push_back(line);
    return found;
}

// What a client of a config hears of the ids whose names match, in order.
class Heard : public ConfigEventListener {
public:
    // The table is not owned here. Watch passes the registry's table, filled for the watched
    // config's model, and Note names each id through it.
    Heard(const DescriptorTable* table, std::vector<std::string> patterns)
        : _table(table), _patterns(std::move(patterns))
    {
    }

    // Each of the three callbacks turns its value into text, so integer, string and data ids all
    // end up as "name=value" lines; data bytes are appended as they come.
    int IntegerChanged(eParam_t id, int value, timeval) override
    {
        Note(id, std::to_string(value));
        return 0;
    }
    int StringChanged(eParam_t id, std::string& value, timeval) override
    {
        Note(id, value);
        return 0;
    }
    int DataChanged(eParam_t id, std::string& bytes, timeval) override
    {
        Note(id, bytes);
        return 0;
    }

    // The "idname=value" lines heard since the last call.
    std::vector<std::string> Take()
    {
        // Note and Take share _lines under the mutex. The swap empties it, so each call returns
        // only the lines noted since the previous one.
        std::lock_guard<std::mutex> lock(_mutex);
        std::vector<std::string> lines;
        lines.swap(_lines);
        return lines;
    }

private:
    void Note(eParam_t id, const std::string& value)
    {
        // Ids that match no pattern are dropped before the lock is taken; once one pattern has
        // matched, the rest are not tried.
        const std::string name = _table->GetParamIDName(id);
        bool wanted = false;
        for (const std::string& pattern : _patterns)
            wanted = wanted || replay::NameMatches(pattern, name);
        if (!wanted)
            return;
        std::lock_guard<std::mutex> lock(_mutex);
        _lines.push_back(name + "=" + value);
    }

    const DescriptorTable* _table;
    const std::vector<std::string> _patterns;
    std::mutex _mutex;
    std::vector<std::string> _lines;
};

// Runs one case's steps against state that the steps share: the store, the daemon, the converters
// by name, where wait-log has read up to, and at most one watch at a time.
class ReplayTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(_dir.empty());
    }

    // The watch goes first, so its listener is removed before the store it listens to is stopped.
    // The daemon is killed outright because Run has already checked its clean stop. The store
    // stops last, after the daemon and converters, and the daemon's log is printed only for a
    // failed case.
    void TearDown() override
    {
        StopWatching();
        if (_daemon.Pid() > 0)
            _daemon.Stop(SIGKILL, CaseLeftMs());
        for (auto& c : _converters)
            c.second.process.reset();
        _leaving.clear();
        _store.Stop(SIGTERM, CaseLeftMs());
        if (HasFailure())
            std::fprintf(stderr, "--- Portvane log ---\n%s\n", _daemon.Output().c_str());
    }

    // The options are kept, so a later plug step without options starts the converter again with
    // the ones it had before.
    struct Converter {
        std::vector<std::string> options;
        std::unique_ptr<ChildProcess> process;
        // Where its output stood when the watch began or was last heard.
        size_t watched = 0;
    };

    // The simulator's serial link, which the daemon is given through PORTVANE_SERIAL_PORTS; the
    // control pipe next to it takes "reg ..." lines.
    std::string Link(const std::string& name) const { return _dir + "/" + name; }
    std::string ControlPipe(const std::string& name) const { return _dir + "/" + name + ".control"; }

    // The converter's status image changes from a register on.
    ::testing::AssertionResult SetStatus(const replay::Step& step)
    {
        std::string line = "reg";
        for (const std::string& word : step.args)
            line += " " + word;
        line += "\n";
        // Opened without blocking, so if the pipe does not exist or nothing is reading it, open
        // fails at once and the step fails with "not plugged in" instead of hanging. Step args "a
        // b" are sent as "reg a b\n".
        const int fd = ::open(ControlPipe(step.name).c_str(), O_WRONLY | O_NONBLOCK);
        const bool sent = fd >= 0 && ::write(fd, line.data(), line.size()) == ssize_t(line.size());
        if (fd >= 0)
            ::close(fd);
        if (!sent)
            return ::testing::AssertionFailure() << step.name << " is not plugged in";
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult Plug(const std::string& name, const std::vector<std::string>& options)
    {
        // operator[] makes an entry the first time a name is seen; a non-empty options list
        // replaces the stored one.
        Converter& c = _converters[name];
        if (!options.empty())
            c.options = options;
        // Replaces any earlier process. Setting watched to zero makes reads and writes count from
        // the new process's first output.
        c.process.reset(new ChildProcess);
        c.watched = 0;
        // Every command and every change of its configuration memory, for
        // wait-reads and heard.
        std::vector<std::string> argv = {BuildProgram("tovik-convsim"), "--link", Link(name), "--control",
                                         ControlPipe(name), "--verbose", "--dump"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        if (!c.process->Start(argv, _dir + "/" + name + ".log"))
            return ::testing::AssertionFailure() << "cannot start the simulator of " << name;
        // Waits until the link appears or the simulator exits; the second check tells those apart,
        // so a simulator that died or timed out fails the step.
        if (!WaitUntil([&] { return PathExists(Link(name)) || !c.process->Running(); }, CaseLeftMs())
            || !PathExists(Link(name)))
            return ::testing::AssertionFailure() << name << " did not come up: " << c.process->Output();
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult Unplug(const std::string& name)
    {
        // Gone once its link is; its exit (a sanitized one's leak check
        // included) is waited for at the case's end.
        Converter& c = _converters[name];
        // After the move, c.process is null, so Reads, TakeHeard and MarkConverters skip this
        // converter and a later plug starts a new process. With no process, the step only waits
        // for the link to be gone.
        if (c.process) {
            c.process->Signal(SIGTERM);
            _leaving.push_back(std::move(c.process));
        }
        if (!WaitUntil([&] { return !PathExists(Link(name)); }, CaseLeftMs()))
            return ::testing::AssertionFailure() << name << " is still there";
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult StartDaemon()
    {
        // The store must be serving config 0 before the daemon starts, so the daemon's first
        // connection finds it.
        const auto serving = [this] { return _store.Output().find("serving config 0") != std::string::npos; };
        if (!_store.Start({BuildProgram("tovik-configstore")}, _dir + "/store.log")
            || !WaitUntil(serving, CaseLeftMs()))
            return ::testing::AssertionFailure() << "the config-0 store did not start: " << _store.Output();
        // Links are joined with ':' in the order of the converter steps; converters a and b give
        // "<dir>/a:<dir>/b". With none, the daemon gets a link that nothing creates.
        std::string ports;
        for (const std::string& name : _order)
            ports += (ports.empty() ? "" : ":") + Link(name);
        if (ports.empty())
            ports = Link("ttyNONE");
        if (!_daemon.Start({BuildProgram("Portvane")}, _dir + "/portvane.log", {{"PORTVANE_SERIAL_PORTS", ports}}))
            return ::testing::AssertionFailure() << "cannot start Portvane";
        // The first scan ends at a free slot, or with the four slots taken.
        const bool scanned = WaitUntil(
            [this] {
                // The first text appears when a slot was found free; the second when the fourth
                // converter was added.
                const std::string log = _daemon.Output();
                return log.find("No mini found for pos") != std::string::npos
                       || log.find("Rozo 3 added with config id 4") != std::string::npos;
            },
            CaseLeftMs());
        if (!scanned)
            return ::testing::AssertionFailure() << "Portvane did not finish its first scan";
        // wait-log looks at what the daemon writes from here on.
        _logSeen = _daemon.Output().size();
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult WaitForLog(const std::string& text)
    {
        // The search starts at _logSeen and then moves past the match, so two wait-log steps with
        // the same text need two occurrences, in order. A timeout leaves _logSeen where it was.
        size_t at = std::string::npos;
        WaitUntil(
            [&] {
                at = _daemon.Output().find(text, _logSeen);
                return at != std::string::npos;
            },
            CaseLeftMs());
        if (at == std::string::npos)
            return ::testing::AssertionFailure() << "no \"" << text << "\" in the log";
        _logSeen = at + text.size();
        return ::testing::AssertionSuccess();
    }

    // The store URL and model number of a config: the box, or the converter
    // model config 0 shows in the slot.
    std::string Url(int config) const
    {
        // Config 0 is on port 43110 and each converter config on 43111, chosen by configid.
        return config == 0 ? "socket://localhost:43110?caching=true&configid=0"
                           : "socket://localhost:43111?caching=true&configid=" + std::to_string(config);
    }

    // Config 0 is model 1. For any other config, the model is eParamID_Device_<n>_Type in the dump
    // tovik-storedump gives without a URL; a missing or non-numeric type gives 0.
    int ModelOf(int config)
    {
        if (config == 0)
            return 1;
        const std::string type = "eParamID_Device_" + std::to_string(config) + "_Type";
        for (const auto& v : ParseDump(RunAndCapture({BuildProgram("tovik-storedump")}, CaseLeftMs())))
            if (v.first == type)
                return std::atoi(v.second.c_str());
        return 0;
    }

    Values Dump(int config, int* model = nullptr)
    {
        // For a converter config this runs tovik-storedump twice: once for the model and once for
        // the values. A non-zero exit status is recorded as a failure, but the output is still
        // parsed.
        const int number = ModelOf(config);
        if (model)
            *model = number;
        int status = -1;
        const std::string out = RunAndCapture({BuildProgram("tovik-storedump"), Url(config)}, CaseLeftMs(), &status);
        EXPECT_EQ(status, 0) << out;
        return ParseDump(out);
    }

    // This process's descriptor table of a config, filled for the model.
    static DescriptorTable* FilledTable(int config, int model)
    {
        // The table is cleared before it is refilled, so descriptors from a model that was in the
        // slot earlier do not linger after a replug.
        DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(eConfigID_t(config));
        table->clear();
        tovikconfig::ViveRode_t number = tovikconfig::ViveRode_t(model);
        tovikconfig::TovikConfig::AddParamDescriptors(table, number);
        return table;
    }

    ::testing::AssertionResult Set(const replay::Step& step)
    {
        // The model is read fresh at each set, so a set after a replug uses the descriptors of the
        // converter that is there now.
        const int model = ModelOf(step.config);
        Config* config = ConfigFactoryImpl::GetInstance()->CreateConfig(Url(step.config), "");
        if (!config)
            return ::testing::AssertionFailure() << "cannot connect to config " << step.config;
        ParamDescriptor* descriptor = FilledTable(step.config, model)->GetDescriptor(step.name);
        bool done = false;
        if (descriptor) {
            const eParam_t id = descriptor->GetParamID();
            // The descriptor's kind picks the setter. Integers go through atoi, so "12x" sets 12
            // and a non-number sets 0.
            switch (ResolveDescriptorKind(descriptor).kind) {
            case ValueKind::Integer:
                done = config->SetIntegerValue(id, std::atoi(step.value.c_str()));
                break;
            case ValueKind::String:
                done = config->SetStringValue(id, step.value);
                break;
            case ValueKind::Data:
                done = config->SetDataValue(id, step.value);
                break;
            }
        }
        // The config is released on every path once it was made, before a missing descriptor or a
        // refusal is reported.
        ConfigFactoryImpl::GetInstance()->ReleaseConfig(config);
        if (!descriptor)
            return ::testing::AssertionFailure() << "config " << step.config << " (model " << model << ") has no "
                                                 << step.name;
        if (!done)
            return ::testing::AssertionFailure() << "the store refused " << step.name << "=" << step.value;
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult WaitForValue(const replay::Step& step)
    {
        // Each poll takes a new dump and stops at the first entry with the step's name. last keeps
        // the latest value for the failure message, or "(none)" if the name never showed.
        std::string last = "(none)";
        const bool seen = WaitUntil(
            [&] {
                for (const auto& v : Dump(step.config))
                    if (v.first == step.name) {
                        last = v.second;
                        return v.second == step.value;
                    }
                return false;
            },
            CaseLeftMs());
        if (!seen)
            return ::testing::AssertionFailure() << step.name << " stays " << last << ", not " << step.value;
        return ::testing::AssertionSuccess();
    }

    // A client of the config records what it hears of the matching ids,
    // and the converters' reads and writes count from now.
    ::testing::AssertionResult Watch(const replay::Step& step)
    {
        // Only one watch exists at a time. The table is filled before connecting so Heard can name
        // ids from the first event on.
        StopWatching();
        DescriptorTable* table = FilledTable(step.config, ModelOf(step.config));
        _watch = ConfigFactoryImpl::GetInstance()->CreateConfig(Url(step.config), "");
        if (!_watch)
            return ::testing::AssertionFailure() << "cannot connect to config " << step.config;
        _watchedConfig = step.config;
        _heard.reset(new Heard(table, step.args));
        _watch->AddEventListener(_heard.get());
        MarkConverters();
        return ::testing::AssertionSuccess();
    }

    void StopWatching()
    {
        if (!_watch)
            return;
        // The listener is removed before the config is released. _heard stays alive until the next
        // watch replaces it.
        _watch->RemoveEventListener(_heard.get());
        ConfigFactoryImpl::GetInstance()->ReleaseConfig(_watch);
        _watch = nullptr;
    }

    void MarkConverters()
    {
        // Each converter's window starts at its current output length; a converter without a
        // process gets zero.
        for (auto& c : _converters)
            c.second.watched = c.second.process ? c.second.process->Output().size() : 0;
    }

    // The configuration reads (command 0x8c) the converter answered since
    // the watch began or was last heard.
    size_t Reads(const std::string& name)
    {
        const Converter& c = _converters[name];
        // Counts lines that start with "#" and hold " 0x8c:" after the mark. A name never plugged
        // gets an empty entry and counts zero.
        return c.process ? LinesFrom(c.process->Output(), c.watched, "#", " 0x8c:").size() : 0;
    }

    ::testing::AssertionResult WaitForReads(const replay::Step& step)
    {
        // At least the count is needed, so extra reads still pass.
        if (!WaitUntil([&] { return Reads(step.name) >= size_t(step.count); }, CaseLeftMs()))
            return ::testing::AssertionFailure() << step.name << " was read " << Reads(step.name) << " times, not "
                                                 << step.count;
        return ::testing::AssertionSuccess();
    }

    // What the watch heard, by id name (each id's values in the order
    // heard: the daemon publishes the ids of one pass in no set order),
    // then each converter's configuration memory after each write that
    // changed it; a new watch window from here.
    void TakeHeard(std::string& output)
    {
        // A read through the watch's own link: its answer comes after every
        // event the store sent the watch before it; then those are heard.
        const std::list<eParam_t>& ids = _watch->GetParamIDList();
        // _watch and _heard are the ones set by an earlier watch step. The read's value is not
        // used; only its answer's order matters.
        int value = 0;
        if (!ids.empty())
            _watch->GetIntegerValue(ids.front(), value);
        EXPECT_TRUE(WaitListenersHeard(_watch, std::chrono::milliseconds(CaseLeftMs())));
        output += "# heard on config " + std::to_string(_watchedConfig) + "\n";
        std::vector<std::string> heard = _heard->Take();
        // The sort is by name only and keeps order, so "b=1", "a=2", "b=3" become "a=2", "b=1",
        // "b=3", each id's values in the order heard.
        std::stable_sort(heard.begin(), heard.end(), [](const std::string& a, const std::string& b) {
            return a.substr(0, a.find('=')) < b.substr(0, b.find('='));
        });
        for (const std::string& line : heard)
            output += line + "\n";
        for (auto& c : _converters) {
            if (!c.second.process)
                continue;
            // A converter's "config " lines after its mark are the memory changes from its writes;
            // a converter with none adds no section.
            const std::vector<std::string> writes = LinesFrom(c.second.process->Output(), c.second.watched, "config ");
            if (writes.empty())
                continue;
            output += "# " + c.first + " wrote\n";
            for (const std::string& line : writes)
                output += line + "\n";
        }
        MarkConverters();
    }

    // The converter's configuration memory as it holds it now: the last
    // dump of each block.
    void TakeMemory(const std::string& name, std::string& output)
    {
        const Converter& c = _converters[name];
        std::vector<std::string> blocks;
        // This reads the whole output from offset zero. A block is the text before ':', and a
        // later line for the same block replaces the earlier one in place, keeping first-seen
        // order: "config 0/0: x", "config 0/1: y", "config 0/0: z" give "config 0/0: z" then
        // "config 0/1: y".
        for (const std::string& line : LinesFrom(c.process ? c.process->Output() : std::string(), 0, "config ")) {
            const std::string block = line.substr(0, line.find(':'));
            auto same = std::find_if(blocks.begin(), blocks.end(), [&](const std::string& held) {
                return held.compare(0, held.find(':'), block) == 0;
            });
            if (same == blocks.end())
                blocks.push_back(line);
            else
                *same = line;
        }
        output += "# " + name + " holds\n";
        for (const std::string& line : blocks)
            output += line + "\n";
    }

    // Steps run in script order. A failed ASSERT returns from Run only, which is why the test
    // checks HasFatalFailure afterwards. A converter step adds its name to the daemon's port list;
    // a plug step does not.
    void Run(const replay::Script& script, std::string& output)
    {
        for (const replay::Step& step : script.steps) {
            SCOPED_TRACE("script line " + std::to_string(step.line));
            switch (step.kind) {
            case replay::Step::Kind::Converter:
                _order.push_back(step.name);
                ASSERT_TRUE(Plug(step.name, step.args));
                break;
            case replay::Step::Kind::Plug:
                ASSERT_TRUE(Plug(step.name, step.args));
                break;
            case replay::Step::Kind::Unplug:
                ASSERT_TRUE(Unplug(step.name));
                break;
            case replay::Step::Kind::Start:
                ASSERT_TRUE(StartDaemon());
                break;
            case replay::Step::Kind::Wait:
                // A fixed pause of step.ms, with no condition waited for.
                std::this_thread::sleep_for(std::chrono::milliseconds(step.ms));
                break;
            case replay::Step::Kind::WaitLog:
                ASSERT_TRUE(WaitForLog(step.value));
                break;
            case replay::Step::Kind::Set:
                ASSERT_TRUE(Set(step));
                break;
            case replay::Step::Kind::WaitValue:
                ASSERT_TRUE(WaitForValue(step));
                break;
            case replay::Step::Kind::Status:
                ASSERT_TRUE(SetStatus(step));
                break;
            case replay::Step::Kind::Watch:
                ASSERT_TRUE(Watch(step));
                break;
            case replay::Step::Kind::WaitReads:
                ASSERT_TRUE(WaitForReads(step));
                break;
            case replay::Step::Kind::Heard:
                TakeHeard(output);
                break;
            case replay::Step::Kind::Memory:
                TakeMemory(step.name, output);
                break;
            case replay::Step::Kind::Dump: {
                int model = 0;
                const Values values = Dump(step.config, &model);
                output += "# config " + std::to_string(step.config) + " (model " + std::to_string(model) + ")\n";
                for (const auto& v : values) {
                    // With no patterns, every id in the dump is written.
                    bool wanted = step.args.empty();
                    for (const std::string& pattern : step.args)
                        wanted = wanted || replay::NameMatches(pattern, v.first);
                    if (wanted)
                        output += v.first + "=" + v.second + "\n";
                }
                break;
            }
            }
        }
        // The daemon is still up and stops cleanly.
        ASSERT_TRUE(_daemon.Running()) << "Portvane ended during the script";
        // A non-zero status fails the case but keeps the output, which is still compared.
        EXPECT_EQ(StopAsSystemdWould(_daemon), 0);
    }

    TempDir _tmp{"tovik-replay"};
    // Set after _tmp because members are initialized in declaration order, so the directory
    // already exists.
    const std::string _dir = _tmp.Path();
    ChildProcess _store;
    ChildProcess _daemon;
    std::map<std::string, Converter> _converters;
    // Unplugged converters' programs, not yet ended.
    std::vector<std::unique_ptr<ChildProcess>> _leaving;
    // Converter names in the order of the converter steps, for the port list given at start.
    std::vector<std::string> _order;
    size_t _logSeen = 0;
    // Made by the config factory and given back to it in StopWatching; null when no watch is
    // active.
    Config* _watch = nullptr;
    int _watchedConfig = 0;
    std::unique_ptr<Heard> _heard;
};

TEST_P(ReplayTest, Case)
{
    const Case& c = GetParam();
    replay::Script script;
    std::string error;
    ASSERT_TRUE(replay::ParseScript(ReadFile(c.Path() + ".script"), script, &error)) << c.Path() << ".script " << error;
    std::string output;
    Run(script, output);
    // A case that stopped part-way writes no .chk and compares nothing.
    if (HasFatalFailure())
        return;
    const std::string check = c.Path() + ".chk";
    const char* rebuild = std::getenv("TOVIK_REPLAY_REBUILD");
    // Only exactly "1" rebuilds. The file is written in binary so the comparison is byte for byte
    // on the next run.
    if (rebuild && std::string(rebuild) == "1") {
        std::ofstream(check, std::ios::binary) << output;
        std::printf("wrote %s\n", check.c_str());
        return;
    }
    ASSERT_TRUE(PathExists(check)) << check << " is missing; tests/replay/rebuild.sh writes it";
    EXPECT_EQ(output, ReadFile(check)) << "differs from " << check;
}

// The cases are collected from the source tree once, when the program starts, and TestName names
// each one.
INSTANTIATE_TEST_SUITE_P(Replay, ReplayTest, ::testing::ValuesIn(Cases()), TestName);

} // namespace
