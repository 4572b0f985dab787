// Every line the box's store writes through its state file's troubles is in
// tovik-configstore(8)'s DIAGNOSTICS, at the level its entry names: a first
// start, sets its table refuses and a client that speaks no store protocol,
// a second store on its folder and on its port, a stop; the next start
// taking the file; a damaged file beside older ones kept aside; the folder
// moved with a state file in its place, then out of reach, and the stop
// that loses values for it; a full disk, and a damaged file it cannot
// replace there, said again at the next start. The logs, levels in front
// as the journal takes them, go through check_docs.py --lines-met.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "casebound.h"
#include "childprocess.h"
#include "paramlink/paramlink.h"
#include "smallfs.h"
#include "tempdir.h"
#include "testpaths.h"
#include "tovikconfig/paramdescriptor.h"
#include "tovikconfig/tovikconfig.h"

namespace {

using tovik::test::BuildProgram;
using tovik::test::CaseLeftMs;
using tovik::test::ChildProcess;
using tovik::test::CountOf;
using tovik::test::WaitUntil;

const char kUrl[] = "socket://localhost:43110?caching=false&configid=0";

class StoreRuns {
public:
    explicit StoreRuns(const tovik::test::TempDir& dir) : _dir(dir) {}

    // A store with these options, its lines in a log of their own with
    // their levels; true once it serves (or, with serves false, once it
    // has ended).
    bool Start(ChildProcess& store, const std::vector<std::string>& options, bool serves = true)
    {
        const std::string log = _dir.File("store" + std::to_string(_logs.size() + 1) + ".log");
        const std::string stream = tovik::test::JournalStreamFor(log);
        std::vector<std::string> argv = {BuildProgram("tovik-configstore")};
        argv.insert(argv.end(), options.begin(), options.end());
        if (stream.empty() || !store.Start(argv, log, {{"JOURNAL_STREAM", stream}}))
            return false;
        _logs.push_back(log);
        if (!serves)
            return store.Wait(CaseLeftMs()) == 1;
        return WaitUntil([&] { return store.Output().find("serving config 0") != std::string::npos; }, CaseLeftMs());
    }
    // Every log so far, one after the other.
    std::string Logs() const
    {
        std::string all;
        for (const std::string& log : _logs)
            all += tovik::test::ReadFile(log);
        return all;
    }

private:
    const tovik::test::TempDir& _dir;
    std::vector<std::string> _logs;
};

eParam_t Id(const char* name)
{
    return DescriptorRegistry::GetDescriptorTable(0)->GetDescriptor(std::string(name))->GetParamID();
}

// A peer that sends bytes that are no greeting, and goes.
void SendGarbage()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(43110);
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const char garbage[] = "GET / HTTP/1.0\r\n\r\n";
        ssize_t ignored = ::send(fd, garbage, sizeof garbage - 1, MSG_NOSIGNAL);
        (void)ignored;
        char buffer[64];
        ignored = ::recv(fd, buffer, sizeof buffer, 0);
    }
    ::close(fd);
}

// A file whose address line is damaged: the network settings are not
// taken, the name is.
const char kDamaged[] = "tovik-configstore state 1\n"
                        "eParamID_IPConfig 2\n"
                        "eParamID_IPAddress \"10.0.\x01.5\"\n"
                        "eParamID_SystemName \"studio\"\n"
                        "end\n";

TEST(ConfigStoreLinesTest, EveryLineOfItsTroublesIsOnThePage)
{
    tovik::test::TempDir dir("tovik-docs-store");
    DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(0);
    table->clear();
    tovikconfig::TovikConfig::AddParamDescriptors(table, 1);
    StoreRuns runs(dir);
    ASSERT_EQ(::mkdir(dir.File("parent").c_str(), 0700), 0);
    const std::string state = dir.File("parent/state");
    {
        ChildProcess store;
        ASSERT_TRUE(runs.Start(store, {"--state-dir", state}));
        Config* client = ConfigFactoryImpl::GetInstance()->CreateConfig(kUrl, "");
        ASSERT_NE(client, nullptr);
        EXPECT_FALSE(client->SetIntegerValue(Id("eParamID_IPConfig"), 7));
        EXPECT_FALSE(client->SetStringValue(Id("eParamID_SystemName"), std::string(9000, 'n')));
        EXPECT_TRUE(client->SetStringValue(Id("eParamID_SystemName"), "studio"));
        ConfigFactoryImpl::GetInstance()->ReleaseConfig(client);
        SendGarbage();
        ASSERT_TRUE(
            WaitUntil([&] { return store.Output().find("closing connection") != std::string::npos; }, CaseLeftMs()))
            << store.Output();
        ChildProcess second;
        ASSERT_TRUE(runs.Start(second, {"--port", "0", "--state-dir", state}, false));
        ChildProcess samePort;
        ASSERT_TRUE(runs.Start(samePort, {}, false));
        EXPECT_EQ(store.Stop(SIGTERM, CaseLeftMs()), 0);
    }
    {
        ChildProcess store;
        ASSERT_TRUE(runs.Start(store, {"--state-dir", state}));
        EXPECT_EQ(store.Stop(SIGTERM, CaseLeftMs()), 0);
    }
    std::ofstream(state + "/config0.state", std::ios::binary | std::ios::trunc) << kDamaged;
    for (int day = 1; day <= 6; ++day)
        std::ofstream(state + "/config0.state.bad-2026010" + std::to_string(day) + "-000000") << day;
    {
        ChildProcess store;
        ASSERT_TRUE(runs.Start(store, {"--state-dir", state}));
        Config* client = ConfigFactoryImpl::GetInstance()->CreateConfig(kUrl, "");
        ASSERT_NE(client, nullptr);
        // Moved, a state file in its place: followed, the file kept aside.
        ASSERT_EQ(::rename(state.c_str(), dir.File("parent/moved").c_str()), 0);
        ASSERT_EQ(::mkdir(state.c_str(), 0700), 0);
        std::ofstream(state + "/config0.state") << "tovik-configstore state 1\nend\n";
        EXPECT_TRUE(client->SetStringValue(Id("eParamID_PresetName_1"), "after"));
        // Out of reach: refused, and the stop loses what the folder took.
        ASSERT_EQ(::rename(dir.File("parent").c_str(), dir.File("away").c_str()), 0);
        EXPECT_FALSE(client->SetStringValue(Id("eParamID_PresetName_2"), "refused"));
        ConfigFactoryImpl::GetInstance()->ReleaseConfig(client);
        EXPECT_EQ(store.Stop(SIGTERM, CaseLeftMs()), 0);
        EXPECT_EQ(CountOf(store.Output(), "lost: the next start takes"), 1) << store.Output();
    }
    tovik::test::SmallFileSystem disk;
    std::string why;
    const std::string full = dir.File("full");
    if (disk.Mount(full, 16, &why)) {
        {
            ChildProcess store;
            ASSERT_TRUE(runs.Start(store, {"--state-dir", full}));
            Config* client = ConfigFactoryImpl::GetInstance()->CreateConfig(kUrl, "");
            ASSERT_NE(client, nullptr);
            EXPECT_TRUE(client->SetStringValue(Id("eParamID_SystemName"), "kept"));
            disk.Fill();
            EXPECT_FALSE(client->SetStringValue(Id("eParamID_SystemName"), "refused"));
            disk.Free();
            // Tried again every 5 s.
            EXPECT_TRUE(
                WaitUntil([&] { return store.Output().find("written again") != std::string::npos; }, CaseLeftMs()))
                << store.Output();
            ConfigFactoryImpl::GetInstance()->ReleaseConfig(client);
            EXPECT_EQ(store.Stop(SIGTERM, CaseLeftMs()), 0);
        }
        // A damaged file it cannot replace on the full disk: the values it
        // took are lost at the stop, and the next start says so.
        std::ofstream(full + "/config0.state", std::ios::binary | std::ios::trunc) << kDamaged;
        disk.Fill();
        {
            ChildProcess store;
            ASSERT_TRUE(runs.Start(store, {"--state-dir", full}));
            EXPECT_EQ(store.Stop(SIGTERM, CaseLeftMs()), 0);
        }
        disk.Free();
        {
            ChildProcess store;
            ASSERT_TRUE(runs.Start(store, {"--state-dir", full}));
            EXPECT_EQ(store.Stop(SIGTERM, CaseLeftMs()), 0);
            EXPECT_EQ(CountOf(store.Output(), "could not write values it had acknowledged"), 1) << store.Output();
        }
    } else {
        std::printf("no full disk: %s\n", why.c_str());
    }

    const std::string log = dir.File("met.log");
    std::ofstream(log) << runs.Logs();
    const tovik::test::ProgramResult checked =
        tovik::test::RunProgram({TOVIK_PYTHON, tovik::test::SourceDir() + "/tests/docs/check_docs.py", "--lines-met",
                                 log, tovik::test::SourceDir(), "dist/man/tovik-configstore.pod"},
                                {}, CaseLeftMs());
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err << "\nThe logs:\n" << runs.Logs();
}

} // namespace
