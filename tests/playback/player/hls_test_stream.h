#pragma once

// A small HLS station for end-to-end tests: ADTS AAC cut into packed-audio segments,
// each starting with an ID3 tag that carries the segment's timestamp and a song.

#include <cstdint>
#include <string>
#include <vector>

#include "playback/player/id3_test_tags.h"

namespace tovalune::test {

struct HlsTestStream {
    std::string playlist;
    std::vector<std::string> segments;  // "seg0.aac", ... relative to the playlist
    std::vector<std::string> segmentBodies;
};

// The ADTS frames of `adts`, each as its own byte string.
inline std::vector<std::string> adtsFrames(const std::vector<std::uint8_t>& adts)
{
    std::vector<std::string> frames;
    std::size_t offset = 0;
    while (offset + 7 <= adts.size() && adts[offset] == 0xFF && (adts[offset + 1] & 0xF0) == 0xF0) {
        const std::size_t length = std::size_t(adts[offset + 3] & 0x03) << 11 | std::size_t(adts[offset + 4]) << 3 |
                                   std::size_t(adts[offset + 5]) >> 5;
        if (length < 7 || offset + length > adts.size())
            break;
        frames.emplace_back(adts.begin() + std::ptrdiff_t(offset), adts.begin() + std::ptrdiff_t(offset + length));
        offset += length;
    }
    return frames;
}

// The timestamp tag of packed audio: PRIV "com.apple.streaming.transportStreamTimestamp".
inline Bytes timestampFrame(std::uint64_t pts90kHz)
{
    Bytes content = bytesOf("com.apple.streaming.transportStreamTimestamp");
    content.push_back(0);
    for (int shift = 56; shift >= 0; shift -= 8)
        content.push_back(std::uint8_t(pts90kHz >> shift));
    return id3Frame("PRIV", content);
}

// `segmentCount` segments of about `segmentSeconds` each; a closed (VOD) playlist.
inline HlsTestStream makeHlsTestStream(const std::vector<std::uint8_t>& adts, int segmentCount,
                                       double segmentSeconds, const std::string& artist, const std::string& title)
{
    constexpr double kSecondsPerFrame = 1024.0 / 44'100.0;
    const auto frames = adtsFrames(adts);
    const std::size_t framesPerSegment = std::max<std::size_t>(1, frames.size() / std::size_t(segmentCount));
    HlsTestStream stream;
    stream.playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:" +
                      std::to_string(int(segmentSeconds + 1)) + "\n#EXT-X-MEDIA-SEQUENCE:0\n";
    for (int index = 0; index < segmentCount; ++index) {
        const std::uint64_t pts = std::uint64_t(double(index) * double(framesPerSegment) * kSecondsPerFrame * 90'000);
        const Bytes tag = id3Tag({timestampFrame(pts), id3Frame("TPE1", utf8Text(artist)),
                                  id3Frame("TIT2", utf8Text(title))});
        std::string body(tag.begin(), tag.end());
        for (std::size_t frame = std::size_t(index) * framesPerSegment;
             frame < std::min(frames.size(), std::size_t(index + 1) * framesPerSegment); ++frame)
            body += frames[frame];
        const std::string name = "seg" + std::to_string(index) + ".aac";
        stream.segments.push_back(name);
        stream.segmentBodies.push_back(std::move(body));
        stream.playlist += "#EXTINF:" + std::to_string(double(framesPerSegment) * kSecondsPerFrame) + ",\n" + name + "\n";
    }
    stream.playlist += "#EXT-X-ENDLIST\n";
    return stream;
}

}  // namespace tovalune::test
