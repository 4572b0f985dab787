// The state file's writer: when a write may start, a burst of changes as a
// few writes ending with the last state, a client's set that waits written
// at once, the last save at Stop, and failed writes said once and tried
// again, and always at Stop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "childprocess.h"
#include "configstore/statewriter.h"

namespace {

using configstate::StateWriter;
using configstate::WritePace;
using Clock = WritePace::Clock;
using std::chrono::milliseconds;

TEST(WritePace, AWriteWaitsTheGapAfterTheLastOneOrLongerAfterAFailure)
{
    const WritePace pace{milliseconds(250), milliseconds(5000)};
    const Clock::time_point t = Clock::time_point() + std::chrono::hours(1);
    const struct {
        const char* name;
        Clock::time_point lastStart;
        bool lastFailed;
        Clock::time_point earliest;
    } cases[] = {
        {"the first write", Clock::time_point(), false, Clock::time_point()},
        {"after a write", t, false, t + milliseconds(250)},
        {"after a failed write", t, true, t + milliseconds(5000)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pace.Earliest(c.lastStart, c.lastFailed), c.earliest) << c.name;
}

// The store's state as a counter the saves read, as the real save reads
// the store.
struct FakeStore {
    std::atomic<int> state{0};
    std::mutex mutex;
    std::vector<int> saved;
    bool fail = false;
    std::string why = "disk full";
    std::vector<std::string> said;

    bool Save(std::string* error)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (fail) {
            *error = why;
            return false;
        }
        saved.push_back(state.load());
        return true;
    }
    void Say(bool failed, const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mutex);
        said.push_back((failed ? "error: " : "") + line);
    }
    int LastSaved()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return saved.empty() ? -1 : saved.back();
    }
};

StateWriter* NewWriter(FakeStore& store, WritePace pace)
{
    return new StateWriter([&store](std::string* e, bool) { return store.Save(e); },
                           [&store](bool failed, const std::string& line) { store.Say(failed, line); }, pace);
}

TEST(StateWriter, ABurstOfChangesIsAFewWritesEndingWithTheLast)
{
    FakeStore store;
    const milliseconds gap(50);
    std::unique_ptr<StateWriter> writer(NewWriter(store, {gap, milliseconds(5000)}));
    const Clock::time_point start = Clock::now();
    for (int i = 1; i <= 20000; ++i) {
        store.state = i;
        writer->Changed();
    }
    ASSERT_TRUE(tovik::test::WaitUntil([&] { return store.LastSaved() == 20000; }, 30000));
    const auto elapsed = Clock::now() - start;
    // One at once, then at most one a gap.
    EXPECT_LE(writer->Writes(), 2 + std::uint64_t(elapsed / gap)) << "the gap holds the writes back";
    EXPECT_EQ(writer->Writes(), writer->Written());
    const std::uint64_t writes = writer->Writes();
    writer->Stop();
    EXPECT_EQ(writer->Writes(), writes + 1) << "Stop saves once more";
    EXPECT_TRUE(store.said.empty());
}

TEST(StateWriter, StopSavesWhatNoEventAnnounced)
{
    FakeStore store;
    // A gap no test waits for: Stop cuts it short.
    std::unique_ptr<StateWriter> writer(NewWriter(store, {milliseconds(3600000), milliseconds(3600000)}));
    store.state = 1;
    writer->Changed();
    ASSERT_TRUE(tovik::test::WaitUntil([&] { return store.LastSaved() == 1; }, 30000));
    store.state = 2;
    writer->Changed(); // waits for the gap
    store.state = 3;   // its event still on its way
    writer->Stop();
    EXPECT_EQ(store.LastSaved(), 3);
}

TEST(StateWriter, AFailedWriteIsSaidOnceAndTriedAgain)
{
    FakeStore store;
    store.fail = true;
    std::unique_ptr<StateWriter> writer(NewWriter(store, {milliseconds(1), milliseconds(1)}));
    store.state = 7;
    writer->Changed();
    ASSERT_TRUE(tovik::test::WaitUntil([&] { return writer->Writes() >= 5; }, 30000)) << "tried again by itself";
    {
        std::lock_guard<std::mutex> lock(store.mutex);
        EXPECT_EQ(store.said, std::vector<std::string>{"error: disk full"});
        store.why = "read-only file system";
    }
    ASSERT_TRUE(tovik::test::WaitUntil(
        [&] {
            std::lock_guard<std::mutex> lock(store.mutex);
            return store.said.size() == 2;
        },
        30000));
    {
        std::lock_guard<std::mutex> lock(store.mutex);
        store.fail = false;
    }
    ASSERT_TRUE(tovik::test::WaitUntil([&] { return store.LastSaved() == 7; }, 30000));
    writer->Stop();
    EXPECT_EQ(store.said, (std::vector<std::string>{"error: disk full", "error: read-only file system",
                                                     "written again"}));
}

// A client's set waits for its write: it is written at once, neither after
// the gap of the write before it nor after a failed write's pause; changes
// of the store's own keep their gap meanwhile.
TEST(StateWriter, ASetThatWaitsIsWrittenAtOnceWhateverThePace)
{
    for (const bool failed : {false, true}) {
        SCOPED_TRACE(failed ? "after a failed write" : "after a write");
        FakeStore store;
        store.fail = failed;
        // Pauses no test waits for: only a set that waits cuts them short.
        std::unique_ptr<StateWriter> writer(NewWriter(store, {milliseconds(3600000), milliseconds(3600000)}));
        store.state = 1;
        writer->Changed();
        ASSERT_TRUE(tovik::test::WaitUntil([&] { return writer->Writes() == 1; }, 30000));
        {
            std::lock_guard<std::mutex> lock(store.mutex);
            store.fail = false;
        }
        store.state = 2;
        writer->SetsWait();
        ASSERT_TRUE(tovik::test::WaitUntil([&] { return store.LastSaved() == 2; }, 30000));
        EXPECT_EQ(writer->Writes(), 2u);
        // The next change of the store's own waits its gap again.
        store.state = 3;
        writer->Changed();
        writer->SetsWait();
        ASSERT_TRUE(tovik::test::WaitUntil([&] { return store.LastSaved() == 3; }, 30000));
        EXPECT_EQ(writer->Writes(), 3u) << "one write for the change and the set together";
        writer->Stop();
    }
}

// A stop whose save fails says so even for the reason said already: what
// it could not write is lost then. One that succeeds says it was written.
TEST(StateWriter, AStopsFailedSaveIsSaidWhateverWasSaidBefore)
{
    for (const bool recovers : {false, true}) {
        SCOPED_TRACE(recovers ? "the stop's save succeeds" : "the stop's save fails");
        FakeStore store;
        store.fail = true;
        std::unique_ptr<StateWriter> writer(NewWriter(store, {milliseconds(1), milliseconds(1)}));
        store.state = 3;
        writer->Changed();
        ASSERT_TRUE(tovik::test::WaitUntil([&] { return writer->Writes() >= 3; }, 30000));
        {
            std::lock_guard<std::mutex> lock(store.mutex);
            store.fail = !recovers;
        }
        writer->Stop();
        const std::vector<std::string> said = store.said;
        ASSERT_GE(said.size(), 2u);
        EXPECT_EQ(said.front(), "error: disk full");
        EXPECT_EQ(said.back(), recovers ? "written again" : "error: disk full");
        EXPECT_EQ(store.LastSaved(), recovers ? 3 : -1);
    }
}

} // namespace
