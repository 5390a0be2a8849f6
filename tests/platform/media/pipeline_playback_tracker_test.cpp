#include <gtest/gtest.h>

#include "platform/media/pipeline_playback_tracker.h"

namespace tovalune::platform {
namespace {

using Output = PipelinePlaybackTracker::Output;

TEST(PipelinePlaybackTracker, BuffersThenPlays)
{
    PipelinePlaybackTracker tracker;
    EXPECT_EQ(tracker.timeControlStatus(), TimeControlStatus::paused);
    EXPECT_EQ(tracker.itemStatus(), PlayerItemStatus::unknown);

    Output output = tracker.play();
    EXPECT_EQ(output.requestedState, PipelineState::playing);
    EXPECT_EQ(output.timeControlStatus, TimeControlStatus::waitingToPlay);

    // Below 100 %: the pipeline pauses to fill its buffer.
    output = tracker.buffering(0);
    EXPECT_EQ(output.requestedState, PipelineState::paused);
    EXPECT_FALSE(output.stalled);
    EXPECT_FALSE(output.timeControlStatus);
    EXPECT_FALSE(tracker.buffering(40).requestedState);

    // The first preroll makes the item ready.
    output = tracker.pipelineStateChanged(PipelineState::paused);
    EXPECT_EQ(output.itemStatus, PlayerItemStatus::readyToPlay);
    EXPECT_FALSE(tracker.asyncDone().itemStatus);

    output = tracker.buffering(100);
    EXPECT_EQ(output.requestedState, PipelineState::playing);
    EXPECT_FALSE(output.timeControlStatus) << "playing only once the pipeline plays";
    output = tracker.pipelineStateChanged(PipelineState::playing);
    EXPECT_EQ(output.timeControlStatus, TimeControlStatus::playing);
}

TEST(PipelinePlaybackTracker, ADropAfterPlayingIsAStall)
{
    PipelinePlaybackTracker tracker;
    tracker.play();
    tracker.asyncDone();
    tracker.pipelineStateChanged(PipelineState::playing);
    ASSERT_EQ(tracker.timeControlStatus(), TimeControlStatus::playing);

    Output output = tracker.buffering(12);
    EXPECT_TRUE(output.stalled);
    EXPECT_EQ(output.requestedState, PipelineState::paused);
    EXPECT_EQ(output.timeControlStatus, TimeControlStatus::waitingToPlay);
    EXPECT_FALSE(tracker.buffering(50).stalled);
    tracker.pipelineStateChanged(PipelineState::paused);
    EXPECT_EQ(tracker.buffering(100).requestedState, PipelineState::playing);
    EXPECT_EQ(tracker.pipelineStateChanged(PipelineState::playing).timeControlStatus, TimeControlStatus::playing);

    // Paused by the user: buffering changes no state and is no stall.
    output = tracker.pause();
    EXPECT_EQ(output.requestedState, PipelineState::paused);
    EXPECT_EQ(output.timeControlStatus, TimeControlStatus::paused);
    output = tracker.buffering(10);
    EXPECT_FALSE(output.stalled);
    EXPECT_FALSE(output.requestedState);
    // Played again while the buffer fills: it waits, paused.
    output = tracker.play();
    EXPECT_EQ(output.requestedState, PipelineState::paused);
    EXPECT_EQ(output.timeControlStatus, TimeControlStatus::waitingToPlay);
}

TEST(PipelinePlaybackTracker, ErrorsBeforeAndAfterReadiness)
{
    PipelinePlaybackTracker early;
    early.play();
    Output output = early.error("Not Found");
    EXPECT_EQ(output.itemStatus, PlayerItemStatus::failed);
    EXPECT_FALSE(output.failureToPlayToEnd);
    EXPECT_EQ(early.itemErrorDescription(), "Not Found");
    EXPECT_FALSE(early.error("again").itemStatus) << "reported once";
    EXPECT_FALSE(early.pipelineStateChanged(PipelineState::paused).itemStatus);

    PipelinePlaybackTracker late;
    late.play();
    late.asyncDone();
    output = late.error("Connection lost");
    EXPECT_FALSE(output.itemStatus);
    EXPECT_EQ(output.failureToPlayToEnd, "Connection lost");
    EXPECT_EQ(late.itemStatus(), PlayerItemStatus::readyToPlay);
    EXPECT_FALSE(late.error("again").failureToPlayToEnd);
}

TEST(PipelinePlaybackTracker, EndOfStreamPauses)
{
    PipelinePlaybackTracker tracker;
    tracker.play();
    tracker.asyncDone();
    tracker.pipelineStateChanged(PipelineState::playing);
    Output output = tracker.endOfStream();
    EXPECT_EQ(output.timeControlStatus, TimeControlStatus::paused);
    EXPECT_FALSE(output.failureToPlayToEnd);
    EXPECT_FALSE(tracker.buffering(0).stalled);
    EXPECT_FALSE(tracker.play().requestedState) << "an ended stream is not restarted";
    EXPECT_EQ(tracker.timeControlStatus(), TimeControlStatus::paused);
}

}  // namespace
}  // namespace tovalune::platform
