// How soon a converter holds what a control panel set: a client drags a
// slider or toggles a choice of a simulated ROI scaler in slot 1 through
// Portvane (port 43111), each set waiting for its REPLY, while the
// converter answers after the 38400 baud wire time and a second client
// watches the text the daemon derives from the parameter. A row per
// gesture:
//   lag_ms            after the last set was acknowledged, until the
//                     converter's configuration memory held its last value
//   moves_after       how often the converter's value changed after it
//   block_writes      blocks written into configuration memory (0x8B) from
//                     the first set until then; writes_after of them after
//                     the last acknowledgement
//   text_lag_ms       until the derived text (the region text, the audio
//                     status text) showed its last value; text_steps_after:
//                     how often it changed after the last acknowledgement
//                     (the block in flight, then the last: 2 at most)
//   text_back         derived texts heard that showed a state older than
//                     one shown before them (goal: 0)
//   converter_ok      1 when the converter ended with the last value set
//   cpu_us_per_set, ctxsw_per_set, syscalls_per_set   Portvane's CPU time,
//                     context switches and read/write system calls from the
//                     first set until its configuration timer had reread the
//                     converter, per set; threads: its threads then
// The store and Portvane are the built programs (PORTVANE_PROGRAM names
// another Portvane, to compare builds); the converter is served by this
// process, in a private network namespace, so run this as root (smoke
// mode: the toggled selection only):
//
//   build-bench/bin/portvane_drag_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "benchsetup.h"
#include "benchsmoke.h"
#include "gesture.h"
#include "portvanerig.h"
#include "procstatus.h"
#include "roiscaler/block/scalerblock.h"

namespace {

using tovik::test::Gesture;
using tovik::test::GestureFigures;
using tovik::test::GestureRun;
using tovik::test::PortvaneRig;
using tovik::test::ServedConverter;

using Memory = std::vector<uint8_t>;

// A field of a ROI scaler's configuration memory.
int FieldOf(const roiscaler::RoiModel& model, const Memory& memory, int field)
{
    if (memory.size() < size_t(CRoiScalerBlock::kImageBytes))
        return -1;
    CRoiScalerBlock block(nullptr, 0, 0, model);
    block.Unpack(memory.data());
    return block.Field(field);
}

int InX(const Memory& m)
{
    return FieldOf(roiscaler::kHestraModel, m, RoiField::_inputHStartOffset);
}

// The selection's device code: the one-index model's selection.
int InMode(const Memory& m)
{
    return FieldOf(roiscaler::kHestraModel, m, RoiField::_swStateSelect) & 0x0F;
}

int HDelay(const Memory& m)
{
    return FieldOf(roiscaler::kMardexModel, m, RoiField::_horizontalDelay);
}

// The audio input a client chose (0 the input's own, 1 analog, 2 both, 3
// none) as the control bits hold it.
int AudioInput(const Memory& m)
{
    const int control = FieldOf(roiscaler::kMardexModel, m, RoiField::_audioControl);
    if (control < 0)
        return -1;
    if (control & 0x80)
        return 3;
    if ((control & 0x40) && (control & 0x04))
        return 1;
    return control & 0x04 ? 2 : 0;
}

int RegionX(const std::string& text)
{
    return tovik::test::RegionMember(text, "x");
}

int RegionMode(const std::string& text)
{
    return tovik::test::RegionMember(text, "mode");
}

int AudioText(const std::string& text)
{
    const char* const texts[] = {"Aud: DP", "Aud: Analog", "Analog+Dp", "Aud: None"};
    for (int i = 0; i < 4; ++i)
        if (text == texts[i])
            return i;
    return -1;
}

struct Row {
    const char* name;
    int type;
    int modelNumber;
    const char* parameter;
    const char* text;
    Gesture::TextValue textValue;
    ServedConverter::Field field;
    // A set made before the gesture (none when null).
    const char* before;
    int beforeValue;
    std::vector<int> values;
    // 0: as fast as the store answers.
    double setsPerSecond;
};

const int kHestra = 5, kHestraModel = 6, kMardex = 14, kMardexModel = 15;

const Row kRows[] = {
    // A free selection first, so that the offset is the client's.
    {"CfgInX dragged 30/s for 3 s", kHestra, kHestraModel, "eParamID_CfgInX", "eParamID_InScreenProxy", RegionX, InX,
     "eParamID_CfgInMode", 1, tovik::test::Drag(100, 90, 10), 30},
    {"CfgInX 600 sets at 60/s", kHestra, kHestraModel, "eParamID_CfgInX", "eParamID_InScreenProxy", RegionX, InX,
     "eParamID_CfgInMode", 1, tovik::test::Drag(100, 600, 1), 60},
    {"CfgInX burst of 300", kHestra, kHestraModel, "eParamID_CfgInX", "eParamID_InScreenProxy", RegionX, InX,
     "eParamID_CfgInMode", 1, tovik::test::Drag(100, 300, 3), 0},
    {"GenHDelay dragged 30/s for 3 s", kMardex, kMardexModel, "eParamID_GenHDelay", "", nullptr, HDelay, nullptr, 0,
     tovik::test::Drag(1000, 90, 2), 30},
    {"GenHDelay burst of 300", kMardex, kMardexModel, "eParamID_GenHDelay", "", nullptr, HDelay, nullptr, 0,
     tovik::test::Drag(1000, 300, 1), 0},
    {"CfgInMode toggled 11 times at 20/s", kHestra, kHestraModel, "eParamID_CfgInMode", "eParamID_InScreenProxy",
     RegionMode, InMode, "eParamID_CfgInMode", 1, tovik::test::Toggles(7, 1, 11), 20},
    {"AudInSelect toggled 11 times at 20/s", kMardex, kMardexModel, "eParamID_AudInSelect",
     "eParamID_ImageSdiOutAudio", AudioText, AudioInput, nullptr, 0, tovik::test::Toggles(1, 0, 11), 20},
};

// What the daemon spent, from /proc.
struct Spent {
    long long cpuNs, switches, syscalls;
};

Spent SpentBy(pid_t pid)
{
    return Spent{tovik::test::CpuNanoseconds(pid),
                 tovik::test::TaskFigure(pid, "status", "voluntary_ctxt_switches") +
                     tovik::test::TaskFigure(pid, "status", "nonvoluntary_ctxt_switches"),
                 tovik::test::TaskFigure(pid, "io", "syscr") + tovik::test::TaskFigure(pid, "io", "syscw")};
}

std::string Daemon()
{
    const char* program = std::getenv("PORTVANE_PROGRAM");
    return program ? program : std::string();
}

void Drag(benchmark::State& state)
{
    const Row& row = kRows[state.range(0)];
    state.SetLabel(row.name);
    for (auto _ : state) {
        PortvaneRig rig("portvane-drag");
        ServedConverter converter(row.type, row.field);
        if (!rig.StartStore() || !converter.Start(rig.Link("ttyA"))) {
            state.SkipWithError("the store or the converter did not start");
            break;
        }
        rig.Attach("ttyA");
        if (!rig.StartDaemon(Daemon()) || !rig.WaitForDeviceCount(1, 30000)) {
            state.SkipWithError("Portvane did not take the converter");
            break;
        }
        // The wrapper's first rereads are over.
        if (!converter.WaitForTimerReread(0, 30000)) {
            state.SkipWithError("the configuration timer never reread the converter");
            break;
        }
        Gesture gesture(1, row.modelNumber, row.parameter, row.text, row.textValue);
        if (!gesture.Ok()) {
            state.SkipWithError("no client of the converter's config");
            break;
        }
        if (row.before) {
            Gesture before(1, row.modelNumber, row.before, "", nullptr);
            const size_t mark = converter.CommandCount();
            if (!before.Ok() || !before.Set(row.beforeValue) || !converter.WaitForTimerReread(mark, 30000)) {
                state.SkipWithError("the set before the gesture failed");
                break;
            }
        }

        const pid_t pid = rig.Daemon().Pid();
        const Spent start = SpentBy(pid);
        const size_t mark = converter.CommandCount();
        const GestureRun run = gesture.Run(row.values, row.setsPerSecond);
        const bool reread = converter.WaitForTimerReread(mark, 60000);
        const Spent end = SpentBy(pid);
        const GestureFigures f = tovik::test::Figures(run, converter.Commands(), gesture.Texts());
        state.SetIterationTime(f.lagMs / 1000.0);
        if (!reread)
            state.SkipWithError("the configuration timer never reread the converter after the gesture");

        const double sets = double(f.sets);
        state.counters["sets"] = sets;
        state.counters["refused"] = f.refused;
        state.counters["sets_per_s"] = f.setsPerSecond;
        state.counters["lag_ms"] = f.lagMs;
        state.counters["moves_after"] = f.movesAfter;
        state.counters["block_writes"] = f.blockWrites;
        state.counters["writes_after"] = f.writesAfter;
        state.counters["text_lag_ms"] = f.textLagMs;
        state.counters["text_steps_after"] = f.textStepsAfter;
        state.counters["text_back"] = f.textBack;
        state.counters["converter_ok"] = f.field == row.values.back() ? 1 : 0;
        state.counters["cpu_us_per_set"] = double(end.cpuNs - start.cpuNs) / 1000.0 / sets;
        state.counters["ctxsw_per_set"] = double(end.switches - start.switches) / sets;
        state.counters["syscalls_per_set"] = double(end.syscalls - start.syscalls) / sets;
        state.counters["threads"] = tovik::test::ThreadCount(pid);
    }
}

// Smoke mode: the shortest gesture only.
const int64_t kSmokeRow = 5;

void Rows(benchmark::internal::Benchmark* b)
{
    for (size_t i = 0; i < sizeof kRows / sizeof kRows[0]; ++i)
        if (!benchsmoke::On() || int64_t(i) == kSmokeRow)
            b->Arg(int64_t(i));
}
BENCHMARK(Drag)->Apply(Rows)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return portvanebench::Main("portvane_drag_bench", argc, argv);
}
