// The recipes the pages give a script writer, run as written. knobctl(1)'s
// SCRIPTING recipes are taken from the page itself, their commands (or
// names and values) and configs changed row by row: the shell's, run in
// every state of a converter's slot (whatever the state, a set that did
// not take is caught with its reason, and one that took is not; a get and
// a watch are run alike); the one that reads a value back once Portvane
// has handled it (on a converter answering at once, and on one answering
// every command 400 ms late), which catches a value the converter does not
// hold too; the one-shot's; and both on a box whose state folder fills.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "casebound.h"
#include "childprocess.h"
#include "configbacking.h"
#include "configserver.h"
#include "paramlink/config.h"
#include "paramlink/configfactory.h"
#include "paramlink/descriptortable.h"
#include "portvanerig.h"
#include "smallfs.h"
#include "tempdir.h"
#include "testpaths.h"
#include "tovikconfig/boxparamids.h"
#include "tovikconfig/tovikconfig.h"

namespace {

using tovik::test::BuildProgram;
using tovik::test::CaseLeftMs;
using tovik::test::ChildProcess;
using tovik::test::CountOf;
using tovik::test::PortvaneRig;
using tovik::test::ReadFile;
using tovik::test::SourceDir;
using tovik::test::WaitUntil;

const int kHestraType = 5;
const int kHestraModel = 6;

// What the page's recipe feeds its shell, and the config it opens.
const char kPageCommand[] = "printf 'set CfgInMode 1\\n'";
const char kPageConfig[] = "--config 1";

// Lines of the page's SCRIPTING section: from the first that holds first
// to the next that ends it (holds last; with whole, is last but for the
// page's indent).
std::string PageLines(const std::string& first, const std::string& last, bool whole)
{
    std::istringstream page(ReadFile(SourceDir() + "/dist/man/knobctl.pod"));
    std::string line, recipe;
    bool scripting = false;
    while (std::getline(page, line)) {
        if (line.rfind("=head1", 0) == 0)
            scripting = line == "=head1 SCRIPTING";
        if (!scripting)
            continue;
        if (recipe.empty() && line.find(first) == std::string::npos)
            continue;
        recipe += line + "\n";
        if (whole ? line == "    " + last : line.find(last) != std::string::npos)
            return recipe;
    }
    return std::string();
}

// The page's recipe: from the line that runs the shell to the one that
// tells a refusal.
std::string PageRecipe() { return PageLines(kPageCommand, "esac", false); }

// Replaces every text in script; empty when there is none.
std::string Replaced(std::string script, const std::string& text, const std::string& by)
{
    size_t at = script.find(text);
    if (at == std::string::npos)
        return std::string();
    for (; at != std::string::npos; at = script.find(text, at + by.size()))
        script.replace(at, text.size(), by);
    return script;
}

// The page's recipe that tells whether the converter holds a value, with
// the row's name, value ($NAME, $VALUE) and config ($SLOT).
const char kHoldLine[] = "name=CfgInX value=5000";
std::string HoldScript()
{
    const std::string recipe = PageLines(kHoldLine, "esac", true);
    if (recipe.find("sleep") == std::string::npos)
        return std::string();
    return Replaced(Replaced(recipe, kHoldLine, "name=$NAME value=$VALUE"), "--config 1", "--config \"$SLOT\"");
}

// The page's one-shot recipe, with the row's name and value, run in $DIR
// (it leaves a file there).
const char kOneShotLine[] = "knobctl -set eParamID_SystemName \"studio box\"";
std::string OneShotScript()
{
    const std::string recipe = Replaced(PageLines(kOneShotLine, "fi", true), "eParamID_SystemName \"studio box\"",
                                        "\"$NAME\" \"$VALUE\"");
    return recipe.empty() ? recipe : "cd \"$DIR\"\n" + recipe;
}

// The recipe with the rows' command (from $COMMAND, once the file $GATE is
// there when it is set) and config ($SLOT) in place of the page's.
std::string RowScript(std::string recipe)
{
    const size_t command = recipe.find(kPageCommand);
    const size_t config = recipe.find(kPageConfig);
    if (command == std::string::npos || config == std::string::npos || recipe.find("case $out in") == std::string::npos)
        return std::string();
    recipe.replace(config, sizeof kPageConfig - 1, "--config \"$SLOT\"");
    recipe.replace(recipe.find(kPageCommand), sizeof kPageCommand - 1, "feed");
    return "feed() {\n"
           "    if [ -n \"$GATE\" ]; then while [ ! -e \"$GATE\" ]; do sleep 0.05; done; fi\n"
           "    printf '%s\\n' \"$COMMAND\"\n"
           "}\n" +
           recipe;
}

// Whether the process waits in a call on its standard input alone: a read
// of descriptor 0 on the pipe, or a poll or select of descriptor 0 only
// (the first argument 1), as readline waits for a line.
bool WaitsOnStandardInput(pid_t pid)
{
    const std::string where = ReadFile("/proc/" + std::to_string(pid) + "/wchan");
    std::istringstream call(ReadFile("/proc/" + std::to_string(pid) + "/syscall"));
    std::string number, first;
    call >> number >> first;
    const bool onInput = where.find("pipe") != std::string::npos && first == "0x0";
    const bool polling =
        (where.find("poll") != std::string::npos || where.find("select") != std::string::npos) && first == "0x1";
    return onInput || polling;
}

// Whether a knobctl below the process root waits for a command on its
// standard input (a pipe): it has opened its configs and filled its table.
bool ShellWaitsForCommands(pid_t root)
{
    std::map<pid_t, pid_t> parents;
    std::vector<pid_t> shells;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return false;
    while (const dirent* entry = ::readdir(proc)) {
        const pid_t pid = pid_t(std::atoi(entry->d_name));
        if (pid <= 0)
            continue;
        // "pid (comm) state ppid ...": the name may hold blanks.
        const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
        const size_t open = stat.find('(');
        const size_t close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        parents[pid] = parent;
        if (stat.substr(open + 1, close - open - 1) == "knobctl")
            shells.push_back(pid);
    }
    ::closedir(proc);
    for (pid_t shell : shells) {
        pid_t up = shell;
        while (up > 1 && up != root)
            up = parents.count(up) ? parents[up] : 0;
        if (up == root && WaitsOnStandardInput(shell))
            return true;
    }
    return false;
}

// A recipe's environment: the built programs first on its PATH, a dumb
// terminal, and more.
ChildProcess::Environment RecipeEnvironment(ChildProcess::Environment more)
{
    const char* path = std::getenv("PATH");
    more.push_back({"PATH", BuildProgram("") + ":" + (path ? path : "/usr/bin:/bin")});
    more.push_back({"TERM", "dumb"});
    return more;
}

// One row: the shell's command, the config, and what the recipe says.
struct Row {
    const char* state;
    std::string command;
    int slot;
    bool caught;
    // Each is in the recipe's output; for a row not caught, it is empty.
    std::vector<std::string> said;
};

class RecipeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _script = RowScript(PageRecipe());
        ASSERT_FALSE(_script.empty()) << "knobctl(1)'s SCRIPTING holds no recipe with " << kPageCommand;
    }

    ChildProcess::Environment Environment(const Row& row, const std::string& gate) const
    {
        return RecipeEnvironment({{"SLOT", std::to_string(row.slot)}, {"COMMAND", row.command}, {"GATE", gate}});
    }

    // Runs the row's recipe; with between, its shell opens first, then
    // between runs, then the command goes. What the recipe printed.
    std::string Check(const Row& row, const std::string& dir, const std::function<void()>& between = nullptr)
    {
        std::string out;
        CheckInto(row, dir, between, out);
        return out;
    }

    void CheckInto(const Row& row, const std::string& dir, const std::function<void()>& between, std::string& out)
    {
        SCOPED_TRACE(std::string(row.state) + ": " + row.command + " on config " + std::to_string(row.slot));
        const std::string gate = between ? dir + "/gate" : std::string();
        ::unlink(gate.c_str());
        // However the check ends, the commands go and the recipe ends.
        struct Gate {
            std::string path;
            ~Gate()
            {
                if (!path.empty())
                    std::ofstream(path).flush();
            }
        } opens{gate};
        ChildProcess recipe;
        ASSERT_TRUE(recipe.Start({"/bin/sh", "-c", _script}, dir + "/recipe.out", Environment(row, gate)));
        if (between) {
            ASSERT_TRUE(WaitUntil([&] { return ShellWaitsForCommands(recipe.Pid()); }, CaseLeftMs()))
                << "the shell opened";
            between();
            std::ofstream(gate).flush();
        }
        EXPECT_EQ(recipe.Wait(CaseLeftMs()), 0);
        out = recipe.Output();
        EXPECT_EQ(out.rfind("refused: ", 0) == 0, row.caught) << out;
        if (!row.caught) {
            EXPECT_EQ(out, "");
        }
        for (const std::string& text : row.said)
            EXPECT_NE(out.find(text), std::string::npos) << "'" << text << "' in:\n" << out;
    }

    std::string _script;
};

// The store, a simulated Hestra and Portvane, the Hestra in slot 1.
void StartWithAHestra(PortvaneRig& rig, const std::vector<std::string>& simArgs = {})
{
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("ttyA", kHestraType, simArgs));
    ASSERT_TRUE(rig.StartDaemon());
    ASSERT_TRUE(rig.WaitForDeviceCount(1, CaseLeftMs())) << rig.DaemonLog();
}

// The rows × set, get and watch, against Portvane and a simulated Hestra in
// slot 1; slot 3 stays empty.
TEST_F(RecipeTest, EveryStateOfTheSlotThroughPortvane)
{
    PortvaneRig rig("tovik-recipe");
    ASSERT_NO_FATAL_FAILURE(StartWithAHestra(rig));
    const std::string dir = rig.Dir().Path();
    const std::string notAValue =
        "99 is not a value of parameter eParamID_CfgInMode of config 1 (it holds 0, 1, 3 to 7, 9 to 14, -8, -2)";

    const std::vector<Row> rows = {
        {"occupied", "set CfgInMode 1", 1, false, {}},
        {"occupied", "get CfgInMode", 1, false, {}},
        {"occupied", "watch CfgInMode", 1, false, {}},
        {"a value outside the items", "set CfgInMode 99", 1, true, {"set failed", notAValue}},
        {"a value outside the items", "set CfgInMode 2", 1, true, {"set failed", "2 is not a value of"}},
        // Sent only when the whole text is one number, read as the one-shot reads it.
        {"a hexadecimal value", "set GenHDelay 0x20", 1, false, {}},
        {"no whole number", "set GenHDelay 12abc", 1, true, {"set failed", "set: invalid value 12abc: not a number"}},
        {"no whole number", "set GenHDelay 1e3", 1, true, {"set failed", "set: invalid value 1e3: not a number"}},
        {"no whole number", "set GenHDelay 12.5", 1, true, {"set failed", "set: invalid value 12.5: not a number"}},
        {"a leading 0", "set GenHDelay 010", 1, true, {"set failed", "set: invalid value 010: a leading 0"}},
        {"an item's name", "set CfgInMode Variable", 1, true, {"set failed", "set: invalid value Variable"}},
        {"an item's name", "set CfgInMode abc", 1, true, {"set failed", "set: invalid value abc"}},
        {"no value", "set GenHDelay", 1, true, {"set failed", "set: missing value for eParamID_GenHDelay"}},
        {"an unknown name", "set Nope 1", 1, true,
         {"Invalid paramID eParamID_Nope", "config 1 has no parameter eParamID_Nope"}},
        {"an unknown name", "get Nope", 1, true, {"Invalid paramID eParamID_Nope"}},
        {"an unknown name", "watch Nope", 1, true, {"Invalid paramID eParamID_Nope"}},
        {"empty at the start", "set CfgInMode 1", 3, true,
         {"Invalid paramID eParamID_CfgInMode", "no converter in slot 3"}},
        {"empty at the start", "get CfgInMode", 3, true, {"Invalid paramID eParamID_CfgInMode"}},
        {"empty at the start", "watch CfgInMode", 3, true, {"Invalid paramID eParamID_CfgInMode"}},
    };
    for (const Row& row : rows)
        Check(row, dir);

    // The slot empties while the shell is open: the store refuses the set;
    // a read shows the last converter's value, and a watch is kept.
    const std::vector<Row> emptied = {
        {"emptied after the shell opened", "set CfgInMode 1", 1, true, {"set failed", "no converter in slot 1"}},
        {"emptied after the shell opened", "get CfgInMode", 1, false, {}},
        {"emptied after the shell opened", "watch CfgInMode", 1, false, {}},
    };
    for (const Row& row : emptied) {
        Check(row, dir, [&] {
            rig.Unplug("ttyA");
            ASSERT_TRUE(rig.WaitForDeviceCount(0, CaseLeftMs())) << rig.DaemonLog();
        });
        ASSERT_TRUE(rig.Plug("ttyA", kHestraType));
        ASSERT_TRUE(rig.WaitForDeviceCount(1, CaseLeftMs())) << rig.DaemonLog();
    }

    // The store goes while the shell is open: a set is refused with the
    // reason (the link's loss heard first, or the set's answer awaited in
    // vain); the read prints what it always did and says on standard error
    // that the value is unknown; the watch is kept for the store's return.
    const std::vector<Row> gone = {
        {"the store gone", "set CfgInMode 1", 1, true, {"set failed"}},
        {"the store gone", "get CfgInMode", 1, false, {}},
        {"the store gone", "watch CfgInMode", 1, false, {}},
    };
    for (const Row& row : gone) {
        if (!rig.Daemon().Running()) {
            ASSERT_TRUE(rig.StartDaemon());
            ASSERT_TRUE(WaitUntil([&] { return rig.DaemonLog().find("added with config id 1") != std::string::npos; },
                                  CaseLeftMs()))
                << rig.DaemonLog();
        }
        const std::string out = Check(row, dir, [&] { rig.Daemon().Stop(SIGKILL, CaseLeftMs()); });
        if (row.caught) {
            EXPECT_TRUE(out.find("config 1 is not connected; nothing was sent") != std::string::npos ||
                        out.find("no answer from the store: the value may or may not have been set") !=
                            std::string::npos)
                << out;
        }
    }
    // A shell that cannot open its config counts as a failed set.
    for (const char* command : {"set CfgInMode 1", "get CfgInMode", "watch CfgInMode"})
        Check({"the store gone at the start", command, 1, true, {"Unable to connect to config # 1"}}, dir);
}

// The states Portvane passes through too quickly to hold for a test, with
// the daemon's own config server and backing in this process: a converter
// whose model the box has not told yet, and Portvane stopping.
TEST_F(RecipeTest, ANewModelNotToldAndPortvaneStopping)
{
    PortvaneRig rig("tovik-recipe");
    ASSERT_TRUE(rig.StartStore());
    const std::string dir = rig.Dir().Path();
    DescriptorTable* boxTable = DescriptorRegistry::GetDescriptorTable(0);
    boxTable->clear();
    tovikconfig::TovikConfig::AddParamDescriptors(boxTable, 1);
    ConfigFactoryImpl* factory = ConfigFactoryImpl::GetInstance();
    Config* box = factory->CreateConfig("socket://127.0.0.1:43110/caching=false&configid=0", "");
    ASSERT_NE(box, nullptr);
    ConfigServer server;
    ASSERT_TRUE(server.IsRunning());
    ConfigBacking::Open();
    DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(1);
    table->clear();
    ASSERT_TRUE(box->SetIntegerValue(tovikconfig::DeviceTypeParamID(1), 0));

    // The shell opens on the empty slot; the Hestra's values come, its model
    // not told yet.
    const std::vector<Row> notTold = {
        {"a new model not told yet", "set CfgInMode 1", 1, true,
         {"Invalid paramID eParamID_CfgInMode", "no converter in slot 1"}},
        {"a new model not told yet", "get CfgInMode", 1, true, {"Invalid paramID eParamID_CfgInMode"}},
        {"a new model not told yet", "watch CfgInMode", 1, true, {"Invalid paramID eParamID_CfgInMode"}},
    };
    for (const Row& row : notTold) {
        Check(row, dir, [&] {
            tovikconfig::TovikConfig::AddParamDescriptors(table, kHestraModel);
            ConfigBacking::Back(1, true);
        });
        table->clear();
        ConfigBacking::Back(1, false);
    }
    tovikconfig::TovikConfig::AddParamDescriptors(table, kHestraModel);

    // The Hestra told; Portvane then stops.
    ASSERT_TRUE(box->SetIntegerValue(tovikconfig::DeviceTypeParamID(1), kHestraModel));
    ConfigBacking::Back(1, true);
    Check({"occupied", "set CfgInMode 1", 1, false, {}}, dir);
    Check({"Portvane stopping", "set CfgInMode 3", 1, true, {"set failed", "Portvane is stopping"}}, dir,
          [] { ConfigBacking::Close(); });
    Check({"Portvane stopping", "get CfgInMode", 1, false, {}}, dir);
    Check({"Portvane stopping", "watch CfgInMode", 1, false, {}}, dir);
    ConfigBacking::Open();
    factory->ReleaseConfig(box);
}

// A row of the recipes that set a name to a value: the config, and what
// the recipe says: nothing, or a line that begins with says and holds
// each of said.
struct SetRow {
    const char* state;
    std::string name;
    std::string value;
    int slot;
    std::string says;
    std::vector<std::string> said;
};

// Runs a recipe's script for the row in dir; what it printed.
std::string RunSetRow(const std::string& script, const SetRow& row, const std::string& dir)
{
    SCOPED_TRACE(std::string(row.state) + ": " + row.name + " = '" + row.value + "' on config " +
                 std::to_string(row.slot));
    ChildProcess recipe;
    EXPECT_TRUE(recipe.Start({"/bin/sh", "-c", script}, dir + "/recipe.out",
                             RecipeEnvironment({{"NAME", row.name},
                                                {"VALUE", row.value},
                                                {"SLOT", std::to_string(row.slot)},
                                                {"DIR", dir}})));
    EXPECT_EQ(recipe.Wait(CaseLeftMs()), 0);
    const std::string out = recipe.Output();
    if (row.says.empty())
        EXPECT_EQ(out, "");
    else
        EXPECT_EQ(out.rfind(row.says, 0), 0u) << out;
    for (const std::string& text : row.said)
        EXPECT_NE(out.find(text), std::string::npos) << "'" << text << "' in:\n" << out;
    return out;
}

const char kRefused[] = "refused: ";
const char kNotHeld[] = "not held: ";

// The page's recipe that reads a value back once Portvane has handled it:
// what the converter holds, what it keeps where it cannot hold what was
// set, and every set that did not take, against Portvane and a simulated
// Hestra in slot 1 (slot 3 empty), and the box's store; the converter also
// answering 400 ms late, taking its writes or refusing them.
TEST_F(RecipeTest, WhetherTheConverterHoldsItThroughPortvane)
{
    const std::string script = HoldScript();
    ASSERT_FALSE(script.empty()) << "knobctl(1)'s SCRIPTING holds no recipe from " << kHoldLine << " that waits";
    PortvaneRig rig("tovik-recipe");
    // The simulator prints each command it answers (-v).
    ASSERT_NO_FATAL_FAILURE(StartWithAHestra(rig, {"-v"}));
    const std::string dir = rig.Dir().Path();
    const std::vector<SetRow> rows = {
        {"held", "CfgInMode", "1", 1, "", {}},
        {"a coordinate within its live range", "CfgInX", "100", 1, "", {}},
        // Kept within the input; the value read says where.
        {"a coordinate past its live range", "CfgInX", "5000", 1, kNotHeld, {"eParamID_CfgInX == "}},
        {"a value outside the items", "CfgInMode", "99", 1, kRefused, {"99 is not a value of"}},
        {"no whole number", "GenHDelay", "12abc", 1, kRefused, {"set failed", "invalid value 12abc: not a number"}},
        {"no whole number", "GenHDelay", "1e3", 1, kRefused, {"invalid value 1e3: not a number"}},
        {"no whole number", "GenHDelay", "12.5", 1, kRefused, {"invalid value 12.5: not a number"}},
        {"a leading 0", "GenHDelay", "010", 1, kRefused, {"invalid value 010: a leading 0"}},
        {"an item's name", "CfgInMode", "Variable", 1, kRefused, {"invalid value Variable: not a number"}},
        {"no value", "GenHDelay", "", 1, kRefused, {"set failed"}},
        {"an unknown name", "Bogus", "1", 1, kRefused, {"Invalid paramID eParamID_Bogus"}},
        {"an empty slot", "CfgInMode", "1", 3, kRefused, {"no converter in slot 3"}},
        {"the box", "SystemName", "studio box", 0, "", {}},
    };
    for (const SetRow& row : rows)
        RunSetRow(script, row, dir);
    // A converter that refuses its configuration writes: the value read
    // back is the one it holds, not the one set; one that answers every
    // command 400 ms late is served at its pace and holds what it takes;
    // late and refusing its writes, the value read back is the one it
    // holds again.
    RunSetRow(script, {"held", "CfgInX", "100", 1, "", {}}, dir);
    // A fault holds from the simulator's next turn on: the second command
    // it answers after the line is written comes after that turn.
    const auto answered = [&] { return CountOf(rig.Converter("ttyA")->Output(), " -> "); };
    const auto fault = [&](const std::string& line) {
        const int before = answered();
        return rig.Tell("ttyA", line) && WaitUntil([&] { return answered() >= before + 2; }, CaseLeftMs());
    };
    ASSERT_TRUE(fault("fault error,code=0x8b"));
    RunSetRow(script, {"a converter that refuses its writes", "CfgInX", "200", 1, kNotHeld, {"eParamID_CfgInX == 100 "}},
              dir);
    ASSERT_TRUE(fault("clearfaults"));
    ASSERT_TRUE(fault("fault delay,ms=400"));
    RunSetRow(script, {"a converter answering 400 ms late", "CfgInX", "150", 1, "", {}}, dir);
    ASSERT_TRUE(fault("fault error,code=0x8b"));
    RunSetRow(script,
              {"a converter answering 400 ms late that refuses its writes", "CfgInX", "250", 1, kNotHeld,
               {"eParamID_CfgInX == 150 "}},
              dir);
    ASSERT_TRUE(rig.Tell("ttyA", "clearfaults"));
    rig.Daemon().Stop(SIGKILL, CaseLeftMs());
    RunSetRow(script, {"Portvane gone", "CfgInMode", "1", 1, kRefused, {"Unable to connect to config # 1"}}, dir);
}

// The one-shot recipe on the box: a value taken, and each that is not,
// with the reason.
TEST_F(RecipeTest, TheOneShotRecipeOnTheBox)
{
    const std::string script = OneShotScript();
    ASSERT_FALSE(script.empty()) << "knobctl(1)'s SCRIPTING holds no recipe with " << kOneShotLine;
    PortvaneRig rig("tovik-recipe");
    ASSERT_TRUE(rig.StartStore());
    const std::string dir = rig.Dir().Path();
    const std::string kNotANumber = "not a number (an integer in decimal, or in hexadecimal after 0x)";
    const std::vector<SetRow> rows = {
        {"taken", "eParamID_SystemName", "studio box", 0, "", {}},
        {"taken", "eParamID_IPConfig", "2", 0, "", {}},
        {"no whole number", "eParamID_IPConfig", "2abc", 0, "not set: Invalid value 2abc: " + kNotANumber, {}},
        {"no whole number", "eParamID_IPConfig", "1.5", 0, "not set: Invalid value 1.5: " + kNotANumber, {}},
        {"a leading 0", "eParamID_IPConfig", "010", 0, "not set: Invalid value 010: a leading 0", {}},
        {"a value outside the items", "eParamID_IPConfig", "8", 0,
         "not set: 8 is not a value of parameter eParamID_IPConfig of config 0 (it holds 1, 2)", {}},
        {"an unknown name", "eParamID_Bogus", "1", 0, "not set: no parameter eParamID_Bogus in config 0", {}},
    };
    for (const SetRow& row : rows)
        RunSetRow(script, row, dir);
}

// The box's state folder on a file system that fills: the set whose write
// finds it full is read back as the file's value, and every later set of
// a persisting setting is refused, through both recipes.
TEST_F(RecipeTest, AFullDiskThroughBothRecipes)
{
    const std::string hold = HoldScript();
    const std::string oneShot = OneShotScript();
    ASSERT_FALSE(hold.empty() || oneShot.empty());
    tovik::test::TempDir top("tovik-recipe");
    const std::string state = top.File("state");
    tovik::test::SmallFileSystem disk;
    std::string why;
    if (!disk.Mount(state, 16, &why))
        GTEST_SKIP() << "a full file system needs root: " << why;
    ChildProcess store;
    ASSERT_TRUE(store.Start({BuildProgram("tovik-configstore"), "--state-dir", state}, top.File("store.log")));
    ASSERT_TRUE(WaitUntil([&] { return store.Output().find("serving config 0") != std::string::npos; }, CaseLeftMs()));
    const std::string dir = top.Path();
    RunSetRow(hold, {"room", "SystemName", "before", 0, "", {}}, dir);
    disk.Fill();
    // The set that finds it full is refused itself, the value held before
    // kept; so is every one after it.
    const std::string notKept = "not kept: the box's store cannot write its state file (No space left on device)";
    RunSetRow(hold, {"the set that finds it full", "SystemName", "after", 0, kRefused, {"set failed", notKept}}, dir);
    ASSERT_TRUE(WaitUntil([&] { return store.Output().find("refused until it can be written") != std::string::npos; },
                          CaseLeftMs()))
        << store.Output();
    RunSetRow(oneShot, {"full", "eParamID_SystemName", "after", 0, "not set: " + notKept, {}}, dir);
    RunSetRow(hold, {"full", "PresetName_2", "wide", 0, kRefused, {"set failed", notKept}}, dir);
    RunSetRow(oneShot, {"full", "eParamID_PresetName_2", "wide", 0, "not set: " + notKept, {}}, dir);
    // Taken again once a write succeeds, which the store tries every 5 s.
    disk.Free();
    ASSERT_TRUE(WaitUntil([&] { return store.Output().find("written again") != std::string::npos; }, CaseLeftMs()))
        << store.Output();
    RunSetRow(hold, {"room again", "SystemName", "again", 0, "", {}}, dir);
    EXPECT_EQ(store.Stop(SIGTERM, CaseLeftMs()), 0);
}

} // namespace
