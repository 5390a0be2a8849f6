#pragma once

// Timed metadata of HLS stations, read from the media segments the proxy taps: the ID3
// tags at the start of packed-audio segments (AAC or MP3) and those in the metadata
// stream of MPEG-TS segments. GStreamer does not turn these into tags, so the player
// reads them here. Every tag with a song title is delivered as one group holding one
// item whose value is the tag's bytes.
//
// Thread-safe: the proxy calls it on its connection threads; calls for one connection
// come in order, calls for different connections may overlap. `deliver` runs on the
// calling connection thread, outside the tap's lock.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "platform/media/timed_metadata.h"
#include "playback/player/mpeg_ts_id3_reader.h"
#include "playback/stream/stream_capture_resource_kind.h"

namespace tovalune {

class HlsTimedMetadataTap {
public:
    using Delivery = std::function<void(std::vector<platform::TimedMetadataGroup> groups)>;

    explicit HlsTimedMetadataTap(Delivery deliver);

    // A proxied resource is about to be relayed; only HLS media segments are read.
    void resourceStarted(stream::StreamCaptureResourceKind kind, std::int64_t connectionID);
    void audio(std::span<const std::uint8_t> bytes, std::int64_t connectionID);
    void resourceEnded(std::int64_t connectionID);

    // ID3 tags at the start of a packed-audio segment larger than this are skipped.
    static constexpr std::size_t kMaximumLeadingTagBytes = 2'000'000;

    // The group a tag is delivered as.
    static platform::TimedMetadataGroup groupForTag(Id3Tag tag);

private:
    struct Segment {
        enum class Layout { undecided, transportStream, packedAudio, done };
        Layout layout = Layout::undecided;
        MpegTsId3Reader transportStream;
        // Packed audio: the bytes of the leading tags read so far.
        std::vector<std::uint8_t> prefix;
    };

    // Packed audio: takes the leading ID3 tags out of `segment.prefix`.
    static void readLeadingTags(Segment& segment, std::vector<Id3Tag>& tags);
    void deliverTitled(std::vector<Id3Tag> tags) const;

    const Delivery deliver_;
    std::mutex mutex_;
    std::map<std::int64_t, Segment> segments_;
};

}  // namespace tovalune
