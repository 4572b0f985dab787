/*
 * Drives one parameter of a converter's config through a series of sets and measures what follows.
 * ServedConverter runs a simulated converter in this process and logs, for each command, its
 * arrival time and the watched memory field read after it. Gesture makes the sets through one
 * client and records each derived text its listener hears. PlayGesture builds the rig, waits for
 * the daemon's configuration timer before and after the gesture, and hands the run, the command
 * log and the texts to Figures, which reduces them to lags and counts. Each list is guarded by its
 * owner's mutex, since callbacks fill it while readers copy it.
 */
#include "gesture.h"

#include <algorithm>
#include <thread>

#include "childprocess.h"
#include "portvanerig.h"
#include "convsim/personality.h"
#include "convsim/simulator.h"
#include "simlog.h"
#include "toolkitbound.h"

namespace tovik {
namespace test {

namespace {

// The command code Figures counts as a block written into configuration memory.
const int kWriteConfig = 0x8B;
// Given to TimerRereadSince along with the logged command times.
const int kConfigTimerMs = 2000;

// A steady-clock span as fractional milliseconds: 1500 us gives 1.5.
double Ms(GestureClock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

ServedConverter::ServedConverter(int moduleType, Field field) : _field(std::move(field))
{
    convsim::Personality personality = convsim::Personality::ForType(moduleType);
    personality.wireTime = true;
    _sim.reset(new convsim::Simulator(personality));
    // The observer captures this, so every command the simulator reports lands in _commands.
    _sim->SetObserver([this](const convsim::LogEntry& entry) { Observe(entry); });
}

ServedConverter::~ServedConverter()
{
    _sim->Stop();
}

bool ServedConverter::Start(const std::string& link)
{
    return _sim->Start(link);
}

void ServedConverter::Observe(const convsim::LogEntry& entry)
{
    // The time is taken before the memory read, so it marks the command's arrival. The memory read
    // runs outside the lock, which covers only the append.
    const GestureClock::time_point at = GestureClock::now();
    const convsim::Bytes memory = _sim->ConfigMemory(0, 0);
    const int field = _field(std::vector<uint8_t>(memory.begin(), memory.end()));
    std::lock_guard<std::mutex> lock(_mutex);
    _commands.push_back(ConverterCommand{at, entry.code, field});
}

std::vector<ConverterCommand> ServedConverter::Commands() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _commands;
}

int ServedConverter::FieldNow() const
{
    const convsim::Bytes memory = _sim->ConfigMemory(0, 0);
    return _field(std::vector<uint8_t>(memory.begin(), memory.end()));
}

size_t ServedConverter::CommandCount() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _commands.size();
}

bool ServedConverter::WaitForTimerReread(size_t from, int waitMs) const
{
    return WaitUntil(
        [&] {
            const std::vector<ConverterCommand> commands = Commands();
            std::vector<SimCommand> logged;
            for (const ConverterCommand& c : commands)
                logged.push_back(SimCommand{c.code, static_cast<long long>(Ms(c.at - commands.front().at))});
            return TimerRereadSince(logged, from, kConfigTimerMs);
        },
        waitMs);
}

// _textId stays 0 when no text is watched. _clients is built last, after every field it may reach
// through this.
Gesture::Gesture(int slot, int modelNumber, const std::string& parameter, const std::string& text,
                 TextValue textValue)
    : _slot(slot, modelNumber), _textValue(std::move(textValue)), _id(_slot.Id(parameter)),
      _textId(text.empty() ? eParam_t(0) : _slot.Id(text)), _clients(_slot, this)
{
}

Gesture::~Gesture() = default;

bool Gesture::Ok() const
{
    // False when the parameter name gave id 0 or the clients are not up.
    return _id != eParam_t(0) && _clients.Ok();
}

bool Gesture::Set(int value)
{
    return _clients.Writer()->SetIntegerValue(_id, value);
}

int Gesture::StringChanged(eParam_t id, std::string& value, timeval when)
{
    // Only the watched text is recorded; with no text watched every call is ignored. 0 is returned
    // either way.
    if (id != _textId || _textId == eParam_t(0))
        return 0;
    const GestureClock::time_point at = GestureClock::now();
    // The store's timeval becomes a system_clock point, so Figures can compare it with
    // lastAcknowledgedWall.
    const std::chrono::system_clock::time_point taken =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(when.tv_sec) + std::chrono::microseconds(when.tv_usec)));
    std::lock_guard<std::mutex> lock(_mutex);
    _texts.push_back(GestureText{at, taken, value, _textValue(value)});
    return 0;
}

GestureRun Gesture::Run(const std::vector<int>& values, double setsPerSecond)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Cleared first, so Texts and Figures see only what was heard during this run.
        _texts.clear();
    }
    GestureRun run;
    run.values = values;
    run.first = GestureClock::now();
    for (size_t i = 0; i < values.size(); ++i) {
        // Each set waits for an absolute time, first + i / rate, so a slow acknowledgement does
        // not push later sets back. At 30 a second, set 3 is due 100 ms after first; a set already
        // late goes at once.
        if (setsPerSecond > 0)
            std::this_thread::sleep_until(
                run.first + std::chrono::duration_cast<GestureClock::duration>(std::chrono::duration<double>(
                                double(i) / setsPerSecond)));
        // A refused set still gets an acknowledgement time, so acknowledged keeps one entry per
        // value.
        if (!Set(values[i]))
            ++run.refused;
        run.acknowledged.push_back(GestureClock::now());
        run.lastAcknowledgedWall = std::chrono::system_clock::now();
    }
    return run;
}

std::vector<GestureText> Gesture::Texts() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _texts;
}

std::string Gesture::ReadText() const
{
    Config* reader = _slot.Open();
    std::string text;
    if (!reader || !reader->GetStringValue(_textId, text))
        text.clear();
    SlotClient::Release(reader);
    return text;
}

GestureFigures Figures(const GestureRun& run, const std::vector<ConverterCommand>& commands,
                       const std::vector<GestureText>& texts)
{
    GestureFigures f;
    f.sets = int(run.values.size());
    f.refused = run.refused;
    if (run.acknowledged.empty())
        return f;
    const GestureClock::time_point last = run.acknowledged.back();
    const double seconds = std::chrono::duration<double>(last - run.first).count();
    // The span runs from first, before any pacing, to the last acknowledgement: 90 sets over 3 s
    // give 30.
    f.setsPerSecond = seconds > 0 ? f.sets / seconds : 0;

    // The field's changes from the first set on.
    int field = -1;
    GestureClock::time_point final = run.first;
    int writes = 0;
    int writesAfter = 0;
    for (const ConverterCommand& c : commands) {
        // Commands before the gesture only fix the field's starting value. With none, the start is
        // -1, so the gesture's first command counts as a change.
        if (c.at < run.first) {
            field = c.field;
            continue;
        }
        writes += c.code == kWriteConfig ? 1 : 0;
        writesAfter += c.code == kWriteConfig && c.at > last ? 1 : 0;
        // Writes are counted on every command, but copied out only where the field changes, so
        // blockWrites and writesAfter stop at its last change.
        if (c.field == field)
            continue;
        field = c.field;
        final = c.at;
        f.blockWrites = writes;
        f.writesAfter = writesAfter;
        f.movesAfter += c.at > last ? 1 : 0;
    }
    f.field = field;
    // With no change, final stays at first, which is not after last, so the lag is 0. A last
    // change at 3050 ms against a last acknowledgement at 3000 ms gives 50.
    f.lagMs = std::max(0.0, Ms(final - last));

    // The texts, each matched to the first set at or after the one the
    // texts before it showed; one that matches none shows an older state.
    size_t shown = 0;
    GestureClock::time_point textFinal = run.first;
    // One below the first text's value, so the first text always counts as a change.
    int textValue = texts.empty() ? -1 : texts.front().value - 1;
    for (const GestureText& t : texts) {
        // The search starts at the last matched index itself, so a repeated value, as in Toggles,
        // can match again. For values 100, 110, 120 and texts 110 then 100, 100 is not found from
        // index 1, which adds one textBack.
        const auto at = std::find(run.values.begin() + std::ptrdiff_t(shown), run.values.end(), t.value);
        if (at == run.values.end())
            ++f.textBack;
        else
            shown = size_t(at - run.values.begin());
        if (t.value != textValue) {
            textValue = t.value;
            textFinal = t.at;
            // Judged by the store's wall time, not by when the watcher heard it.
            f.textStepsAfter += t.taken > run.lastAcknowledgedWall ? 1 : 0;
        }
    }
    f.textLagMs = std::max(0.0, Ms(textFinal - last));
    return f;
}

GestureFigures PlayGesture(const GesturePlan& plan, const std::string& program, std::string& error,
                           const std::function<void(pid_t daemon)>& around)
{
    error.clear();
    PortvaneRig rig("tovik-gesture");
    ServedConverter converter(plan.moduleType, plan.field);
    // The converter is served on ttyA; Attach then lists that link so StartDaemon passes it to the
    // daemon.
    if (!rig.StartStore() || !converter.Start(rig.Link("ttyA"))) {
        error = "the store or the converter did not start";
        return GestureFigures();
    }
    rig.Attach("ttyA");
    if (!rig.StartDaemon(program) || !rig.WaitForDeviceCount(1, ToolkitBoundMs())) {
        error = "Portvane did not take the converter:\n" + rig.DaemonLog();
        return GestureFigures();
    }
    // Index 0: the daemon's first rereads must be over before any set, or they would mix into the
    // gesture's commands.
    if (!converter.WaitForTimerReread(0, ToolkitBoundMs())) {
        error = "the configuration timer never reread the converter";
        return GestureFigures();
    }
    if (!plan.before.empty()) {
        // Scoped, so this client is gone before the gesture's clients start.
        Gesture before(1, plan.modelNumber, plan.before, "", nullptr);
        const size_t mark = converter.CommandCount();
        if (!before.Ok() || !before.Set(plan.beforeValue) || !converter.WaitForTimerReread(mark, ToolkitBoundMs())) {
            error = "the set before the gesture failed";
            return GestureFigures();
        }
    }
    Gesture gesture(1, plan.modelNumber, plan.parameter, plan.text, plan.textValue);
    if (!gesture.Ok()) {
        error = "no client of the converter's config";
        return GestureFigures();
    }

    const pid_t daemon = rig.Daemon().Pid();
    if (around)
        around(daemon);
    // Taken just before Run, so the reread search covers only the gesture's own commands.
    const size_t mark = converter.CommandCount();
    const GestureRun run = gesture.Run(plan.values, plan.setsPerSecond);
    if (!converter.WaitForTimerReread(mark, ToolkitBoundMs()))
        error = "the configuration timer never reread the converter after the gesture";
    if (around)
        around(daemon);
    const int last = plan.values.back();
    if (!plan.text.empty() && !WaitUntil(
                                  [&] {
                                      const std::vector<GestureText> texts = gesture.Texts();
                                      return !texts.empty() && texts.back().value == last;
                                  },
                                  ToolkitBoundMs()))
        error = "the derived text never showed the last value: " + gesture.ReadText();
    return Figures(run, converter.Commands(), gesture.Texts());
}

std::vector<int> Drag(int first, int count, int step)
{
    std::vector<int> values;
    // Drag(100, 3, 10) gives 100, 110, 120.
    for (int i = 0; i < count; ++i)
        values.push_back(first + i * step);
    return values;
}

std::vector<int> Toggles(int a, int b, int count)
{
    std::vector<int> values;
    // Toggles(1, 2, 3) gives 1, 2, 1.
    for (int i = 0; i < count; ++i)
        values.push_back(i % 2 ? b : a);
    return values;
}

int RegionMember(const std::string& text, const std::string& member)
{
    // The key includes the opening quote, so member x does not match inside "ax". Only the first
    // occurrence is read.
    const std::string key = "\"" + member + "\":\"";
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return -1;
    // atoi reads the digits and stops at the closing quote: {"x":"440"} gives 440. A value with no
    // leading digits gives 0.
    return std::atoi(text.c_str() + at + key.size());
}

} // namespace test
} // namespace tovik
