#pragma once

// The shared part of a ScheduledTask: the work and its cancelled flag, held by
// the handle and by the timer queue that runs it.

#include <atomic>
#include <functional>
#include <mutex>

namespace tovalune::detail {

class ScheduledWork {
public:
    enum class Repeat { once, again };

    explicit ScheduledWork(std::function<void()> work);

    void cancel();
    bool isCancelled() const;

    // Runs the work unless it was cancelled. Returns whether it should stay
    // scheduled: false once cancelled (before or during the run) or after a
    // single run. The work is not held under the lock while it runs, so it
    // may cancel itself.
    bool run(Repeat repeat);

private:
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::function<void()> work_;
};

} // namespace tovalune::detail
