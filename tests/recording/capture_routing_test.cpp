/*
 * Tests how a running capture session routes responses and bytes into its partial file, using the
 * helpers of CaptureSessionFixture. Continuous streams write the bytes of the newest connection
 * that has sent data. HLS segments are buffered per connection and written in connection order
 * once complete; a fragmented-MP4 initialization segment is written first, and only once. A
 * response that changes the format ends the session with a failure. An ending with nothing written
 * removes the partial file, while a failing write keeps what was already written as a saved file.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "capture_session_fixture.h"
#include "support/encoded_audio_fixtures.h"
#include "support/synthetic_audio_frames.h"

namespace tovalune {
namespace {

using Fixture = test::CaptureSessionFixture;
using Kind = stream::StreamCaptureResourceKind;

class CaptureRoutingTest : public Fixture {
protected:
    // An HLS recording of `contentType` with no segment registered yet.
    void startHls(const std::string& contentType, const std::string& extension)
    {
        // Connection 1 is registered before the start, so it is below the session's first segment
        // and is never recorded.
        respond(contentType, Kind::hlsMedia, 1);
        ASSERT_EQ(start(extension), std::nullopt);
    }
    void segment(std::int64_t connection, const std::string& contentType = "video/mp2t")
    {
        respond(contentType, Kind::hlsMedia, connection);
    }
};

TEST_F(CaptureRoutingTest, ResponsesThatEndARecording)
{
    const struct {
        std::optional<std::string> contentType;
        Kind kind;
        std::string failure;  // empty: the recording goes on
    } cases[] = {
        {"audio/aac", Kind::continuous, "The stream format changed while recording"},
        {"audio/ogg", Kind::continuous, "The stream format changed while recording"},
        {"text/html", Kind::continuous, "The stream changed to a format that cannot be recorded"},
        {"text/html", Kind::hlsInitialization, ""},
        {"audio/mpeg", Kind::continuous, ""},
    };
    // Incremented before each use, so every recording and every following response gets a newer
    // connection.
    std::int64_t connection = 1;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.contentType.value_or("-"));
        respond("audio/mpeg", Kind::continuous, ++connection);
        // Each case starts a fresh mp3 recording, then sends a second response on the next
        // connection.
        ASSERT_EQ(start("mp3"), std::nullopt);
        const auto partial = partialFile();
        ASSERT_TRUE(std::filesystem::exists(partial));
        respond(testCase.contentType, testCase.kind, ++connection);
        if (testCase.failure.empty()) {
            EXPECT_TRUE(hasSession());
            EXPECT_TRUE(takeFailures().empty());
            // A response that does not end the recording leaves the session running, so it is
            // finished here before the next case.
            finishRecording();
        } else {
            EXPECT_EQ(takeFailures(), std::vector{testCase.failure});
            EXPECT_FALSE(hasSession());
        }
        // Nothing was written: no audio to keep.
        EXPECT_FALSE(std::filesystem::exists(partial));
    }
    EXPECT_TRUE(filesInFolder().empty());
}

TEST_F(CaptureRoutingTest, OggReconnectKeepsTheRecordingUntilTheCodecChanges)
{
    const auto opus = test::encodeToneFixture("opus", 2.0);
    const auto vorbis = test::encodeToneFixture("ogg", 1.0);
    ASSERT_FALSE(opus.empty());
    ASSERT_FALSE(vorbis.empty());
    respond("audio/ogg", Kind::continuous, 1);
    // Opus bytes sent before the start make the codec known, which lets the start with the opus
    // extension succeed.
    send(opus, 1);
    ASSERT_EQ(start("opus"), std::nullopt);
    const auto partial = partialFile();

    // A reconnect to another Ogg type first reports that the codec headers are awaited, but the
    // session keeps running.
    respond("application/ogg", Kind::continuous, 2);
    EXPECT_EQ(takeReports().back(), BroadcastRecordingAvailability::unavailable("Waiting for the Ogg codec headers"));
    // The same codec on the new connection restores availability without ending the recording.
    send(opus, 2);
    EXPECT_EQ(takeReports(), std::vector{BroadcastRecordingAvailability::available("opus")});
    EXPECT_TRUE(hasSession());
    EXPECT_TRUE(takeFailures().empty());

    respond("audio/ogg", Kind::continuous, 3);
    // A different Ogg codec on a newer connection ends the recording, and the partial file is
    // removed.
    send(vorbis, 3);
    EXPECT_EQ(takeFailures(), std::vector<std::string>{"The Ogg codec changed while recording"});
    EXPECT_FALSE(hasSession());
    EXPECT_FALSE(std::filesystem::exists(partial));
}

TEST_F(CaptureRoutingTest, SegmentsFromBeforeTheStartAreNotRecorded)
{
    segment(1);
    segment(2);
    ASSERT_EQ(start("ts"), std::nullopt);
    segment(3);
    onQueue([&] {
        // Segment 3 is the first registered after the start, so it is the only one the session
        // tracks.
        EXPECT_EQ(capture.session()->minimumSegmentConnectionID, 3);
        EXPECT_EQ(capture.session()->segments.size(), 1u);
        EXPECT_TRUE(capture.session()->segments.contains(3));
    });
    // Bytes for segment 2, which is below the minimum, are not buffered.
    send(bytesOf(10, 2), 2);
    onQueue([&] { EXPECT_EQ(capture.session()->pendingSegmentBytes, 0u); });

    // After a reset for a new stream, numbering starts again at 1.
    onQueue([&] { capture.reset(1); });
    segment(1);
    onQueue([&] { EXPECT_TRUE(capture.session()->segments.contains(1)); });
}

TEST_F(CaptureRoutingTest, ContinuousStreamsFollowTheNewestConnection)
{
    // Two frames and the header of a third: the first chunk confirms its first frame, and each
    // chunk is then written whole.
    const auto older = test::syntheticMp3Frames(2 * test::kSyntheticMp3FrameBytes + 4, 1);
    const auto newer = test::syntheticMp3Frames(10'000, 2);
    respond("audio/mpeg", Kind::continuous, 1);
    ASSERT_EQ(start("mp3"), std::nullopt);
    // Connection 2 has no response yet, so these bytes are dropped.
    send(bytesOf(3, 9), 2);  // no response yet
    send(older, 1);
    respond("audio/mpeg", Kind::continuous, 2);
    // Connection 2 has answered but sent no bytes, so connection 1 is still the one written.
    send(older, 1);  // the new connection has sent nothing yet
    // The first bytes from connection 2 make it the written connection; later bytes from
    // connection 1 are dropped.
    send({newer.begin(), newer.begin() + 3}, 2);
    send(older, 1);  // too late
    send({newer.begin() + 3, newer.end()}, 2);
    auto expected = older;
    expected.insert(expected.end(), older.begin(), older.end());
    expected.insert(expected.end(), newer.begin(), newer.end());
    EXPECT_EQ(written(), expected);
    // bytesWritten counts every byte in the file: two copies of older, then all of newer.
    onQueue([&] { EXPECT_EQ(capture.session()->bytesWritten, expected.size()); });
}

TEST_F(CaptureRoutingTest, SegmentsAreWrittenInConnectionOrder)
{
    startHls("video/mp2t", "ts");
    for (std::int64_t connection : {5, 6, 7})
        segment(connection);
    for (std::int64_t connection : {5, 6, 7})
        send(bytesOf(2, std::uint8_t(connection)), connection);
    // Segment 6 is complete, but 5 before it is not, so nothing can be written yet.
    complete(6);
    EXPECT_TRUE(written().empty());
    complete(5);
    EXPECT_EQ(written(), bytesOf(2, 5));  // 6 stays: two registered left
    segment(8);
    complete(7);
    auto expected = bytesOf(2, 5);
    expected.push_back(6);
    expected.push_back(6);
    EXPECT_EQ(written(), expected);
    // Segment 7's two bytes are still buffered; segment 8 has none.
    onQueue([&] { EXPECT_EQ(capture.session()->pendingSegmentBytes, 2u); });
}

TEST_F(CaptureRoutingTest, AFailedSegmentIsLeftOut)
{
    startHls("audio/aac", "aac");
    for (std::int64_t connection : {2, 3, 4, 5})
        segment(connection, "audio/aac");
    for (std::int64_t connection : {2, 3, 4, 5})
        send(bytesOf(100, std::uint8_t(connection)), connection);
    // A failed segment is dropped. The 300 pending bytes are segments 3, 4 and 5 at 100 each.
    complete(2, false);
    onQueue([&] { EXPECT_EQ(capture.session()->pendingSegmentBytes, 300u); });
    complete(3);
    complete(4);
    // Only segment 3 is written, because 4 and 5 remain registered. The failed segment reports no
    // failure.
    EXPECT_EQ(written(), bytesOf(100, 3));
    EXPECT_TRUE(takeFailures().empty());
}

TEST_F(CaptureRoutingTest, OneSegmentHoldsAtMost32MillionBytes)
{
    startHls("video/mp2t", "ts");
    segment(2);
    segment(3);
    // Two halves fill segment 2 exactly to the limit. The limit applies to each segment, so a byte
    // on segment 3 is accepted.
    const auto chunk = bytesOf(BroadcastRecordingCapture::kMaximumSegmentBytes / 2, 7);
    send(chunk, 2);
    send(chunk, 2);
    EXPECT_TRUE(takeFailures().empty());
    send(bytesOf(1, 7), 3);
    EXPECT_TRUE(takeFailures().empty());
    // Taken while the session still exists, because the failure below ends it.
    const auto partial = partialFile();
    send(bytesOf(1, 7), 2);
    EXPECT_EQ(takeFailures(),
              std::vector<std::string>{"Recording stopped because the HLS capture buffer became unexpectedly large"});
    // No segment had been written, so the partial file is removed.
    EXPECT_FALSE(std::filesystem::exists(partial));
}

TEST_F(CaptureRoutingTest, FragmentedMp4WaitsForItsInitializationAndWritesItOnce)
{
    startHls("audio/mp4", "mp4");
    for (std::int64_t connection : {2, 3, 4, 5})
        segment(connection, "audio/mp4");
    for (std::int64_t connection : {2, 3, 4, 5}) {
        send(bytesOf(4, std::uint8_t(connection)), connection);
        complete(connection);
    }
    // No initialization segment has arrived, so complete segments are held rather than written.
    EXPECT_TRUE(written().empty());

    respond("audio/mp4", Kind::hlsInitialization, 6);
    send(bytesOf(3, 0xEE), 6);
    segment(7, "audio/mp4");
    send(bytesOf(4, 7), 7);
    complete(7);
    // The initialization bytes come first, then segments 2 to 4 in order.
    auto expected = bytesOf(3, 0xEE);
    for (std::uint8_t connection : {2, 3, 4}) {  // 5 and 7 wait for more
        const auto data = bytesOf(4, connection);
        expected.insert(expected.end(), data.begin(), data.end());
    }
    EXPECT_EQ(written(), expected);
}

TEST_F(CaptureRoutingTest, TransportStreamsNeverWriteInitialization)
{
    // An initialization response for transport streams arrives before the start and is never
    // written.
    respond("video/mp2t", Kind::hlsInitialization, 1);
    send(bytesOf(3, 0xEE), 1);
    ASSERT_EQ(start("ts"), std::nullopt);
    for (std::int64_t connection : {2, 3, 4}) {
        segment(connection);
        send(bytesOf(4, std::uint8_t(connection)), connection);
        complete(connection);
    }
    // Only segment 2 is written; 3 and 4 stay registered.
    EXPECT_EQ(written(), bytesOf(4, 2));
}

TEST_F(CaptureRoutingTest, FinishWritesCompleteSegmentsUpToTheFirstIncompleteOne)
{
    startHls("video/mp2t", "ts");
    // Makes the fixture's validator accept the finished file.
    validatorAnswer = true;
    for (std::int64_t connection : {10, 11, 12, 13})
        segment(connection);
    for (std::int64_t connection : {10, 11, 12, 13})
        send(bytesOf(600, std::uint8_t(connection)), connection);
    complete(13);
    complete(11);
    complete(10);  // four registered: 10 and 11 are written now, or at the finish
    // Finishing writes the complete segments 10 and 11 and stops at 12, which never completed.
    // Segment 13 is therefore dropped even though it is complete.
    const auto finished = finishRecording();
    ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(finished));
    auto expected = bytesOf(600, 10);
    const auto eleven = bytesOf(600, 11);
    expected.insert(expected.end(), eleven.begin(), eleven.end());
    EXPECT_EQ(contents(std::get<std::filesystem::path>(finished)), expected);
}

TEST_F(CaptureRoutingTest, AFailingWriteEndsTheRecordingAndKeepsWhatWasWritten)
{
    respond("audio/mpeg", Kind::continuous, 1);
    ASSERT_EQ(start("mp3"), std::nullopt);
    const auto partial = partialFile();
    const auto frames = test::syntheticMp3Frames(100'000, 1);
    // 100,000 bytes of frames are written as many small writes before any failure.
    send(frames, 1);  // many short writes
    EXPECT_TRUE(takeFailures().empty());
    // From now on writes fail with the system's "No space left on device" text.
    failWrites = true;
    send(bytesOf(10, 1), 1);
    EXPECT_EQ(takeFailures(), std::vector<std::string>{
                                  "Recording stopped because the file could not be written: No space left on device"});
    EXPECT_FALSE(hasSession());
    EXPECT_FALSE(std::filesystem::exists(partial));
    ASSERT_EQ(endings.size(), 1u);
    // The failure ends the session, but the partial file is saved under a new path, recorded as
    // the session's single ending.
    ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(endings[0]));
    const auto saved = std::get<std::filesystem::path>(endings[0]);
    EXPECT_EQ(filesInFolder(), std::vector{saved});
    // The saved file holds every frame written before the failure; the failed 10 bytes are not
    // included.
    EXPECT_EQ(contents(saved), frames);
}

}  // namespace
}  // namespace tovalune
