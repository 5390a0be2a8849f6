#pragma once

// Handle of delayed or repeating work posted to a MainThread. Dropping the handle
// cancels the work, so whoever starts timed work keeps it in a field.

#include <memory>

namespace tovalune {

namespace detail {
class ScheduledWork;
}

class [[nodiscard]] ScheduledTask {
public:
    // An empty handle: cancel() does nothing.
    ScheduledTask() = default;
    explicit ScheduledTask(std::shared_ptr<detail::ScheduledWork> work);
    ~ScheduledTask();

    ScheduledTask(ScheduledTask&& other) noexcept = default;
    // Cancels the work this handle held before taking over the other's.
    ScheduledTask& operator=(ScheduledTask&& other) noexcept;
    ScheduledTask(const ScheduledTask&) = delete;
    ScheduledTask& operator=(const ScheduledTask&) = delete;

    // No run starts after this returns, also when called from inside another task
    // or from the work itself. Releases the work's captures unless it is running;
    // then they go when it returns. Safe from any thread.
    void cancel();

private:
    std::shared_ptr<detail::ScheduledWork> work_;
};

} // namespace tovalune
