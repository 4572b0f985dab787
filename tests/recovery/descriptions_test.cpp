// Hostile hardware description files beside a Portvane: each is refused
// with a line in the log, costs next to no memory, and the daemon goes on;
// a converter whose module-type file is refused settles out of its slot.
// The program is copied into a tree of its own, whose types/ folder holds
// the shipped descriptions with some of them replaced.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "boxwatch.h"
#include "casebound.h"
#include "childprocess.h"
#include "owntree.h"
#include "portvanerig.h"
#include "procstatus.h"

namespace {

namespace fs = std::filesystem;
using tovik::test::CaseLeftMs;
using tovik::test::CountOf;
using tovik::test::PortvaneRig;
using tovik::test::StopAsSystemdWould;
using tovik::test::WaitUntil;

std::string Repeated(const std::string& piece, int count)
{
    std::string out;
    out.reserve(piece.size() * size_t(count));
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

std::string HestraAssembly(const std::string& inner)
{
    return "<?xml version=\"1.0\"?>\n<Assemblies><Module version=\"0.1\" type=\"HESTRA\">" + inner +
           "</Module></Assemblies>\n";
}

std::string AssemblyNaming(const std::string& moduleTypeFile)
{
    return HestraAssembly("<Assembly id=\"1\"><Release version=\"1.2\"/><ModuleType filename=\"" + moduleTypeFile +
                          "\"/></Assembly>");
}

struct DescriptionCase {
    const char* name;
    std::string assembly; // types/hestra/assembly.xml
    const char* logged;   // a line the daemon writes, once
    bool described;       // the converter is bound with its description
};

std::vector<DescriptionCase> Cases()
{
    return {
        {"shipped", "", "", true},
        // 300,000 siblings in 3.3 MB.
        {"huge flat", HestraAssembly(Repeated("<Assembly/>", 300000)), "refused: more than 65536 bytes", false},
        {"flat within the size limit", HestraAssembly(Repeated("<Assembly/>", 1500)),
         "refused: more than 1024 elements and other nodes", false},
        {"many tags", HestraAssembly(Repeated("<Assembly/>", 5000)), "refused: 5005 tags, more than 2056", false},
        {"deep", HestraAssembly(Repeated("<a>", 1000) + Repeated("</a>", 1000)),
         "refused: elements nested more than 32 deep", false},
        {"over-long names", HestraAssembly("<" + std::string(1000, 'N') + " " + std::string(1000, 'a') + "=\"1\"/>"),
         "refused: element name of 1000 characters, more than 64", false},
        {"names past the streaming reader", HestraAssembly("<" + std::string(60000, 'N') + "/>"),
         "refused: Length of XML attribute name exceeds implementation limits", false},
        // Valid descriptions, but outside the types folder: not read, so the
        // converter has no configuration blocks and is not taken for long.
        {"path out of the folder", AssemblyNaming("../../../../etc/passwd"),
         "Hardware description ../../../../etc/passwd lies outside", false},
        {"path out through the resource directory", AssemblyNaming("outside.xml"),
         "Hardware description outside.xml lies outside", false},
        {"link out of the folder", AssemblyNaming("types/hestra/linked.xml"),
         "Hardware description types/hestra/linked.xml lies outside", false},
    };
}

// A copy of Portvane in a tree of its own, with the Hestra's module-type
// file also outside types/ (beside the program, and linked from types/).
class OwnTree : public tovik::test::OwnTree {
public:
    explicit OwnTree(const std::string& root) : tovik::test::OwnTree(root)
    {
        const std::string hestra = Type("hestra/hestra.xml");
        WriteText(Root() + "/bin/outside.xml", hestra);
        WriteText(Root() + "/elsewhere.xml", hestra);
        fs::create_symlink(Root() + "/elsewhere.xml", Types() + "/hestra/linked.xml");
        _shipped = Type("hestra/assembly.xml");
    }
    void UseAssembly(const std::string& text) { SetType("hestra/assembly.xml", text.empty() ? _shipped : text); }

private:
    std::string _shipped;
};

TEST(DescriptionsTest, HostileFilesAreRefusedAtLittleCost)
{
    PortvaneRig rig("tovik-descriptions");
    ASSERT_TRUE(rig.StartStore());
    ASSERT_TRUE(rig.Plug("ttyA", 5));
    OwnTree tree(rig.Dir().File("tree"));

    long shippedPeak = -1;
    for (const DescriptionCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        tree.UseAssembly(c.assembly);
        ASSERT_TRUE(rig.StartDaemon(tree.Program()));
        // The first scan has read every description and is over once it
        // finds a slot it cannot fill: slot 1 when the converter was bound.
        ASSERT_TRUE(WaitUntil([&] { return rig.DaemonLog().find("No mini found for pos ") != std::string::npos; },
                              CaseLeftMs()))
            << rig.DaemonLog();
        ASSERT_TRUE(rig.Daemon().Running());
        const long peak = tovik::test::StatusKiB(rig.Daemon().Pid(), "VmHWM");
        if (c.described) {
            EXPECT_TRUE(WaitUntil([&] { return rig.Box()["eParamID_Device_1_CxnStatus"] == "0"; }, CaseLeftMs()));
        } else {
            EXPECT_NE(rig.Box()["eParamID_Device_1_CxnStatus"], "0");
        }
        const std::string log = rig.DaemonLog();
        if (*c.logged) {
            EXPECT_EQ(tovik::test::CountOf(log, c.logged), 1) << log;
        }
        if (shippedPeak < 0) {
            shippedPeak = peak;
        } else {
            std::printf("%s: peak resident %ld kB, with the shipped files %ld kB\n", c.name, peak, shippedPeak);
            EXPECT_LE(peak, shippedPeak + 8 * 1024);
        }
        EXPECT_EQ(StopAsSystemdWould(rig.Daemon()), 0) << log;
    }
}

// A module-type file refused by a limit, for one of the four scaler models.
struct RefusedTypeCase {
    const char* link;
    int type;
    const char* file; // under types/
    std::function<std::string(const std::string&)> refuse;
    const char* logged; // the refusal, once
};

std::string InsertedBefore(const std::string& text, const std::string& mark, const std::string& piece)
{
    const size_t at = text.find(mark);
    return at == std::string::npos ? text : text.substr(0, at) + piece + text.substr(at);
}

std::string Attributes(int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += " a" + std::to_string(i) + "=\"1\"";
    return out;
}

std::vector<RefusedTypeCase> RefusedTypeCases()
{
    return {
        {"hestra", 5, "hestra/hestra.xml",
         [](const std::string& t) { return InsertedBefore(t, "<FPGA", Repeated("<a>", 40) + Repeated("</a>", 40)); },
         "hestra.xml refused: elements nested more than 32 deep"},
        {"mardex", 14, "mardex/mardex.xml",
         [](const std::string& t) {
             return InsertedBefore(t, "</ModuleTypes>", "<!--" + std::string(70000, 'x') + "-->");
         },
         "mardex.xml refused: more than 65536 bytes"},
        {"pendro", 18, "pendro/pendro.xml",
         [](const std::string& t) { return InsertedBefore(t, "<FPGA", "<Extra" + Attributes(41) + "/>"); },
         "pendro.xml refused: 41 attributes on one element, more than 32"},
        {"quastel", 19, "quastel/quastel.xml",
         [](const std::string& t) { return InsertedBefore(t, "<FPGA", std::string("<Note>\x01\x02</Note>")); },
         "quastel.xml refused: "},
    };
}

// Each converter's module-type file is refused: it cannot run, so it gets
// no slot, and config 0 stays as it is while the files stay as they are.
// The pauses of a silent converter on a port of its own drive the scans
// that follow: they leave the waiting converters alone, and a hot-plug
// tries each of them once more without a slot. One line per converter names its
// file, why and what to do. Each file put back as shipped brings its
// converter into a slot.
TEST(DescriptionsTest, ConverterWithARefusedModuleTypeFileWaitsForTheFile)
{
    PortvaneRig rig("tovik-refusedtype");
    ASSERT_TRUE(rig.StartStore());
    OwnTree tree(rig.Dir().File("tree"));
    const std::vector<RefusedTypeCase> cases = RefusedTypeCases();
    std::map<std::string, std::string> shipped;
    for (const RefusedTypeCase& c : cases) {
        shipped[c.file] = tree.Type(c.file);
        const std::string refused = c.refuse(shipped[c.file]);
        ASSERT_NE(refused, shipped[c.file]) << c.file;
        tree.SetType(c.file, refused);
        ASSERT_TRUE(rig.Plug(c.link, c.type, {"-v"}));
    }
    ASSERT_TRUE(rig.Plug("silent", 5, {"-v", "--fault", "silence"}));
    // Plugged later, as a hot-plug.
    rig.Attach("other");
    BoxWatch slots({1, 2, 3, 4});
    ASSERT_TRUE(slots.Ok());
    ASSERT_TRUE(rig.StartDaemon(tree.Program()));

    // Identifications each converter saw.
    const auto probes = [&](const std::string& link) { return CountOf(rig.Converter(link)->Output(), " 0x80:"); };
    // The silent converter is probed at the start and at the end of each
    // pause (2 s, 4 s): three scans.
    ASSERT_TRUE(WaitUntil([&] { return probes("silent") >= 3; }, CaseLeftMs())) << rig.DaemonLog();
    for (const RefusedTypeCase& c : cases)
        EXPECT_EQ(probes(c.link), 1) << c.link << "\n" << rig.DaemonLog();

    // A hot-plug tries every waiting converter once more; none of their
    // answers ends the search, and they go on waiting for their files.
    ASSERT_TRUE(rig.Plug("other", 7, {"-v"}));
    for (const RefusedTypeCase& c : cases)
        EXPECT_TRUE(WaitUntil([&] { return probes(c.link) == 2; }, CaseLeftMs())) << c.link << "\n" << rig.DaemonLog();

    std::string log = rig.DaemonLog();
    for (const RefusedTypeCase& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(CountOf(log, c.logged), 1) << log;
        EXPECT_EQ(CountOf(log, "The converter on " + rig.Link(c.link) + " waits for hardware description " +
                                   tree.Types() + "/" + c.file + ", which does not load ("),
                  1)
            << log;
        EXPECT_EQ(slots.Adds(c.type + 1), 0) << log;
    }
    EXPECT_EQ(CountOf(log, "left out (lost"), 0) << log;
    EXPECT_EQ(rig.Box()["eParamID_DeviceCount"], "0");
    for (const std::string& change : slots.Changes())
        EXPECT_TRUE(change.find("_Type=") == std::string::npos || change.substr(change.find('=')) == "=0")
            << change;

    // Each file as shipped again: its converter takes a slot.
    int count = 0;
    for (const RefusedTypeCase& c : cases) {
        SCOPED_TRACE(c.link);
        tree.SetType(c.file, shipped[c.file]);
        ++count;
        EXPECT_TRUE(rig.WaitForDeviceCount(count, CaseLeftMs())) << rig.DaemonLog();
        EXPECT_EQ(slots.Adds(c.type + 1), 1) << rig.DaemonLog();
    }
    EXPECT_EQ(StopAsSystemdWould(rig.Daemon()), 0) << rig.DaemonLog();
}

} // namespace
