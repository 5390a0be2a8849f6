/*
 * Tests ManualMainThread alone. advance moves the fake clock and runs due timers in order, with
 * the clock at each due time; runPending runs queued work and already-due timers without moving
 * time; and only the creating thread may run work. The fixture logs each run as name@milliseconds
 * since the test began.
 */
#include "concurrency/manual_main_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tovalune {
namespace {

using namespace std::chrono_literals;

class ManualMainThreadTest : public ::testing::Test {
protected:
    // What ran, with the fake time it saw, in milliseconds since the test began.
    void record(const std::string& name)
    {
        const auto elapsed = mainThread.manualClock().monotonicNow() - start;
        log.push_back(name + "@" + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
    }

    ManualMainThread mainThread;
    // Declared after mainThread, so it is initialised from that clock; members initialise in
    // declaration order.
    const std::chrono::nanoseconds start = mainThread.manualClock().monotonicNow();
    std::vector<std::string> log;
};

TEST_F(ManualMainThreadTest, AdvanceRunsTimersInDueOrderWithTheClockAtEachDueTime)
{
    ScheduledTask a = mainThread.postDelayed(30ms, [&] { record("a"); });
    ScheduledTask b = mainThread.postDelayed(10ms, [&] { record("b"); });
    ScheduledTask c = mainThread.postDelayed(20ms, [&] {
        record("c");
        mainThread.post([&] { record("posted by c"); });
    });
    ScheduledTask r = mainThread.postRepeating(15ms, [&] { record("r"); });

    // Only b, due at 10, falls within the first 14ms.
    EXPECT_EQ(mainThread.advance(14ms), 1u);
    // The next 26ms reach 40 and run r@15, c@20, c's post, a@30 and r@30: five tasks, posted work
    // included.
    EXPECT_EQ(mainThread.advance(26ms), 5u);

    // Equal due times run in the order they were scheduled: "a" was scheduled
    // before r's second run.
    EXPECT_EQ(log, (std::vector<std::string>{"b@10", "r@15", "c@20", "posted by c@20", "a@30", "r@30"}));
    EXPECT_EQ(mainThread.manualClock().monotonicNow() - start, 40ms);
}

TEST_F(ManualMainThreadTest, RepeatingWorkFirstRunsOneIntervalFromNow)
{
    int runs = 0;
    ScheduledTask task = mainThread.postRepeating(10ms, [&] { ++runs; });
    mainThread.advance(9ms);
    EXPECT_EQ(runs, 0);
    mainThread.advance(1ms);
    EXPECT_EQ(runs, 1);
    mainThread.advance(25ms);
    // Runs at 10, 20 and 30 within 35ms give 3.
    EXPECT_EQ(runs, 3);
}

TEST_F(ManualMainThreadTest, RunPendingRunsWorkPostedMeanwhileAndDueTimersWithoutMovingTheClock)
{
    mainThread.post([&] {
        record("first");
        mainThread.post([&] { record("posted while running"); });
    });
    ScheduledTask dueNow = mainThread.postDelayed(0ms, [&] { record("due now"); });
    ScheduledTask later = mainThread.postDelayed(1ms, [&] { record("later"); });

    // Three runs: first, the work it posted while running, and due now; later, at 1ms, stays
    // because the clock does not move.
    EXPECT_EQ(mainThread.runPending(), 3u);
    EXPECT_EQ(mainThread.runPending(), 0u);
    EXPECT_EQ(log, (std::vector<std::string>{"first@0", "posted while running@0", "due now@0"}));
}

TEST_F(ManualMainThreadTest, WorkRunsOnlyOnTheCreatingThreadButMayBePostedFromAnyThread)
{
    std::thread other([&] {
        EXPECT_FALSE(mainThread.isCurrent());
        mainThread.post([&] { record("from other thread"); });
        // Posting is allowed from this thread, but driving the loop is not.
        EXPECT_THROW(mainThread.runPending(), std::logic_error);
        EXPECT_THROW(mainThread.advance(1ms), std::logic_error);
    });
    other.join();
    EXPECT_TRUE(mainThread.isCurrent());
    EXPECT_EQ(mainThread.runPending(), 1u);
    EXPECT_THROW(mainThread.advance(-1ms), std::invalid_argument);
}

} // namespace
} // namespace tovalune
