/*
 * Tests LinIF's udev hot-plug handling against a fake udev. One checkForDeviceAddRemove must take
 * every queued event and signal add or remove only for the converter's vendor. It warns on other
 * actions and leaves nothing outstanding. A failed receive ends that poll, and a timer drives
 * polls on its own. A failing monitor set-up falls back to watching listed ports, and with neither
 * udev nor listed ports the process exits with status 1.
 */
#include "platform/linif.h"

#include "serial/converterusb.h"
#include "serial/linserialif.h"
#include "serial/simulatedports.h"

#include "fakeudev.h"
#include "messagelog.h"
#include "qtwait.h"
#include "scopedenv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

using tovik::test::MessageLog;
using tovik::test::ScopedEnv;

const char* const kOther = "1234";

class LinIFUdevTest : public ::testing::Test {
protected:
    // Reset on both sides so queued events and set failures of one test never reach the next.
    void SetUp() override { FakeUdev::Reset(); }
    void TearDown() override { FakeUdev::Reset(); }

    // Records the hot-plug signals in order: A for added, R for removed.
    void Record(LinIF& platform)
    {
        // Both handlers append to one string, so its letters keep the order the signals came in.
        QObject::connect(&platform, &CAppIF::DeviceAddedSignal, [this] { _signals += 'A'; });
        QObject::connect(&platform, &CAppIF::DeviceRemovedSignal, [this] { _signals += 'R'; });
    }

    std::string _signals;
};

struct Event {
    const char* action;
    const char* vendor;
};

struct EventCase {
    const char* name;
    std::vector<Event> events;
    std::string signalsExpected;
    std::vector<const char*> warnings;
};

class LinIFEventTest : public LinIFUdevTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(LinIFEventTest, OnePollHandlesEveryPendingEvent)
{
    const EventCase& c = GetParam();
    FakeUdev::Script();
    LinIF platform;
    Record(platform);
    for (const Event& e : c.events)
        FakeUdev::QueueEvent(e.action, e.vendor);

    MessageLog log;
    platform.checkForDeviceAddRemove();

    EXPECT_EQ(_signals, c.signalsExpected);
    // As many receives as queued events shows one poll drained the queue; releases equal to
    // receives and nothing outstanding show each device given back.
    EXPECT_EQ(FakeUdev::Receives(), int(c.events.size()));
    EXPECT_EQ(FakeUdev::Released(), int(c.events.size())) << "every device is released";
    EXPECT_EQ(FakeUdev::Outstanding(), 0);
    // Quoted, the text's line end after the closing quote.
    QStringList expected;
    for (const char* warning : c.warnings)
        expected << QString("\"%1\"").arg(warning);
    EXPECT_EQ(log.Lines(QtWarningMsg), expected);

    // Nothing is left for the next poll.
    platform.checkForDeviceAddRemove();
    EXPECT_EQ(_signals, c.signalsExpected);
}

// AddForeignRemove gives "AR" because only the converter's add and remove signal.
// OneConverterSeveralEvents gives "AA" since repeated adds are not merged and bind only warns. A
// null vendor gives neither signal nor warning.
const EventCase kEventCases[] = {
    {"NothingPending", {}, "", {}},
    {"AddForeignRemove", {{"add", kConverterVendorID}, {"add", kOther}, {"remove", kConverterVendorID}}, "AR", {}},
    {"ForeignOnly", {{"add", kOther}, {"remove", kOther}}, "", {}},
    {"NoVendorProperty", {{"add", nullptr}, {"remove", nullptr}}, "", {}},
    {"OtherActions", {{"change", kConverterVendorID}, {"bind", kConverterVendorID}}, "",
     {"Unknown str_action change happened", "Unknown str_action bind happened"}},
    {"OneConverterSeveralEvents", {{"add", kConverterVendorID}, {"bind", kConverterVendorID},
      {"add", kConverterVendorID}}, "AA", {"Unknown str_action bind happened"}},
    {"VendorComparedAsText", {{"add", "FE71"}, {"add", "fe710"}, {"add", "fe7"}}, "", {}},
};

INSTANTIATE_TEST_SUITE_P(Events, LinIFEventTest, ::testing::ValuesIn(kEventCases),
                         [](const ::testing::TestParamInfo<EventCase>& info) {
                             // Each instance is reported by its case's name.
                             return std::string(info.param.name);
                         });

TEST_F(LinIFUdevTest, FailedReceiveLeavesTheRestForTheNextPoll)
{
    FakeUdev::Script();
    LinIF platform;
    Record(platform);
    // The lost event makes the first receive fail: one warning, one receive, and the add stays
    // queued until the second poll gives "A".
    FakeUdev::QueueLostEvent();
    FakeUdev::QueueEvent("add", kConverterVendorID);

    MessageLog log;
    platform.checkForDeviceAddRemove();
    EXPECT_EQ(_signals, "");
    EXPECT_EQ(FakeUdev::Receives(), 1);
    EXPECT_EQ(log.Lines(QtWarningMsg), QStringList{"\"No Device from receive_device(). An error occured.\""});

    platform.checkForDeviceAddRemove();
    EXPECT_EQ(_signals, "A");
}

TEST_F(LinIFUdevTest, PollsDrivenByTheTimer)
{
    FakeUdev::Script();
    LinIF platform;
    Record(platform);
    FakeUdev::QueueEvent("add", kConverterVendorID);
    // No explicit poll here; only LinIF's own timer can bring the signals.
    EXPECT_TRUE(WaitFor([&] { return _signals == "A"; }));
    FakeUdev::QueueEvent("remove", kConverterVendorID);
    EXPECT_TRUE(WaitFor([&] { return _signals == "AR"; }));
}

// With listed ports, a monitor that cannot be set up leaves the daemon
// running without udev hot-plug; listed ports and enumeration still work.
TEST_F(LinIFUdevTest, MonitorSetUpFailureRunsWithoutHotPlug)
{
    const struct {
        const char* name;
        FakeUdev::Failure failure;
        const char* message;
    } cases[] = {
        {"Context", FakeUdev::Failure::Context, "Hot-plug detection is off"},
        {"Netlink", FakeUdev::Failure::Netlink, "Can't set up the udev monitor"},
        {"Filter", FakeUdev::Failure::Filter, "Can't set up the udev monitor"},
        {"Enable", FakeUdev::Failure::Enable, "Can't set up the udev monitor"},
        {"Descriptor", FakeUdev::Failure::Descriptor, "Can't set up the udev monitor"},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh fake carrying only its own failure.
        FakeUdev::Reset();
        FakeUdev::Script();
        FakeUdev::Fail(c.failure);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString port = dir.filePath("sim0");
        // The listed port lies in the temporary directory and does not exist yet, so nothing is
        // present at start.
        ScopedEnv env(SimulatedPorts::kEnvName, port.toStdString());

        MessageLog log;
        LinIF platform;
        _signals.clear();
        Record(platform);
        FakeUdev::QueueEvent("add", kConverterVendorID);
        // Several poll intervals pass; zero receives shows the monitor is never read once set-up
        // failed.
        Spin(3 * LinIF::kPollIntervalMs);
        EXPECT_EQ(log.Count(c.message), 1) << c.name;
        EXPECT_EQ(FakeUdev::Receives(), 0) << c.name;
        EXPECT_EQ(_signals, "") << c.name;

        {
            // Creating the file makes the listed path appear, which the path watching reports as
            // an add.
            QFile f(port);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        EXPECT_TRUE(WaitFor([&] { return _signals == "A"; })) << c.name;

        LinSerialIF serial;
        serial.EnumeratePorts();
        EXPECT_EQ(serial.GetPortCount(), 1) << c.name;
        // Enumerating ports must not log the set-up message a second time.
        EXPECT_EQ(log.Count(c.message), 1) << c.name << ": logged once";
    }
}

// Without udev and without listed ports nothing can ever be found: the
// process ends with status 1, for a supervisor to start it again.
TEST_F(LinIFUdevTest, WithoutUdevOrListedPortsTheProcessEnds)
{
    // Threadsafe style runs the test binary again in the child rather than forking the current
    // state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScopedEnv env(SimulatedPorts::kEnvName, nullptr);
    EXPECT_EXIT(
        {
            FakeUdev::Fail(FakeUdev::Failure::Context);
            // The message goes to standard output; the check reads errors.
            ::dup2(STDERR_FILENO, STDOUT_FILENO);
            LinIF platform;
        },
        ::testing::ExitedWithCode(1), "^Can't create udev\n$");
    // Enumeration in LinSerialIF ends the process the same way when udev cannot be created.
    EXPECT_EXIT(
        {
            FakeUdev::Fail(FakeUdev::Failure::Context);
            LinSerialIF serial;
            serial.EnumeratePorts();
        },
        ::testing::ExitedWithCode(1), "Can't create udev\n");
}

}
