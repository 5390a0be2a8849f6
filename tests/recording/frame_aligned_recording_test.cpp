// A recording of a continuous MP3 or AAC stream begins with a whole frame wherever the stream
// was joined: real encoded streams cut inside a frame, recorded by the capture, saved, then
// type-found and decoded as a player would.

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "capture_session_fixture.h"
#include "decoded_seconds.h"
#include "support/found_media_type.h"
#include "support/encoded_audio_fixtures.h"

namespace tovalune {
namespace {

using Kind = stream::StreamCaptureResourceKind;

constexpr double kEncodedSeconds = 6.0;
// A station's bit rate at which four of four MP3 recordings began inside a frame.
constexpr int kStationKbps = 320;
// Not a multiple of any frame length.
constexpr std::size_t kReceivedChunkBytes = 1'000;
// More than the longest frame of either stream: what may be dropped where a recording begins.
constexpr std::size_t kLongestFrameBytes = 2'000;

struct EncodedStation {
    std::string extension;
    std::string contentType;
    std::vector<std::uint8_t> encoded;
};

const EncodedStation& encodedStation(const std::string& extension)
{
    static const EncodedStation mp3{"mp3", "audio/mpeg",
                                    test::encodeToneFixture("mp3", kEncodedSeconds, 440, kStationKbps)};
    static const EncodedStation aac{"aac", "audio/aac",
                                    test::encodeToneFixture("aac", kEncodedSeconds, 440, kStationKbps)};
    return extension == "mp3" ? mp3 : aac;
}

bool beginsWithFrameHeader(std::span<const std::uint8_t> bytes, const std::string& extension)
{
    if (bytes.size() < 2 || bytes[0] != 0xFF)
        return false;
    if (extension == "mp3")
        return (bytes[1] & 0xE0) == 0xE0 && (bytes[1] & 0x06) != 0;  // a layer, so no ADTS
    return (bytes[1] & 0xF6) == 0xF0;
}

// An offset at or after `from` where no frame header begins.
std::size_t insideAFrame(const EncodedStation& station, std::size_t from)
{
    while (beginsWithFrameHeader(std::span(station.encoded).subspan(from), station.extension))
        ++from;
    return from;
}

class FrameAlignedRecording : public test::CaptureSessionFixture {
protected:
    void receiveFrom(const EncodedStation& station, std::size_t from, std::size_t to, std::int64_t connection)
    {
        for (std::size_t at = from; at < to; at += kReceivedChunkBytes)
            capture.receive(std::span(station.encoded).subspan(at, std::min(to, at + kReceivedChunkBytes) - at),
                            connection, 1);
        onQueue([] {});
    }

    std::vector<std::uint8_t> saved()
    {
        const auto finished = finishRecording();
        if (!std::holds_alternative<std::filesystem::path>(finished)) {
            ADD_FAILURE() << std::get<BroadcastRecordingCaptureError>(finished).description;
            return {};
        }
        return contents(std::get<std::filesystem::path>(finished));
    }

    // Records the station from `cut` to its end and saves it; the saved bytes.
    std::vector<std::uint8_t> recordFrom(const EncodedStation& station, std::size_t cut)
    {
        onQueue([&] { capture.reset(1); });
        respond(station.contentType, Kind::continuous, 1);
        EXPECT_EQ(start(station.extension), std::nullopt);
        receiveFrom(station, cut, station.encoded.size(), 1);
        return saved();
    }

    // The saved bytes are the stream from its first frame after `cut`, which plays as the audio fed.
    static void expectWholeFramesFrom(const EncodedStation& station, std::size_t cut,
                                      const std::vector<std::uint8_t>& recorded)
    {
        EXPECT_TRUE(beginsWithFrameHeader(recorded, station.extension));
        EXPECT_EQ(test::foundMediaType(recorded), "audio/mpeg");
        const std::size_t fed = station.encoded.size() - cut;
        EXPECT_LT(recorded.size(), fed);
        EXPECT_GT(recorded.size() + kLongestFrameBytes, fed);
        ASSERT_LE(recorded.size(), fed);
        EXPECT_TRUE(
            std::equal(recorded.begin(), recorded.end(), station.encoded.end() - std::ptrdiff_t(recorded.size())));
        EXPECT_NEAR(test::decodedSeconds(recorded, station.extension),
                    kEncodedSeconds * double(fed) / double(station.encoded.size()), 0.15);
    }
};

TEST_F(FrameAlignedRecording, AStreamJoinedInsideAFrameIsSavedFromItsNextFrame)
{
    for (const std::string extension : {"mp3", "aac"}) {
        SCOPED_TRACE(extension);
        const EncodedStation& station = encodedStation(extension);
        ASSERT_FALSE(station.encoded.empty());
        for (const std::size_t near : {station.encoded.size() / 3, station.encoded.size() / 2 + 17}) {
            const std::size_t cut = insideAFrame(station, near);
            expectWholeFramesFrom(station, cut, recordFrom(station, cut));
        }
    }
}

// Type-finding takes bytes that begin with "[" for LRC subtitles.
TEST_F(FrameAlignedRecording, AnMp3JoinedAtABracketIsStillTypedAsAudio)
{
    const EncodedStation& station = encodedStation("mp3");
    ASSERT_FALSE(station.encoded.empty());
    std::size_t cut = station.encoded.size() / 4;
    for (;; ++cut) {
        ASSERT_LT(cut, station.encoded.size() / 2) << "no cut at a \"[\" that reads as subtitles";
        if (station.encoded[cut] == '[' &&
            test::foundMediaType({station.encoded.begin() + std::ptrdiff_t(cut), station.encoded.end()}) ==
                "application/x-subtitle-lrc")
            break;
    }
    expectWholeFramesFrom(station, cut, recordFrom(station, cut));
}

// A reconnect opens a higher-numbered connection; a new stream numbers its connections from 1 again.
TEST_F(FrameAlignedRecording, AReconnectOrANewStreamIsTakenUpFromItsFirstWholeFrame)
{
    const EncodedStation& station = encodedStation("mp3");
    ASSERT_FALSE(station.encoded.empty());
    for (const bool newStream : {false, true}) {
        SCOPED_TRACE(newStream ? "a new stream" : "a reconnect");
        onQueue([&] { capture.reset(1); });
        respond(station.contentType, Kind::continuous, 1);
        ASSERT_EQ(start(station.extension), std::nullopt);
        const std::size_t firstCut = insideAFrame(station, 1'001);
        const std::size_t broken = firstCut + 40'000;  // where the first connection breaks
        receiveFrom(station, firstCut, broken, 1);
        const std::size_t writtenBefore = written().size();
        EXPECT_TRUE(beginsWithFrameHeader(written(), "mp3"));

        std::int64_t connection = 2;
        if (newStream) {
            onQueue([&] { capture.reset(1); });
            connection = 1;
        }
        respond(station.contentType, Kind::continuous, connection);
        const std::size_t secondCut = insideAFrame(station, broken + 5'003);
        receiveFrom(station, secondCut, station.encoded.size(), connection);
        if (!newStream)
            receiveFrom(station, broken, broken + 5'000, 1);  // the old connection's last bytes come too late
        const auto recorded = saved();
        ASSERT_GT(recorded.size(), writtenBefore);
        const std::vector<std::uint8_t> takenUp(recorded.begin() + std::ptrdiff_t(writtenBefore), recorded.end());
        EXPECT_TRUE(beginsWithFrameHeader(takenUp, "mp3"));
        EXPECT_GT(takenUp.size() + kLongestFrameBytes, station.encoded.size() - secondCut);
        EXPECT_EQ(test::foundMediaType(recorded), "audio/mpeg");
        const std::size_t fed = broken - firstCut + station.encoded.size() - secondCut;
        EXPECT_NEAR(test::decodedSeconds(recorded, "mp3"),
                    kEncodedSeconds * double(fed) / double(station.encoded.size()), 0.2);
    }
}

}  // namespace
}  // namespace tovalune
