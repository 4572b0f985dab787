// A control panel's gesture against Portvane (port 43111) and what a user
// sees of it: a client sets one integer parameter of a converter's config
// to values in turn, each at its time on a pace and waiting for its REPLY
// (a drag, toggles), or as fast as the store answers (a burst); a second
// client watches a text the daemon derives from the parameter (the region
// text, a status text); and the converter, which this process serves with
// the link's wire time, reports each command it gets and a field of its
// configuration memory after it. The figures: when the converter held the
// last value after the last set was acknowledged, how often it moved after
// that, how many blocks it was written, and whether the derived text went
// back to a state older than one it had shown. For system tests and
// benchmarks; run it in a network namespace of its own.
//
//   GesturePlan plan{5, 6, "eParamID_CfgInX", "eParamID_InScreenProxy", XOfRegionText, XOfMemory,
//                    "eParamID_CfgInMode", 1, Drag(100, 90, 10), 30};
//   std::string error;
//   GestureFigures figures = PlayGesture(plan, "", error);
#ifndef TOVIK_TEST_GESTURE_H
#define TOVIK_TEST_GESTURE_H

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "paramlink/config.h"
#include "slotclient.h"

namespace convsim {
class Simulator;
struct LogEntry;
}

namespace tovik {
namespace test {

using GestureClock = std::chrono::steady_clock;

// A command the converter got, when it came, and the watched field of its
// configuration memory once it was taken.
struct ConverterCommand {
    GestureClock::time_point at;
    int code;
    int field;
};

// The converter of a module type on a link this process serves, with the
// link's wire time; field reads the watched field from its configuration
// memory (block 0 of FPGA 0).
class ServedConverter {
public:
    using Field = std::function<int(const std::vector<uint8_t>& memory)>;

    ServedConverter(int moduleType, Field field);
    ~ServedConverter();
    ServedConverter(const ServedConverter&) = delete;
    ServedConverter& operator=(const ServedConverter&) = delete;

    bool Start(const std::string& link);
    std::vector<ConverterCommand> Commands() const;
    size_t CommandCount() const;
    // The watched field now.
    int FieldNow() const;
    // Until the daemon's configuration timer has rewritten and reread the
    // converter after the commands from index `from` on (the change's own
    // run first, simlog.h), at most waitMs.
    bool WaitForTimerReread(size_t from, int waitMs) const;

private:
    void Observe(const convsim::LogEntry& entry);

    Field _field;
    std::unique_ptr<convsim::Simulator> _sim;
    mutable std::mutex _mutex;
    std::vector<ConverterCommand> _commands;
};

// The sets of a gesture: when each was acknowledged, and how many the
// store refused; the last acknowledgement also on the wall clock, the
// store's clock for its changes.
struct GestureRun {
    std::vector<int> values;
    std::vector<GestureClock::time_point> acknowledged;
    std::chrono::system_clock::time_point lastAcknowledgedWall;
    GestureClock::time_point first;
    int refused = 0;
};

// A derived text as a watcher heard it, when the store took it (its wall
// clock), and the value it shows.
struct GestureText {
    GestureClock::time_point at;
    std::chrono::system_clock::time_point taken;
    std::string text;
    int value;
};

class Gesture : public ConfigEventListener {
public:
    using TextValue = std::function<int(const std::string& text)>;

    // The converter config of a slot (1 to 4) with the descriptors of the
    // model number, as clients of port 43111; text is the derived text's
    // parameter (none when empty) and textValue what a text shows of the set
    // parameter.
    Gesture(int slot, int modelNumber, const std::string& parameter, const std::string& text, TextValue textValue);
    ~Gesture() override;
    Gesture(const Gesture&) = delete;
    Gesture& operator=(const Gesture&) = delete;

    bool Ok() const;
    // One set, acknowledged.
    bool Set(int value);
    // The values in turn, so many a second on a steady pace (0: each as soon
    // as the one before is acknowledged).
    GestureRun Run(const std::vector<int>& values, double setsPerSecond);
    // The derived texts heard since the last Run began.
    std::vector<GestureText> Texts() const;
    // The derived text as a new client reads it; empty when the read fails.
    std::string ReadText() const;

    int StringChanged(eParam_t id, std::string& value, timeval when) override;

private:
    SlotClient _slot;
    TextValue _textValue;
    eParam_t _id = eParam_t(0);
    eParam_t _textId = eParam_t(0);
    mutable std::mutex _mutex;
    std::vector<GestureText> _texts;
    // Last: its watcher stops calling this before the fields above go.
    WatchedClients _clients;
};

struct GestureFigures {
    int sets = 0;
    int refused = 0;
    double setsPerSecond = 0;
    // After the last acknowledgement: until the converter's field took its
    // last value (0 when it held it already), and how often it changed.
    double lagMs = 0;
    int movesAfter = 0;
    // Blocks written into configuration memory (0x8B) from the first set
    // until the converter's field took its last value, and of those, the
    // ones after the last acknowledgement.
    int blockWrites = 0;
    int writesAfter = 0;
    // The field's last value.
    int field = -1;
    // After the last acknowledgement, until the derived text took its last
    // value, and how often it changed (the changes the store took after
    // it, however late a watcher hears them); and the texts heard that show
    // a state older than one shown before them (the sets' values matched in
    // order).
    double textLagMs = 0;
    int textStepsAfter = 0;
    int textBack = 0;
};

GestureFigures Figures(const GestureRun& run, const std::vector<ConverterCommand>& commands,
                       const std::vector<GestureText>& texts);

// A gesture on a converter in slot 1: its module type and model number,
// the parameter set and the text watched (none when empty), the field of
// the converter's memory watched, a set made before it (none when empty),
// the values and their pace (sets a second; 0 as fast as acknowledged).
struct GesturePlan {
    int moduleType;
    int modelNumber;
    std::string parameter;
    std::string text;
    Gesture::TextValue textValue;
    ServedConverter::Field field;
    std::string before;
    int beforeValue;
    std::vector<int> values;
    double setsPerSecond;
};

// The gesture on a system of its own: the store, the converter served here
// and Portvane (the built one, or the program given) in a rig, the daemon's
// first rereads over, the set before the gesture and the timer's reread
// after it, the gesture, the timer's reread after it and the derived
// text's last value heard. around, when given, is called with the daemon's
// pid right before the first set and once more after the reread (for a
// caller that measures it). error says what did not go; empty when all did.
// Each wait ends with what it waits for, or with the toolkit's bound
// (toolkitbound.h): none of them is Portvane's promise of a time.
GestureFigures PlayGesture(const GesturePlan& plan, const std::string& program, std::string& error,
                           const std::function<void(pid_t daemon)>& around = nullptr);

// count values from first, step apart (a slider dragged).
std::vector<int> Drag(int first, int count, int step);
// count values, a and b in turn, starting with a (a choice toggled).
std::vector<int> Toggles(int a, int b, int count);

// The number a member of a region text holds ({"x":"440",...}); -1 when
// it has none.
int RegionMember(const std::string& text, const std::string& member);

} // namespace test
} // namespace tovik

#endif
