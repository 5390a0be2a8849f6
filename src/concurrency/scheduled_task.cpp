/*
 * ScheduledTask is the caller's handle and ScheduledWork the state it shares with the timer queue;
 * the destructor, move assignment and cancel all reach ScheduledWork::cancel, while the queue
 * calls run. The callable is moved out under the mutex before it runs, so a cancel during the run
 * finds nothing to release, and the check after the run decides whether it is put back.
 */
#include "concurrency/scheduled_task.h"

#include "concurrency/scheduled_work.h"

#include <utility>

namespace tovalune {

ScheduledTask::ScheduledTask(std::shared_ptr<detail::ScheduledWork> work)
    : work_(std::move(work))
{
}

ScheduledTask::~ScheduledTask()
{
    cancel();
}

ScheduledTask& ScheduledTask::operator=(ScheduledTask&& other) noexcept
{
    if (this != &other) {
        cancel();
        work_ = std::move(other.work_);
    }
    return *this;
}

void ScheduledTask::cancel()
{
    if (work_)
        work_->cancel();
}

namespace detail {

ScheduledWork::ScheduledWork(std::function<void()> work)
    : work_(std::move(work))
{
}

void ScheduledWork::cancel()
{
    std::function<void()> released;
    {
        std::lock_guard lock(mutex_);
        cancelled_.store(true);
        released = std::move(work_);
        work_ = nullptr;
    }
    // `released` (and what it captured) is destroyed here, outside the lock.
}

bool ScheduledWork::isCancelled() const
{
    return cancelled_.load();
}

bool ScheduledWork::run(Repeat repeat)
{
    std::function<void()> work;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_.load() || !work_)
            return false;
        work = std::move(work_);
        work_ = nullptr;
    }
    work();
    if (repeat == Repeat::once)
        return false;
    std::lock_guard lock(mutex_);
    // A cancel that arrived while work() ran is seen here; because work is not moved back into
    // work_, it never runs again.
    if (cancelled_.load())
        return false; // `work` is released after the lock, by its destructor
    work_ = std::move(work);
    return true;
}

} // namespace detail
} // namespace tovalune
