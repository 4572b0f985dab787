// The box's config-0 store program on its fixed port.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>

#include "casebound.h"
#include "childprocess.h"
#include "eventrecorder.h"
#include "paramlink/paramlink.h"
#include "procstatus.h"
#include "rawpeer.h"
#include "tempdir.h"
#include "tovikconfig/paramdescriptor.h"
#include "tovikconfig/tovikconfig.h"

using namespace storetest;
using tovik::test::BuildProgram;
using tovik::test::CaseLeftMs;
using tovik::test::ChildProcess;
using tovik::test::CountOf;
using tovik::test::ProgramResult;
using tovik::test::RunAndCapture;
using tovik::test::RunProgram;

namespace {

const char* const kDaemonUrl = "socket://127.0.0.1:43110/caching=true&configid=0";
const char* const kClientUrl = "socket://localhost:43110?caching=true&configid=0";

// A value the parameter holds other than its default.
std::int32_t AnotherHeldValue(const DescriptorKindInfo& info)
{
    const HeldIntegers& held = info.held;
    if (held.rule == HeldIntegers::Rule::Items)
        for (std::uint32_t item : *held.items)
            if (std::int32_t(item) != info.integerDefault)
                return std::int32_t(item);
    if (held.rule == HeldIntegers::Rule::Range)
        return std::int32_t(std::uint32_t(info.integerDefault) == held.min ? held.min + 1 : held.min);
    return info.integerDefault + 1;
}

class ConfigStoreProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(0);
        table->clear();
        tovikconfig::TovikConfig::AddParamDescriptors(table, 1);
        ASSERT_TRUE(_store.StartPiped({BuildProgram("tovik-configstore")}));
        ASSERT_TRUE(_store.WaitForLine("configstore: serving config 0 on port 43110", CaseLeftMs()));
    }
    void TearDown() override
    {
        for (Config* c : _open)
            ConfigFactoryImpl::GetInstance()->ReleaseConfig(c);
        _store.Stop(SIGTERM, CaseLeftMs());
    }
    Config* open(const char* url)
    {
        Config* c = ConfigFactoryImpl::GetInstance()->CreateConfig(url, "");
        if (c)
            _open.push_back(c);
        return c;
    }

    ChildProcess _store;
    std::vector<Config*> _open;
    RecorderPool _recorders;
};

TEST_F(ConfigStoreProgramTest, ServesWhateverTheBoxTableHolds)
{
    Config* daemonSide = open(kDaemonUrl);
    Config* clientSide = open(kClientUrl);
    ASSERT_TRUE(daemonSide && clientSide);
    DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(0);
    EventRecorder& events = _recorders.New();
    ASSERT_TRUE(clientSide->AddEventListener(&events));

    size_t changed = 0;
    for (eParam_t id : daemonSide->GetParamIDList()) {
        DescriptorKindInfo info;
        ASSERT_TRUE(table->LookupHeld(id, info));
        if (info.kind == ValueKind::Integer) {
            EXPECT_EQ(clientSide->GetIntegerValue(id), info.integerDefault) << std::hex << id;
            // Read-only status parameters are written this way too.
            ASSERT_TRUE(daemonSide->SetIntegerValue(id, AnotherHeldValue(info))) << std::hex << id;
        } else {
            std::string value;
            EXPECT_TRUE(info.kind == ValueKind::Data ? clientSide->GetDataValue(id, value)
                                                     : clientSide->GetStringValue(id, value));
            EXPECT_EQ(value, info.stringDefault) << std::hex << id;
            ASSERT_TRUE(info.kind == ValueKind::Data ? daemonSide->SetDataValue(id, value + "!")
                                                     : daemonSide->SetStringValue(id, value + "!"));
        }
        ++changed;
    }
    ASSERT_TRUE(events.WaitFor(changed, CaseLeftMs()));
    EXPECT_EQ(events.Events().size(), changed);
    EXPECT_FALSE(daemonSide->SetIntegerValue(eParam_t(0x7fff0001), 1)) << "not in the box table";
}

TEST_F(ConfigStoreProgramTest, DumpShowsTheWholeBoxTable)
{
    Config* daemonSide = open(kDaemonUrl);
    ASSERT_NE(daemonSide, nullptr);
    ASSERT_TRUE(daemonSide->SetIntegerValue(DescriptorRegistry::GetDescriptorTable(0)
                                                ->GetDescriptor(std::string("eParamID_DeviceCount"))
                                                ->GetParamID(),
                                            2));
    int status = -1;
    const std::string out = RunAndCapture({BuildProgram("tovik-storedump")}, CaseLeftMs(), &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(size_t(CountOf(out, "\n")), DescriptorRegistry::GetDescriptorTable(0)->size());
    EXPECT_NE(out.find("\neParamID_DeviceCount=2\n"), std::string::npos) << out;
}

// A value longer than its parameter allows, an enumeration's value that
// is none of its items and an integer outside its range are refused by
// the store and change nothing; knobctl gives its usual failure with the
// store's reason. What the table holds is taken.
TEST_F(ConfigStoreProgramTest, ValuesTheTableCannotHoldAreRefusedAndKnobctlSaysWhy)
{
    const ChildProcess::Environment env = {{"HOME", testing::TempDir()}, {"TERM", "dumb"}};
    const struct {
        const char* name;
        std::string value;
        int status;
        const char* reason; // null: taken
    } sets[] = {
        {"eParamID_SystemName", std::string(9000, 'n'), 3,
         "a value of 9000 bytes for parameter eParamID_SystemName of config 0 is too long (at most 8192)"},
        {"eParamID_SystemName", "box b", 0, nullptr},
        {"eParamID_IPConfig", "7", 2, "7 is not a value of parameter eParamID_IPConfig of config 0 (it holds 1, 2)"},
        {"eParamID_IPConfig", "-5", 2, "-5 is not a value of parameter eParamID_IPConfig of config 0 (it holds 1, 2)"},
        {"eParamID_IPConfig", "0", 2, "0 is not a value of parameter eParamID_IPConfig of config 0 (it holds 1, 2)"},
        {"eParamID_IPConfig", "2", 0, nullptr},
        {"eParamID_SSDP_Enable_Host", "0x10", 2,
         "16 is not a value of parameter eParamID_SSDP_Enable_Host of config 0 (it holds 0, 1)"},
        {"eParamID_DeviceCount", "5", 2,
         "5 is not a value of parameter eParamID_DeviceCount of config 0 (it holds 0 to 4)"},
        {"eParamID_RegisterSave", "11", 2,
         "11 is not a value of parameter eParamID_RegisterSave of config 0 (it holds 1 to 10)"},
        {"eParamID_RegisterRecall", "11", 0, nullptr}, // marked do_not_validate: taken past its range
        {"eParamID_RegisterLoad", "0", 0, nullptr}, // its default, below its range
        {"eParamID_Device_3_Type", "1", 2,
         "1 is not a value of parameter eParamID_Device_3_Type of config 0 (it holds 0, 2 to 23)"},
        {"eParamID_UploadRequest", "-1", 0, nullptr}, // a trigger takes any value
    };
    DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(0);
    // Uncaching: each read asks the store.
    Config* c = open("socket://localhost:43110?caching=false&configid=0");
    ASSERT_NE(c, nullptr);
    for (const auto& set : sets) {
        SCOPED_TRACE(std::string(set.name) + " " + set.value.substr(0, 20));
        ParamDescriptor* d = table->GetDescriptor(std::string(set.name));
        ASSERT_NE(d, nullptr);
        const bool text = d->GetParamType() == eCParam_StringValue;
        std::string before;
        const int beforeInt = text ? 0 : c->GetIntegerValue(d->GetParamID());
        if (text) {
            ASSERT_TRUE(c->GetStringValue(d->GetParamID(), before));
        }

        const ProgramResult r = RunProgram({BuildProgram("knobctl"), "-set", set.name, set.value}, env, CaseLeftMs());
        EXPECT_EQ(r.status, set.status) << r.err;
        EXPECT_EQ(r.out, set.reason ? "false\n" : "true\n");
        EXPECT_EQ(r.err, set.reason ? std::string("Set failed\n") + set.reason + "\n" : std::string());
        if (text) {
            std::string now;
            EXPECT_TRUE(c->GetStringValue(d->GetParamID(), now));
            EXPECT_EQ(now, set.reason ? before : set.value);
        } else {
            EXPECT_EQ(c->GetIntegerValue(d->GetParamID()),
                      set.reason ? beforeInt : std::int32_t(std::stoll(set.value, nullptr, 0)));
        }
    }
}

// Clients that take nothing of what they are sent, beside a writer of
// large values, swell the store by a hundred MB or so; once they have
// gone, it gives that memory back (kept, it would hold some 70 MB).
TEST_F(ConfigStoreProgramTest, MemoryGoesBackOnceHostileClientsLeave)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
#endif
    // As in a store that has run a while: the C library's threshold for
    // mapping blocks apart has grown past the clients' queues, so they lie
    // in its heap.
    ASSERT_EQ(_store.Stop(SIGTERM, CaseLeftMs()), 0);
    tovik::test::TempDir dir("configstore-memory");
    ChildProcess store;
    ASSERT_TRUE(store.Start({BuildProgram("tovik-configstore")}, dir.File("store.log"),
                            {{"GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=4194304"}}));
    ASSERT_TRUE(tovik::test::WaitUntil([&] { return store.Output().find("serving config 0") != std::string::npos; },
                                       CaseLeftMs()));
    const pid_t pid = store.Pid();
    Config* writer = open(kDaemonUrl);
    ASSERT_NE(writer, nullptr);
    const eParam_t name =
        DescriptorRegistry::GetDescriptorTable(0)->GetDescriptor(std::string("eParamID_SystemName"))->GetParamID();
    ASSERT_TRUE(writer->SetStringValue(name, "idle"));
    tovik::test::WaitUntilIdle(pid, 300, CaseLeftMs());
    const long idle = tovik::test::StatusKiB(pid, "VmRSS");
    ASSERT_GT(idle, 0);

    long swollen = 0;
    // A client that comes once the deaf ones' queues are full, and stays:
    // what the store allocates for it lies above their queues in its heap.
    std::unique_ptr<RawPeer> late;
    {
        std::vector<std::unique_ptr<RawPeer>> deaf;
        std::string hello;
        paramlink::wire::AppendHello(hello, 0);
        for (int i = 0; i < 100; ++i) {
            deaf.emplace_back(new RawPeer(43110, 4096));
            paramlink::wire::Message welcome;
            ASSERT_TRUE(deaf.back()->Send(hello) && deaf.back()->Read(welcome, CaseLeftMs())) << i;
        }
        std::string value(8192, 'v');
        // Far more than the kernel takes for them: each queue grows to its
        // limit (1 MiB) and then holds the latest value.
        for (int i = 0; i < 1500; ++i) {
            value[0] = char('a' + i % 26);
            value[1] = char('a' + i / 26 % 26);
            value[2] = char('a' + i / 676);
            // A loaded machine may answer a set after the library's reply
            // time: the value is then sent again, never counted as refused.
            bool set = false;
            for (int attempt = 0; attempt < 20 && !set; ++attempt) {
                set = writer->SetStringValue(name, value);
                if (!set) {
                    ASSERT_EQ(LastWriteRefusal(writer), kWriteOutcomeUnknown) << i;
                }
            }
            ASSERT_TRUE(set) << i;
        }
        // Connected only now, so the flood, however long it takes, never
        // counts against its greeting's deadline.
        late.reset(new RawPeer(43110));
        paramlink::wire::Message welcome;
        ASSERT_TRUE(late->Send(hello) && late->Read(welcome, CaseLeftMs()));
        swollen = tovik::test::StatusKiB(pid, "VmRSS");
        ASSERT_GT(swollen, idle + 40 * 1024) << "the deaf clients' queues, idle at " << idle << " kB";
    }
    long now = 0;
    EXPECT_TRUE(tovik::test::WaitUntil(
        [&] {
            now = tovik::test::StatusKiB(pid, "VmRSS");
            return now <= idle + 8 * 1024;
        },
        CaseLeftMs()))
        << "idle " << idle << " kB, with the deaf clients " << swollen << " kB, after them " << now << " kB";
}

TEST_F(ConfigStoreProgramTest, SecondStoreOnTheSamePortFails)
{
    ChildProcess second;
    ASSERT_TRUE(second.StartPiped({BuildProgram("tovik-configstore"), "--port", "43110"}));
    // It ends by itself, however long a loaded machine takes to start it,
    // and never says it serves.
    EXPECT_FALSE(second.WaitForLine("serving", CaseLeftMs()));
    EXPECT_EQ(second.Wait(CaseLeftMs()), 1);
}

TEST_F(ConfigStoreProgramTest, StopsCleanlyOnSignalAndThenRefusesClients)
{
    ASSERT_NE(open(kDaemonUrl), nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(_store.Stop(SIGTERM, CaseLeftMs()), 0);
    EXPECT_EQ(ConfigFactoryImpl::GetInstance()->CreateConfig(kDaemonUrl, ""), nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("cannot connect"), std::string::npos) << said;
}

TEST(ConfigStoreArgumentsTest, BadArgumentsAreRefused)
{
    for (std::vector<std::string> args : {std::vector<std::string>{"--port", "70000"},
                                          std::vector<std::string>{"--port", "x"},
                                          std::vector<std::string>{"--bogus"},
                                          std::vector<std::string>{"--listen", "localhost"},
                                          std::vector<std::string>{"--listen", "300.1.1.1"},
                                          std::vector<std::string>{"--listen="},
                                          std::vector<std::string>{"-l", "[::1]"},
                                          std::vector<std::string>{"--listen"}}) {
        ChildProcess store;
        args.insert(args.begin(), BuildProgram("tovik-configstore"));
        ASSERT_TRUE(store.StartPiped(args));
        // It ends by itself, however long a loaded machine takes to start it.
        EXPECT_EQ(store.Wait(CaseLeftMs()), 2);
        EXPECT_FALSE(store.WaitForLine("serving", 100));
    }
}

TEST(ConfigStoreArgumentsTest, BadListenAddressIsNamed)
{
    const ProgramResult bad =
        RunProgram({BuildProgram("tovik-configstore"), "--listen", "box.local"}, {}, CaseLeftMs());
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err.rfind("tovik-configstore: bad listen address 'box.local' (a numeric IPv4 or IPv6 address)\n", 0),
              0u)
        << bad.err;
}

// Listening on one address: clients through it are served, clients through
// another address of the box are not.
TEST(ConfigStoreListenTest, ServesOnTheOneAddressOnly)
{
    DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(0);
    table->clear();
    tovikconfig::TovikConfig::AddParamDescriptors(table, 1);
    ChildProcess store;
    ASSERT_TRUE(store.StartPiped({BuildProgram("tovik-configstore"), "--listen=127.0.0.1"}));
    ASSERT_TRUE(store.WaitForLine("configstore: serving config 0 on port 43110", CaseLeftMs()));
    testing::internal::CaptureStderr();
    Config* through = ConfigFactoryImpl::GetInstance()->CreateConfig(kDaemonUrl, "");
    Config* other =
        ConfigFactoryImpl::GetInstance()->CreateConfig("socket://127.0.0.2:43110/caching=true&configid=0", "");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(through, nullptr);
    EXPECT_EQ(other, nullptr) << said;
    if (through)
        ConfigFactoryImpl::GetInstance()->ReleaseConfig(through);
    if (other)
        ConfigFactoryImpl::GetInstance()->ReleaseConfig(other);
    EXPECT_EQ(store.Stop(SIGTERM, CaseLeftMs()), 0);
}

} // namespace
