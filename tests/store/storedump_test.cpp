// tovik-storedump against a store in another process: it prints what that
// store holds, never a table of its own.
#include <gtest/gtest.h>

#include <csignal>

#include "casebound.h"
#include "childprocess.h"
#include "paramlink/paramlink.h"
#include "testtable.h"

using namespace storetest;
using tovik::test::BuildProgram;
using tovik::test::CaseLeftMs;
using tovik::test::ChildProcess;
using tovik::test::RunAndCapture;

namespace {

// Builds the query-string URL for the server that SetUp starts on port 43111, with config choosing
// the configid that the client opens.
std::string urlOf(int config)
{
    return "socket://localhost:43111?caching=true&configid=" + std::to_string(config);
}

class StoreDumpTest : public ::testing::Test {
protected:
    // Each case gets its own server process, and waiting for its "ready" line means no client or
    // dump connects before the server has announced itself.
    void SetUp() override
    {
        ASSERT_TRUE(_server.StartPiped({BuildProgram("store_test_server"), "43111"}));
        ASSERT_TRUE(_server.WaitForLine("ready", CaseLeftMs()));
    }
    // In the second case the body has already stopped the server, so Stop is reached twice there.
    void TearDown() override { _server.Stop(SIGTERM, CaseLeftMs()); }

    // Runs the dump tool on url, bounded by the time the case has left, and returns its captured
    // output; status receives the tool's exit status.
    std::string dump(const std::string& url, int& status)
    {
        return RunAndCapture({BuildProgram("tovik-storedump"), url}, CaseLeftMs(), &status);
    }

    ChildProcess _server;
};

TEST_F(StoreDumpTest, PrintsTheServersTableWithItsValues)
{
    // This process's table of config 1 differs; the dump must not care.
    DescriptorRegistry::GetDescriptorTable(1)->clear();
    // Even with this process's table for config 1 emptied, the client still lists four held
    // parameters with names and values, so the list comes from the server.
    Config* c = ConfigFactoryImpl::GetInstance()->CreateConfig(urlOf(1), "");
    ASSERT_NE(c, nullptr);
    std::vector<HeldParam> held;
    ASSERT_TRUE(ListHeldParams(c, held));
    ASSERT_EQ(held.size(), 4u) << "the server's four test parameters";
    EXPECT_EQ(held[0].idName, "eParamID_TestInteger");
    EXPECT_EQ(held[0].kind, ValueKind::Integer);
    EXPECT_EQ(held[0].intValue, kIntDefault);
    // Index 2 is the data parameter, matching its third place in the dump below.
    EXPECT_EQ(held[2].id, kDataId);
    EXPECT_EQ(held[2].kind, ValueKind::Data);
    ConfigFactoryImpl::GetInstance()->ReleaseConfig(c);

    // The table is refilled so that typed sets can be sent; the server keeps the values, and the
    // dump must print them.
    FillTestTable(DescriptorRegistry::GetDescriptorTable(1));
    c = ConfigFactoryImpl::GetInstance()->CreateConfig(urlOf(1), "");
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->SetIntegerValue(kIntId, -3));
    // The length is given explicitly because the bytes begin with a NUL, at which a plain literal
    // would end.
    ASSERT_TRUE(c->SetDataValue(kDataId, std::string("\0\x7f\xff", 3)));
    ConfigFactoryImpl::GetInstance()->ReleaseConfig(c);

    int status = -1;
    // The dump prints one name=value line per held parameter in table order; data is printed as
    // two uppercase hex digits per byte, so the bytes 00, 7F, FF become 007FFF, and the untouched
    // string and enum show their defaults.
    EXPECT_EQ(dump(urlOf(1), status), "eParamID_TestInteger=-3\n"
                                      "eParamID_TestString=abc\n"
                                      "eParamID_TestData=007FFF\n"
                                      "eParamID_TestEnum=1\n");
    EXPECT_EQ(status, 0);
}

TEST_F(StoreDumpTest, EmptyConfigPrintsNothingRefusedConfigFails)
{
    int status = -1;
    // Config 2 holds no parameters, so there is no output, yet the exit status is still success.
    EXPECT_EQ(dump(urlOf(2), status), "") << "a converter config with no converter";
    EXPECT_EQ(status, 0);

    // The server refuses a config outside its range, and the tool passes the server's reason on in
    // its output with a non-zero status.
    const std::string refused = dump(urlOf(99), status);
    EXPECT_NE(status, 0);
    EXPECT_NE(refused.find("refused the connection to config 99: no config 99 here (configs 0 to 10)"),
              std::string::npos)
        << refused;

    // Once the server is stopped, opening fails and the tool reports that it cannot open.
    _server.Stop(SIGTERM, CaseLeftMs());
    const std::string unreachable = dump(urlOf(1), status);
    EXPECT_NE(status, 0);
    EXPECT_NE(unreachable.find("storedump: cannot open"), std::string::npos) << unreachable;

    // An unknown option is a usage error with exit status 2, and the message points to --help.
    EXPECT_NE(dump("--model", status).find("--help"), std::string::npos);
    EXPECT_EQ(status, 2);
}

} // namespace
