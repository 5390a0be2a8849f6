#pragma once

// MainThread on Qt's event loop: work runs on the thread of the QCoreApplication.
// Create and destroy it on that thread, after the application object exists;
// work still queued when it is destroyed is dropped.

#include "concurrency/main_thread.h"
#include "concurrency/timer_queue.h"

#include <memory>

class QTimer;

namespace tovalune {

class QtMainThread final : public MainThread {
public:
    // Throws std::logic_error without a QCoreApplication or off its thread.
    QtMainThread();
    ~QtMainThread() override;

    QtMainThread(const QtMainThread&) = delete;
    QtMainThread& operator=(const QtMainThread&) = delete;

    using MainThread::post;
    void post(std::function<void()> work) override;
    ScheduledTask postDelayed(std::chrono::milliseconds delay, std::function<void()> work) override;
    ScheduledTask postRepeating(std::chrono::milliseconds interval, std::function<void()> work) override;
    bool isCurrent() const override;
    const MonotonicClock& clock() const override;

private:
    ScheduledTask schedule(std::chrono::nanoseconds delay, std::chrono::nanoseconds interval,
                           std::function<void()> work);
    void armTimer();
    void runDueTimers();

    detail::TimerQueue timers_;
    // Receives the queued calls; deleting it drops those still waiting.
    std::unique_ptr<QObject> context_;
    QTimer* timer_ = nullptr; // child of context_
};

} // namespace tovalune
