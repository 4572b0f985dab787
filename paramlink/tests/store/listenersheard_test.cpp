// Whether a config's listeners have heard every change (WaitListenersHeard):
// a listener that sits in a callback has not; the changes of other writers
// waiting behind it are counted, the config's own writes and the change
// being delivered are not. Once it goes on, every change is heard.
#include <gtest/gtest.h>

#include <chrono>

#include "eventrecorder.h"
#include "paramlink/listenersheard.h"
#include "serverfixture.h"

using namespace storetest;

namespace {

using ListenersHeardTest = ServerFixture;

TEST_F(ListenersHeardTest, ChangesWaitingForAListenerAreCounted)
{
    Config* listening = local();
    Config* other = local();
    ASSERT_NE(listening, nullptr);
    ASSERT_NE(other, nullptr);
    EventRecorder& recorder = _recorders.New();
    LetGoAtEnd letGo(recorder);
    ASSERT_TRUE(listening->AddEventListener(&recorder));
    int unheard = -1;
    EXPECT_TRUE(WaitListenersHeard(listening, std::chrono::milliseconds(0), &unheard)) << "nothing changed";
    EXPECT_EQ(unheard, 0);

    recorder.Hold();
    ASSERT_TRUE(other->SetIntegerValue(kIntId, 1));
    ASSERT_TRUE(recorder.WaitFor(1, 30000));
    // Behind the callback that sits: two changes of another writer and one
    // of the config itself.
    ASSERT_TRUE(other->SetIntegerValue(kIntId, 2));
    ASSERT_TRUE(listening->SetStringValue(kStringId, "own"));
    ASSERT_TRUE(other->SetIntegerValue(kEnumId, 0));
    EXPECT_FALSE(WaitListenersHeard(listening, std::chrono::milliseconds(50), &unheard));
    EXPECT_EQ(unheard, 2);
    EXPECT_FALSE(WaitListenersHeard(listening, std::chrono::milliseconds(0)));

    recorder.Let();
    EXPECT_TRUE(WaitListenersHeard(listening, std::chrono::milliseconds(60000), &unheard));
    EXPECT_EQ(unheard, 0);
    EXPECT_EQ(recorder.Events().size(), 4u);
    listening->RemoveEventListener(&recorder);
}

TEST_F(ListenersHeardTest, ASocketConfigHearsWhatItsLinkRead)
{
    Config* listening = client();
    Config* serving = local();
    ASSERT_NE(listening, nullptr);
    ASSERT_NE(serving, nullptr);
    EventRecorder& recorder = _recorders.New();
    ASSERT_TRUE(listening->AddEventListener(&recorder));
    ASSERT_TRUE(serving->SetIntegerValue(kIntId, 4));
    ASSERT_TRUE(recorder.WaitFor(1, 30000));
    int unheard = -1;
    EXPECT_TRUE(WaitListenersHeard(listening, std::chrono::milliseconds(60000), &unheard));
    EXPECT_EQ(unheard, 0);
    listening->RemoveEventListener(&recorder);

    int none = -1;
    EXPECT_FALSE(WaitListenersHeard(nullptr, std::chrono::milliseconds(0), &none));
    EXPECT_EQ(none, 0);
}

} // namespace
