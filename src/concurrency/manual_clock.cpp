/*
 * Keeps ManualClock's two times as atomic nanosecond counts, so threads can read and move them
 * without a lock. advance() moves both counts by the same step; setWallTime() replaces only the
 * wall count.
 */
#include "concurrency/clock.h"

#include <stdexcept>

namespace tovalune {

std::chrono::nanoseconds ManualClock::monotonicNow() const
{
    return std::chrono::nanoseconds(monotonicNanoseconds_.load());
}

std::chrono::system_clock::time_point ManualClock::wallNow() const
{
    const std::chrono::nanoseconds sinceEpoch(wallNanoseconds_.load());
    // duration_cast truncates toward zero when system_clock's tick is coarser than a nanosecond.
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceEpoch));
}

void ManualClock::advance(std::chrono::nanoseconds step)
{
    // A negative step throws before either count changes.
    if (step < std::chrono::nanoseconds::zero())
        throw std::invalid_argument("ManualClock::advance: monotonic time cannot go back");
    monotonicNanoseconds_.fetch_add(step.count());
    wallNanoseconds_.fetch_add(step.count());
}

void ManualClock::setWallTime(std::chrono::system_clock::time_point time)
{
    wallNanoseconds_.store(std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count());
}

} // namespace tovalune
