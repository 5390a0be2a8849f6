#pragma once

// The few bus messages of a playback pipeline that the player acts on, copied out of
// GStreamer into plain values on the streaming thread that posts them.

#include <gst/gst.h>

#include <optional>
#include <string>
#include <variant>

#include "platform/media/pipeline_playback_tracker.h"
#include "platform/media/timed_metadata.h"

namespace tovalune::platform {

// Levels and state changes carry when they were posted: the main thread may see them late.
struct PipelineBuffering {
    int percent = 0;
    PipelinePlaybackTracker::Clock::time_point at;
};
struct PipelineStateChange {
    PipelineState state = PipelineState::null;
    PipelinePlaybackTracker::Clock::time_point at;
};
struct PipelineAsyncDone {};
struct PipelineError {
    std::string description;
    std::string debugDetails;
};
struct PipelineEndOfStream {};
struct PipelineTags {
    TimedMetadataGroup group;
};

using PipelineMessage = std::variant<PipelineBuffering, PipelineStateChange, PipelineAsyncDone, PipelineError,
                                     PipelineEndOfStream, PipelineTags>;

// None for a message the player does not act on. State changes and async-done count
// only when `pipeline` itself posted them.
std::optional<PipelineMessage> pipelineMessage(GstMessage* message, const GstObject* pipeline);

// The title and artist of a tag list as timed-metadata items; none without either.
// Only these two pass: station names, genres, codecs and other stream facts never
// become a title.
std::optional<TimedMetadataGroup> timedMetadataFromTags(const GstTagList* tags);

}  // namespace tovalune::platform
