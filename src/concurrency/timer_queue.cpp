/*
 * Scheduled work is kept in a std::set ordered by due time, then by an increasing sequence number,
 * so equal due times run in scheduling order. The mutex guards only the set and the counter.
 * runNextDue extracts the front node under the lock and runs it without the lock, so the work may
 * schedule or cancel entries. A repeating entry is reinserted afterwards with a fresh sequence
 * number.
 */
#include "concurrency/timer_queue.h"

#include "concurrency/scheduled_work.h"

#include <algorithm>
#include <utility>

namespace tovalune::detail {

std::chrono::nanoseconds TimerQueue::boundedDelay(std::chrono::milliseconds delay)
{
    // For example, -5 ms becomes 0 and a delay beyond a century becomes kLongestDelay; the result
    // is returned in nanoseconds.
    return std::clamp(delay, std::chrono::milliseconds::zero(), kLongestDelay);
}

TimerQueue::TimerQueue() = default;
TimerQueue::~TimerQueue() = default;

ScheduledTask TimerQueue::schedule(std::chrono::nanoseconds due, std::chrono::nanoseconds interval,
                                   std::function<void()> work)
{
    // A negative interval means run once, like zero; a positive one under 1 ms is raised to
    // kMinimumInterval.
    if (interval > std::chrono::nanoseconds::zero())
        interval = std::max(interval, kMinimumInterval);
    else
        interval = std::chrono::nanoseconds::zero();
    auto shared = std::make_shared<ScheduledWork>(std::move(work));
    insert(due, interval, shared);
    return ScheduledTask(std::move(shared));
}

std::optional<std::chrono::nanoseconds> TimerQueue::nextDue()
{
    std::lock_guard lock(mutex_);
    dropCancelledFront();
    if (entries_.empty())
        return std::nullopt;
    return entries_.begin()->due;
}

bool TimerQueue::runNextDue(std::chrono::nanoseconds now)
{
    std::set<Entry>::node_type node;
    {
        std::lock_guard lock(mutex_);
        dropCancelledFront();
        if (entries_.empty() || entries_.begin()->due > now)
            return false;
        node = entries_.extract(entries_.begin());
    }
    Entry& entry = node.value();
    const bool repeats = entry.interval > std::chrono::nanoseconds::zero();
    const bool keep = entry.work->run(repeats ? ScheduledWork::Repeat::again : ScheduledWork::Repeat::once);
    if (keep) {
        auto next = entry.due + entry.interval;
        // With a 100 ms interval and a due time of 1000: run at 1050, the next due time is 1100;
        // run at 1250, 1100 is not after now, so it becomes 1350.
        if (next <= now)
            next = now + entry.interval;
        insert(next, entry.interval, std::move(entry.work));
    }
    return true;
}

void TimerQueue::insert(std::chrono::nanoseconds due, std::chrono::nanoseconds interval,
                        std::shared_ptr<ScheduledWork> work)
{
    std::lock_guard lock(mutex_);
    entries_.insert(Entry{due, nextSequence_++, interval, std::move(work)});
}

void TimerQueue::dropCancelledFront()
{
    while (!entries_.empty() && entries_.begin()->work->isCancelled())
        entries_.erase(entries_.begin());
}

} // namespace tovalune::detail
