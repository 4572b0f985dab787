// How far a converter is behind its clients' sets, and when that is said:
// once on falling kBehindMs behind, once on catching up, never per set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lagwatch.h"

namespace {

struct LagStep {
    // "hand <since>": a run handed over whose oldest set came at since;
    // "settle": everything handed reached the converter; "check <waiting
    // since>": a check, with the oldest set waiting (-1: none).
    const char* event;
    qint64 arg;
    qint64 at;
    LagWatch::Say say;
    // How far behind after a check, and the most.
    qint64 behindMs;
    qint64 mostMs;
};

struct LagCase {
    const char* name;
    std::vector<LagStep> steps;
};

using Say = LagWatch::Say;

TEST(LagWatchTest, FallingBehindAndCatchingUpAreSaidOnceEach)
{
    const LagCase cases[] = {
        {"nothing waits: nothing said", {{"check", -1, 0, Say::Nothing, 0, 0}}},
        {"a converter at the line's pace under a drag stays within the bound",
         {{"hand", 0, 30, Say::Nothing, 0, 0},
          {"check", 500, 1000, Say::Nothing, 1000, 0},
          {"settle", 0, 1100, Say::Nothing, 0, 0},
          {"check", 1050, 2000, Say::Nothing, 950, 0},
          {"hand", 1050, 2010, Say::Nothing, 0, 0},
          {"settle", 0, 2300, Say::Nothing, 0, 0},
          {"check", -1, 3000, Say::Nothing, 0, 0}}},
        {"sets waiting in the backlog count: behind once, then caught up with the most",
         {{"check", 0, 4999, Say::Nothing, 4999, 0},
          {"check", 0, 5000, Say::Behind, 5000, 5000},
          {"check", 0, 6000, Say::Nothing, 6000, 6000},
          {"hand", 0, 6100, Say::Nothing, 0, 0},
          {"check", 6050, 7000, Say::Nothing, 7000, 7000},
          {"settle", 0, 7500, Say::Nothing, 0, 0},
          {"check", 6050, 8000, Say::Nothing, 1950, 7000},
          {"hand", 6050, 8010, Say::Nothing, 0, 0},
          {"settle", 0, 8500, Say::Nothing, 0, 0},
          {"check", -1, 9000, Say::CaughtUp, 0, 7000},
          {"check", -1, 10000, Say::Nothing, 0, 7000}}},
        {"a run handed over and not reached counts from its oldest set",
         {{"hand", 1000, 1000, Say::Nothing, 0, 0},
          {"hand", 3000, 3000, Say::Nothing, 0, 0},
          {"check", -1, 6000, Say::Behind, 5000, 5000},
          {"settle", 0, 6500, Say::Nothing, 0, 0},
          {"check", -1, 7000, Say::CaughtUp, 0, 5000}}},
        {"behind again after catching up is said again",
         {{"check", 0, 5000, Say::Behind, 5000, 5000},
          {"check", -1, 6000, Say::CaughtUp, 0, 5000},
          {"check", 7000, 12500, Say::Behind, 5500, 5500}}},
    };
    for (const LagCase& c : cases) {
        SCOPED_TRACE(c.name);
        LagWatch watch;
        for (const LagStep& step : c.steps) {
            const std::string event = step.event;
            if (event == "hand") {
                watch.HandedOver(step.arg);
            } else if (event == "settle") {
                watch.Settled();
            } else {
                EXPECT_EQ(watch.Check(step.at, step.arg), step.say) << event << " at " << step.at;
                EXPECT_EQ(watch.BehindMs(), step.behindMs) << event << " at " << step.at;
                if (step.say != Say::Nothing || step.mostMs != 0) {
                    EXPECT_EQ(watch.MostBehindMs(), step.mostMs) << event << " at " << step.at;
                }
                EXPECT_EQ(watch.Waiting(), step.arg >= 0 || step.behindMs > 0) << event << " at " << step.at;
            }
        }
    }
}

} // namespace
