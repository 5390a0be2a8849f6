#pragma once

// Turns what a playback pipeline reports (buffering levels, state changes, preroll,
// errors, end of stream) and what the user asks (play, pause) into the streaming
// player's statuses and events, and into the state the pipeline should be set to.
// A plain value: no GStreamer, no threads.
//
//   play                   -> the pipeline prerolls in PAUSED first
//   first preroll          -> the item is ready to play
//   ready, buffer full     -> the pipeline plays; the first time already once what is
//                             buffered lets it play on at the measured arrival rate
//   buffer runs empty      -> the pipeline pauses; waiting to play (a stall when it
//                             played) until the buffer is full again
//   emptied far faster than it can play
//                          -> the output does not keep time (a sink without a clock):
//                             waiting cannot help, so buffering is ignored from then on
//   error before ready     -> the item failed; after ready -> failed to play to the end
//   end of stream          -> failed to play to the end, without an error: a radio
//                             stream is live, so its end is the station hanging up
//
// The pipeline is asked to play only once it has prerolled: asking a pipeline that is
// still finishing an asynchronous change towards PLAYING to pause can leave it waiting
// for a change that never completes.

#include <chrono>
#include <optional>
#include <string>

#include "platform/media/platform_player.h"
#include "platform/media/playback_start_threshold.h"

namespace tovalune::platform {

enum class PipelineState { null, ready, paused, playing };

class PipelinePlaybackTracker {
public:
    using Clock = std::chrono::steady_clock;

    explicit PipelinePlaybackTracker(Seconds forwardBuffer = PlatformPlayerOptions{}.forwardBufferDuration);

    // What to do after one input, in this order: set the pipeline's state, then tell
    // the observers of each change.
    struct PlayToEndFailure {
        // None when the stream simply ended.
        std::optional<std::string> errorDescription;

        friend bool operator==(const PlayToEndFailure&, const PlayToEndFailure&) = default;
    };

    struct Output {
        std::optional<PipelineState> requestedState;
        std::optional<PlayerItemStatus> itemStatus;
        // Set when the item failed to play to the end.
        std::optional<PlayToEndFailure> failureToPlayToEnd;
        bool stalled = false;
        std::optional<TimeControlStatus> timeControlStatus;
    };

    Output play();
    Output pause();
    // A buffering level from 0 to 100 (of the forward buffer), measured at `at`.
    Output buffering(int percent, Clock::time_point at);
    // The pipeline itself (not one of its elements) reached a state at `at`.
    Output pipelineStateChanged(PipelineState state, Clock::time_point at);
    // The pipeline finished a state change that it made asynchronously (preroll).
    Output asyncDone();
    Output error(std::string description);
    Output endOfStream();

    TimeControlStatus timeControlStatus() const { return timeControlStatus_; }
    PlayerItemStatus itemStatus() const { return itemStatus_; }
    const std::optional<std::string>& itemErrorDescription() const { return itemError_; }

private:
    void becomeReady(Output& output);
    // Fills in the state to request and the time-control status, when they changed.
    Output& settle(Output& output);

    // A level this low while playing means the buffer ran empty.
    static constexpr int kEmptyBufferPercent = 1;

    void startBuffering(Clock::time_point at);
    bool emptiedFasterThanItPlays(Clock::time_point at) const;

    Seconds forwardBuffer_;
    bool wantsToPlay_ = false;
    bool isBuffering_ = false;
    // Set once the pipeline was let play: later waits are for the whole buffer.
    bool hasStarted_ = false;
    bool outputRunsFree_ = false;
    Seconds buffered_{0};
    BufferFillMeter fillMeter_;
    // When the pipeline last started playing, and what it held then.
    std::optional<Clock::time_point> playingSince_;
    Seconds bufferedAtStart_{0};
    bool hasEnded_ = false;
    bool hasFailed_ = false;
    PipelineState pipelineState_ = PipelineState::null;
    std::optional<PipelineState> lastRequested_;
    TimeControlStatus timeControlStatus_ = TimeControlStatus::paused;
    PlayerItemStatus itemStatus_ = PlayerItemStatus::unknown;
    std::optional<std::string> itemError_;
};

}  // namespace tovalune::platform
