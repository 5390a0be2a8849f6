#pragma once

// What tests do instead of sleeping: poll a condition until it holds or a
// generous deadline passes. The deadline only bounds a failing test; a passing
// one returns as soon as the condition holds.

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>
#include <thread>

namespace tovalune::test {

// Between two looks at the condition: short, yet long enough not to starve
// the threads the test waits for (they run slowly under sanitizers).
inline constexpr std::chrono::milliseconds kWaitPollInterval{1};
inline constexpr std::chrono::milliseconds kDefaultWaitDeadline{30'000};

// Returns whether `condition` held before `deadline` passed.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds deadline = kDefaultWaitDeadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return condition();
        std::this_thread::sleep_for(kWaitPollInterval);
    }
    return true;
}

// Selects the waitUntil that also runs the Qt event loop of the calling thread.
struct PumpQtEvents {};
inline constexpr PumpQtEvents pumpQtEvents{};

// As above, also processing the calling thread's Qt events between looks
// (when a QCoreApplication exists), so work queued to that thread runs.
inline bool waitUntil(PumpQtEvents, const std::function<bool()>& condition,
                      std::chrono::milliseconds deadline = kDefaultWaitDeadline)
{
    return waitUntil(
        [&condition] {
            if (QCoreApplication::instance())
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            return condition();
        },
        deadline);
}

} // namespace tovalune::test
