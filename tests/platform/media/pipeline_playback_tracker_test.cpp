/*
 * Tests PipelinePlaybackTracker, which turns play and pause calls and pipeline messages into an
 * Output: a pipeline state to request, status changes to report, a stall flag and a failure to
 * play to the end. Every call takes the time point it happens at, so the tests drive a made-up
 * timeline from t0. Play first asks for a preroll (paused), and playing is requested only once the
 * buffer is full enough. The helpers mayStartPlaying and BufferFillMeter define "full enough" from
 * the buffered seconds and the measured arrival rate. Errors and end of stream are each reported
 * once; what they mean depends on whether the item was ready.
 */
#include <gtest/gtest.h>

#include "platform/media/pipeline_playback_tracker.h"

namespace tovalune::platform {
namespace {

using Output = PipelinePlaybackTracker::Output;
using Clock = PipelinePlaybackTracker::Clock;
using namespace std::chrono_literals;

// Fixed origin for every time point fed to the trackers.
const Clock::time_point t0 = Clock::now();

// Prerolled, filled up by `full` and playing from then on.
void playFromAFullBuffer(PipelinePlaybackTracker& tracker, Clock::time_point full)
{
    tracker.play();
    tracker.buffering(0, t0);
    tracker.asyncDone();
    tracker.buffering(100, full);
    tracker.pipelineStateChanged(PipelineState::playing, full);
}

TEST(PipelinePlaybackTracker, PrerollsThenPlaysWhenTheBufferIsFull)
{
    PipelinePlaybackTracker tracker;
    EXPECT_EQ(tracker.timeControlStatus(), TimeControlStatus::paused);
    EXPECT_EQ(tracker.itemStatus(), PlayerItemStatus::unknown);

    // Play asks the pipeline to preroll first.
    Output output = tracker.play();
    EXPECT_EQ(output.requestedState, PipelineState::paused);
    EXPECT_EQ(output.timeControlStatus, TimeControlStatus::waitingToPlay);

    output = tracker.buffering(0, t0);
    EXPECT_FALSE(output.requestedState) << "already paused";
    EXPECT_FALSE(output.stalled);
    EXPECT_FALSE(output.timeControlStatus);

    // The first preroll makes the item ready; the buffer is not full yet.
    output = tracker.pipelineStateChanged(PipelineState::paused, t0);
    EXPECT_EQ(output.itemStatus, PlayerItemStatus::readyToPlay);
    EXPECT_FALSE(output.requestedState);
    // Readiness has already been reported, so a later preroll does not report it again.
    EXPECT_FALSE(tracker.asyncDone().itemStatus);

    output = tracker.buffering(100, t0);
    // A full buffer after preroll is what requests playing.
    EXPECT_EQ(output.requestedState, PipelineState::playing);
    EXPECT_FALSE(output.timeControlStatus) << "playing only once the pipeline plays";
    output = tracker.pipelineStateChanged(PipelineState::playing, t0);
    EXPECT_EQ(output.timeControlStatus, TimeControlStatus::playing);
    EXPECT_FALSE(output.requestedState);
}

TEST(PipelinePlaybackTracker, PlaysAfterPrerollWhenNothingBuffers)
{
    PipelinePlaybackTracker full;
    full.play();
    // A full buffer before preroll requests nothing; asyncDone then requests playing at once.
    EXPECT_FALSE(full.buffering(100, t0).requestedState) << "not prerolled yet";
    Output output = full.asyncDone();
    EXPECT_EQ(output.itemStatus, PlayerItemStatus::readyToPlay);
    EXPECT_EQ(output.requestedState, PipelineState::playing);

    PipelinePlaybackTracker silent;
    silent.play();
    // With no buffering message at all, the preroll state change alone requests playing.
    EXPECT_EQ(silent.pipelineStateChanged(PipelineState::paused, t0).requestedState, PipelineState::playing);
}

TEST(PipelinePlaybackTracker, RunningEmptyAfterPlayingIsAStallThatWaitsForTheWholeBuffer)
{
    PipelinePlaybackTracker tracker;
    tracker.play();
    tracker.asyncDone();
    tracker.pipelineStateChanged(PipelineState::playing, t0);
    ASSERT_EQ(tracker.timeControlStatus(), TimeControlStatus::playing);

    // At 40% the buffer is not empty, so playing continues.
    Output output = tracker.buffering(40, t0 + 1s);
    EXPECT_FALSE(output.stalled) << "below full is not empty";
    EXPECT_FALSE(output.requestedState);
    // At 1% it counts as run empty: the tracker stalls and prerolls again.
    output = tracker.buffering(1, t0 + 2s);
    EXPECT_TRUE(output.stalled);
    EXPECT_EQ(output.requestedState, PipelineState::paused);
    EXPECT_EQ(output.timeControlStatus, TimeControlStatus::waitingToPlay);
    // Refilling at the rate it plays: after a stall it waits for the whole buffer.
    for (int percent = 5; percent < 100; percent += 5)
        EXPECT_FALSE(tracker.buffering(percent, t0 + 2s + percent * 30ms).requestedState) << percent;
    tracker.pipelineStateChanged(PipelineState::paused, t0 + 3s);
    EXPECT_EQ(tracker.buffering(100, t0 + 5s).requestedState, PipelineState::playing);
    EXPECT_EQ(tracker.pipelineStateChanged(PipelineState::playing, t0 + 5s).timeControlStatus,
              TimeControlStatus::playing);

    // Paused by the user: buffering changes no state and is no stall.
    output = tracker.pause();
    EXPECT_EQ(output.requestedState, PipelineState::paused);
    EXPECT_EQ(output.timeControlStatus, TimeControlStatus::paused);
    output = tracker.buffering(0, t0 + 9s);
    EXPECT_FALSE(output.stalled);
    EXPECT_FALSE(output.requestedState);
    // Played again while the buffer fills: it waits, paused.
    output = tracker.play();
    EXPECT_FALSE(output.requestedState);
    EXPECT_EQ(output.timeControlStatus, TimeControlStatus::waitingToPlay);
    EXPECT_EQ(tracker.buffering(100, t0 + 12s).requestedState, PipelineState::playing);
}

TEST(PipelinePlaybackTracker, FirstStartComesOnceTheBufferLastsAtTheArrivalRate)
{
    // A 3 s buffer filling in real time after a burst that the preroll took out again.
    PipelinePlaybackTracker tracker(3s);
    tracker.play();
    // The 28% burst is drained to 0 before the preroll completes.
    tracker.buffering(28, t0);
    tracker.buffering(0, t0 + 1ms);
    tracker.asyncDone();
    std::optional<Clock::duration> startedAt;
    for (int tenth = 1; tenth <= 30 && !startedAt; ++tenth) {
        const auto at = t0 + tenth * 100ms;
        // Levels rise a third of a percent per 100 ms, rounded down: after 10 tenths the level is
        // 33%, 0.99 s of the 3 s buffer, so the start lands a little after one second.
        if (tracker.buffering(tenth * 10 / 3, at).requestedState == PipelineState::playing)
            startedAt = at - t0;
    }
    ASSERT_TRUE(startedAt);
    EXPECT_GE(*startedAt, 1s) << "one second in hand";
    EXPECT_LE(*startedAt, 1300ms) << "levels in whole percent make the rate look a little slow";
    EXPECT_EQ(tracker.pipelineStateChanged(PipelineState::playing, t0 + 1300ms).timeControlStatus,
              TimeControlStatus::playing);
    // Once playing, a level below full neither stalls nor requests a change.
    EXPECT_FALSE(tracker.buffering(36, t0 + 2s).requestedState) << "playing on below full";
    // 33% is above empty, so this is no stall.
    EXPECT_FALSE(tracker.buffering(33, t0 + 3s).stalled);
}

TEST(PlaybackStartThreshold, DependsOnWhatIsBufferedAndTheArrivalRate)
{
    struct Case {
        double buffered;
        std::optional<double> arrivalRate;
        bool mayStart;
    };
    // Full buffer always starts; without a rate, anything less waits; at a rate of 1 or more, one
    // second is enough; slower rates need more in hand, and at 0.5 only the whole buffer will do.
    const Case cases[] = {
        {3.0, std::nullopt, true},  // the whole buffer always
        {2.9, std::nullopt, false}, // not measured yet
        {0.9, 1.0, false},          // under the cushion
        {1.0, 1.0, true},
        {1.0, 4.0, true},           // a burst still arriving
        {0.5, 4.0, false},
        {1.0, 0.95, false},         // slower than it plays: more in hand
        {1.6, 0.95, true},
        {2.4, 0.85, false},
        {2.6, 0.85, true},
        {2.9, 0.5, false},          // much slower: the whole buffer
        {3.0, 0.0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mayStartPlaying(Seconds(c.buffered), c.arrivalRate, 3s), c.mayStart)
            << c.buffered << " s at " << c.arrivalRate.value_or(-1);
}

TEST(PlaybackStartThreshold, ArrivalRateCountsTheRisesOverHalfASecond)
{
    BufferFillMeter meter;
    EXPECT_EQ(meter.arrivalRate(), std::nullopt);
    // The arrival rate is the sum of rises divided by the time since the first sample.
    meter.sample(Seconds(0.0), t0);
    meter.sample(Seconds(0.8), t0 + 10ms);   // a burst
    // The drop is not subtracted: 0.8 + 0.3 + 0.2 gives 1.3 s arrived by 500 ms.
    meter.sample(Seconds(0.1), t0 + 20ms);   // taken out by the preroll: arrived all the same
    meter.sample(Seconds(0.4), t0 + 310ms);
    // 310 ms is under the half second needed before a rate is given.
    EXPECT_EQ(meter.arrivalRate(), std::nullopt) << "too short to tell";
    meter.sample(Seconds(0.6), t0 + 500ms);
    ASSERT_TRUE(meter.arrivalRate());
    EXPECT_NEAR(*meter.arrivalRate(), 1.3 / 0.5, 1e-9);
    meter.reset();
    EXPECT_EQ(meter.arrivalRate(), std::nullopt);
    meter.sample(Seconds(0.6), t0 + 1s);
    meter.sample(Seconds(1.1), t0 + 2s);
    // After the reset, 1.1 - 0.6 arrived in 1 s, so the rate is 0.5.
    EXPECT_NEAR(*meter.arrivalRate(), 0.5, 1e-9) << "from the first level after a reset";
}

TEST(PipelinePlaybackTracker, AnOutputThatEmptiesTheBufferAtOnceKeepsPlaying)
{
    // An output without a clock plays whatever arrives at once: the buffer is gone within
    // milliseconds of starting, and waiting for it to fill again only repeats that.
    PipelinePlaybackTracker tracker(3s);
    playFromAFullBuffer(tracker, t0 + 3s);
    ASSERT_EQ(tracker.timeControlStatus(), TimeControlStatus::playing);

    // Empty 5 ms after a full start: an output that keeps time could not have played 3 s that
    // fast, so this is no stall.
    Output output = tracker.buffering(0, t0 + 3s + 5ms);
    EXPECT_FALSE(output.stalled);
    EXPECT_FALSE(output.requestedState);
    EXPECT_EQ(tracker.timeControlStatus(), TimeControlStatus::playing);
    // From then on, even a much later empty buffer is not a stall.
    EXPECT_FALSE(tracker.buffering(0, t0 + 10s).stalled) << "buffering no longer counts";

    // An output that keeps time needs the whole buffer's time to play it out: that is a stall.
    PipelinePlaybackTracker timed(3s);
    playFromAFullBuffer(timed, t0 + 3s);
    // Empty 3 s after a full 3 s start is what an output that keeps time would take, so it stalls.
    output = timed.buffering(0, t0 + 6s);
    EXPECT_TRUE(output.stalled);
    EXPECT_EQ(output.timeControlStatus, TimeControlStatus::waitingToPlay);
}

TEST(PipelinePlaybackTracker, ErrorsBeforeAndAfterReadiness)
{
    PipelinePlaybackTracker early;
    early.play();
    // An error before readiness fails the item instead of reporting a failure to play to the end.
    Output output = early.error("Not Found");
    EXPECT_EQ(output.itemStatus, PlayerItemStatus::failed);
    EXPECT_FALSE(output.failureToPlayToEnd);
    EXPECT_EQ(early.itemErrorDescription(), "Not Found");
    EXPECT_FALSE(early.error("again").itemStatus) << "reported once";
    // After failure, a preroll brings neither readiness nor a state request.
    output = early.pipelineStateChanged(PipelineState::paused, t0);
    EXPECT_FALSE(output.itemStatus);
    EXPECT_FALSE(output.requestedState);

    PipelinePlaybackTracker late;
    late.play();
    late.asyncDone();
    // After readiness, the same kind of error is a failure to play to the end, and the item stays
    // ready.
    output = late.error("Connection lost");
    EXPECT_FALSE(output.itemStatus);
    ASSERT_TRUE(output.failureToPlayToEnd);
    EXPECT_EQ(output.failureToPlayToEnd->errorDescription, "Connection lost");
    EXPECT_EQ(late.itemStatus(), PlayerItemStatus::readyToPlay);
    EXPECT_FALSE(late.error("again").failureToPlayToEnd);
}

TEST(PipelinePlaybackTracker, EndOfStreamIsAFailureToPlayToEndWithoutAnError)
{
    PipelinePlaybackTracker tracker;
    tracker.play();
    tracker.asyncDone();
    tracker.pipelineStateChanged(PipelineState::playing, t0);
    // An end of stream while playing is a failure with no description.
    Output output = tracker.endOfStream();
    ASSERT_TRUE(output.failureToPlayToEnd);
    EXPECT_EQ(output.failureToPlayToEnd->errorDescription, std::nullopt);
    EXPECT_FALSE(output.timeControlStatus) << "reported as a failure, not as a pause";
    EXPECT_FALSE(tracker.endOfStream().failureToPlayToEnd) << "reported once";
    // Once ended, errors, buffering and play all yield nothing.
    EXPECT_FALSE(tracker.error("late").failureToPlayToEnd);
    EXPECT_FALSE(tracker.buffering(0, t0).stalled);
    EXPECT_FALSE(tracker.play().requestedState) << "an ended stream is not restarted";

    PipelinePlaybackTracker early;
    early.play();
    // An end of stream before readiness fails the item instead.
    output = early.endOfStream();
    EXPECT_EQ(output.itemStatus, PlayerItemStatus::failed) << "hung up before it was ready";
    EXPECT_FALSE(output.failureToPlayToEnd);
}

}  // namespace
}  // namespace tovalune::platform
