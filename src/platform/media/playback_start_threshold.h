#pragma once

// When a waiting player may start: once it holds the whole forward buffer, or earlier
// once what it holds lets it play on without stalling at the rate the stream arrives.
// The rate is measured while the buffer fills and nothing plays out. Plain values.

#include <chrono>
#include <optional>

namespace tovalune::platform {

using Seconds = std::chrono::duration<double>;

// Buffered time kept in hand even when the stream arrives at least as fast as it plays.
inline constexpr Seconds kStartCushion{1.0};
// How long playback should be able to go on when the stream arrives slower than it plays.
inline constexpr Seconds kStartHorizon{10.0};

// `arrivalRate` is the seconds of audio that arrive per second; none when not measured yet.
bool mayStartPlaying(Seconds buffered, std::optional<double> arrivalRate, Seconds forwardBuffer);

// Measures the arrival rate from the levels of a buffer that fills while nothing plays. A
// lower level than the last one means audio left it for the preroll: that audio arrived
// all the same, so only the rises count, from the first level on.
class BufferFillMeter {
public:
    using Clock = std::chrono::steady_clock;

    // The shortest span a rate is measured over: shorter ones are mostly rounding.
    static constexpr Seconds kMinimumSpan{0.5};

    void reset();
    void sample(Seconds level, Clock::time_point at);
    std::optional<double> arrivalRate() const;

private:
    std::optional<Clock::time_point> firstAt_;
    Clock::time_point lastAt_;
    Seconds lastLevel_{0};
    Seconds arrived_{0};
};

}  // namespace tovalune::platform
