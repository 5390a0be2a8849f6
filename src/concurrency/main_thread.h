#pragma once

// The executor of the main thread, where long-lived services keep their state.
// Other threads hop to it with post(); timed work on it goes through
// postDelayed()/postRepeating(). Every member is safe to call from any thread.
// Work never runs inline inside post(), not even on the main thread.

#include "concurrency/clock.h"
#include "concurrency/scheduled_task.h"

#include <chrono>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class QObject;

namespace tovalune {

class MainThread {
public:
    virtual ~MainThread() = default;

    virtual void post(std::function<void()> work) = 0;

    // Skipped when `guard` has been destroyed by the time the work would run (a
    // null guard counts as gone). The guard must live on the main thread.
    void post(const QObject* guard, std::function<void()> work);

    // Skipped when the owner has expired by then; the owner is not kept alive
    // while the work waits.
    template <class T>
    void postWeak(std::weak_ptr<T> owner, std::type_identity_t<std::function<void(T&)>> work)
    {
        post([owner = std::move(owner), work = std::move(work)] {
            if (const std::shared_ptr<T> alive = owner.lock())
                work(*alive);
        });
    }
    template <class T>
    void postWeak(const std::shared_ptr<T>& owner, std::type_identity_t<std::function<void(T&)>> work)
    {
        postWeak(std::weak_ptr<T>(owner), std::move(work));
    }

    // Runs once after `delay` unless the returned task is cancelled or dropped.
    [[nodiscard]] virtual ScheduledTask postDelayed(std::chrono::milliseconds delay, std::function<void()> work) = 0;
    // Runs every `interval`, the first time one interval from now, until the
    // returned task is cancelled or dropped.
    [[nodiscard]] virtual ScheduledTask postRepeating(std::chrono::milliseconds interval,
                                                      std::function<void()> work) = 0;

    virtual bool isCurrent() const = 0;

    // The clock that delays and intervals are measured on.
    virtual const MonotonicClock& clock() const = 0;
};

} // namespace tovalune
