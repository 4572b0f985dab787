/*
 * Checks, for each connect result in the table, the connection status ConnectResult gives it,
 * whether it is fatal, and whether it leaves the module type unread; it also checks that no result
 * from -100 to 100 yields kNoDeviceStatus.
 */
#include <climits>

#include <gtest/gtest.h>

#include "connectresult.h"

namespace {

struct Case {
    int result;
    quint32 status;
    bool fatal;
    // Not fatal, but the module type was not read.
    bool typeUnread = false;
};

// Results outside the known set, such as -11, -15, 1, INT_MIN and INT_MAX, all map to status 14
// and count as fatal. Only -3, -4 and -6 are both non-fatal and leave the type unread.
const Case kCases[] = {
    {0, 0, false},   {-1, 3, true},   {-2, 4, true},    {-3, 13, false, true}, {-4, 12, false, true},
    {-5, 11, false}, {-6, 10, false, true}, {-7, 6, true}, {-8, 9, false},  {-9, 8, false},
    {-10, 7, true},  {-11, 14, true}, {-15, 14, true},  {-20, 14, true}, {-21, 5, true},
    {-22, 14, true}, {-23, 2, true},  {-24, 14, true},  {-68, 14, true}, {1, 14, true},
    {INT_MIN, 14, true}, {INT_MAX, 14, true},
};

TEST(ConnectResultTest, StatusAndKindOfEveryResult)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.result);
        EXPECT_EQ(ConnectResult::ConnectionStatusFor(c.result), c.status);
        EXPECT_EQ(ConnectResult::IsFatal(c.result), c.fatal);
        EXPECT_EQ(ConnectResult::LeavesTypeUnread(c.result), c.typeUnread);
    }
}

TEST(ConnectResultTest, NoResultGivesTheFreeSlotCode)
{
    // The test sweeps the 201 values from -100 to 100, so even unlisted results are checked
    // against that status.
    for (int r = -100; r <= 100; ++r)
        EXPECT_NE(ConnectResult::ConnectionStatusFor(r), ConnectResult::kNoDeviceStatus) << r;
}

} // namespace
