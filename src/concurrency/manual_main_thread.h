#pragma once

// MainThread for tests: nothing runs until the test says so. runPending() runs
// what is ready now; advance() lets time pass on a ManualClock and runs timers in
// due order, each with the clock showing its due time. Work may be posted from
// any thread; running it is for the thread that created the object.

#include "concurrency/clock.h"
#include "concurrency/main_thread.h"
#include "concurrency/timer_queue.h"

#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

namespace tovalune {

class ManualMainThread final : public MainThread {
public:
    ManualMainThread();

    using MainThread::post;
    void post(std::function<void()> work) override;
    ScheduledTask postDelayed(std::chrono::milliseconds delay, std::function<void()> work) override;
    ScheduledTask postRepeating(std::chrono::milliseconds interval, std::function<void()> work) override;
    // True on the thread that created this object.
    bool isCurrent() const override;
    const MonotonicClock& clock() const override;
    ManualClock& manualClock();

    // Runs posted work, including work posted meanwhile, and timers already due,
    // until nothing is ready. Returns how many pieces of work ran.
    // Both runners throw std::logic_error off the creating thread.
    std::size_t runPending();
    // Moves the clock forward by `duration`, stopping at every due time on the
    // way to run what became ready then, posted work before later timers.
    // Returns how many pieces of work ran.
    std::size_t advance(std::chrono::nanoseconds duration);

private:
    bool runOnePosted();
    void requireCurrent(const char* what) const;

    ManualClock clock_;
    const std::thread::id owner_;
    std::mutex mutex_;
    std::deque<std::function<void()>> posted_;
    detail::TimerQueue timers_;
};

} // namespace tovalune
