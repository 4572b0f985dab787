// The keeper of config 0's persisting values in its folder: when it listens
// to the store and what a change costs, what a damaged file gave said value
// by value, each write made where the next start will look, whatever
// became of the folder meanwhile, and nothing acknowledged lost: a client's
// set of a persisting value is answered only once the file holds it, and
// while no write can be made such sets are refused.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "boxconfig.h"
#include "childprocess.h"
#include "configstore/statekeeper.h"
#include "paramlink/config.h"
#include "paramlink/configfactory.h"
#include "paramlink/configlink.h"
#include "paramlink/socketserver.h"
#include "tempdir.h"
#include "testpaths.h"
#include "tovikconfig/paramdescriptor.h"
#include "tovikconfig/tovikconfig.h"

namespace {

using configstate::StateKeeper;
using configstate::WritePace;
using std::chrono::milliseconds;
using tovik::test::ReadFile;
using tovik::test::WaitUntil;

// The box's config and the keeper's lines.
class Keeper : public BoxConfig {
protected:
    StateKeeper::Log log()
    {
        return [this](bool error, const std::string& line) {
            std::lock_guard<std::mutex> lock(_mutex);
            _lines.push_back((error ? "E " : "I ") + line);
        };
    }
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _lines;
    }
    // The lines said that hold text.
    size_t said(const std::string& text)
    {
        size_t n = 0;
        for (const std::string& line : lines())
            n += line.find(text) != std::string::npos;
        return n;
    }
    static bool holds(const std::string& file, const std::string& line)
    {
        return ReadFile(file).find("\n" + line + "\n") != std::string::npos;
    }

    std::mutex _mutex;
    std::vector<std::string> _lines;
};

const WritePace kQuick{milliseconds(1), milliseconds(1)};

// The keeper listens again before it takes the store's values, and is deaf
// from a change it heard until then: a change made between the two is in
// that write (its event then costs no write), one made after the values
// were taken costs exactly one more write.
TEST_F(Keeper, AChangeIsInTheNextWriteWhateverMomentItCame)
{
    const struct {
        const char* name;
        StateKeeper::SaveStep when;
        std::uint64_t writes;
    } cases[] = {
        {"while it listens again", StateKeeper::SaveStep::Listening, 1},
        {"after it took the values", StateKeeper::SaveStep::SnapshotTaken, 2},
    };
    eConfigID_t config = 7;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(config++);
        tovik::test::TempDir dir("statekeeper");
        bool changed = false;
        StateKeeper keeper(log(), [&](StateKeeper::SaveStep step) {
            if (step == c.when && !changed) {
                changed = true;
                ASSERT_TRUE(_config->SetStringValue(id("eParamID_SystemName"), "second"));
            }
        });
        std::string error;
        ASSERT_TRUE(keeper.Start(dir.Path(), _config, kQuick, &error)) << error;
        ASSERT_TRUE(_config->SetStringValue(id("eParamID_SystemName"), "first"));
        const std::string file = dir.File("config0.state");
        ASSERT_TRUE(WaitUntil([&] { return holds(file, "eParamID_SystemName \"second\""); }, 30000))
            << ReadFile(file);
        EXPECT_TRUE(WaitUntil([&] { return keeper.FileWrites() == c.writes; }, 30000)) << keeper.FileWrites();
        // What Stop saves is in the file already.
        keeper.Stop();
        EXPECT_EQ(keeper.FileWrites(), c.writes);
        release();
    }
}

// A file whose address line was damaged: nothing of the network settings
// is taken, and every value taken or left is named with its line.
TEST_F(Keeper, ADamagedFileIsSaidValueByValue)
{
    open(9);
    tovik::test::TempDir dir("statekeeper");
    const std::string file = dir.File("config0.state");
    {
        std::string error;
        StateKeeper keeper(log());
        ASSERT_TRUE(keeper.Start(dir.Path(), _config, kQuick, &error)) << error;
        ASSERT_TRUE(_config->SetStringValue(id("eParamID_PresetName_2"), "Wide"));
        ASSERT_TRUE(_config->SetIntegerValue(id("eParamID_IPConfig"), 2));
        ASSERT_TRUE(_config->SetStringValue(id("eParamID_IPAddress"), "192.168.10.5"));
        ASSERT_TRUE(_config->SetStringValue(id("eParamID_SystemName"), "studio"));
        keeper.Stop();
    }
    std::string bytes = ReadFile(file);
    ASSERT_EQ(bytes, "tovik-configstore state 1\n"
                     "eParamID_IPConfig 2\n"
                     "eParamID_IPAddress \"192.168.10.5\"\n"
                     "eParamID_SystemName \"studio\"\n"
                     "eParamID_PresetName_2 \"Wide\"\n"
                     "end\n");
    bytes[bytes.find("10.5")] = '\x01';
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    // Six older files kept aside: with the new one, the oldest two go.
    for (int day = 1; day <= 6; ++day)
        std::ofstream(dir.File("config0.state.bad-2026010" + std::to_string(day) + "-000000")) << day;
    release();
    open(9);
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _lines.clear();
    }
    StateKeeper keeper(log());
    std::string error;
    ASSERT_TRUE(keeper.Start(dir.Path(), _config, kQuick, &error)) << error;
    keeper.Stop();
    const std::vector<std::string> said = lines();
    ASSERT_EQ(said.size(), 5u);
    const size_t keptAt = said[2].find(" kept as ");
    ASSERT_NE(keptAt, std::string::npos) << said[2];
    const std::string aside = said[2].substr(keptAt + 9, said[2].find(';') - keptAt - 9);
    EXPECT_EQ(aside.rfind(dir.File("config0.state.bad-"), 0), 0u) << said[2];
    std::string presets;
    for (int n = 1; n <= 10; ++n)
        presets += n == 2 ? "" : ", eParamID_PresetName_" + std::to_string(n);
    const std::string p = "state file " + file;
    EXPECT_EQ(said, (std::vector<std::string>{
                        "E " + p + ": line 2: eParamID_IPConfig: not taken: the network settings are taken together, "
                                   "and eParamID_IPAddress (line 3) cannot be taken",
                        "E " + p + ": line 3: eParamID_IPAddress: a byte that must be written \\xHH",
                        "E " + p + " kept as " + aside +
                            "; took 2 values from it: eParamID_SystemName (line 4), eParamID_PresetName_2 (line 5); "
                            "the others start from their defaults",
                        "E " + p + ": at their defaults: eParamID_IPConfig (line 2), eParamID_IPAddress (line 3), "
                                   "eParamID_SubnetMask, eParamID_DefaultGateway, eParamID_SSDP_Enable_Host" +
                            presets + ", eParamID_Authentication, eParamID_SystemPassword",
                        "I state folder " + dir.Path() + ": removed the older 2 files kept aside, as only the "
                                                          "newest 5 are kept: " +
                            dir.File("config0.state.bad-20260101-000000") + ", " +
                            dir.File("config0.state.bad-20260102-000000"),
                    }));
    EXPECT_EQ(_config->GetIntegerValue(id("eParamID_IPConfig")), 1);
    EXPECT_EQ(ReadFile(aside), bytes);
    EXPECT_EQ(ReadFile(file), "tovik-configstore state 1\n"
                              "eParamID_SystemName \"studio\"\n"
                              "eParamID_PresetName_2 \"Wide\"\n"
                              "end\n");
}

// Passes every call to the system; once armed, makes a change of the
// folder just after the state file was renamed into place: the folder
// moved while a write was made. It tells which save (counted by the
// keeper's watch) made that write, and which wrote the file next.
class MovesDuringAWrite : public configstate::FileCalls {
public:
    explicit MovesDuringAWrite(std::function<void()> change) : _change(std::move(change)) {}
    void Arm() { _armed = true; }
    void SaveStarts() { ++_saves; }
    int MovedIn() const { return _movedIn; }
    int WrittenNextIn() const { return _writtenNextIn; }
    int RenameAt(int dirFd, const char* from, const char* to) override
    {
        const int result = FileCalls::RenameAt(dirFd, from, to);
        if (_armed.exchange(false)) {
            _change();
            _movedIn = _saves.load();
        } else if (_movedIn >= 0 && _writtenNextIn < 0) {
            _writtenNextIn = _saves.load();
        }
        return result;
    }

private:
    const std::function<void()> _change;
    std::atomic<bool> _armed{false};
    std::atomic<int> _saves{0};
    std::atomic<int> _movedIn{-1};
    std::atomic<int> _writtenNextIn{-1};
};

// The folder renamed, removed, or another folder or a link put where it
// was, between writes or while one is made: said once with both paths, and
// what the store holds, values set before the change too, written where
// the next start reads, the path, before the next change.
struct PathChange {
    const char* name;
    void (*change)(const std::string& path, const std::string& moved);
    const char* heldNow; // where the folder held went: "moved" or "deleted"
    bool setAfter;       // a set after the change, or only Stop
    bool duringWrite;    // the change made by the write after it
};
const PathChange kPathChanges[] = {
    {"renamed, a new folder in its place",
     [](const std::string& p, const std::string& m) {
         ::rename(p.c_str(), m.c_str());
         ::mkdir(p.c_str(), 0700);
     },
     "moved", true, false},
    {"renamed, a link to another folder in its place",
     [](const std::string& p, const std::string& m) {
         ::rename(p.c_str(), m.c_str());
         ::mkdir((m + "-other").c_str(), 0700);
         ::symlink((m + "-other").c_str(), p.c_str());
     },
     "moved", true, false},
    {"renamed, a folder holding a state file in its place",
     [](const std::string& p, const std::string& m) {
         ::rename(p.c_str(), m.c_str());
         ::mkdir(p.c_str(), 0700);
         std::ofstream(p + "/config0.state") << "tovik-configstore state 1\neParamID_SystemName \"other\"\nend\n";
     },
     "moved", true, false},
    {"renamed, nothing in its place",
     [](const std::string& p, const std::string& m) { ::rename(p.c_str(), m.c_str()); }, "moved", true, false},
    {"removed", [](const std::string& p, const std::string&) { tovik::test::RunAndCapture({"/bin/rm", "-rf", p}, 10000); },
     "deleted", true, false},
    {"renamed, then only stopped",
     [](const std::string& p, const std::string& m) { ::rename(p.c_str(), m.c_str()); }, "moved", false, false},
    {"renamed while a write is made, a new folder in its place",
     [](const std::string& p, const std::string& m) {
         ::rename(p.c_str(), m.c_str());
         ::mkdir(p.c_str(), 0700);
     },
     "moved", true, true},
};

TEST_F(Keeper, WritesGoWhereThePathLeadsNow)
{
    eConfigID_t config = 10;
    for (const PathChange& c : kPathChanges) {
        SCOPED_TRACE(c.name);
        open(config++);
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _lines.clear();
        }
        tovik::test::TempDir top("statekeeper");
        const std::string path = top.File("state");
        const std::string moved = top.File("moved");
        const std::string file = path + "/config0.state";
        MovesDuringAWrite calls([&] { c.change(path, moved); });
        StateKeeper keeper(log(),
                           [&calls](StateKeeper::SaveStep step) {
                               if (step == StateKeeper::SaveStep::Listening)
                                   calls.SaveStarts();
                           },
                           calls);
        std::string error;
        ASSERT_TRUE(keeper.Start(path, _config, kQuick, &error)) << error;
        ASSERT_TRUE(_config->SetStringValue(id("eParamID_SystemName"), "before"));
        ASSERT_TRUE(WaitUntil([&] { return holds(file, "eParamID_SystemName \"before\""); }, 30000));
        if (c.duringWrite) {
            // Once the write of "before" is over: the next write moves it.
            ASSERT_TRUE(WaitUntil([&] { return keeper.FileWrites() == 1; }, 30000));
            calls.Arm();
        } else
            c.change(path, moved);
        if (c.setAfter) {
            ASSERT_TRUE(_config->SetStringValue(id("eParamID_PresetName_1"), "after"));
            ASSERT_TRUE(WaitUntil([&] { return holds(file, "eParamID_PresetName_1 \"after\""); }, 30000))
                << ReadFile(file);
            // The write that found its folder moved wrote again where the
            // path leads, not a later one (the call that wrote it may not
            // have returned yet).
            if (c.duringWrite) {
                ASSERT_TRUE(WaitUntil([&] { return calls.WrittenNextIn() >= 0; }, 30000));
                EXPECT_EQ(calls.WrittenNextIn(), calls.MovedIn());
            }
            ASSERT_TRUE(_config->SetStringValue(id("eParamID_PresetName_1"), "again"));
            ASSERT_TRUE(WaitUntil([&] { return holds(file, "eParamID_PresetName_1 \"again\""); }, 30000));
        }
        keeper.Stop();
        EXPECT_TRUE(holds(file, "eParamID_SystemName \"before\"")) << ReadFile(file);
        const std::string held = std::string(c.heldNow) == "moved" ? moved : path + " (deleted)";
        EXPECT_EQ(said("E state folder " + path + " is no longer the folder this store holds, which is now at " +
                       held + "; the next start reads " + path + ", so values are written there"),
                  1u)
            << ::testing::PrintToString(lines());
        // A file found there is kept, said.
        const size_t found = said("E state file " + file + " found there is kept as " + path +
                                  "/config0.state.bad-");
        EXPECT_EQ(found, std::string(c.name).find("holding") != std::string::npos ? 1u : 0u);
        // And "no state file ... yet".
        EXPECT_EQ(lines().size(), 2u + found) << ::testing::PrintToString(lines());
        release();
    }
}

// A socket server of this process (it serves configs 0 to 10) and a
// client of it: the clients' sets the keeper refuses.
class KeeperAndClient : public Keeper {
protected:
    Config* client(eConfigID_t config)
    {
        if (!_server) {
            _server.reset(new velora::stackline::config::access::SocketServer(0));
            EXPECT_TRUE(_server->Initialize() && _server->Start());
        }
        _client = ConfigFactoryImpl::GetInstance()->CreateConfig(
            "socket://127.0.0.1:" + std::to_string(_server->GetPort()) + "/caching=false&configid=" +
                std::to_string(config),
            "");
        _refused = config;
        return _client;
    }
    void TearDown() override
    {
        if (_client)
            ConfigFactoryImpl::GetInstance()->ReleaseConfig(_client);
        // The store outlives the test.
        if (_refused >= 0)
            RefuseClientSetsOf(_refused, {}, "");
        Keeper::TearDown();
    }

    std::unique_ptr<velora::stackline::config::access::SocketServer> _server;
    Config* _client = nullptr;
    eConfigID_t _refused = -1;
};

// Where the path leads nowhere no write can be made: clients' sets of the
// persisting values are refused with the reason, said once, until the
// folder can be made there again; the others' are taken meanwhile.
TEST_F(KeeperAndClient, WhereThePathLeadsNowhereClientsSetsOfPersistingValuesAreRefused)
{
    open(0);
    Config* other = client(0);
    ASSERT_NE(other, nullptr);
    tovik::test::TempDir top("statekeeper");
    ASSERT_EQ(::mkdir(top.File("a").c_str(), 0700), 0);
    const std::string path = top.File("a/state");
    const std::string file = path + "/config0.state";
    StateKeeper keeper(log());
    std::string error;
    ASSERT_TRUE(keeper.Start(path, _config, kQuick, &error)) << error;
    ASSERT_TRUE(other->SetStringValue(id("eParamID_PresetName_2"), "taken"));
    ASSERT_TRUE(WaitUntil([&] { return holds(file, "eParamID_PresetName_2 \"taken\""); }, 30000));
    ASSERT_EQ(::rename(top.File("a").c_str(), top.File("b").c_str()), 0);
    // This process's own set comes first: its write is the one that fails.
    ASSERT_TRUE(_config->SetStringValue(id("eParamID_SystemName"), "waiting"));
    const std::string why = "cannot use the state folder: cannot make " + path + ": No such file or directory";
    const std::string failed =
        "E state file " + file + ": " + why + "; sets of the persisting parameters are refused until it can be written";
    ASSERT_TRUE(WaitUntil([&] { return said(failed) == 1; }, 30000)) << ::testing::PrintToString(lines());
    const std::string before = text("eParamID_PresetName_1");
    EXPECT_FALSE(other->SetStringValue(id("eParamID_PresetName_1"), "refused"));
    EXPECT_EQ(LastWriteRefusal(other), "not kept: the box's store cannot write its state file (No such file or "
                                       "directory); sets of the persisting settings are refused until it can");
    EXPECT_EQ(text("eParamID_PresetName_1"), before);
    EXPECT_TRUE(other->SetIntegerValue(id("eParamID_DeviceCount"), 2)) << "a value that does not persist";
    ASSERT_TRUE(_config->SetStringValue(id("eParamID_PresetName_1"), "also"));
    ASSERT_EQ(::mkdir(top.File("a").c_str(), 0700), 0);
    ASSERT_TRUE(WaitUntil([&] { return holds(file, "eParamID_PresetName_1 \"also\""); }, 30000));
    const std::string again =
        "I state file " + file + ": written again; sets of the persisting parameters are taken again";
    ASSERT_TRUE(WaitUntil([&] { return said(again) == 1; }, 30000)) << ::testing::PrintToString(lines());
    EXPECT_TRUE(other->SetStringValue(id("eParamID_PresetName_3"), "taken again")) << LastWriteRefusal(other);
    keeper.Stop();
    EXPECT_TRUE(holds(file, "eParamID_SystemName \"waiting\"")) << ReadFile(file);
    EXPECT_TRUE(holds(file, "eParamID_PresetName_3 \"taken again\"")) << ReadFile(file);
    EXPECT_EQ(said(failed), 1u);
    EXPECT_EQ(said("is no longer the folder this store holds"), 1u);
    EXPECT_EQ(lines().size(), 4u) << ::testing::PrintToString(lines());
}

// Passes every call to the system but the writes of the folder's files
// while the disk is full.
class FullDisk : public configstate::FileCalls {
public:
    std::atomic<bool> full{false};
    ssize_t Write(int fd, const void* bytes, size_t count) override
    {
        if (full) {
            errno = ENOSPC;
            return -1;
        }
        return FileCalls::Write(fd, bytes, count);
    }
};

// A client's set of a persisting value is answered only once the file
// holds it: on a full disk the set whose write fails is refused with the
// reason, nothing is given back, and clients' sets of persisting values
// are refused at once until a write succeeds again. The stop's failed
// write then loses nothing, and says so.
TEST_F(KeeperAndClient, AFullDiskRefusesTheSetItCannotKeepAndGivesNothingBack)
{
    open(0);
    Config* other = client(0);
    ASSERT_NE(other, nullptr);
    tovik::test::TempDir dir("statekeeper");
    const std::string file = dir.File("config0.state");
    const std::string p = "state file " + file;
    const std::string full = "cannot write " + file + ".new: No space left on device";
    const std::string refusal = "not kept: the box's store cannot write its state file (No space left on "
                                "device); sets of the persisting settings are refused until it can";
    FullDisk calls;
    StateKeeper keeper(log(), nullptr, calls);
    std::string error;
    ASSERT_TRUE(keeper.Start(dir.Path(), _config, kQuick, &error)) << error;
    // Acknowledged: the file holds it already.
    ASSERT_TRUE(other->SetStringValue(id("eParamID_SystemName"), "kept"));
    EXPECT_TRUE(holds(file, "eParamID_SystemName \"kept\"")) << ReadFile(file);
    calls.full = true;
    // Its write fails: refused, and the store holds what it held.
    EXPECT_FALSE(other->SetStringValue(id("eParamID_SystemName"), "not kept"));
    EXPECT_EQ(LastWriteRefusal(other), refusal);
    EXPECT_EQ(text("eParamID_SystemName"), "kept");
    const std::string failed = "E " + p + ": " + full + "; sets of the persisting parameters are refused until it "
                                                        "can be written";
    ASSERT_TRUE(WaitUntil([&] { return said(failed) == 1; }, 30000)) << ::testing::PrintToString(lines());
    EXPECT_FALSE(other->SetStringValue(id("eParamID_SystemName"), "refused"));
    EXPECT_EQ(LastWriteRefusal(other), refusal);
    // Tried again while nothing changes: the refusal lasts.
    const std::uint64_t tries = keeper.FileWrites();
    ASSERT_TRUE(_config->SetIntegerValue(id("eParamID_DeviceCount"), 3));
    EXPECT_FALSE(other->SetStringValue(id("eParamID_PresetName_1"), "refused"));
    calls.full = false;
    const std::string again = "I " + p + ": written again; sets of the persisting parameters are taken again";
    ASSERT_TRUE(WaitUntil([&] { return said(again) == 1; }, 30000)) << ::testing::PrintToString(lines());
    EXPECT_EQ(keeper.FileWrites(), tries + 1) << "the file written again, though it held the store's values";
    EXPECT_TRUE(other->SetStringValue(id("eParamID_SystemName"), "taken")) << LastWriteRefusal(other);
    EXPECT_TRUE(holds(file, "eParamID_SystemName \"taken\"")) << ReadFile(file);
    // Full again, and stopped while it refuses.
    calls.full = true;
    EXPECT_FALSE(other->SetStringValue(id("eParamID_PresetName_2"), "not kept either"));
    EXPECT_EQ(LastWriteRefusal(other), refusal);
    ASSERT_TRUE(WaitUntil([&] { return said(failed) == 2; }, 30000)) << ::testing::PrintToString(lines());
    EXPECT_EQ(text("eParamID_PresetName_2"), "Preset 2") << "its default, which the file holds";
    keeper.Stop();
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "I no state file " + file + " yet: every value starts from its default",
                           failed,
                           again,
                           failed,
                           "E " + p + ": not written at the stop (" + full + "): nothing acknowledged is lost",
                       }));
    EXPECT_EQ(ReadFile(file), "tovik-configstore state 1\n"
                              "eParamID_SystemName \"taken\"\n"
                              "end\n");
}

// Clients setting at once, each its own value one after the other: every
// set answered as taken is in the file by then, and those that came while
// a write was made went into the next one together.
TEST_F(KeeperAndClient, EverySetAnsweredTakenIsInTheFileByThen)
{
    open(0);
    const int kClients = 4;
    const int kSets = 25;
    std::vector<Config*> clients;
    for (int n = 0; n < kClients; ++n)
        clients.push_back(client(0));
    tovik::test::TempDir dir("statekeeper");
    const std::string file = dir.File("config0.state");
    StateKeeper keeper(log());
    std::string error;
    ASSERT_TRUE(keeper.Start(dir.Path(), _config, kQuick, &error)) << error;
    std::vector<std::string> notInFile(kClients);
    std::vector<std::thread> threads;
    for (int n = 0; n < kClients; ++n)
        threads.emplace_back([&, n] {
            const std::string name = "eParamID_PresetName_" + std::to_string(n + 1);
            for (int i = 1; i <= kSets && notInFile[n].empty(); ++i) {
                const std::string value = "v" + std::to_string(i);
                if (!clients[n]->SetStringValue(id(name.c_str()), value))
                    notInFile[n] = value + " refused: " + LastWriteRefusal(clients[n]);
                else if (!holds(file, name + " \"" + value + "\""))
                    notInFile[n] = value + " not in the file: " + ReadFile(file);
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (int n = 0; n < kClients; ++n)
        EXPECT_EQ(notInFile[n], "") << n;
    EXPECT_LE(keeper.FileWrites(), std::uint64_t(kClients * kSets));
    keeper.Stop();
    for (Config* c : clients)
        if (c != _client)
            ConfigFactoryImpl::GetInstance()->ReleaseConfig(c);
}

// Values acknowledged while the writer waits its gap, which the stop
// cannot write, are named at the stop (a password's value not shown), and
// the next start says that they were lost; the one after it, nothing.
TEST_F(Keeper, WhatAStopCannotWriteIsNamedThenAndAtTheNextStart)
{
    open(1);
    tovik::test::TempDir dir("statekeeper");
    const std::string file = dir.File("config0.state");
    const std::string p = "state file " + file;
    FullDisk calls;
    // A gap no test waits for: the stop cuts it short.
    const WritePace slow{milliseconds(3600000), milliseconds(3600000)};
    std::string error;
    {
        StateKeeper keeper(log(), nullptr, calls);
        ASSERT_TRUE(keeper.Start(dir.Path(), _config, slow, &error)) << error;
        ASSERT_TRUE(_config->SetStringValue(id("eParamID_SystemName"), "kept"));
        ASSERT_TRUE(WaitUntil([&] { return holds(file, "eParamID_SystemName \"kept\""); }, 30000));
        calls.full = true;
        ASSERT_TRUE(_config->SetStringValue(id("eParamID_SystemName"), "lost"));
        ASSERT_TRUE(_config->SetStringValue(id("eParamID_SystemPassword"), "secret"));
        ASSERT_TRUE(_config->SetIntegerValue(id("eParamID_IPConfig"), 2));
        keeper.Stop();
        EXPECT_EQ(lines(), (std::vector<std::string>{
                               "I no state file " + file + " yet: every value starts from its default",
                               "E " + p + ": not written at the stop (cannot write " + file +
                                   ".new: No space left on device): 3 acknowledged values are lost: the next start "
                                   "takes eParamID_IPConfig 1 instead of 2, eParamID_SystemName \"kept\" instead of "
                                   "\"lost\", eParamID_SystemPassword (its values not shown)",
                           }));
    }
    EXPECT_EQ(ReadFile(file), "tovik-configstore state 1\n"
                              "eParamID_SystemName \"kept\"\n"
                              "end\n");
    release();
    open(1);
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _lines.clear();
    }
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "the next start" : "the one after it");
        StateKeeper keeper(log());
        ASSERT_TRUE(keeper.Start(dir.Path(), _config, kQuick, &error)) << error;
        keeper.Stop();
        EXPECT_EQ(text("eParamID_SystemName"), "kept");
    }
    const std::vector<std::string> said = lines();
    ASSERT_EQ(said.size(), 3u) << ::testing::PrintToString(said);
    EXPECT_EQ(said[0], "I took 1 saved value from " + file);
    const std::string stop = "E " + p + ": the store's stop at ";
    EXPECT_EQ(said[1].rfind(stop, 0), 0u) << said[1];
    EXPECT_NE(said[1].find(" UTC could not write values it had acknowledged, which its last line named: they start "
                           "from this file's values; set them again"),
              std::string::npos)
        << said[1];
    EXPECT_EQ(said[2], said[0]);
}

} // namespace
