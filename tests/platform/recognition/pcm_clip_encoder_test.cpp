/*
 * Tests two steps that turn recognition audio into an upload. encodeClip wraps a PCM buffer in an
 * Ogg Opus or FLAC file with a matching MIME type and file name, and it rejects a buffer with no
 * samples. RecognitionClipCollector gathers appended buffers into a clip that keeps only the
 * newest twelve seconds. It derives a quiet deadline from the time of the last append, and a
 * buffer of another format throws away what was gathered before.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "platform/recognition/pcm_clip_encoder.h"
#include "platform/recognition/recognition_clip_collector.h"

namespace tovalune::platform {
namespace {

// Makes a mono buffer at the recognition rate with length × rate samples of one constant value;
// the cast to size_t truncates any partial sample.
PcmBuffer seconds(double length, float value = 0.1f) {
    return PcmBuffer{.sampleRate = kRecognitionSampleRate,
                     .channelCount = 1,
                     .samples = std::vector<float>(static_cast<std::size_t>(length * kRecognitionSampleRate), value)};
}

TEST(PcmClipEncoder, EachEncodingGivesItsOwnFileAndNoAudioIsAnError) {
    struct Case {
        ClipEncoding encoding;
        std::string magic;
        std::string mimeType;
        std::string fileName;
    };
    for (const Case& c : {Case{ClipEncoding::oggOpus, "OggS", "audio/ogg", "clip.ogg"},
                          Case{ClipEncoding::flac, "fLaC", "audio/flac", "clip.flac"}}) {
        const ClipEncodeResult result = encodeClip(seconds(2.0), c.encoding);
        ASSERT_TRUE(std::holds_alternative<EncodedClip>(result)) << std::get<ClipEncodeError>(result).description;
        const EncodedClip& clip = std::get<EncodedClip>(result);
        // The first four bytes are the container signature, which tells the two encodings apart.
        EXPECT_EQ(std::string(clip.bytes.begin(), clip.bytes.begin() + 4), c.magic);
        EXPECT_EQ(clip.mimeType, c.mimeType);
        EXPECT_EQ(clip.fileName, c.fileName);
        // A default PcmBuffer has no samples, so each encoding must return an error rather than an
        // empty file.
        const ClipEncodeResult empty = encodeClip(PcmBuffer{}, c.encoding);
        ASSERT_TRUE(std::holds_alternative<ClipEncodeError>(empty));
        EXPECT_EQ(std::get<ClipEncodeError>(empty).description, "Could not encode the clip: no audio");
    }
}

TEST(RecognitionClipCollector, KeepsTheNewestTwelveSecondsOfOneFormat) {
    using namespace std::chrono_literals;
    RecognitionClipCollector collector;
    const auto start = std::chrono::steady_clock::time_point{} + 1h;
    collector.append(seconds(8.0, 0.1f), 10.0, start);
    collector.append(seconds(8.0, 0.2f), 11.0, start + 10ms);
    // quietAt adds the gap to the time of the latest append: start + 10 ms + 500 ms = start + 510
    // ms.
    EXPECT_EQ(collector.quietAt(500ms), start + 510ms);
    RecognitionClip clip = collector.take();
    EXPECT_TRUE(collector.isEmpty());
    // 8 s + 8 s = 16 s were appended; the oldest 4 s are dropped to keep 12 s, so the clip starts
    // inside the first buffer.
    EXPECT_DOUBLE_EQ(clip.audio.durationSeconds(), 12.0);
    EXPECT_FLOAT_EQ(clip.audio.samples.front(), 0.1f);  // 4 s of the first buffer remain
    EXPECT_FLOAT_EQ(clip.audio.samples.back(), 0.2f);
    // endedAt comes from the position passed with the latest append.
    EXPECT_DOUBLE_EQ(clip.endedAt, 11.0);

    // Audio of another format replaces what was collected.
    collector.append(seconds(1.0), 12.0, start);
    // 96,000 samples over 2 channels at 48 kHz make 1 s, so the clip holds only this buffer and
    // none of the mono second before it.
    collector.append(PcmBuffer{.sampleRate = 48'000, .channelCount = 2, .samples = std::vector<float>(96'000)}, 13.0,
                     start);
    clip = collector.take();
    EXPECT_EQ(clip.audio.sampleRate, 48'000);
    EXPECT_DOUBLE_EQ(clip.audio.durationSeconds(), 1.0);
}

}  // namespace
}  // namespace tovalune::platform
