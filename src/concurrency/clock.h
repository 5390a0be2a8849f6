#pragma once

// Injectable clocks. Waits, time-outs and decisions read a MonotonicClock; dates
// that are stored or shown read a WallClock. Tests hand both roles a ManualClock.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace tovalune {

class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;

    // Time since an arbitrary fixed point; never goes backwards.
    virtual std::chrono::nanoseconds now() const = 0;
    double nowSeconds() const;

    // The process-wide steady clock.
    static const MonotonicClock& system();
};

class WallClock {
public:
    virtual ~WallClock() = default;

    virtual std::chrono::system_clock::time_point now() const = 0;

    // The system's calendar clock.
    static const WallClock& system();
};

namespace detail {
// Both clock interfaces name their reading now(); these give the two readings
// distinct names so one class can implement both.
class MonotonicClockAdaptor : public MonotonicClock {
public:
    std::chrono::nanoseconds now() const final { return monotonicNow(); }
    virtual std::chrono::nanoseconds monotonicNow() const = 0;
};
class WallClockAdaptor : public WallClock {
public:
    std::chrono::system_clock::time_point now() const final { return wallNow(); }
    virtual std::chrono::system_clock::time_point wallNow() const = 0;
};
} // namespace detail

// A clock that moves only when told to. Safe to read and move from any thread.
// Pass it where a MonotonicClock or a WallClock is wanted; read it directly
// through monotonicNow() and wallNow().
class ManualClock final : public detail::MonotonicClockAdaptor, public detail::WallClockAdaptor {
public:
    ManualClock() = default;

    std::chrono::nanoseconds monotonicNow() const override;
    std::chrono::system_clock::time_point wallNow() const override;

    // Moves monotonic and wall time forward together. A negative step is a
    // programming error (monotonic time cannot go back) and throws std::invalid_argument.
    void advance(std::chrono::nanoseconds step);
    // Sets the wall time only, as when the user changes the system date.
    void setWallTime(std::chrono::system_clock::time_point time);

    // Non-zero so that code treating zero as "never" behaves as in real runs.
    static constexpr std::chrono::nanoseconds kMonotonicStart = std::chrono::hours(1);
    // 2024-01-01T00:00:00Z: a fixed date keeps stored dates in tests reproducible.
    static constexpr std::chrono::system_clock::time_point kWallStart{std::chrono::seconds(1'704'067'200)};

private:
    std::atomic<std::int64_t> monotonicNanoseconds_{kMonotonicStart.count()};
    std::atomic<std::int64_t> wallNanoseconds_{
        std::chrono::duration_cast<std::chrono::nanoseconds>(kWallStart.time_since_epoch()).count()};
};

} // namespace tovalune
