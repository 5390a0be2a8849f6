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
    first_.reset();
    last_.reset();
}

void BufferFillMeter::sample(Seconds level, Clock::time_point at)
{
    if (!first_ || level < last_->level)
        first_ = Sample{level, at};
    last_ = Sample{level, at};
}

std::optional<double> BufferFillMeter::arrivalRate() const
{
    if (!first_)
        return std::nullopt;
    const Seconds span = last_->at - first_->at;
    if (span < kMinimumSpan)
        return std::nullopt;
    return (last_->level - first_->level) / span;
}

}  // namespace tovalune::platform
