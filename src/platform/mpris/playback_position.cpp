/*
 * Extrapolates the shown position from an anchor (elapsed seconds, rate, monotonic time) and
 * detects jumps by comparing where the previous anchor would have reached at the new anchor's time
 * with where the new anchor starts.
 */
#include "platform/mpris/playback_position.h"

#include <algorithm>
#include <cmath>

namespace tovalune::platform {

namespace {
// Keeps the microsecond count inside a 64-bit integer whatever the wall clock did
// (about 290,000 years).
constexpr double kMaxPositionMicroseconds = 9.0e18;
} // namespace

double PlaybackPositionAnchor::secondsAt(std::chrono::nanoseconds now) const
{
    // A `now` before the anchor counts as zero time passed. For example, elapsed 10 at rate 1,
    // read 2.5 s after `at`, gives 12.5.
    const double since = std::chrono::duration<double>(std::max(now - at, std::chrono::nanoseconds{0})).count();
    const double seconds = elapsedSeconds + rate * since;
    // NaN or infinite results give 0, and negative ones are clamped to 0.
    return std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
}

std::int64_t PlaybackPositionAnchor::microsecondsAt(std::chrono::nanoseconds now) const
{
    // Capping before rounding keeps llround within range, since 9e18 lies below the int64 maximum
    // of about 9.22e18.
    return static_cast<std::int64_t>(std::llround(std::min(secondsAt(now) * 1'000'000.0, kMaxPositionMicroseconds)));
}

bool isPositionJump(const PlaybackPositionAnchor& previous, const PlaybackPositionAnchor& next)
{
    PlaybackPositionAnchor landing = next;
    // With rate 0 the landing point is next.elapsedSeconds (clamped at 0), whatever next's rate
    // is. Example: previous is 10 s at rate 1; next arrives 5 s later at 15.4, a difference of
    // 0.4, so no jump; at 20 it is a jump.
    landing.rate = 0;
    return std::abs(previous.secondsAt(next.at) - landing.secondsAt(next.at)) > kPositionJumpToleranceSeconds;
}

} // namespace tovalune::platform
