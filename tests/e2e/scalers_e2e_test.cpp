// The four ROI scaler models end to end: the config-0 store, Portvane and
// one simulated converter of each model. Clients reach the converters
// through the store; the converters' memory and status change under them.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "casebound.h"
#include "childprocess.h"
#include "portvanerig.h"
#include "simlog.h"
#include "tempdir.h"
#include "paramlink/config.h"
#include "paramlink/configfactory.h"
#include "paramlink/descriptortable.h"
#include "tovikconfig/paramdescriptor.h"
#include "tovikconfig/tovikconfig.h"

using tovik::test::BuildProgram;
using tovik::test::CaseLeftMs;
using tovik::test::ChildProcess;
using tovik::test::CountOf;
using tovik::test::DumpAt;
using tovik::test::FirstDumpWhere;
using tovik::test::RunAndCapture;
using tovik::test::SimCommands;
using tovik::test::StopAsSystemdWould;
using tovik::test::TimerBeganSince;
using tovik::test::TimerRereadSince;
using tovik::test::WaitUntil;

namespace {

// The wrappers' configuration timer: it rewrites and rereads a converter
// this long after the last change.
const int kConfigTimerMs = 2000;

struct Model {
    int type;
    int number; // published as the slot's type, and the descriptor table
    const char* name;
    const char* word; // in the names of the input parameters
};

// In the order of the ports: at the start, slot n holds kModels[n - 1]
// (unless one was passed, as its line says).
const Model kModels[] = {
    {5, 6, "HESTRA", "Dvi"}, {14, 15, "MARDEX", "Dp"}, {18, 19, "PENDRO", "Dvi"}, {19, 20, "QUASTEL", "Hdmi"}};

// Records the last value of each id of one config as its events arrive.
class Recorder : public ConfigEventListener {
public:
    int StringChanged(eParam_t id, std::string& value, timeval) override
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _values[id] = value;
        return 0;
    }
    int IntegerChanged(eParam_t id, int value, timeval) override
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _values[id] = std::to_string(value);
        return 0;
    }
    bool Has(eParam_t id, const std::string& value)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _values.find(id);
        return it != _values.end() && it->second == value;
    }

private:
    std::mutex _mutex;
    std::map<eParam_t, std::string> _values;
};

// A client of one converter config, with the model's descriptors.
class Client {
public:
    Client(int slot, int modelNumber)
    {
        const std::string url = "socket://localhost:43111?caching=true&configid=" + std::to_string(slot);
        DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(slot);
        table->clear();
        tovikconfig::TovikConfig::AddParamDescriptors(table, tovikconfig::ViveRode_t(modelNumber));
        _config = ConfigFactoryImpl::GetInstance()->CreateConfig(url, "");
        if (_config)
            _config->AddEventListener(&_recorder);
    }
    ~Client()
    {
        if (_config) {
            _config->RemoveEventListener(&_recorder);
            ConfigFactoryImpl::GetInstance()->ReleaseConfig(_config);
        }
    }
    bool Ok() const { return _config != nullptr; }
    eParam_t Id(const std::string& name)
    {
        ParamDescriptor* d = _config->GetParamDescriptor(name);
        return d ? d->GetParamID() : eParam_t(0);
    }
    bool SetInt(const std::string& name, int value) { return _config->SetIntegerValue(Id(name), value); }
    std::string String(const std::string& name)
    {
        std::string value;
        _config->GetStringValue(Id(name), value);
        return value;
    }
    Recorder& Events() { return _recorder; }

private:
    Config* _config = nullptr;
    Recorder _recorder;
};

class ScalersSystemTest : public ::testing::Test {
protected:
    struct Sim {
        std::string name;
        std::unique_ptr<ChildProcess> process;
    };

    void SetUp() override
    {
        ASSERT_FALSE(_dir.empty());
        ASSERT_TRUE(_store.Start({BuildProgram("tovik-configstore")}, _dir + "/store.log"));
        ASSERT_TRUE(WaitUntil([this] { return _store.Output().find("serving config 0") != std::string::npos; },
                              CaseLeftMs()));
        for (const Model& m : kModels) {
            _sims.push_back({std::string("tty") + m.name, nullptr});
            Plug(_sims.back(), m.type);
        }
        std::string ports;
        for (const Sim& s : _sims)
            ports += (ports.empty() ? "" : ":") + Link(s.name);
        ASSERT_TRUE(
            _daemon.Start({BuildProgram("Portvane")}, _dir + "/portvane.log", {{"PORTVANE_SERIAL_PORTS", ports}}));
        ASSERT_TRUE(WaitUntil([this] { return Box()["eParamID_DeviceCount"] == "4"; }, CaseLeftMs()))
            << _daemon.Output();
    }

    void TearDown() override
    {
        if (_daemon.Pid() > 0)
            _daemon.Stop(SIGKILL, CaseLeftMs());
        for (Sim& s : _sims)
            s.process.reset();
        _store.Stop(SIGTERM, CaseLeftMs());
        if (HasFailure())
            std::fprintf(stderr, "--- Portvane log ---\n%s\n", _daemon.Output().c_str());
    }

    std::string Link(const std::string& name) const { return _dir + "/" + name; }
    std::string Pipe(const std::string& name) const { return _dir + "/" + name + ".control"; }

    void Plug(Sim& sim, int type)
    {
        sim.process.reset(new ChildProcess);
        ASSERT_TRUE(sim.process->Start({BuildProgram("tovik-convsim"), "--link", Link(sim.name), "--type",
                                        std::to_string(type), "--control", Pipe(sim.name), "--dump", "-v"},
                                       _dir + "/" + sim.name + ".log"));
        ASSERT_TRUE(WaitUntil([&] { return ::access(Link(sim.name).c_str(), F_OK) == 0; }, CaseLeftMs()));
    }

    bool Tell(const Sim& sim, const std::string& line) { return tovik::test::WriteControlLine(Pipe(sim.name), line); }

    // The converter's configuration memory as its last dump line shows it.
    std::vector<int> Memory(const Sim& sim) { return DumpAt(sim.process->Output(), "config 0/0: "); }

    std::map<std::string, std::string> Box() { return tovik::test::StoreValues(); }

    // The slot (1 to 4) whose serial number is the model's converter's, as
    // a script finds it; 0 when none shows it.
    static int SlotOf(const Model& m, std::map<std::string, std::string>& box)
    {
        for (int slot = 1; slot <= 4; ++slot)
            if (box["eParamID_Device_" + std::to_string(slot) + "_SN"] == Serial(m))
                return slot;
        return 0;
    }
    static std::string Serial(const Model& m)
    {
        char serial[16];
        std::snprintf(serial, sizeof serial, "SIM%02d001", m.type);
        return serial;
    }

    tovik::test::TempDir _tmp{"tovik-scalers"};
    const std::string _dir = _tmp.Path();
    ChildProcess _store;
    ChildProcess _daemon;
    std::vector<Sim> _sims;
};

TEST_F(ScalersSystemTest, SlotsRegionsStatusAndLoss)
{
    // Every converter has its slot, published in config 0: in the order of
    // their ports, but one a loaded machine kept from answering its first
    // probe in time, which is passed, left out and taken again (its line
    // says so).
    std::map<std::string, std::string> box = Box();
    const std::string log = _daemon.Output();
    int slots[4] = {};
    int next = 1;
    for (size_t i = 0; i < 4; ++i) {
        const Model& m = kModels[i];
        const std::string on = "The converter on " + Link(_sims[i].name) + " ";
        EXPECT_EQ(CountOf(log, on + "is left out"), CountOf(log, on + "is taken again")) << log;
        slots[i] = SlotOf(m, box);
        ASSERT_GT(slots[i], 0) << m.name << "\n" << log;
        if (CountOf(log, on + "is left out") == 0)
            EXPECT_EQ(slots[i], next++) << m.name << ": not in port order\n" << log;
        const std::string p = "eParamID_Device_" + std::to_string(slots[i]) + "_";
        EXPECT_EQ(box[p + "Type"], std::to_string(m.number)) << m.name;
        EXPECT_EQ(box[p + "Name"], m.name) << m.name;
        EXPECT_EQ(box[p + "CxnStatus"], "0") << m.name;
    }

    std::vector<std::unique_ptr<Client>> clients;
    for (size_t i = 0; i < 4; ++i) {
        clients.emplace_back(new Client(slots[i], kModels[i].number));
        ASSERT_TRUE(clients.back()->Ok()) << kModels[i].name;
    }

    // A region coordinate a client sets reaches the converter's memory, once
    // the selection is free, by the set's own writes: before the
    // configuration timer's rewrite. Pendro's fit step only streams into the
    // live registers, so its fit falls back to Auto Scale at the reread that
    // follows the change, and the selection shows free again only after the
    // configuration timer's reread.
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(kModels[i].name);
        Client& c = *clients[i];
        const Sim& sim = _sims[i];
        const size_t modeSet = SimCommands(sim.process->Output()).size();
        ASSERT_TRUE(c.SetInt("eParamID_CfgInMode", 1));
        if (kModels[i].type == 18)
            ASSERT_TRUE(WaitUntil(
                [&] { return TimerRereadSince(SimCommands(sim.process->Output()), modeSet, kConfigTimerMs); },
                CaseLeftMs()))
                << sim.process->Output();
        else
            ASSERT_TRUE(WaitUntil([&] { return c.Events().Has(c.Id("eParamID_CfgOutMode"), "1"); }, CaseLeftMs()));
        // The selection free, as the client hears it.
        ASSERT_TRUE(WaitUntil([&] { return c.Events().Has(c.Id("eParamID_CfgInMode"), "1"); }, CaseLeftMs()));
        const std::string before = sim.process->Output();
        const size_t set = SimCommands(before).size();
        ASSERT_TRUE(c.SetInt("eParamID_CfgInX", 100));
        // Register 6 holds the low byte of the input region's left edge.
        const auto regionSet = [](const std::vector<int>& memory) {
            return memory.size() == 41 && memory[3] == 100 && (memory[4] >> 4) == 0;
        };
        std::string out;
        size_t reached = std::string::npos;
        EXPECT_TRUE(WaitUntil(
            [&] {
                out = sim.process->Output();
                reached = FirstDumpWhere(out, before.size(), "config 0/0: ", regionSet);
                return reached != std::string::npos;
            },
            CaseLeftMs()));
        if (reached != std::string::npos) {
            EXPECT_FALSE(TimerBeganSince(SimCommands(out.substr(0, reached)), set, kConfigTimerMs))
                << "written only by the configuration timer\n" << out.substr(before.size());
        }
    }

    // A status change on a converter reaches the clients.
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(kModels[i].name);
        Client& c = *clients[i];
        const eParam_t id = c.Id(std::string("eParamID_Image") + kModels[i].word + "InEnabled");
        ASSERT_NE(id, eParam_t(0));
        ASSERT_TRUE(Tell(_sims[i], "reg 43 0x00"));
        ASSERT_TRUE(WaitUntil([&] { return c.Events().Has(id, "Disconnected"); }, CaseLeftMs()));
        ASSERT_TRUE(Tell(_sims[i], "reg 43 0x80"));
    }

    // Unplugged, a converter frees its slot; plugged in again, it takes
    // the one slot free, its own.
    const std::string mardex = "eParamID_Device_" + std::to_string(slots[1]) + "_";
    _sims[1].process->Stop(SIGTERM, CaseLeftMs());
    ASSERT_TRUE(WaitUntil([this] { return Box()["eParamID_DeviceCount"] == "3"; }, CaseLeftMs())) << _daemon.Output();
    box = Box();
    EXPECT_EQ(box[mardex + "Type"], "0");
    EXPECT_EQ(box[mardex + "SN"], "");
    EXPECT_EQ(SlotOf(kModels[0], box), slots[0]);
    Plug(_sims[1], kModels[1].type);
    ASSERT_TRUE(WaitUntil([this] { return Box()["eParamID_DeviceCount"] == "4"; }, CaseLeftMs())) << _daemon.Output();
    box = Box();
    EXPECT_EQ(box[mardex + "Type"], "15");
    EXPECT_EQ(box[mardex + "Name"], "MARDEX");

    // A converter that stops answering in the middle of its polling is let
    // go; the others are still served.
    ASSERT_TRUE(Tell(_sims[2], "fault silence"));
    ASSERT_TRUE(WaitUntil([this] { return Box()["eParamID_DeviceCount"] == "3"; }, CaseLeftMs())) << _daemon.Output();
    EXPECT_EQ(Box()["eParamID_Device_" + std::to_string(slots[2]) + "_Type"], "0");
    EXPECT_TRUE(_daemon.Running());
    Client& quastel = *clients[3];
    const eParam_t ref = quastel.Id("eParamID_RefImageInputStatus");
    ASSERT_TRUE(Tell(_sims[3], "reg 42 0xC5"));
    EXPECT_TRUE(WaitUntil([&] { return quastel.Events().Has(ref, "1080p25"); }, CaseLeftMs()));

    ASSERT_TRUE(_daemon.Running());
    EXPECT_EQ(StopAsSystemdWould(_daemon), 0) << _daemon.Output();
}

} // namespace
