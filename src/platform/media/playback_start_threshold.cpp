#include "platform/media/playback_start_threshold.h"

#include <algorithm>

namespace tovalune::platform {

bool mayStartPlaying(Seconds buffered, std::optional<double> arrivalRate, Seconds forwardBuffer)
{
    if (buffered >= forwardBuffer)
        return true;
    if (!arrivalRate)
        return false;
    // What drains while playing on for the horizon, plus the cushion; never more than the
    // whole buffer, which always suffices.
    const Seconds drained = kStartHorizon * std::max(0.0, 1.0 - *arrivalRate);
    return buffered >= std::min(forwardBuffer, kStartCushion + drained);
}

void BufferFillMeter::reset()
{
    firstAt_.reset();
    arrived_ = Seconds(0);
}

void BufferFillMeter::sample(Seconds level, Clock::time_point at)
{
    if (!firstAt_)
        firstAt_ = at;
    else if (level > lastLevel_)
        arrived_ += level - lastLevel_;
    lastLevel_ = level;
    lastAt_ = at;
}

std::optional<double> BufferFillMeter::arrivalRate() const
{
    if (!firstAt_)
        return std::nullopt;
    const Seconds span = lastAt_ - *firstAt_;
    if (span < kMinimumSpan)
        return std::nullopt;
    return arrived_ / span;
}

}  // namespace tovalune::platform
