/*
 * Provides one process-wide instance of each clock interface: steady_clock backs monotonic
 * readings and system_clock backs wall time. The function-local statics are built on first call.
 */
#include "concurrency/clock.h"

namespace tovalune {
namespace {

class SystemMonotonicClock final : public MonotonicClock {
public:
    std::chrono::nanoseconds now() const override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
};

class SystemWallClock final : public WallClock {
public:
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
};

} // namespace

double MonotonicClock::nowSeconds() const
{
    // Converts the nanosecond reading to double seconds; for example, 1'500'000'000 ns gives 1.5.
    return std::chrono::duration<double>(now()).count();
}

const MonotonicClock& MonotonicClock::system()
{
    static const SystemMonotonicClock clock;
    return clock;
}

const WallClock& WallClock::system()
{
    static const SystemWallClock clock;
    return clock;
}

} // namespace tovalune
