/*
 * Keeps the wish to play, the buffer level and the pipeline's reported state, and after each input
 * recomputes in settle the state to ask of the pipeline and the time-control status, returning
 * only what changed. An isBuffering_ wait holds playback until the buffer is full, or for the
 * first start until the fill meter judges the arrival rate enough. The first error or end of
 * stream freezes all later state requests.
 */
#include "platform/media/pipeline_playback_tracker.h"

#include <algorithm>
#include <utility>

namespace tovalune::platform {

namespace {

// At this level the buffer holds the forward duration the player asked for.
constexpr int kFullBufferPercent = 100;

}  // namespace

PipelinePlaybackTracker::PipelinePlaybackTracker(Seconds forwardBuffer) : forwardBuffer_(forwardBuffer) {}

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

PipelinePlaybackTracker::Output PipelinePlaybackTracker::buffering(int percent, Clock::time_point at)
{
    Output output;
    // After an end or failure, or once the output is found to run free, levels are ignored
    // entirely.
    if (hasEnded_ || hasFailed_ || outputRunsFree_)
        return output;
    percent = std::clamp(percent, 0, kFullBufferPercent);
    // Example: with a 3 s forward buffer, 40 percent gives 1.2 s buffered.
    buffered_ = forwardBuffer_ * (percent / double(kFullBufferPercent));
    // Once started, the buffer may hover below full while playing; only running empty
    // is a reason to wait.
    const bool mustWait = percent <= kEmptyBufferPercent || (!hasStarted_ && percent < kFullBufferPercent);
    if (!isBuffering_ && mustWait) {
        const bool wasPlaying = wantsToPlay_ && timeControlStatus_ == TimeControlStatus::playing;
        if (wasPlaying && emptiedFasterThanItPlays(at)) {
            outputRunsFree_ = true;
            return settle(output);
        }
        output.stalled = wasPlaying;
        startBuffering(at);
    }
    if (isBuffering_) {
        fillMeter_.sample(buffered_, at);
        // mayStartPlaying is consulted only before the first start; after a stall only a full
        // buffer ends the wait.
        const bool mayStart =
            percent >= kFullBufferPercent ||
            (!hasStarted_ && mayStartPlaying(buffered_, fillMeter_.arrivalRate(), forwardBuffer_));
        if (mayStart) {
            isBuffering_ = false;
            hasStarted_ = true;
        }
    }
    return settle(output);
}

void PipelinePlaybackTracker::startBuffering(Clock::time_point at)
{
    isBuffering_ = true;
    // The meter restarts at each wait so its arrival rate reflects this fill only.
    fillMeter_.reset();
    fillMeter_.sample(buffered_, at);
}

bool PipelinePlaybackTracker::emptiedFasterThanItPlays(Clock::time_point at) const
{
    // An output that keeps time needs at least as long as it held to play it out.
    return playingSince_ && at - *playingSince_ < bufferedAtStart_ / 2;
}

PipelinePlaybackTracker::Output PipelinePlaybackTracker::pipelineStateChanged(PipelineState state,
                                                                              Clock::time_point at)
{
    pipelineState_ = state;
    if (state == PipelineState::playing) {
        hasStarted_ = true;
        playingSince_ = at;
        // The level at reaching PLAYING is the reference for emptiedFasterThanItPlays; any other
        // state clears playingSince_, so no comparison is made while not playing.
        bufferedAtStart_ = buffered_;
    } else {
        playingSince_.reset();
    }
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
    // Only the first failure or end is reported.
    if (hasFailed_ || hasEnded_)
        return output;
    hasFailed_ = true;
    // Once ready, an error becomes a failure to play to the end and the item stays readyToPlay;
    // before that the item itself fails and keeps the description.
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
    // Ready is set once and never after a failure; later prerolls change nothing.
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
        // Nothing is requested before the first play(); after that only a change from the last
        // request is sent, e.g. play() before preroll requests paused, and asyncDone then requests
        // playing.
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
