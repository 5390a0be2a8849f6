/*
 * Routes the bytes of tapped HLS media segments, per connection, to one of two readers and
 * delivers the ID3 tags that name a song. resourceStarted opens a Segment only for HLS media;
 * audio picks its layout from the first byte, then feeds MPEG-TS bytes to the segment's
 * MpegTsId3Reader or gathers packed-audio bytes until the leading tags are cut off; resourceEnded
 * flushes the reader's open packets and drops the state. One mutex guards the segment map. Tags
 * are gathered under it and delivered after it is released.
 */
#include "playback/player/hls_timed_metadata_tap.h"

#include <utility>

#include "playback/player/id3_tag.h"

namespace tovalune {

namespace {

constexpr std::size_t kId3HeaderSize = 10;
constexpr std::size_t kId3FooterSize = 10;
constexpr std::uint8_t kId3FooterFlag = 0x10;
constexpr std::uint8_t kTransportStreamSyncByte = 0x47;

bool startsWithId3(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= 3 && bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3';
}

}  // namespace

HlsTimedMetadataTap::HlsTimedMetadataTap(Delivery deliver) : deliver_(std::move(deliver)) {}

platform::TimedMetadataGroup HlsTimedMetadataTap::groupForTag(Id3Tag tag)
{
    platform::TimedMetadataItem item;
    item.identifier = "org.id3/ID3";
    item.keySpace = "org.id3";
    item.key = "ID3";
    item.value = std::move(tag);
    return platform::TimedMetadataGroup{{std::move(item)}};
}

void HlsTimedMetadataTap::resourceStarted(stream::StreamCaptureResourceKind kind, std::int64_t connectionID)
{
    std::lock_guard lock(mutex_);
    // A repeated connection ID starts again from an empty Segment. Any other kind of resource
    // erases old state, so its later audio calls find nothing and return early.
    if (kind == stream::StreamCaptureResourceKind::hlsMedia)
        segments_[connectionID] = Segment{};
    else
        segments_.erase(connectionID);
}

void HlsTimedMetadataTap::audio(std::span<const std::uint8_t> bytes, std::int64_t connectionID)
{
    std::vector<Id3Tag> tags;
    {
        std::lock_guard lock(mutex_);
        const auto found = segments_.find(connectionID);
        if (found == segments_.end() || bytes.empty())
            return;
        Segment& segment = found->second;
        // The layout is chosen once, on the first non-empty chunk. 0x47 means transport stream,
        // 'I' may begin "ID3" (readLeadingTags confirms it), and anything else ends reading at
        // once.
        if (segment.layout == Segment::Layout::undecided) {
            // Decided by the first bytes: the content types of segments are often wrong.
            if (bytes[0] == kTransportStreamSyncByte)
                segment.layout = Segment::Layout::transportStream;
            else if (bytes[0] == 'I')
                segment.layout = Segment::Layout::packedAudio;
            else
                segment.layout = Segment::Layout::done;
        }
        switch (segment.layout) {
        case Segment::Layout::transportStream:
            tags = segment.transportStream.feed(bytes);
            break;
        case Segment::Layout::packedAudio:
            // Bytes past the tags are appended too; readLeadingTags either waits for more or ends
            // the segment when it meets them.
            segment.prefix.insert(segment.prefix.end(), bytes.begin(), bytes.end());
            readLeadingTags(segment, tags);
            break;
        case Segment::Layout::undecided:
        case Segment::Layout::done:
            break;
        }
        // Erasing a finished segment makes later audio and resourceEnded calls for this connection
        // return without work.
        if (segment.layout == Segment::Layout::done)
            segments_.erase(found);
    }
    // Delivery runs outside the lock, so a slow receiver holds up only its own connection thread.
    deliverTitled(std::move(tags));
}

void HlsTimedMetadataTap::resourceEnded(std::int64_t connectionID)
{
    std::vector<Id3Tag> tags;
    {
        std::lock_guard lock(mutex_);
        const auto found = segments_.find(connectionID);
        if (found == segments_.end())
            return;
        if (found->second.layout == Segment::Layout::transportStream)
            tags = found->second.transportStream.finish();
        segments_.erase(found);
    }
    deliverTitled(std::move(tags));
}

// Cuts whole tags off the front of the prefix one at a time, so several tags in a row each come
// out separately; a partial tag stays buffered until more bytes arrive.
void HlsTimedMetadataTap::readLeadingTags(Segment& segment, std::vector<Id3Tag>& tags)
{
    for (;;) {
        auto& prefix = segment.prefix;
        if (prefix.size() < kId3HeaderSize)
            return;  // wait for the header
        if (!startsWithId3(prefix)) {
            segment.layout = Segment::Layout::done;  // the audio begins
            return;
        }
        // Example: size bytes 00 00 02 01 give 2<<7 | 1 = 257, so the tag spans 267 bytes, or 277
        // with the footer flag (0x10 in byte 5) set.
        std::size_t tagSize = kId3HeaderSize + syncsafeInteger(prefix, 6);
        if ((prefix[5] & kId3FooterFlag) != 0)
            tagSize += kId3FooterSize;
        // Gives up rather than buffer up to a huge claimed size; the prefix grows only while it is
        // shorter than tagSize.
        if (tagSize > kMaximumLeadingTagBytes) {
            segment.layout = Segment::Layout::done;
            return;
        }
        if (prefix.size() < tagSize)
            return;  // wait for the rest of the tag
        // The next tag, if any, must start right where this one ends.
        tags.emplace_back(prefix.begin(), prefix.begin() + std::ptrdiff_t(tagSize));
        prefix.erase(prefix.begin(), prefix.begin() + std::ptrdiff_t(tagSize));
    }
}

void HlsTimedMetadataTap::deliverTitled(std::vector<Id3Tag> tags) const
{
    for (auto& tag : tags) {
        // A tag without a song (the segment's timestamp alone) is no metadata for us.
        if (!parseID3Frames(tag))
            continue;
        // deliver_ may be an empty function, in which case tags are parsed and dropped.
        if (deliver_)
            deliver_({groupForTag(std::move(tag))});
    }
}

}  // namespace tovalune
