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
//   log_lines         lines Portvane wrote (each one journal entry under
//                     systemd) over the same time; log_lines_per_min: per
//                     minute of the gesture, from the first set to the last
//                     acknowledgement (the lines of the reread after it
//                     included)
// The store and Portvane are the built programs (PORTVANE_PROGRAM names
// another Portvane, to compare builds); the converter is served by this
// process, in a private network namespace, so run this as root (smoke
// mode: the toggled selection only). SETS=n makes every row n sets long:
// its first n values, from its first again when it has fewer, at its pace
// (portvane/instructions.sh counts Portvane's instructions per set with two
// lengths of one row). DRAG_LOG_KINDS=n prints each row's n most frequent
// lines (digits as #) to standard error:
//
//   build-bench/bin/portvane_drag_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "benchsetup.h"
#include "benchsmoke.h"
#include "gesture.h"
#include "procstatus.h"
#include "scalerfields.h"

namespace {

using tovik::test::GestureFigures;

using Memory = std::vector<uint8_t>;
using tovik::test::ScalerField;

int InX(const Memory& m)
{
    return ScalerField(roiscaler::kHestraModel, m, RoiField::_inputHStartOffset);
}

int MardexInX(const Memory& m)
{
    return ScalerField(roiscaler::kMardexModel, m, RoiField::_inputHStartOffset);
}

int PendroInX(const Memory& m)
{
    return ScalerField(roiscaler::kPendroModel, m, RoiField::_inputHStartOffset);
}

int QuastelInX(const Memory& m)
{
    return ScalerField(roiscaler::kQuastelModel, m, RoiField::_inputHStartOffset);
}

// The selection's device code: the one-index model's selection.
int InMode(const Memory& m)
{
    return ScalerField(roiscaler::kHestraModel, m, RoiField::_swStateSelect) & 0x0F;
}

int HDelay(const Memory& m)
{
    return ScalerField(roiscaler::kMardexModel, m, RoiField::_horizontalDelay);
}

int AudioInput(const Memory& m)
{
    return tovik::test::ScalerAudioInput(roiscaler::kMardexModel, m);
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
    tovik::test::GesturePlan plan;
};

const int kHestra = 5, kHestraModel = 6, kMardex = 14, kMardexModel = 15, kPendro = 18, kPendroModel = 19,
          kQuastel = 19, kQuastelModel = 20;

const Row kRows[] = {
    // A free selection first, so that the offset is the client's.
    {"CfgInX dragged 30/s for 3 s",
     {kHestra, kHestraModel, "eParamID_CfgInX", "eParamID_InScreenProxy", RegionX, InX, "eParamID_CfgInMode", 1,
      tovik::test::Drag(100, 90, 10), 30}},
    {"CfgInX 600 sets at 60/s",
     {kHestra, kHestraModel, "eParamID_CfgInX", "eParamID_InScreenProxy", RegionX, InX, "eParamID_CfgInMode", 1,
      tovik::test::Drag(100, 600, 1), 60}},
    {"CfgInX burst of 300",
     {kHestra, kHestraModel, "eParamID_CfgInX", "eParamID_InScreenProxy", RegionX, InX, "eParamID_CfgInMode", 1,
      tovik::test::Drag(100, 300, 3), 0}},
    {"GenHDelay dragged 30/s for 3 s",
     {kMardex, kMardexModel, "eParamID_GenHDelay", "", nullptr, HDelay, "", 0, tovik::test::Drag(1000, 90, 2), 30}},
    {"GenHDelay burst of 300",
     {kMardex, kMardexModel, "eParamID_GenHDelay", "", nullptr, HDelay, "", 0, tovik::test::Drag(1000, 300, 1), 0}},
    {"CfgInMode toggled 11 times at 20/s",
     {kHestra, kHestraModel, "eParamID_CfgInMode", "eParamID_InScreenProxy", RegionMode, InMode, "eParamID_CfgInMode",
      1, tovik::test::Toggles(7, 1, 11), 20}},
    {"AudInSelect toggled 11 times at 20/s",
     {kMardex, kMardexModel, "eParamID_AudInSelect", "eParamID_ImageSdiOutAudio", AudioText, AudioInput, "", 0,
      tovik::test::Toggles(1, 0, 11), 20}},
    // The Hestra's 600 sets at 60/s on the other ROI scalers: what each
    // model writes to the journal under a drag.
    {"Mardex CfgInX 600 sets at 60/s",
     {kMardex, kMardexModel, "eParamID_CfgInX", "eParamID_InScreenProxy", RegionX, MardexInX, "eParamID_CfgInMode",
      1, tovik::test::Drag(100, 600, 1), 60}},
    {"Pendro CfgInX 600 sets at 60/s",
     {kPendro, kPendroModel, "eParamID_CfgInX", "eParamID_InScreenProxy", RegionX, PendroInX, "eParamID_CfgInMode",
      1, tovik::test::Drag(100, 600, 1), 60}},
    {"Quastel CfgInX 600 sets at 60/s",
     {kQuastel, kQuastelModel, "eParamID_CfgInX", "eParamID_InScreenProxy", RegionX, QuastelInX,
      "eParamID_CfgInMode", 1, tovik::test::Drag(100, 600, 1), 60}},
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

// What the daemon has written to its standard output (a file here), read
// through /proc; empty when unreadable.
std::string OutputOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/fd/1", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The n most frequent lines of text, digits as '#', to standard error.
void PrintLineKinds(const char* row, const std::string& text, int n)
{
    std::map<std::string, int> kinds;
    size_t from = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; from = end + 1, end = text.find('\n', from)) {
        std::string line = text.substr(from, end - from);
        std::replace_if(line.begin(), line.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); },
                        '#');
        ++kinds[line];
    }
    std::vector<std::pair<int, std::string>> counted;
    for (const auto& k : kinds)
        counted.emplace_back(k.second, k.first);
    std::sort(counted.rbegin(), counted.rend());
    std::fprintf(stderr, "%s: lines by kind\n", row);
    for (int i = 0; i < n && i < int(counted.size()); ++i)
        std::fprintf(stderr, "  %6d  %s\n", counted[size_t(i)].first, counted[size_t(i)].second.c_str());
}

int LineKinds()
{
    const char* n = std::getenv("DRAG_LOG_KINDS");
    return n ? std::atoi(n) : 0;
}

// The row's values, SETS of them when that is set.
std::vector<int> Values(const std::vector<int>& values)
{
    const char* sets = std::getenv("SETS");
    if (!sets || !*sets || std::atoi(sets) < 1)
        return values;
    std::vector<int> chosen;
    for (size_t i = 0; i < size_t(std::atoi(sets)); ++i)
        chosen.push_back(values[i % values.size()]);
    return chosen;
}

std::string Daemon()
{
    const char* program = std::getenv("PORTVANE_PROGRAM");
    return program ? program : std::string();
}

void Drag(benchmark::State& state)
{
    const Row& row = kRows[state.range(0)];
    tovik::test::GesturePlan plan = row.plan;
    plan.values = Values(row.plan.values);
    state.SetLabel(row.name);
    for (auto _ : state) {
        // Before the first set, then after the timer's reread.
        std::vector<Spent> spent;
        std::vector<std::string> output;
        int threads = -1;
        std::string error;
        const GestureFigures f = tovik::test::PlayGesture(plan, Daemon(), error, [&](pid_t daemon) {
            spent.push_back(SpentBy(daemon));
            output.push_back(OutputOf(daemon));
            threads = tovik::test::ThreadCount(daemon);
        });
        if (!error.empty() || spent.size() != 2) {
            state.SkipWithError(error.empty() ? "the gesture did not run" : error.c_str());
            break;
        }
        state.SetIterationTime(f.lagMs / 1000.0);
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
        state.counters["converter_ok"] = f.field == plan.values.back() ? 1 : 0;
        state.counters["cpu_us_per_set"] = double(spent[1].cpuNs - spent[0].cpuNs) / 1000.0 / sets;
        state.counters["ctxsw_per_set"] = double(spent[1].switches - spent[0].switches) / sets;
        state.counters["syscalls_per_set"] = double(spent[1].syscalls - spent[0].syscalls) / sets;
        state.counters["threads"] = threads;
        const std::string lines =
            output[1].compare(0, output[0].size(), output[0]) == 0 ? output[1].substr(output[0].size()) : output[1];
        const double logLines = double(std::count(lines.begin(), lines.end(), '\n'));
        state.counters["log_lines"] = logLines;
        state.counters["log_lines_per_min"] = f.setsPerSecond > 0 ? logLines * 60.0 * f.setsPerSecond / sets : 0;
        if (LineKinds() > 0)
            PrintLineKinds(row.name, lines, LineKinds());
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
