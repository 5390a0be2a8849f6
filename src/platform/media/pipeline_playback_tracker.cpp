#include "platform/media/pipeline_playback_tracker.h"

#include <utility>

namespace tovalune::platform {

namespace {

// At this level the buffer holds the forward duration the player asked for.
constexpr int kFullBufferPercent = 100;

}  // namespace

PipelinePlaybackTracker::Output PipelinePlaybackTracker::play()
{
    Output output;
    wantsToPlay_ = true;
    return settle(output);
}

PipelinePlaybackTracker::Output PipelinePlaybackTracker::pause()
{
    Output output;
    wantsToPlay_ = false;
    return settle(output);
}

PipelinePlaybackTracker::Output PipelinePlaybackTracker::buffering(int percent)
{
    Output output;
    if (hasEnded_ || hasFailed_)
        return output;
    const bool nowBuffering = percent < kFullBufferPercent;
    if (nowBuffering && !isBuffering_)
        output.stalled = wantsToPlay_ && timeControlStatus_ == TimeControlStatus::playing;
    isBuffering_ = nowBuffering;
    return settle(output);
}

PipelinePlaybackTracker::Output PipelinePlaybackTracker::pipelineStateChanged(PipelineState state)
{
    pipelineState_ = state;
    Output output;
    if (state == PipelineState::paused || state == PipelineState::playing)
        becomeReady(output);
    return settle(output);
}

PipelinePlaybackTracker::Output PipelinePlaybackTracker::asyncDone()
{
    Output output;
    becomeReady(output);
    return settle(output);
}

PipelinePlaybackTracker::Output PipelinePlaybackTracker::error(std::string description)
{
    Output output;
    if (hasFailed_ || hasEnded_)
        return output;
    hasFailed_ = true;
    if (itemStatus_ == PlayerItemStatus::readyToPlay) {
        output.failureToPlayToEnd = PlayToEndFailure{std::move(description)};
    } else {
        itemStatus_ = PlayerItemStatus::failed;
        itemError_ = std::move(description);
        output.itemStatus = itemStatus_;
    }
    return output;
}

PipelinePlaybackTracker::Output PipelinePlaybackTracker::endOfStream()
{
    Output output;
    if (hasFailed_ || hasEnded_)
        return output;
    hasEnded_ = true;
    if (itemStatus_ == PlayerItemStatus::readyToPlay) {
        output.failureToPlayToEnd = PlayToEndFailure{};
    } else {
        // Hung up before anything could play.
        itemStatus_ = PlayerItemStatus::failed;
        output.itemStatus = itemStatus_;
    }
    return settle(output);
}

void PipelinePlaybackTracker::becomeReady(Output& output)
{
    if (itemStatus_ == PlayerItemStatus::unknown && !hasFailed_) {
        itemStatus_ = PlayerItemStatus::readyToPlay;
        output.itemStatus = itemStatus_;
    }
}

PipelinePlaybackTracker::Output& PipelinePlaybackTracker::settle(Output& output)
{
    // A failed or ended pipeline is left as it is; the player tears it down.
    if (!hasFailed_ && !hasEnded_) {
        const bool mayPlay = wantsToPlay_ && itemStatus_ == PlayerItemStatus::readyToPlay && !isBuffering_;
        const PipelineState wanted = mayPlay ? PipelineState::playing : PipelineState::paused;
        if ((wantsToPlay_ || lastRequested_) && lastRequested_ != wanted) {
            lastRequested_ = wanted;
            output.requestedState = wanted;
        }
    }

    TimeControlStatus status = TimeControlStatus::waitingToPlay;
    if (hasFailed_ || hasEnded_)
        status = timeControlStatus_;  // a failure is reported as such, not as a pause
    else if (!wantsToPlay_)
        status = TimeControlStatus::paused;
    else if (pipelineState_ == PipelineState::playing && !isBuffering_)
        status = TimeControlStatus::playing;
    if (status != timeControlStatus_) {
        timeControlStatus_ = status;
        output.timeControlStatus = status;
    }
    return output;
}

}  // namespace tovalune::platform
