#pragma once

// Delayed and repeating work ordered by due time, shared by the MainThread
// implementations. It only keeps order; the owner decides when time has come
// and on which thread the work runs. Scheduling is safe from any thread.

#include "concurrency/scheduled_task.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace tovalune::detail {

class ScheduledWork;

class TimerQueue {
public:
    // Shortest repeat interval: a zero interval would make a repeating task
    // due again at once and starve the loop that runs it.
    static constexpr std::chrono::nanoseconds kMinimumInterval = std::chrono::milliseconds(1);

    // Longest delay or interval: the due time is kept in nanoseconds of a
    // monotonic clock, and longer spans could overflow it. A century is "never".
    static constexpr std::chrono::milliseconds kLongestDelay = std::chrono::hours(24 * 365 * 100);

    // A caller's delay as a due-time offset: negative counts as zero, longer
    // than kLongestDelay as kLongestDelay.
    static std::chrono::nanoseconds boundedDelay(std::chrono::milliseconds delay);

    TimerQueue();
    ~TimerQueue();

    // `interval` zero: run once at `due`; otherwise repeat every `interval`
    // (at least kMinimumInterval) starting at `due`.
    ScheduledTask schedule(std::chrono::nanoseconds due, std::chrono::nanoseconds interval,
                           std::function<void()> work);

    // Due time of the earliest live entry; cancelled entries are dropped here.
    std::optional<std::chrono::nanoseconds> nextDue();

    // Runs the earliest entry due at or before `now` and returns true, or returns
    // false when nothing is due. Entries due at the same time run in the order
    // they were scheduled. A repeating entry is due again one interval after its
    // last due time; when it has fallen behind `now` by more than that, one
    // interval after `now`, so a stalled loop does not run it in a burst.
    bool runNextDue(std::chrono::nanoseconds now);

private:
    struct Entry {
        std::chrono::nanoseconds due;
        std::uint64_t sequence;
        std::chrono::nanoseconds interval;
        std::shared_ptr<ScheduledWork> work;

        bool operator<(const Entry& other) const
        {
            return due != other.due ? due < other.due : sequence < other.sequence;
        }
    };

    void insert(std::chrono::nanoseconds due, std::chrono::nanoseconds interval,
                std::shared_ptr<ScheduledWork> work);
    void dropCancelledFront();

    std::mutex mutex_;
    std::uint64_t nextSequence_ = 0;
    std::set<Entry> entries_;
};

} // namespace tovalune::detail
