#pragma once

// The position shown to the desktop between two updates: where playback stood at the last
// update, moving on at that update's rate. Plain value; the caller passes the time.

#include <chrono>
#include <cstdint>

namespace tovalune::platform {

// The elapsed time comes from the wall clock and the anchor from the monotonic one, so two
// updates of steady playback disagree by a little; only a larger gap is a jump.
inline constexpr double kPositionJumpToleranceSeconds = 1.0;

struct PlaybackPositionAnchor {
    double elapsedSeconds = 0;
    double rate = 0;
    std::chrono::nanoseconds at{0};

    // Never below 0; a time before the anchor counts as the anchor's time.
    double secondsAt(std::chrono::nanoseconds now) const;
    std::int64_t microsecondsAt(std::chrono::nanoseconds now) const;
};

// Whether `next` puts playback somewhere else than `previous` would have reached by then.
bool isPositionJump(const PlaybackPositionAnchor& previous, const PlaybackPositionAnchor& next);

} // namespace tovalune::platform
