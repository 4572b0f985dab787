// A client presses a region button as a control panel does, eParamID_RoiAction
// set to the action and at once back to 0 ("Complete"), while the daemon's
// wrapper is still busy with a burst of other sets of the same converter:
// the region changes every time. The store, a simulated Hestra on wire
// timing and Portvane are the built programs; what counts is the
// converter's configuration memory, and what a client reads afterwards. A
// round in which the link timed out on a loaded machine and the converter
// left its slot before the button shows nothing about the button and is
// run again (a few times at most; the test says how many); a converter
// that leaves between the button and the write after it fails the round.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "casebound.h"
#include "childprocess.h"
#include "paramlink/config.h"
#include "paramlink/configfactory.h"
#include "paramlink/descriptortable.h"
#include "portvanerig.h"
#include "simlog.h"
#include "tovikconfig/paramdescriptor.h"
#include "tovikconfig/tovikconfig.h"

namespace {

using tovik::test::CaseLeftMs;
using tovik::test::DumpAt;
using tovik::test::PortvaneRig;
using tovik::test::WaitUntil;

const int kHestraType = 5;
const int kHestraModelNumber = 6;
const int kSlot = 1;
const int kRounds = 10;
// Rounds that may be run again after the converter left before the button.
const int kSpareRounds = 10;
// Sets of the genlock delay the wrapper is busy with when the button comes.
const int kBurst = 30;

// The fits of eParamID_CfgOutMode.
const int kScaleAspect = 1;
const int kVariable = 4;

struct Region {
    int x = -1, y = -1, w = -1, h = -1;
};

bool operator==(const Region& a, const Region& b)
{
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

std::ostream& operator<<(std::ostream& out, const Region& r)
{
    return out << r.w << 'x' << r.h << '+' << r.x << '+' << r.y;
}

// A Hestra's configuration memory as its simulator's last dump shows it:
// image byte i is register 3 + i; the two regions are 12-bit values with
// their high nibbles paired, the horizontal delay's bits 11..8 are bits
// 6..3 of byte 32.
struct Memory {
    bool ok = false;
    Region in, out;
    int hDelay = -1;
};

Memory LastMemory(const std::string& output)
{
    Memory m;
    const std::vector<int> b = DumpAt(output, "config 0/0: ");
    if (b.size() < 33)
        return m;
    auto region = [&b](size_t i) {
        Region r;
        r.w = b[i] | (b[i + 1] >> 4) << 8;
        r.h = (b[i + 1] & 0x0F) << 8 | b[i + 2];
        r.x = b[i + 3] | (b[i + 4] >> 4) << 8;
        r.y = (b[i + 4] & 0x0F) << 8 | b[i + 5];
        return r;
    };
    m.in = region(0);
    m.out = region(6);
    m.hDelay = b[18] | ((b[32] >> 3) & 0x0F) << 8;
    m.ok = true;
    return m;
}

// A client of the converter's config on port 43111; each read asks the
// store.
class Client {
public:
    Client()
    {
        DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(eConfigID_t(kSlot));
        table->clear();
        tovikconfig::TovikConfig::AddParamDescriptors(table, tovikconfig::ViveRode_t(kHestraModelNumber));
        _config = ConfigFactoryImpl::GetInstance()->CreateConfig(
            "socket://localhost:43111?caching=false&configid=" + std::to_string(kSlot), "");
    }
    ~Client()
    {
        if (_config)
            ConfigFactoryImpl::GetInstance()->ReleaseConfig(_config);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool Ok() const { return _config != nullptr; }
    bool Set(const std::string& name, int value) { return _config->SetIntegerValue(Id(name), value); }
    int Get(const std::string& name)
    {
        int value = -1;
        if (!_config->GetIntegerValue(Id(name), value))
            return -1;
        return value;
    }
    Region Published(const std::string& side)
    {
        const std::string p = "eParamID_Cfg" + side;
        return Region{Get(p + "X"), Get(p + "Y"), Get(p + "W"), Get(p + "H")};
    }

private:
    eParam_t Id(const std::string& name)
    {
        ParamDescriptor* d = _config->GetParamDescriptor(name);
        return d ? d->GetParamID() : eParam_t(0);
    }

    Config* _config = nullptr;
};

int Centred(int raster, int side)
{
    return raster > side ? (raster - side) / 2 : 0;
}

struct Case {
    const char* name;
    int action;
    // Whether the action moves the output window (else the input region).
    bool output;
};

// How a round ended. On a loaded machine the link may time out and the
// converter leave and come back; a round in which it left before the
// button shows nothing about the button and is run again. One in which it
// left after the button may be the button's doing: it fails.
enum class Round { Changed, Unchanged, LostBefore, LostAtButton };

class RoiActionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_rig.StartStore());
        ASSERT_TRUE(_rig.Plug("ttyA", kHestraType, {"--wire-time", "--dump"}));
        ASSERT_TRUE(_rig.StartDaemon());
        ASSERT_NO_FATAL_FAILURE(Bind());
    }
    void TearDown() override
    {
        if (HasFailure())
            std::fprintf(stderr, "--- Portvane log ---\n%s\n", _rig.DaemonLog().c_str());
    }

    // The converter in its slot, a client of its config, and a free
    // selection mapped by the fit (the output window its own under the
    // variable fit). After a loss, the converter is back once a probe at
    // the end of a pause finds it answering: on a loaded machine that may
    // take more than the longest pause.
    void Bind()
    {
        ASSERT_TRUE(_rig.WaitForDeviceCount(1, CaseLeftMs())) << _rig.DaemonLog();
        _client.reset();
        _client.reset(new Client);
        ASSERT_TRUE(_client->Ok());
        ASSERT_TRUE(_client->Set("eParamID_CfgInMode", 1));
        ASSERT_TRUE(Fit(_output ? kVariable : kScaleAspect));
    }

    int Departures() const { return tovik::test::CountOf(_rig.DaemonLog(), ") left"); }
    Memory Now() { return LastMemory(_rig.Converter("ttyA")->Output()); }
    // Until the converter's memory shows it, or the converter left (the
    // daemon logged more departures than it had): left says which came
    // first.
    bool MemoryShows(const std::function<bool(const Memory&)>& holds, int departed, bool& left)
    {
        left = false;
        const bool shown = WaitUntil(
            [&] {
                left = Departures() != departed;
                if (left)
                    return true;
                const Memory m = Now();
                return m.ok && holds(m);
            },
            CaseLeftMs());
        return shown && !left;
    }
    // The fit, once published.
    bool Fit(int fit)
    {
        return _client->Set("eParamID_CfgOutMode", fit)
               && WaitUntil([&] { return _client->Get("eParamID_CfgOutMode") == fit; }, CaseLeftMs());
    }

    // The region off the target, narrower than the picture and near its
    // left edge; a burst of delay sets, the button (the action, then 0 at
    // once), and a last delay the wrapper takes after the button: once the
    // converter holds that delay, the button has been handled.
    Round Press(const Case& c, int round)
    {
        const int departed = Departures();
        const std::string side = c.output ? "Out" : "In";
        const int width = c.output ? 800 : 640;
        const int x = 20 + round;
        EXPECT_TRUE(_client->Set("eParamID_Cfg" + side + "W", width));
        EXPECT_TRUE(_client->Set("eParamID_Cfg" + side + "X", x));
        bool left = false;
        const bool placed = MemoryShows(
            [&](const Memory& m) {
                const Region& r = c.output ? m.out : m.in;
                return r.w == width && r.x == x;
            },
            departed, left);
        if (left)
            return Round::LostBefore;
        EXPECT_TRUE(placed) << (c.output ? Now().out : Now().in);
        const int screenW = _client->Get("eParamID_Cfg" + side + "ScreenW");
        const int screenH = _client->Get("eParamID_Cfg" + side + "ScreenH");
        EXPECT_GT(screenW, width);

        for (int i = 0; i < kBurst; ++i)
            EXPECT_TRUE(_client->Set("eParamID_GenHDelay", 1000 + i));
        if (Departures() != departed)
            return Round::LostBefore;
        EXPECT_TRUE(_client->Set("eParamID_RoiAction", c.action));
        EXPECT_TRUE(_client->Set("eParamID_RoiAction", 0));
        const int marker = 10 + _presses++ % 500;
        EXPECT_TRUE(_client->Set("eParamID_GenHDelay", marker));
        const bool handled = MemoryShows([&](const Memory& m) { return m.hDelay == marker; }, departed, left);
        if (left)
            return Round::LostAtButton;
        EXPECT_TRUE(handled) << "the delay after the button never reached the converter: " << Now().hDelay;

        const Memory m = Now();
        const Region got = c.output ? m.out : m.in;
        Region want = got;
        if (c.action == 1) {
            want = Region{0, 0, screenW, screenH};
        } else {
            want.x = Centred(screenW, got.w);
            want.y = Centred(screenH, got.h);
        }
        EXPECT_EQ(got, want);
        if (!(got == want))
            return Round::Unchanged;
        // What a client reads is the converter's region.
        EXPECT_TRUE(WaitUntil([&] { return _client->Published(side) == want; }, CaseLeftMs()))
            << _client->Published(side);
        return Round::Changed;
    }

    PortvaneRig _rig{"tovik-roiaction"};
    std::unique_ptr<Client> _client;
    bool _output = false;
    int _presses = 0;
};

// Select all, centre the input, centre the output: the region moves every
// time, on the converter and for the clients.
TEST_F(RoiActionTest, EveryPressDuringABurstChangesTheRegion)
{
    const Case cases[] = {{"centre input", 2, false}, {"select all", 1, false}, {"centre output", 3, true}};
    // Rounds run again after the converter left before the button.
    int again = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.output) {
            _output = true;
            ASSERT_TRUE(Fit(kVariable));
        }
        int changed = 0;
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            const Round outcome = Press(c, round);
            ASSERT_NE(outcome, Round::LostAtButton) << "the converter left between the button and the write after it";
            if (outcome == Round::LostBefore) {
                ASSERT_LT(again++, kSpareRounds) << "the converter left too often before the button";
                ASSERT_NO_FATAL_FAILURE(Bind());
                --round;
                continue;
            }
            changed += outcome == Round::Changed ? 1 : 0;
        }
        EXPECT_EQ(changed, kRounds) << "the region changed " << changed << " times of " << kRounds;
    }
    RecordProperty("rounds_run_again", again);
    std::fprintf(stderr, "rounds run again after the converter left before the button: %d (at most %d)\n", again,
                 kSpareRounds);
    EXPECT_TRUE(_rig.Daemon().Running());
}

} // namespace
