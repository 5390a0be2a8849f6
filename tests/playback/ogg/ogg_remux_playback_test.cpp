// Real Ogg Opus and Ogg Vorbis streams from GStreamer, remuxed the way a recording is made and
// played back by GStreamer.

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "support/gst_ogg_media.h"
#include "support/ogg_test_streams.h"
#include "playback/ogg/ogg_broadcast_remuxer.h"
#include "playback/ogg/ogg_page_parser.h"
#include "playback/ogg/recorded_ogg_file.h"
#include "support/temp_dir.h"

namespace tovalune {
namespace {

using test::oggTestFrameSamples;

// 100 buffers of 20 ms: two seconds.
constexpr int toneBuffers = 100;
constexpr std::uint64_t toneSamples = toneBuffers * 960;
// An odd read size, so pages straddle the pieces the remuxer is given.
constexpr std::size_t pieceSize = 777;

const char* nameOf(OggStreamCodec codec) {
    return codec == OggStreamCodec::opus ? "opus" : "vorbis";
}

// Records tapped bytes the way the recorder does: the output starts as soon as a codec is
// detected and is stopped after the last byte.
class TapRecording {
public:
    explicit TapRecording(OggStreamCodec codec) : codec_(codec) {}

    // Feeds whole pages one at a time until the output has started, so that it starts right
    // after the headers; returns the number of bytes fed.
    std::size_t feedPagesUntilRecording(std::span<const std::uint8_t> bytes) {
        OggPageParser parser;
        std::size_t fed = 0;
        for (const OggPage& page : parser.append(bytes).pages) {
            if (isRecording()) {
                break;
            }
            feed(page.data());
            fed += page.data().size();
        }
        return fed;
    }

    // Feeds arbitrary bytes in small pieces.
    void feedPieces(std::span<const std::uint8_t> bytes) {
        for (std::size_t offset = 0; offset < bytes.size(); offset += pieceSize) {
            feed(bytes.subspan(offset, std::min(pieceSize, bytes.size() - offset)));
        }
    }

    void reconnect() { remuxer_.reset(); }

    bool isRecording() const { return remuxer_.recording().has_value(); }

    OggBytes finish() {
        const OggRemuxResult last = remuxer_.stopRecording();
        EXPECT_TRUE(last.ok());
        if (last.ok()) {
            file_.insert(file_.end(), last.bytes().begin(), last.bytes().end());
        }
        return file_;
    }

private:
    void feed(std::span<const std::uint8_t> bytes) {
        const OggRemuxUpdate update = remuxer_.process(bytes);
        EXPECT_EQ(update.failure, std::nullopt);
        file_.insert(file_.end(), update.output.begin(), update.output.end());
        if (update.detectedCodec && !remuxer_.recording()) {
            EXPECT_EQ(update.detectedCodec, codec_);
            const OggRemuxResult headers = remuxer_.startRecording(codec_);
            ASSERT_TRUE(headers.ok());
            file_.insert(file_.end(), headers.bytes().begin(), headers.bytes().end());
        }
    }

    OggStreamCodec codec_;
    OggBroadcastRemuxer remuxer_;
    OggBytes file_;
};

// Checks the output page by page and returns the decoded length in sample frames.
std::uint64_t checkPlayableRecording(const OggBytes& file, OggStreamCodec codec) {
    const auto pages = test::parsePages(file);
    EXPECT_GT(pages.size(), oggHeaderPacketCount(codec));
    std::uint64_t lastGranule = 0;
    for (std::size_t index = 0; index < pages.size(); ++index) {
        const OggPage& page = pages[index];
        EXPECT_EQ(page.serial(), pages.front().serial());
        EXPECT_EQ(page.sequence(), index);
        EXPECT_EQ(page.isFirstPage(), index == 0);
        EXPECT_EQ(page.isLastPage(), index + 1 == pages.size());
        if (page.granulePosition() != ogg_layout::noGranule) {
            EXPECT_GE(page.granulePosition(), lastGranule) << "page " << index;
            lastGranule = page.granulePosition();
        }
    }
    const test::TempDir directory("tovalune-ogg-remux");
    const auto path = directory.file("recording.ogg");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    EXPECT_TRUE(recordedOggFileIsComplete(path, codec));
    // The same recording cut short, inside its last page or after the page before it.
    const auto lastPageSize = pages.back().data().size();
    for (const std::size_t cut : {std::size_t{1}, lastPageSize}) {
        const auto truncated = directory.file("truncated.ogg");
        std::ofstream(truncated, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size() - cut));
        EXPECT_FALSE(recordedOggFileIsComplete(truncated, codec)) << "cut " << cut;
    }
    const auto frames = test::decodedSampleFrames(path, codec);
    EXPECT_TRUE(frames.has_value()) << "GStreamer could not play the recording";
    return frames.value_or(0);
}

std::uint64_t distance(std::uint64_t first, std::uint64_t second) {
    return first > second ? first - second : second - first;
}

class OggRemuxPlayback : public testing::TestWithParam<OggStreamCodec> {};

INSTANTIATE_TEST_SUITE_P(Codecs, OggRemuxPlayback, testing::Values(OggStreamCodec::opus, OggStreamCodec::vorbis),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

TEST_P(OggRemuxPlayback, AWholeStreamPlaysForItsFullLength) {
    const OggBytes stream = test::encodeOggTone(GetParam(), toneBuffers);
    ASSERT_FALSE(stream.empty());
    TapRecording recording(GetParam());
    const std::size_t headerBytes = recording.feedPagesUntilRecording(stream);
    ASSERT_TRUE(recording.isRecording());
    recording.feedPieces(std::span(stream).subspan(headerBytes));
    const std::uint64_t frames = checkPlayableRecording(recording.finish(), GetParam());
    EXPECT_LE(distance(frames, toneSamples), oggTestFrameSamples) << frames;
}

TEST_P(OggRemuxPlayback, AStreamJoinedMidwayRecordsFromTheNextChain) {
    const OggBytes first = test::encodeOggTone(GetParam(), toneBuffers, 440);
    const OggBytes second = test::encodeOggTone(GetParam(), toneBuffers, 660);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());

    TapRecording recording(GetParam());
    // The tap begins inside a page of the first stream: no headers, no codec, no output.
    recording.feedPieces(std::span(first).subspan(first.size() / 2 + 3));
    EXPECT_FALSE(recording.isRecording());
    const std::size_t headerBytes = recording.feedPagesUntilRecording(second);
    ASSERT_TRUE(recording.isRecording());
    recording.feedPieces(std::span(second).subspan(headerBytes));
    const std::uint64_t frames = checkPlayableRecording(recording.finish(), GetParam());
    EXPECT_LE(distance(frames, toneSamples), oggTestFrameSamples) << frames;
}

TEST_P(OggRemuxPlayback, AChainedStreamBecomesOneStream) {
    const OggBytes first = test::encodeOggTone(GetParam(), toneBuffers, 440);
    const OggBytes second = test::encodeOggTone(GetParam(), toneBuffers, 660);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    ASSERT_NE(test::parsePages(first)[0].serial(), test::parsePages(second)[0].serial());

    TapRecording recording(GetParam());
    const std::size_t headerBytes = recording.feedPagesUntilRecording(first);
    recording.feedPieces(test::concat({std::span(first).subspan(headerBytes), second}));
    const std::uint64_t frames = checkPlayableRecording(recording.finish(), GetParam());
    // Inside one stream the first song's end padding and the second song's encoder priming
    // are played rather than trimmed: at most a frame each.
    EXPECT_LE(distance(frames, 2 * toneSamples), 2 * oggTestFrameSamples) << frames;
}

TEST(OggRemuxCorruptInput, EveryOutputThatIsNotAbandonedIsWellFormed) {
    const OggBytes clean = test::concat({test::encodeOggTone(OggStreamCodec::opus, toneBuffers, 440),
                                         test::encodeOggTone(OggStreamCodec::opus, toneBuffers, 660)});
    ASSERT_GT(clean.size(), 1'000u);
    std::mt19937 random(20240611);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        OggBytes stream = clean;
        // Flipped bytes anywhere: capture patterns, lengths, segment tables, packets.
        for (int flip = 0; flip < 1 + round % 3; ++flip) {
            stream[random() % stream.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
        }
        OggBroadcastRemuxer remuxer;
        OggBytes output;
        std::size_t offset = 0;
        while (offset < stream.size()) {
            const std::size_t size = std::min<std::size_t>(1 + random() % 3'000, stream.size() - offset);
            OggRemuxUpdate update = remuxer.process(std::span(stream).subspan(offset, size));
            offset += size;
            if (update.failure) {
                remuxer.clearRecording();
                output.clear();
                continue;
            }
            output.insert(output.end(), update.output.begin(), update.output.end());
            if (!remuxer.recording() && remuxer.selectedCodec()) {
                const OggRemuxResult headers = remuxer.startRecording(*remuxer.selectedCodec());
                if (headers.ok()) {
                    output = headers.bytes();
                }
            }
        }
        const OggRemuxResult last = remuxer.stopRecording();
        if (last.ok()) {
            output.insert(output.end(), last.bytes().begin(), last.bytes().end());
            const auto pages = test::parsePages(output);
            for (std::size_t index = 0; index < pages.size(); ++index) {
                EXPECT_EQ(pages[index].sequence(), index);
                EXPECT_EQ(pages[index].serial(), pages.front().serial());
            }
        }
    }
}

}  // namespace
}  // namespace tovalune
