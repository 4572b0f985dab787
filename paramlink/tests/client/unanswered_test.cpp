// Sets and reads that get no value back: a set refused by the store is
// told apart from one whose outcome is unknown (sent, and no answer came)
// and from one never sent; a read that finds no value says why on
// standard error, however its caller takes the result.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "childprocess.h"
#include "manualclock.h"
#include "paramlink/configlink.h"
#include "scriptedstore.h"
#include "serverfixture.h"
#include "store/configtestaccess.h"
#include "values/readresult.h"

using namespace storetest;
using tovik::test::WaitUntil;

namespace {

class UnansweredTest : public ServerFixture {
protected:
    // A client whose store has gone, that knows it.
    Config* awayClient()
    {
        // The scripted store closes the link once it has greeted. The client is only returned
        // after ConfigConnected turns false within 5000 ms; otherwise it is nullptr, which every
        // caller's ASSERT_NE catches.
        Config* c = clientOf(ScriptedStore::Behaviour::CloseAfterGreeting);
        if (c && !WaitUntil([c] { return !ConfigConnected(c); }, 5000))
            return nullptr;
        return c;
    }
};

TEST_F(UnansweredTest, TheCallerTellsARefusalFromAnUnknownOutcome)
{
    // 8193 bytes is the length the store's refusal text names.
    const std::string tooLong(8193, 's');
    const struct {
        const char* name;
        std::function<Config*()> config;
        std::string value;
        // This is what SetStringValue is expected to return. Together with the refusal it tells
        // the four outcomes apart: true with no refusal, false with the store's reason, false with
        // kWriteOutcomeUnknown, and false with no refusal for a set that was never sent.
        bool accepted;
        // Empty, the store's reason (its start), or kWriteOutcomeUnknown.
        std::string refusal;
    } cases[] = {
        {"accepted", [this] { return client(); }, "fine", true, ""},
        {"refused by the store", [this] { return client(); }, tooLong,
         false, "a value of 8193 bytes for parameter eParamID_TestString of config 5 is too long"},
        {"link dropped after the set", [this] { return clientOf(ScriptedStore::Behaviour::CloseAtRequest); },
         "lost", false, kWriteOutcomeUnknown},
        {"no answer within the reply timeout", [this] { return clientOf(ScriptedStore::Behaviour::Silent); },
         "unanswered", false, kWriteOutcomeUnknown},
        {"never sent: the link was away", [this] { return awayClient(); }, "unsent", false, ""},
    };
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config* config = c.config();
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(config->SetStringValue(kStringId, c.value), c.accepted);
        const std::string refusal = LastWriteRefusal(config);
        EXPECT_EQ(refusal.substr(0, c.refusal.size()), c.refusal);
        EXPECT_EQ(refusal.empty(), c.refusal.empty()) << refusal;
    }
    testing::internal::GetCapturedStderr();
    // The unknown-outcome text must say the write may or may not have happened.
    EXPECT_NE(std::string(kWriteOutcomeUnknown).find("may or may not"), std::string::npos);
}

// Every failed read is said on standard error, a few lines a second at
// most for each config, whichever getter was called: the one-argument
// getter answers 0, the others false, as before. Each case's config is a
// new one, whatever others read before it.
TEST_F(UnansweredTest, AFailedReadSaysWhy)
{
    const struct {
        const char* name;
        std::function<Config*()> config;
        eParam_t id;
        bool integer;
        // The expected line is looked for with find, so other lines written around it do not fail
        // the case.
        std::string line;
    } cases[] = {
        {"link away, integer", [this] { return awayClient(); }, kIntId, true,
         "paramlink: config 5 is not connected; eParamID_TestInteger unknown\n"},
        {"link away, string", [this] { return awayClient(); }, kStringId, false,
         "paramlink: config 5 is not connected; eParamID_TestString unknown\n"},
        {"no answer", [this] { return clientOf(ScriptedStore::Behaviour::Silent, false); }, kIntId, true,
         "paramlink: config 5 did not answer; eParamID_TestInteger unknown\n"},
        {"link dropped after the request", [this] { return clientOf(ScriptedStore::Behaviour::CloseAtRequest); },
         kStringId, false, "paramlink: config 5 did not answer; eParamID_TestString unknown\n"},
        {"not in the client's own table, socket", [this] { return client(); }, kUnknownId, true,
         "paramlink: this client's table for config 5 has no such parameter (fill "
         "DescriptorRegistry::GetDescriptorTable(5) before opening the config, e.g. with "
         "TovikConfig::AddParamDescriptors and its model number); parameter 0x0100FFFF unknown\n"},
        {"not in the table, local", [this] { return local(); }, kUnknownId, false,
         "paramlink: config 5 has no such parameter; parameter 0x0100FFFF unknown\n"},
        {"another kind", [this] { return local(); }, kStringId, true,
         "paramlink: config 5 holds another kind of value there; eParamID_TestString unknown\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config* config = c.config();
        ASSERT_NE(config, nullptr);
        // Standard error is captured around this one read only, so each case sees its own line.
        testing::internal::CaptureStderr();
        if (c.integer) {
            // The out argument is set to 17 beforehand; a failed read must leave it untouched.
            int value = 17;
            EXPECT_FALSE(config->GetIntegerValue(c.id, value));
            EXPECT_EQ(value, 17) << "left as it was";
        } else {
            std::string text = "as it was";
            EXPECT_FALSE(config->GetStringValue(c.id, text));
            EXPECT_EQ(text, "as it was");
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.line), std::string::npos) << said;
    }

    // The one-argument getter answers 0, yet still writes the same line.
    Config* away = awayClient();
    ASSERT_NE(away, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(away->GetIntegerValue(kIntId), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("config 5 is not connected; eParamID_TestInteger unknown"), std::string::npos) << said;
}

TEST_F(UnansweredTest, FailedReadsAreCountedNotEachSaid)
{
    Config* mine = local();
    ASSERT_NE(mine, nullptr);
    ManualClock clock;
    // With the manual clock, time moves only on Advance, so all 1000 reads fall in the same
    // second.
    ASSERT_TRUE(paramlink::ConfigTestAccess::SetUnreadClock(mine, clock.Clock()));
    testing::internal::CaptureStderr();
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(mine->GetIntegerValue(kUnknownId), 0);
    // The next second's first line counts those left out.
    clock.Advance(1000);
    EXPECT_EQ(mine->GetIntegerValue(kUnknownId), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    // Of the 1000 reads, the first three are written and 997 are counted. After 1000 ms the next
    // read writes a fourth line that carries the count: 3 + 997 = 1000.
    EXPECT_EQ(said, "paramlink: config 5 has no such parameter; parameter 0x0100FFFF unknown\n"
                    "paramlink: config 5 has no such parameter; parameter 0x0100FFFF unknown\n"
                    "paramlink: config 5 has no such parameter; parameter 0x0100FFFF unknown\n"
                    "paramlink: config 5 has no such parameter; parameter 0x0100FFFF unknown "
                    "(997 more reads failed since the last line)\n");
}

// The count is each config's own: one config's flood of failed reads
// never holds back, nor adds its count to, another's first line.
TEST_F(UnansweredTest, OneConfigsFailedReadsHoldBackNoOther)
{
    Config* busy = local();
    Config* quiet = local();
    // Both configs are local and count their failed reads apart. busy's 100 failed reads must not
    // stop quiet's first line from being written.
    ASSERT_TRUE(busy && quiet);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(busy->GetIntegerValue(kUnknownId), 0);
    int value = 17;
    EXPECT_FALSE(quiet->GetIntegerValue(kStringId, value));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("paramlink: config 5 holds another kind of value there; eParamID_TestString unknown\n"),
              std::string::npos)
        << said;
}

TEST(UnreadLineTest, NamesTheConfigTheReasonAndTheParameter)
{
    using paramlink::ReadResult;
    using paramlink::UnreadLine;
    const struct {
        ReadResult result;
        const char* line;
    } cases[] = {
        {ReadResult::Ok, ""},
        {ReadResult::NotConnected, "config 0 is not connected; eParamID_DeviceCount unknown"},
        {ReadResult::NoAnswer, "config 0 did not answer; eParamID_DeviceCount unknown"},
        {ReadResult::NoSuchParameter, "config 0 has no such parameter; eParamID_DeviceCount unknown"},
        {ReadResult::OtherKind, "config 0 holds another kind of value there; eParamID_DeviceCount unknown"},
        {ReadResult::NotInClientTable,
         "this client's table for config 0 has no such parameter (fill DescriptorRegistry::GetDescriptorTable(0) "
         "before opening the config, e.g. with TovikConfig::AddParamDescriptors and its model number); "
         "eParamID_DeviceCount unknown"},
    };
    // UnreadLine leaves out the "paramlink: " prefix and the newline, and gives "" for
    // ReadResult::Ok.
    for (const auto& c : cases)
        EXPECT_EQ(UnreadLine(0, "eParamID_DeviceCount", c.result), c.line);
    // The config number and the parameter's name are used as given, including a parameter shown by
    // its hex number.
    EXPECT_EQ(UnreadLine(3, "parameter 0x0100FFFF", ReadResult::NotConnected),
              "config 3 is not connected; parameter 0x0100FFFF unknown");
}

} // namespace
