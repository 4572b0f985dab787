// The box's config-0 store keeping its persisting values in a state folder:
// across a stop, across a kill -9 right after a burst of sets, whatever
// moment the kill comes, from files that cannot be taken whole, and on a
// file system that fills.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "casebound.h"
#include "childprocess.h"
#include "paramlink/paramlink.h"
#include "smallfs.h"
#include "tempdir.h"
#include "testpaths.h"
#include "tovikconfig/paramdescriptor.h"
#include "tovikconfig/tovikconfig.h"

using tovik::test::BuildProgram;
using tovik::test::CaseLeftMs;
using tovik::test::ChildProcess;
using tovik::test::PathExists;
using tovik::test::ReadFile;
using tovik::test::WaitUntil;

namespace {

// The store under test is started with only --state-dir, so every client here reaches it on port
// 43110 with caching on; a reconnect through client() goes wherever a store is serving at that
// moment.
const char* const kUrl = "socket://localhost:43110?caching=true&configid=0";
// The status these tests expect Stop to report for a store ended by SIGKILL: 128 + 9 = 137 on
// Linux. The store gets no chance to write anything at such a stop.
const int kKilled = 128 + SIGKILL;

// Lists a folder's entries, hidden ones included, by splitting the output of ls -A at each
// newline; an empty folder gives an empty list. The tests use it to prove that, once a store
// stops, only config0.state is left in the state folder.
std::vector<std::string> FilesIn(const std::string& dir)
{
    std::vector<std::string> names;
    const std::string listing = tovik::test::RunAndCapture({"/bin/ls", "-A", dir}, CaseLeftMs());
    std::string name;
    // Each name is collected until its newline, so a name is pushed only once its line has ended.
    for (char c : listing) {
        if (c == '\n') {
            names.push_back(name);
            name.clear();
        } else {
            name += c;
        }
    }
    return names;
}

// Each test gets its own temporary folder, and its stores are local ChildProcess objects that each
// test starts and stops itself; the fixture only holds the one cached client connection.
class ConfigStoreStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty path would make state() a relative path, and the store would be pointed at a
        // folder in the working directory.
        ASSERT_FALSE(_dir.Path().empty());
        DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(0);
        // Cleared first so that adding the descriptors again in the same process does not stack
        // onto those left by an earlier test; id() and defaultText() read this table.
        table->clear();
        tovikconfig::TovikConfig::AddParamDescriptors(table, 1);
    }
    // Releases the client so that no connection outlives the test.
    void TearDown() override { close(); }

    // A subfolder of the test folder that does not exist at first; the store makes it, which is
    // why the first start reports that it has no state file yet.
    std::string state() const { return _dir.File("state"); }
    std::string stateFile() const { return state() + "/config0.state"; }

    // A store on the state folder, serving; its log in log.
    bool start(ChildProcess& store, const std::string& log = "store.log")
    {
        // A client from an earlier start is tied to a store that may already be stopped, so it is
        // dropped here, and client() connects afresh to the new store.
        close();
        if (!store.Start({BuildProgram("tovik-configstore"), "--state-dir", state()}, _dir.File(log)))
            return false;
        // Succeeds only once the store's log shows that it serves, and gives up when the case's
        // time runs out.
        return WaitUntil([&] { return store.Output().find("serving config 0") != std::string::npos; }, CaseLeftMs());
    }
    // Connects lazily and keeps the connection; if the connection fails it returns null and tries
    // again on the next call.
    Config* client()
    {
        if (!_client)
            _client = ConfigFactoryImpl::GetInstance()->CreateConfig(kUrl, "");
        return _client;
    }
    void close()
    {
        if (_client)
            ConfigFactoryImpl::GetInstance()->ReleaseConfig(_client);
        _client = nullptr;
    }
    // The name must be in table 0, since the descriptor is used without a check.
    static eParam_t id(const char* name)
    {
        return DescriptorRegistry::GetDescriptorTable(0)->GetDescriptor(std::string(name))->GetParamID();
    }
    // A failed read is recorded as a test failure, and the empty string is returned so the test
    // can go on.
    std::string text(const char* name)
    {
        std::string value;
        EXPECT_TRUE(client()->GetStringValue(id(name), value)) << name;
        return value;
    }
    // The default comes from the test's own copy of table 0, not from the store, so comparing
    // against it checks that the store started the value from that same table.
    std::string defaultText(const char* name)
    {
        DescriptorKindInfo info;
        EXPECT_TRUE(DescriptorRegistry::GetDescriptorTable(0)->LookupKind(id(name), info));
        return info.stringDefault;
    }
    // The line is matched with a newline on each side, so only a whole line counts:
    // "eParamID_IPConfig 2" does not match "eParamID_IPConfig 20". A match on "end" means the file
    // holds its last line.
    bool fileHolds(const std::string& line) const
    {
        return ReadFile(stateFile()).find("\n" + line + "\n") != std::string::npos;
    }

    tovik::test::TempDir _dir{"configstore-state"};
    Config* _client = nullptr;
};

// A stop with SIGTERM writes the file; the next start takes back only the parameters that persist.
TEST_F(ConfigStoreStateTest, ARestartKeepsThePersistingValuesAndNoOthers)
{
    ChildProcess store;
    ASSERT_TRUE(start(store));
    // On a first start the state file does not exist yet.
    EXPECT_NE(store.Output().find("configstore: no state file " + stateFile() +
                                  " yet: every value starts from its default\n"),
              std::string::npos)
        << store.Output();
    ASSERT_NE(client(), nullptr);
    // Of these seven sets, only SystemName, IPConfig, PresetName_3 and SystemPassword persist, as
    // the expected file below shows; the other three come back at their defaults.
    ASSERT_TRUE(client()->SetStringValue(id("eParamID_SystemName"), "studio box"));
    ASSERT_TRUE(client()->SetIntegerValue(id("eParamID_IPConfig"), 2));
    // A quote, a backslash and two bytes outside ASCII: in the file the quote and the backslash
    // are escaped, and the two bytes are written as \xC3\xA9.
    ASSERT_TRUE(client()->SetStringValue(id("eParamID_PresetName_3"), "Wide \"shot\" \\ \xc3\xa9"));
    ASSERT_TRUE(client()->SetStringValue(id("eParamID_SystemPassword"), "s3cret"));
    ASSERT_TRUE(client()->SetIntegerValue(id("eParamID_DeviceCount"), 3));
    ASSERT_TRUE(client()->SetStringValue(id("eParamID_IPAddress_Actual"), "10.1.1.1"));
    ASSERT_TRUE(client()->SetIntegerValue(id("eParamID_RegisterRecall"), 2));
    // SIGTERM lets the store write its file before it exits with 0.
    EXPECT_EQ(store.Stop(SIGTERM, CaseLeftMs()), 0);

    // Plain text in the table's order, the ephemeral ones left out.
    EXPECT_EQ(ReadFile(stateFile()), "tovik-configstore state 1\n"
                                     "eParamID_IPConfig 2\n"
                                     "eParamID_SystemName \"studio box\"\n"
                                     "eParamID_PresetName_3 \"Wide \\\"shot\\\" \\\\ \\xC3\\xA9\"\n"
                                     "eParamID_SystemPassword \"s3cret\"\n"
                                     "end\n");
    // The file holds eParamID_SystemPassword in plain text, and the test demands that only its
    // owner may read or write it.
    struct stat st;
    ASSERT_EQ(::stat(stateFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ChildProcess again;
    ASSERT_TRUE(start(again, "again.log"));
    // The count is the four value lines between the header and the end line.
    EXPECT_NE(again.Output().find("configstore: took 4 saved values from " + stateFile() + "\n"), std::string::npos)
        << again.Output();
    EXPECT_EQ(text("eParamID_SystemName"), "studio box");
    EXPECT_EQ(client()->GetIntegerValue(id("eParamID_IPConfig")), 2);
    EXPECT_EQ(text("eParamID_PresetName_3"), "Wide \"shot\" \\ \xc3\xa9");
    EXPECT_EQ(text("eParamID_SystemPassword"), "s3cret");
    // Parameters that do not persist are back at their defaults here: DeviceCount at 0 and
    // RegisterRecall at 1.
    EXPECT_EQ(client()->GetIntegerValue(id("eParamID_DeviceCount")), 0);
    EXPECT_EQ(text("eParamID_IPAddress_Actual"), defaultText("eParamID_IPAddress_Actual"));
    EXPECT_EQ(client()->GetIntegerValue(id("eParamID_RegisterRecall")), 1);
    // A value set back to its default leaves the file.
    ASSERT_TRUE(client()->SetIntegerValue(id("eParamID_IPConfig"), 1));
    // Both conditions are needed, because a file that is missing or read while empty would also
    // lack the old line; the end line proves that a whole file was read.
    EXPECT_TRUE(WaitUntil([&] { return !fileHolds("eParamID_IPConfig 2") && fileHolds("end"); }, CaseLeftMs()))
        << ReadFile(stateFile());
    EXPECT_EQ(again.Stop(SIGTERM, CaseLeftMs()), 0);
    // No temporary files and no copies set aside are left once the store has stopped.
    EXPECT_EQ(FilesIn(state()), std::vector<std::string>{"config0.state"});
}

// Once the file holds what the last sets of a burst acknowledged, a kill -9
// loses nothing of it.
TEST_F(ConfigStoreStateTest, AKillRightAfterABurstKeepsTheLastValues)
{
    ChildProcess store;
    ASSERT_TRUE(start(store));
    ASSERT_NE(client(), nullptr);
    // Each of the 2000 rounds sets two persisting values, which makes 4000 sets in a row.
    const int kSets = 2000;
    for (int i = 1; i <= kSets; ++i) {
        ASSERT_TRUE(client()->SetStringValue(id("eParamID_SystemName"), "name-" + std::to_string(i))) << i;
        ASSERT_TRUE(client()->SetStringValue(id("eParamID_PresetName_1"), "preset-" + std::to_string(i))) << i;
    }
    // These are the lines as the store writes them, with the value in quotes.
    const std::string lastName = "eParamID_SystemName \"name-" + std::to_string(kSets) + "\"";
    const std::string lastPreset = "eParamID_PresetName_1 \"preset-" + std::to_string(kSets) + "\"";
    // The kill comes only once both last values are on disk; the claim under test is that nothing
    // written there is lost.
    ASSERT_TRUE(WaitUntil([&] { return fileHolds(lastName) && fileHolds(lastPreset); }, CaseLeftMs()))
        << ReadFile(stateFile());
    // A stop by SIGKILL gives the store no chance to write its file at the end.
    EXPECT_EQ(store.Stop(SIGKILL, CaseLeftMs()), kKilled);

    ChildProcess again;
    ASSERT_TRUE(start(again, "again.log"));
    EXPECT_EQ(text("eParamID_SystemName"), "name-" + std::to_string(kSets));
    EXPECT_EQ(text("eParamID_PresetName_1"), "preset-" + std::to_string(kSets));
    // With no "configstore: state file" message, the file was read back without any complaint.
    EXPECT_EQ(again.Output().find("configstore: state file"), std::string::npos) << again.Output();
}

// Killed at any moment of a burst, the store leaves a file that reads
// whole and holds the last value it acknowledged: a set is answered only
// once the file holds it.
TEST_F(ConfigStoreStateTest, AKillAtAnyMomentLeavesAWholeFile)
{
    // Six kill points, killAt = 20 + 97 * round: 20, 117, 214, 311, 408 and 505 sets.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // rm prints nothing when it succeeds; each round starts with no state folder at all.
        ASSERT_EQ(tovik::test::RunAndCapture({"/bin/rm", "-rf", state()}, CaseLeftMs()), "");
        ChildProcess store;
        ASSERT_TRUE(start(store, "round.log"));
        ASSERT_NE(client(), nullptr);
        // For example, round 3 kills after 311 sets.
        const int killAt = 20 + round * 97;
        int acknowledged = 0;
        for (int i = 1; i <= killAt; ++i) {
            // The length of the value changes with every set, because it is i % 300 x's followed
            // by i; for i = 305 it is five x's and then "305". So every write changes the size of
            // the file.
            if (client()->SetStringValue(id("eParamID_SystemName"), std::string(i % 300, 'x') + std::to_string(i)))
                acknowledged = i;
        }
        // Every set must have been answered yes, since the claim covers only acknowledged values.
        ASSERT_EQ(acknowledged, killAt);
        EXPECT_EQ(store.Stop(SIGKILL, CaseLeftMs()), kKilled);

        ChildProcess again;
        ASSERT_TRUE(start(again, "again.log"));
        EXPECT_EQ(again.Output().find("configstore: state file"), std::string::npos) << again.Output();
        // Built the same way from killAt: for 311 that is eleven x's followed by "311".
        EXPECT_EQ(text("eParamID_SystemName"), std::string(killAt % 300, 'x') + std::to_string(killAt));
        EXPECT_EQ(again.Stop(SIGTERM, CaseLeftMs()), 0);
        // A kill in the middle of a write must leave no temporary file behind once the next store
        // has run and stopped.
        EXPECT_EQ(FilesIn(state()), std::vector<std::string>{"config0.state"});
    }
}

// A file that cannot be taken whole: the store starts with what it can
// take, says why on its error output with the file's path, keeps the file
// aside and writes what it holds in its place.
TEST_F(ConfigStoreStateTest, BrokenFilesAreSaidKeptAsideAndTheStoreServes)
{
    const std::string good = "tovik-configstore state 1\n"
                             "eParamID_IPConfig 2\n"
                             "eParamID_SystemName \"studio\"\n"
                             "end\n";
    // Each case gives the bytes of the file, the messages expected after the file's path, the
    // values the store should then hold, and the tail of the message that reports where the file
    // was kept aside.
    const struct {
        const char* name;
        std::string bytes;
        bool folder; // a folder where the file should be
        std::vector<std::string> said;
        int ipConfig;
        const char* systemName; // null: its default
        const char* taken;
    } cases[] = {
        {"cut short: the address mode without its address is not taken", good.substr(0, good.size() - 16), false,
         {"line 2: eParamID_IPConfig: not taken: the network settings are taken together, and the damaged file may "
          "have lost eParamID_IPAddress, eParamID_SubnetMask, eParamID_DefaultGateway",
          "line 3: cut short", "no end line: the file is cut short"},
         1, nullptr, "every value starts from its default"},
        {"cut short after the group",
         "tovik-configstore state 1\neParamID_IPConfig 2\neParamID_IPAddress \"10.0.0.5\"\n"
         "eParamID_SubnetMask \"255.0.0.0\"\neParamID_DefaultGateway \"10.0.0.1\"\neParamID_SystemName \"stu",
         false, {"line 6: cut short"}, 2, nullptr,
         "took 4 values from it: eParamID_IPConfig (line 2), eParamID_IPAddress (line 3), eParamID_SubnetMask (line "
         "4), eParamID_DefaultGateway (line 5); the others start from their defaults"},
        {"empty", "", false, {"the file is empty"}, 1, nullptr, "every value starts from its default"},
        {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false, {"line 1: not a state file"}, 1,
         nullptr, "every value starts from its default"},
        {"another version", "tovik-configstore state 7\neParamID_IPConfig 2\nend\n", false,
         {"line 1: written by another version of the format (7)"}, 1, nullptr, "every value starts from its default"},
        {"values the table refuses",
         "tovik-configstore state 1\neParamID_IPConfig 2\neParamID_DeviceCount 3\neParamID_SystemName \"" +
             std::string(9000, 'n') +
             "\"\neParamID_Gone 1\neParamID_SSDP_Enable_Host 7\neParamID_Authentication -5\nend\n",
         false,
         {"line 3: eParamID_DeviceCount does not persist",
          "line 4: eParamID_SystemName: a value of 9000 bytes for parameter eParamID_SystemName of config 0 is too "
          "long (at most 8192)",
          "line 5: config 0 has no parameter eParamID_Gone",
          "line 6: eParamID_SSDP_Enable_Host: 7 is not a value of parameter eParamID_SSDP_Enable_Host of config 0 "
          "(it holds 0, 1)",
          "line 7: eParamID_Authentication: -5 is not a value of parameter eParamID_Authentication of config 0 "
          "(it holds 0, 1)"},
         2, nullptr, "took 1 value from it: eParamID_IPConfig (line 2); the others start from their defaults"},
        {"a folder", "", true, {"not a regular file"}, 1, nullptr, "every value starts from its default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a folder that the test makes itself, holding only the file under
        // test.
        ASSERT_EQ(tovik::test::RunAndCapture({"/bin/rm", "-rf", state()}, CaseLeftMs()), "");
        ASSERT_EQ(::mkdir(state().c_str(), 0700), 0);
        // In this case a folder stands at the path of the file, so the store cannot read it as a
        // file.
        if (c.folder)
            ASSERT_EQ(::mkdir(stateFile().c_str(), 0700), 0);
        else
            std::ofstream(stateFile(), std::ios::binary) << c.bytes;

        ChildProcess store;
        ASSERT_TRUE(start(store));
        const std::string out = store.Output();
        // Each expected message follows "configstore: state file" and the full path of the file.
        for (const std::string& line : c.said)
            EXPECT_NE(out.find("configstore: state file " + stateFile() + ": " + line), std::string::npos)
                << line << "\n"
                << out;
        const std::vector<std::string> files = FilesIn(state());
        // Exactly two entries are expected: the file that was set aside and the new file written
        // in its place.
        ASSERT_EQ(files.size(), 2u) << out;
        // The test picks whichever entry is not config0.state, so it does not rely on the order of
        // the listing.
        const std::string aside = files[0] == "config0.state" ? files[1] : files[0];
        // rfind with a start of 0 tests for a prefix.
        EXPECT_EQ(aside.rfind("config0.state.bad-", 0), 0u) << aside;
        EXPECT_NE(out.find("configstore: state file " + stateFile() + " kept as " + state() + "/" + aside + "; " +
                           c.taken + "\n"),
                  std::string::npos)
            << out;
        if (!c.folder) {
            // The copy set aside must be byte for byte what was written; a folder has no bytes to
            // compare.
            EXPECT_EQ(ReadFile(state() + "/" + aside), c.bytes);
        }
        // The values are those taken from the lines that were good; IPConfig is 2 only where the
        // whole network group was read.
        EXPECT_EQ(client()->GetIntegerValue(id("eParamID_IPConfig")), c.ipConfig);
        EXPECT_EQ(text("eParamID_SystemName"), c.systemName ? c.systemName : defaultText("eParamID_SystemName"));
        // In its place, what the store holds.
        EXPECT_TRUE(WaitUntil([&] { return fileHolds("end"); }, CaseLeftMs()));
        // The new file holds the address mode exactly when it was taken from the old one.
        EXPECT_EQ(fileHolds("eParamID_IPConfig 2"), c.ipConfig == 2) << ReadFile(stateFile());
        EXPECT_EQ(store.Stop(SIGTERM, CaseLeftMs()), 0);
    }
}

// Lines that end in CR LF or CR alone read as lines.
TEST_F(ConfigStoreStateTest, LinesEndingInCarriageReturnsAreRead)
{
    // The same three lines are tried with each of the two line endings.
    for (const char* end : {"\r\n", "\r"}) {
        // end[1] is nonzero only for "\r\n".
        SCOPED_TRACE(end[1] ? "CR LF" : "CR");
        ASSERT_EQ(tovik::test::RunAndCapture({"/bin/rm", "-rf", state()}, CaseLeftMs()), "");
        ASSERT_EQ(::mkdir(state().c_str(), 0700), 0);
        std::ofstream(stateFile(), std::ios::binary) << "tovik-configstore state 1" << end << "eParamID_IPConfig 2"
                                                     << end << "eParamID_SystemName \"studio\"" << end << "end"
                                                     << end;
        ChildProcess store;
        ASSERT_TRUE(start(store));
        // The IPConfig line and the SystemName line: two values.
        EXPECT_NE(store.Output().find("configstore: took 2 saved values from " + stateFile() + "\n"),
                  std::string::npos)
            << store.Output();
        EXPECT_EQ(client()->GetIntegerValue(id("eParamID_IPConfig")), 2);
        EXPECT_EQ(text("eParamID_SystemName"), "studio");
        EXPECT_EQ(store.Stop(SIGTERM, CaseLeftMs()), 0);
        EXPECT_EQ(FilesIn(state()), std::vector<std::string>{"config0.state"});
    }
}

// The folder renamed while the store runs and a new folder or a link put in
// its place: the store says so once, with both paths, and what it
// acknowledged is where the next start reads it. Where the path leads
// nowhere, it keeps serving with the values in memory and says so.
TEST_F(ConfigStoreStateTest, AFolderMovedWhileTheStoreRunsIsFollowed)
{
    const struct {
        const char* name;
        // The state folder's path under the case's own top folder.
        std::string path; // of the state folder, under the test's folder
        // Runs while the store is serving, after the first value is on disk.
        void (*change)(const std::string& top);
        // Where, under the top folder, the folder that the store opened ends up after the change.
        const char* heldNow;
        // Holds @ wherever the top folder's path belongs; null means that sets go on being taken.
        const char* said; // after "configstore: "
    } cases[] = {
        {"a new folder in its place", "state",
         [](const std::string& top) {
             ::rename((top + "/state").c_str(), (top + "/moved").c_str());
             ::mkdir((top + "/state").c_str(), 0700);
         },
         "moved", nullptr},
        {"a link in its place", "state",
         [](const std::string& top) {
             ::rename((top + "/state").c_str(), (top + "/moved").c_str());
             ::mkdir((top + "/other").c_str(), 0700);
             ::symlink((top + "/other").c_str(), (top + "/state").c_str());
         },
         "moved", nullptr},
        {"its parent renamed", "parent/state",
         [](const std::string& top) { ::rename((top + "/parent").c_str(), (top + "/away").c_str()); },
         "away/state",
         "state file @/parent/state/config0.state: cannot use the state folder: cannot make @/parent/state: No such "
         "file or directory; sets of the persisting parameters are refused until it can be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own top folder, so folders renamed in one case do not carry over into
        // the next.
        tovik::test::TempDir top("configstore-moved");
        const std::string path = top.File(c.path);
        ::mkdir(top.File("parent").c_str(), 0700);
        ChildProcess store;
        // Started directly instead of through start(), because the state folder lies outside the
        // fixture's folder.
        ASSERT_TRUE(store.Start({BuildProgram("tovik-configstore"), "--state-dir", path}, top.File("store.log")));
        ASSERT_TRUE(
            WaitUntil([&] { return store.Output().find("serving config 0") != std::string::npos; }, CaseLeftMs()));
        // Drops the client left connected to the store of the previous case.
        close();
        ASSERT_NE(client(), nullptr);
        ASSERT_TRUE(client()->SetStringValue(id("eParamID_SystemName"), "before"));
        // The first value must be in the original folder before it moves away.
        ASSERT_TRUE(WaitUntil([&] { return ReadFile(path + "/config0.state").find("before") != std::string::npos; },
                              CaseLeftMs()));
        c.change(top.Path());
        // Taken where the path leads now; refused where it leads nowhere.
        const bool taken = client()->SetStringValue(id("eParamID_PresetName_1"), "after");
        EXPECT_EQ(taken, c.said == nullptr) << LastWriteRefusal(client());
        // This message is expected in every case, with both paths.
        const std::string moved = "configstore: state folder " + path +
                                  " is no longer the folder this store holds, which is now at " +
                                  top.File(c.heldNow) + "; the next start reads " + path +
                                  ", so values are written there\n";
        ASSERT_TRUE(WaitUntil([&] { return store.Output().find(moved) != std::string::npos; }, CaseLeftMs()))
            << store.Output();
        if (c.said) {
            // Each @ is replaced by the top folder's path.
            std::string said = std::string("configstore: ") + c.said + "\n";
            for (size_t at; (at = said.find('@')) != std::string::npos;)
                said.replace(at, 1, top.Path());
            ASSERT_TRUE(WaitUntil([&] { return store.Output().find(said) != std::string::npos; }, CaseLeftMs()))
                << store.Output();
            // It serves all the same; what persists it refuses until it
            // can write it, and the stop names what the folder it held took
            // away.
            const std::string refusal = "not kept: the box's store cannot write its state file (No such file or "
                                        "directory); sets of the persisting settings are refused until it can";
            EXPECT_EQ(LastWriteRefusal(client()), refusal);
            // The refused set left the value as it was.
            EXPECT_EQ(text("eParamID_PresetName_1"), "Preset 1");
            const std::string before = text("eParamID_PresetName_2");
            EXPECT_FALSE(client()->SetStringValue(id("eParamID_PresetName_2"), "still"));
            // SystemName was acknowledged only into the folder that has moved away, so at the stop
            // the store names the value that the next start would take instead.
            std::string stop = "configstore: state file @/parent/state/config0.state: not written at the stop "
                               "(cannot use the state folder: cannot make @/parent/state: No such file or "
                               "directory): 1 acknowledged value is lost: the next start takes eParamID_SystemName "
                               "\"velora-brisco-RXD000000\" instead of \"before\"; the next start cannot say so "
                               "(no state folder held)\n";
            for (size_t at; (at = stop.find('@')) != std::string::npos;)
                stop.replace(at, 1, top.Path());
            // The refusal is read again after the failed set of PresetName_2, and the value stays
            // as it was.
            EXPECT_EQ(LastWriteRefusal(client()), refusal);
            EXPECT_EQ(text("eParamID_PresetName_2"), before);
            // Sets of values that do not persist need no file, so they are still taken.
            EXPECT_TRUE(client()->SetIntegerValue(id("eParamID_DeviceCount"), 1)) << "a value that does not persist";
            EXPECT_EQ(store.Stop(SIGTERM, CaseLeftMs()), 0);
            // Each message must appear exactly once, not once per refused set.
            EXPECT_EQ(tovik::test::CountOf(store.Output(), said), 1) << store.Output();
            EXPECT_EQ(tovik::test::CountOf(store.Output(), stop), 1) << store.Output();
            // With no folder to read, the check of a restart does not apply.
            continue;
        }
        EXPECT_EQ(store.Stop(SIGTERM, CaseLeftMs()), 0);
        // The move is reported once, however many writes follow it.
        EXPECT_EQ(tovik::test::CountOf(store.Output(), "is no longer the folder"), 1) << store.Output();

        ChildProcess again;
        ASSERT_TRUE(again.Start({BuildProgram("tovik-configstore"), "--state-dir", path}, top.File("again.log")));
        ASSERT_TRUE(
            WaitUntil([&] { return again.Output().find("serving config 0") != std::string::npos; }, CaseLeftMs()));
        close();
        // The store wrote all that it held into the folder now at the path: SystemName "before"
        // and PresetName_1 "after".
        EXPECT_NE(again.Output().find("configstore: took 2 saved values from " + path + "/config0.state\n"),
                  std::string::npos)
            << again.Output();
        EXPECT_EQ(text("eParamID_SystemName"), "before");
        EXPECT_EQ(text("eParamID_PresetName_1"), "after");
        close();
        EXPECT_EQ(again.Stop(SIGTERM, CaseLeftMs()), 0);
    }
}

// The state folder on a small file system that fills while the store
// runs: a set of a persisting value is answered only once the file holds
// it, so the set whose write finds the disk full is refused with the
// reason, and so is every such set after it, while the store keeps what it
// acknowledged: the next start takes it. Once there is room again sets are
// taken and kept.
TEST_F(ConfigStoreStateTest, AFullFileSystemRefusesWhatItCannotKeep)
{
    tovik::test::SmallFileSystem disk;
    std::string why;
    // Mounting a small file system needs root; without it the test is skipped.
    if (!disk.Mount(state(), 16, &why))
        GTEST_SKIP() << "a full file system needs root: " << why;
    const std::string file = stateFile();
    // The reason the client is given for every refused set of a persisting value.
    const std::string refusal = "not kept: the box's store cannot write its state file (No space left on "
                                "device); sets of the persisting settings are refused until it can";

    ChildProcess store;
    ASSERT_TRUE(start(store));
    ASSERT_NE(client(), nullptr);
    ASSERT_TRUE(client()->SetStringValue(id("eParamID_SystemName"), "before"));
    // No wait is needed, because the set is answered only once the file holds the value.
    EXPECT_TRUE(fileHolds("eParamID_SystemName \"before\"")) << ReadFile(file);
    disk.Fill();
    // The first set after the disk filled: its write fails, and so does it.
    EXPECT_FALSE(client()->SetStringValue(id("eParamID_SystemName"), "after"));
    // The refused value does not take: the store still holds "before".
    EXPECT_EQ(LastWriteRefusal(client()), refusal);
    EXPECT_EQ(text("eParamID_SystemName"), "before");
    // The write that fails is the one to config0.state.new, next to the state file.
    const std::string full = "cannot write " + file + ".new: No space left on device";
    const std::string failed = "configstore: state file " + file + ": " + full +
                               "; sets of the persisting parameters are refused until it can be written\n";
    // The store logs the failure of the write as well as refusing the set.
    ASSERT_TRUE(WaitUntil([&] { return store.Output().find(failed) != std::string::npos; }, CaseLeftMs()))
        << store.Output();
    // Once a write has failed, every set of a persisting value is refused, while DeviceCount,
    // which does not persist, is still taken.
    EXPECT_FALSE(client()->SetStringValue(id("eParamID_PresetName_1"), "refused"));
    EXPECT_EQ(LastWriteRefusal(client()), refusal);
    EXPECT_FALSE(client()->SetIntegerValue(id("eParamID_IPConfig"), 2));
    EXPECT_TRUE(client()->SetIntegerValue(id("eParamID_DeviceCount"), 2)) << "a value that does not persist";
    EXPECT_EQ(text("eParamID_SystemName"), "before");
    EXPECT_EQ(store.Stop(SIGTERM, CaseLeftMs()), 0);
    // The failure is logged once, not once per refused set.
    EXPECT_EQ(tovik::test::CountOf(store.Output(), failed), 1) << store.Output();
    EXPECT_EQ(tovik::test::CountOf(store.Output(), "given up"), 0) << store.Output();
    // Every acknowledged value is already in the file, so the stop reports that none is lost.
    EXPECT_NE(store.Output().find("configstore: state file " + file + ": not written at the stop (" + full +
                                  "): nothing acknowledged is lost\n"),
              std::string::npos)
        << store.Output();

    ChildProcess again;
    ASSERT_TRUE(start(again, "again.log"));
    // The disk is still full, yet the store starts and takes the one value that was kept.
    EXPECT_NE(again.Output().find("configstore: took 1 saved value from " + file + "\n"), std::string::npos)
        << again.Output();
    EXPECT_EQ(text("eParamID_SystemName"), "before");

    // Room again: taken and kept.
    disk.Free();
    // After disk.Free() the next set is written and answered at once.
    ASSERT_TRUE(client()->SetStringValue(id("eParamID_SystemName"), "again"));
    EXPECT_TRUE(fileHolds("eParamID_SystemName \"again\"")) << ReadFile(file);
    EXPECT_EQ(again.Stop(SIGTERM, CaseLeftMs()), 0);
    ChildProcess third;
    ASSERT_TRUE(start(third, "third.log"));
    // A third start proves that the value written after the disk was freed was kept.
    EXPECT_EQ(text("eParamID_SystemName"), "again");
    EXPECT_EQ(third.Stop(SIGTERM, CaseLeftMs()), 0);
    EXPECT_EQ(FilesIn(state()), std::vector<std::string>{"config0.state"});
}

// knobctl -set of a persisting setting prints true only once the value is
// in the state file, so a kill -9 right after it loses nothing; on a full
// disk the set itself fails with the store's reason, and the value stays.
TEST_F(ConfigStoreStateTest, KnobctlSetOfAPersistingSettingIsTrueOnlyWhenKept)
{
    tovik::test::SmallFileSystem disk;
    std::string why;
    if (!disk.Mount(state(), 16, &why))
        GTEST_SKIP() << "a full file system needs root: " << why;
    // knobctl runs with the test folder as its HOME.
    const ChildProcess::Environment env = {{"HOME", _dir.Path()}};
    const auto knobctl = [&env](const std::vector<std::string>& args) {
        std::vector<std::string> argv = {BuildProgram("knobctl")};
        argv.insert(argv.end(), args.begin(), args.end());
        return tovik::test::RunProgram(argv, env, CaseLeftMs());
    };
    const struct {
        const char* name;
        bool full;
        const char* value;
        int status;
        const char* out;
        const char* err;
        const char* kept; // what the next start takes
    } cases[] = {
        {"room on the disk", false, "studio", 0, "true\n", "", "studio"},
        {"a full disk", true, "lost", 3, "false\n",
         "Set failed\nnot kept: the box's store cannot write its state file (No space left on device); sets of the "
         "persisting settings are refused until it can\n",
         "studio"},
    };
    // The first case leaves "studio" in the file; the second must keep it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess store;
        ASSERT_TRUE(start(store));
        if (c.full)
            disk.Fill();
        // The kill comes right after knobctl returns, so its answer has to reflect what is on
        // disk.
        const tovik::test::ProgramResult set = knobctl({"-set", "eParamID_SystemName", c.value});
        EXPECT_EQ(set.status, c.status);
        EXPECT_EQ(set.out, c.out);
        EXPECT_EQ(set.err, c.err);
        // No stop-time write can save the value.
        EXPECT_EQ(store.Stop(SIGKILL, CaseLeftMs()), kKilled);
        // Freed before the restart, so the next store can write its file.
        disk.Free();
        ChildProcess again;
        ASSERT_TRUE(start(again, "again.log"));
        const tovik::test::ProgramResult get = knobctl({"-get", "eParamID_SystemName"});
        EXPECT_EQ(get.status, 0) << get.err;
        EXPECT_EQ(get.out, std::string(c.kept) + "\n");
        EXPECT_EQ(again.Stop(SIGTERM, CaseLeftMs()), 0);
    }
}

TEST_F(ConfigStoreStateTest, AFolderInUseOrOutOfReachIsRefused)
{
    ChildProcess store;
    ASSERT_TRUE(start(store));
    // With --port 0, the second store does not ask for the running store's port, so the refusal it
    // gives concerns the shared state folder.
    const tovik::test::ProgramResult second = tovik::test::RunProgram(
        {BuildProgram("tovik-configstore"), "--port", "0", "--state-dir", state()}, {}, CaseLeftMs());
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "configstore: cannot keep state in " + state() + ": " + state() +
                              " is in use by another tovik-configstore\n");
    // The parent folder "missing" does not exist, and the store makes only the last folder of the
    // path.
    const std::string nowhere = _dir.File("missing/state");
    const tovik::test::ProgramResult unusable = tovik::test::RunProgram(
        {BuildProgram("tovik-configstore"), "--port", "0", "--state-dir", nowhere}, {}, CaseLeftMs());
    EXPECT_EQ(unusable.status, 1);
    EXPECT_EQ(unusable.err, "configstore: cannot keep state in " + nowhere + ": cannot make " + nowhere +
                                ": No such file or directory\n");
    // The first store is unharmed by both refused starts and stops cleanly.
    EXPECT_EQ(store.Stop(SIGTERM, CaseLeftMs()), 0);
}

} // namespace
