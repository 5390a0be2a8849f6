#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "concurrency/cancellable_worker.h"
#include "platform/media/gst_audio_batch_decoder.h"
#include "support/encoded_audio_fixtures.h"

namespace tovalune::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr double kToneSeconds = 6.0;
// Encoder priming and padding, and frames lost at a cut, are a few tens of milliseconds.
constexpr double kDurationTolerance = 0.2;

// The generated fixtures, made once for the whole suite.
const Bytes& toneFixture(const std::string& extension) {
    static std::map<std::string, Bytes> fixtures;
    auto [entry, inserted] = fixtures.try_emplace(extension);
    if (inserted) {
        entry->second = test::encodeToneFixture(extension, kToneSeconds);
    }
    return entry->second;
}

double rootMeanSquare(const DecodedAudio& audio) {
    double sum = 0;
    std::size_t count = 0;
    for (const PcmBuffer& buffer : audio.buffers) {
        for (const float sample : buffer.samples) {
            sum += double(sample) * sample;
        }
        count += buffer.samples.size();
    }
    return count == 0 ? 0 : std::sqrt(sum / double(count));
}

// Checks the shape every decode promises and returns the audio.
DecodedAudio expectAudio(const AudioDecodeResult& result, const std::string& label) {
    const auto* audio = std::get_if<DecodedAudio>(&result);
    if (audio == nullptr) {
        ADD_FAILURE() << label << ": " << std::get<AudioDecodeError>(result).description;
        return {};
    }
    std::size_t frames = 0;
    for (const PcmBuffer& buffer : audio->buffers) {
        EXPECT_EQ(buffer.sampleRate, 16'000) << label;
        EXPECT_EQ(buffer.channelCount, 1) << label;
        EXPECT_GT(buffer.frameCount(), 0u) << label;
        EXPECT_LE(buffer.frameCount(), kMaxDecodedBufferFrames) << label;
        frames += buffer.frameCount();
    }
    EXPECT_DOUBLE_EQ(audio->duration, double(frames) / 16'000) << label;
    return *audio;
}

std::string errorOf(const AudioDecodeResult& result) {
    const auto* error = std::get_if<AudioDecodeError>(&result);
    return error != nullptr ? error->description : std::string("<decoded>");
}

// An HTTP error page where audio was expected: what a misbehaving server really sends.
Bytes htmlPage(std::size_t size) {
    const std::string line = "<html><body><h1>502 Bad Gateway</h1></body></html>\n";
    Bytes bytes;
    while (bytes.size() < size) {
        bytes.insert(bytes.end(), line.begin(), line.end());
    }
    bytes.resize(size);
    return bytes;
}

// The top-level boxes of an MP4 file: (offset, size) in file order.
std::vector<std::pair<std::size_t, std::size_t>> topLevelBoxes(const Bytes& file) {
    std::vector<std::pair<std::size_t, std::size_t>> boxes;
    std::size_t offset = 0;
    while (offset + 8 <= file.size()) {
        const std::size_t size = (std::size_t(file[offset]) << 24) | (std::size_t(file[offset + 1]) << 16) |
                                 (std::size_t(file[offset + 2]) << 8) | std::size_t(file[offset + 3]);
        if (size < 8 || offset + size > file.size()) {
            break;
        }
        boxes.emplace_back(offset, size);
        offset += size;
    }
    return boxes;
}

std::string boxType(const Bytes& file, std::size_t offset) {
    return std::string(file.begin() + std::ptrdiff_t(offset) + 4, file.begin() + std::ptrdiff_t(offset) + 8);
}

class GstAudioBatchDecoderTest : public ::testing::Test {
protected:
    GstAudioBatchDecoder decoder;
};

TEST_F(GstAudioBatchDecoderTest, DecodesEachCaptureFormatTo16kMonoFloat) {
    for (const std::string extension : {"mp3", "aac", "ts", "mp4", "opus", "ogg"}) {
        const Bytes& fixture = toneFixture(extension);
        ASSERT_FALSE(fixture.empty()) << extension << ": the encoder failed";
        const DecodedAudio audio = expectAudio(decoder.decode(fixture, extension), extension);
        EXPECT_NEAR(audio.duration, kToneSeconds, kDurationTolerance) << extension;
        // A half-scale sine has an RMS of 0.35 per channel; a wrong sample format would not.
        EXPECT_NEAR(rootMeanSquare(audio), 0.5 / std::sqrt(2.0), 0.05) << extension;
        // 6 s at 16 kHz in buffers of at most 8192 frames.
        EXPECT_EQ(audio.buffers.size(), 12u) << extension;
    }
}

TEST_F(GstAudioBatchDecoderTest, BatchesCutMidFrameResynchronise) {
    // A batch starts wherever the previous rotation cut the stream and ends mid-frame too.
    for (const std::string extension : {"mp3", "aac", "ts"}) {
        const Bytes& fixture = toneFixture(extension);
        ASSERT_GT(fixture.size(), 20'000u) << extension;
        const Bytes cut(fixture.begin() + 1001, fixture.end() - 777);
        const DecodedAudio audio = expectAudio(decoder.decode(cut, extension), extension);
        EXPECT_NEAR(audio.duration, kToneSeconds, 0.3) << extension;
        EXPECT_LT(audio.duration, kToneSeconds) << extension;
        EXPECT_NEAR(rootMeanSquare(audio), 0.5 / std::sqrt(2.0), 0.05) << extension;
    }
}

TEST_F(GstAudioBatchDecoderTest, FragmentedMp4FromTheMiddleDecodesWithItsInitializationSegment) {
    // An HLS window opened mid-stream: the initialization segment, then later fragments.
    const Bytes& file = toneFixture("mp4");
    const auto boxes = topLevelBoxes(file);
    std::size_t firstFragment = 0;
    while (firstFragment < boxes.size() && boxType(file, boxes[firstFragment].first) != "moof") {
        ++firstFragment;
    }
    ASSERT_LT(firstFragment + 6, boxes.size()) << "expected one moof+mdat pair per second";
    Bytes batch(file.begin(), file.begin() + std::ptrdiff_t(boxes[firstFragment].first));
    // Skip the first two fragments (two moof+mdat pairs, two seconds).
    const std::size_t from = boxes[firstFragment + 4].first;
    batch.insert(batch.end(), file.begin() + std::ptrdiff_t(from), file.end());

    const DecodedAudio audio = expectAudio(decoder.decode(batch, "mp4"), "mp4 from the middle");
    EXPECT_NEAR(audio.duration, kToneSeconds - 2, 0.3);
}

TEST_F(GstAudioBatchDecoderTest, UndecodableBatchesFail) {
    // GStreamer's own descriptions where it has one; ours where it just ends.
    const Bytes page = htmlPage(30'000);
    const std::vector<std::pair<std::string, std::string>> pageCases = {
        {"mp3", "No valid frames found before end of stream"},
        {"aac", "No valid frames found before end of stream"},
        // tsdemux finds no program and ends without a word.
        {"ts", "The HLS capture contains no audio track"},
        {"mp4", "This file is invalid and cannot be played."},
        {"opus", "Could not demultiplex stream."},
        {"ogg", "Could not demultiplex stream."},
    };
    for (const auto& [extension, description] : pageCases) {
        EXPECT_EQ(errorOf(decoder.decode(page, extension)), description) << extension;
    }
    // One capture format taken for another.
    EXPECT_EQ(errorOf(decoder.decode(toneFixture("mp3"), "ts")), "The HLS capture contains no audio track");
    EXPECT_EQ(errorOf(decoder.decode(toneFixture("ogg"), "opus")),
              "The capture's audio codec is not supported: audio/x-vorbis");
    EXPECT_NE(errorOf(decoder.decode(toneFixture("ogg"), "mp3")), "<decoded>");
    EXPECT_EQ(errorOf(decoder.decode({}, "mp3")), "The capture contains no decodable audio");
    EXPECT_EQ(errorOf(decoder.decode(toneFixture("mp3"), "flac")), "Unsupported capture format .flac");
}

TEST_F(GstAudioBatchDecoderTest, AudioBeforeDamageIsKept) {
    // The end of an Ogg Vorbis batch overwritten: the pages before the damage still decode.
    Bytes damaged = toneFixture("ogg");
    ASSERT_FALSE(damaged.empty());
    const std::size_t half = damaged.size() / 2;
    std::fill(damaged.begin() + std::ptrdiff_t(half), damaged.end(), std::uint8_t{0x5a});
    const DecodedAudio audio = expectAudio(decoder.decode(damaged, "ogg"), "damaged ogg");
    EXPECT_GT(audio.duration, 1.0);
    EXPECT_LT(audio.duration, kToneSeconds);
}

TEST_F(GstAudioBatchDecoderTest, CancelledDecodeEndsWithoutAudio) {
    CancellationSource cancellation;
    cancellation.cancel();
    const auto token = cancellation.token();
    EXPECT_EQ(errorOf(decoder.decode(toneFixture("mp3"), "mp3", &token)), "Decoding was cancelled");
}

}  // namespace
}  // namespace tovalune::platform
