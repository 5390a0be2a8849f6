/*
 * Implements the test executor. Posted work queues under mutex_, timers wait in a TimerQueue
 * measured on the ManualClock, and nothing runs until the creating thread calls runPending() or
 * advance(). runPending() takes posted work first and runs one due timer only when the queue is
 * empty, looping until neither is ready. advance() repeats that at each timer's due time up to its
 * target, moving the clock there first.
 */
#include "concurrency/manual_main_thread.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace tovalune {

ManualMainThread::ManualMainThread()
    : owner_(std::this_thread::get_id())
{
}

void ManualMainThread::post(std::function<void()> work)
{
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(work));
}

ScheduledTask ManualMainThread::postDelayed(std::chrono::milliseconds delay, std::function<void()> work)
{
    return timers_.schedule(clock_.monotonicNow() + detail::TimerQueue::boundedDelay(delay),
                            std::chrono::nanoseconds::zero(), std::move(work));
}

ScheduledTask ManualMainThread::postRepeating(std::chrono::milliseconds interval, std::function<void()> work)
{
    // Repeating work is at least kMinimumInterval apart, and its first run is one period from now.
    const auto period = std::max(detail::TimerQueue::boundedDelay(interval), detail::TimerQueue::kMinimumInterval);
    return timers_.schedule(clock_.monotonicNow() + period, period, std::move(work));
}

bool ManualMainThread::isCurrent() const
{
    return std::this_thread::get_id() == owner_;
}

const MonotonicClock& ManualMainThread::clock() const
{
    return clock_;
}

ManualClock& ManualMainThread::manualClock()
{
    return clock_;
}

std::size_t ManualMainThread::runPending()
{
    requireCurrent("runPending");
    std::size_t count = 0;
    for (;;) {
        // Posted work always wins, so work that a timer posts runs before the next due timer.
        if (runOnePosted() || timers_.runNextDue(clock_.monotonicNow()))
            ++count;
        else
            return count;
    }
}

std::size_t ManualMainThread::advance(std::chrono::nanoseconds duration)
{
    requireCurrent("advance");
    if (duration < std::chrono::nanoseconds::zero())
        throw std::invalid_argument("ManualMainThread::advance: time cannot go back");
    // The target is fixed before any work runs, so work that moves the clock itself does not
    // stretch the run. For example, with the clock at 1h and a duration of 5s, a timer due at
    // 1h+2s makes the loop stop at 1h+2s, then at 1h+5s.
    const std::chrono::nanoseconds target = clock_.monotonicNow() + duration;
    std::size_t count = runPending();
    for (;;) {
        const std::optional<std::chrono::nanoseconds> due = timers_.nextDue();
        const std::chrono::nanoseconds stop = due && *due < target ? *due : target;
        // Work may have moved the clock itself; it never goes back.
        if (stop > clock_.monotonicNow())
            clock_.advance(stop - clock_.monotonicNow());
        count += runPending();
        // The loop ends only after the stop that reached the target, so timers due exactly at the
        // target also run.
        if (stop == target)
            return count;
    }
}

bool ManualMainThread::runOnePosted()
{
    std::function<void()> work;
    {
        std::lock_guard lock(mutex_);
        if (posted_.empty())
            return false;
        // The work is moved out and run after the lock is released, so it can post more work
        // without blocking on mutex_.
        work = std::move(posted_.front());
        posted_.pop_front();
    }
    work();
    return true;
}

void ManualMainThread::requireCurrent(const char* what) const
{
    if (!isCurrent())
        throw std::logic_error(std::string("ManualMainThread::") + what + " called off the thread that created it");
}

} // namespace tovalune
