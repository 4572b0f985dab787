// A slot's converter swapped for one of another model while clients watch
// its config: a Hestra in slot 1 unplugged and a Pendro plugged on the same
// link, then the other way round. No client of the library reads the
// values of the converter that left afterwards, cached or not: the store
// no longer holds them. A client that fills its table for the new model
// reads the new converter's; knobctl's shell and the panel client follow
// the slot to the new model by themselves.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "casebound.h"
#include "childprocess.h"
#include "paramlink/paramlink.h"
#include "portvanerig.h"
#include "terminalsession.h"
#include "tovikconfig/paramdescriptor.h"
#include "tovikconfig/tovikconfig.h"

namespace {

using tovik::test::BuildProgram;
using tovik::test::CaseLeftMs;
using tovik::test::ChildProcess;
using tovik::test::CountOf;
using tovik::test::PortvaneRig;
using tovik::test::StoreValues;
using tovik::test::TerminalSession;
using tovik::test::WaitUntil;

const char kConfig1[] = "socket://localhost:43111?caching=true&configid=1";

struct Model {
    int type;
    int number;
    const char* name;
    const char* moduleName;
};
const Model kHestra{5, 6, "Hestra", "HESTRA"};
const Model kPendro{18, 19, "Pendro", "PENDRO"};

// This process's table for config 1, filled for the model.
void FillTable(const Model& model)
{
    DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(1);
    table->clear();
    tovikconfig::TovikConfig::AddParamDescriptors(table, tovikconfig::ViveRode_t(model.number));
}

eParam_t IdOf(Config* config, const char* idName)
{
    ParamDescriptor* descriptor = config->GetParamDescriptor(std::string(idName));
    return descriptor ? descriptor->GetParamID() : eParamID_None;
}

struct Released {
    void operator()(Config* config) const { ConfigFactoryImpl::GetInstance()->ReleaseConfig(config); }
};
using OpenConfig = std::unique_ptr<Config, Released>;

struct Quiet : ConfigEventListener {};

class ModelSwapTest : public ::testing::Test {
protected:
    // The converter on link "a" unplugged, once Portvane has let it go, and
    // one of the model plugged in its place; back once the store answers
    // another client with the new converter's name: what the store sent
    // the clients that read before that answer has reached them.
    // The converter in slot 1 unplugged, whileEmpty run once Portvane let it
    // go, then a converter of model to plugged in its place.
    void Swap(const Model& to, const std::function<void()>& whileEmpty)
    {
        const int left = CountOf(_rig.DaemonLog(), "\"Rozo 0 (configid 1) left\"");
        _rig.Unplug("a");
        ASSERT_TRUE(
            WaitUntil([&] { return CountOf(_rig.DaemonLog(), "\"Rozo 0 (configid 1) left\"") > left; }, CaseLeftMs()))
            << _rig.DaemonLog();
        ASSERT_NO_FATAL_FAILURE(whileEmpty());
        ASSERT_TRUE(_rig.Plug("a", to.type));
        ASSERT_TRUE(
            WaitUntil([&] { return StoreValues({kConfig1})["eParamID_ModuleName"] == to.moduleName; }, CaseLeftMs()))
            << _rig.DaemonLog();
    }

    PortvaneRig _rig{"tovik-modelswap"};
};

TEST_F(ModelSwapTest, NoClientReadsTheConverterThatLeftAndEachFollowsTheNewModel)
{
    ASSERT_TRUE(_rig.StartStore());
    ASSERT_TRUE(_rig.Plug("a", kHestra.type));
    ASSERT_TRUE(_rig.StartDaemon());
    ASSERT_TRUE(_rig.WaitForDeviceCount(1, CaseLeftMs())) << _rig.DaemonLog();

    // Two caching clients of this process: one read as it is used, one
    // whose link a listener keeps read.
    FillTable(kHestra);
    OpenConfig unwatched(ConfigFactoryImpl::GetInstance()->CreateConfig(kConfig1, ""));
    OpenConfig watched(ConfigFactoryImpl::GetInstance()->CreateConfig(kConfig1, ""));
    ASSERT_TRUE(unwatched && watched);
    Quiet listener;
    ASSERT_TRUE(watched->AddEventListener(&listener));
    // knobctl's shell watching the module name, and the panel client
    // following it.
    TerminalSession shell;
    ASSERT_TRUE(shell.Start({BuildProgram("knobctl"), "--config", "1"},
                            {{"HOME", _rig.Dir().Path()}, {"TERM", "dumb"}, {"INPUTRC", "/dev/null"}}));
    ASSERT_TRUE(shell.WaitFor("config 1 (Hestra)# ", CaseLeftMs())) << shell.Output();
    shell.Send("watch ModuleName\r");
    ChildProcess panel;
    ASSERT_TRUE(panel.StartPiped({BuildProgram("panelclient"), "1", "eParamID_ModuleName"}));
    ASSERT_TRUE(panel.WaitForLine("eParamID_ModuleName = HESTRA", CaseLeftMs()));

    const struct {
        Model from, to;
        // A parameter knobctl watches that the new model lacks, or null.
        const char* dropped;
    } swaps[] = {{kHestra, kPendro, nullptr}, {kPendro, kHestra, "eParamID_CfgOutRotation"}};
    for (const auto& swap : swaps) {
        SCOPED_TRACE(std::string(swap.from.name) + " to " + swap.to.name);
        const eParam_t nameId = IdOf(unwatched.get(), "eParamID_ModuleName");
        const eParam_t xId = IdOf(unwatched.get(), "eParamID_CfgInX");
        ASSERT_TRUE(nameId != eParamID_None && xId != eParamID_None);
        for (Config* c : {unwatched.get(), watched.get()}) {
            std::string name;
            int x = 0;
            ASSERT_TRUE(c->GetStringValue(nameId, name));
            EXPECT_EQ(name, swap.from.moduleName);
            ASSERT_TRUE(c->GetIntegerValue(xId, x));
        }
        if (swap.dropped)
            shell.Send(std::string("watch ") + swap.dropped + "\r");
        shell.Send("get ModuleName\r");
        ASSERT_TRUE(shell.WaitFor(std::string("eParamID_ModuleName == \"") + swap.from.moduleName + "\"", CaseLeftMs()))
            << shell.Output();

        // The slot stays empty until the shell has said so: it reports the
        // state it finds when it looks, and a moment it never saw is not one.
        ASSERT_NO_FATAL_FAILURE(Swap(swap.to, [&] {
            ASSERT_TRUE(
                shell.WaitFor("config 1: the slot is empty; its last converter's parameters stay", CaseLeftMs()))
                << shell.Output();
        }));

        for (Config* c : {unwatched.get(), watched.get()}) {
            testing::internal::CaptureStderr();
            std::string name = "unread";
            int x = -1;
            EXPECT_FALSE(c->GetStringValue(nameId, name));
            EXPECT_FALSE(c->GetIntegerValue(xId, x));
            EXPECT_EQ(name, "unread");
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_NE(said.find("config 1 has no such parameter; eParamID_ModuleName unknown"), std::string::npos)
                << said;
            std::vector<HeldParam> held;
            ASSERT_TRUE(ListHeldParams(c, held));
            bool listed = false;
            for (const HeldParam& p : held)
                listed = listed || (p.idName == "eParamID_ModuleName" && p.bytes == swap.to.moduleName);
            EXPECT_TRUE(listed) << "the store holds the new converter's name";
        }
        // Filled for the new model, the same configs read the new converter.
        FillTable(swap.to);
        for (Config* c : {unwatched.get(), watched.get()}) {
            std::string name;
            EXPECT_TRUE(c->GetStringValue(IdOf(c, "eParamID_ModuleName"), name));
            EXPECT_EQ(name, swap.to.moduleName);
        }

        const std::string mark = shell.Output();
        ASSERT_TRUE(shell.WaitFor(std::string("config 1: the slot now holds ") + swap.to.name + " (model " +
                                      std::to_string(swap.to.number) + "); parameters reloaded",
                                  CaseLeftMs()))
            << shell.Output();
        if (swap.dropped) {
            ASSERT_TRUE(shell.WaitFor(std::string("no longer watching ") + swap.dropped +
                                          ": config 1 has no such parameter now",
                                      CaseLeftMs()))
                << shell.Output();
        }
        ASSERT_TRUE(shell.WaitFor(std::string("config 1 (") + swap.to.name + ")# ", CaseLeftMs())) << shell.Output();
        shell.Send("get ModuleName\r");
        ASSERT_TRUE(shell.WaitFor(std::string("eParamID_ModuleName == \"") + swap.to.moduleName + "\"", CaseLeftMs()))
            << shell.Output();
        shell.Send("watches\r");
        ASSERT_TRUE(shell.WaitFor("watching eParamID_ModuleName", CaseLeftMs())) << shell.Output();
        const std::string since = shell.Output().substr(mark.size());
        EXPECT_EQ(since.find(std::string("\"") + swap.from.moduleName + "\""), std::string::npos) << since;

        ASSERT_TRUE(panel.WaitForLine(std::string("slot 1: ") + swap.to.name, CaseLeftMs()));
        ASSERT_TRUE(panel.WaitForLine(std::string("eParamID_ModuleName = ") + swap.to.moduleName, CaseLeftMs()));
    }
    shell.Send("exit\r");
    EXPECT_EQ(shell.Wait(CaseLeftMs()), 0) << shell.Output();
}

} // namespace
