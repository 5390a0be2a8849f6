/*
 * Checks that ManualClock serves as both a MonotonicClock and a WallClock: advance moves both
 * times, setWallTime moves only the wall time, and a negative advance throws and leaves the time
 * unchanged.
 */
#include "concurrency/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace tovalune {
namespace {

using namespace std::chrono_literals;

TEST(ManualClock, AdvanceMovesBothTimesAndSettingTheWallTimeMovesOnlyIt)
{
    ManualClock clock;
    const MonotonicClock& monotonic = clock;
    const WallClock& wall = clock;
    EXPECT_EQ(monotonic.now(), ManualClock::kMonotonicStart);
    EXPECT_NE(monotonic.now().count(), 0);
    EXPECT_EQ(wall.now(), ManualClock::kWallStart);

    clock.advance(1500ms);
    EXPECT_EQ(monotonic.now(), ManualClock::kMonotonicStart + 1500ms);
    // 3601.5 seconds shows that kMonotonicStart is 3600 s plus the 1.5 s advanced.
    EXPECT_DOUBLE_EQ(monotonic.nowSeconds(), 3601.5);
    EXPECT_EQ(wall.now(), ManualClock::kWallStart + 1500ms);

    clock.setWallTime(ManualClock::kWallStart - 24h);
    EXPECT_EQ(clock.wallNow(), ManualClock::kWallStart - 24h);
    EXPECT_EQ(clock.monotonicNow(), ManualClock::kMonotonicStart + 1500ms);

    EXPECT_THROW(clock.advance(-1ns), std::invalid_argument);
    EXPECT_EQ(clock.monotonicNow(), ManualClock::kMonotonicStart + 1500ms);
}

} // namespace
} // namespace tovalune
