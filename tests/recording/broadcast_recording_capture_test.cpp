/*
 * Tests BroadcastRecordingCapture on its own, with no recorder or main thread. Availability
 * reports arrive through the onAvailability handler, which can run off the test thread, so they
 * are stored under a mutex. takeReports first runs an empty job on the capture queue so that all
 * earlier queued work has finished. Reads of capture state go through onQueue, which runs them
 * synchronously on that queue. The fixture resets the capture to generation 1, so responses tagged
 * 1 are current.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <numeric>

#include "recording/broadcast_recording_capture.h"
#include "support/encoded_audio_fixtures.h"

namespace tovalune {
namespace {

using Kind = stream::StreamCaptureResourceKind;

class CaptureTest : public ::testing::Test {
protected:
    CaptureTest()
        : capture(BroadcastRecordingCapture::Handlers{
              .onAvailability =
                  [this](const BroadcastRecordingAvailability& availability, std::int64_t generation) {
                      std::lock_guard lock(mutex);
                      reports.emplace_back(availability, generation);
                  },
              .onFailure = {}})
    {
        capture.queue().sync([&] { capture.reset(1); });
    }

    // Runs work on the capture queue, blocks until it finishes, and returns its result.
    template <class Work>
    auto onQueue(Work&& work)
    {
        return capture.queue().sync(std::forward<Work>(work));
    }

    void respond(std::optional<std::string> contentType, Kind kind, std::int64_t connection, std::int64_t generation = 1)
    {
        onQueue([&] { capture.handleResponse(contentType, kind, connection, generation); });
    }

    std::vector<std::pair<BroadcastRecordingAvailability, std::int64_t>> takeReports()
    {
        // This empty job acts as a barrier: every job queued before it has run and made its
        // report.
        capture.queue().sync([] {});
        std::lock_guard lock(mutex);
        // Empties the list, so each call returns only the reports made since the previous call.
        return std::exchange(reports, {});
    }

    // Guards reports between the handler and the test thread.
    std::mutex mutex;
    std::vector<std::pair<BroadcastRecordingAvailability, std::int64_t>> reports;
    // Declared last, so it is built after the members its handler uses and destroyed before them.
    BroadcastRecordingCapture capture;
};

TEST_F(CaptureTest, AvailabilityOfEachResponse)
{
    using A = BroadcastRecordingAvailability;
    // Matching ignores the case of the type and anything after the first semicolon. The same type
    // can be recordable for one resource kind and not another. A type that cannot be recorded is
    // quoted back from its first non-empty field with its case and spaces kept, or as "unknown"
    // when absent.
    const struct {
        std::optional<std::string> contentType;
        Kind kind;
        BroadcastRecordingAvailability availability;
    } cases[] = {
        {"audio/mpeg", Kind::continuous, A::available("mp3")},
        {"Audio/AACP; charset=x", Kind::hlsMedia, A::available("aac")},
        {"video/mp2t", Kind::continuous, A::unavailable("This stream format cannot be recorded (video/mp2t)")},
        {"video/mp2t", Kind::hlsMedia, A::available("ts")},
        {"audio/mp4", Kind::hlsInitialization, A::available("mp4")},
        {"audio/mp4", Kind::continuous, A::unavailable("This stream format cannot be recorded (audio/mp4)")},
        {std::nullopt, Kind::continuous, A::unavailable("This stream format cannot be recorded (unknown)")},
        {";; Text/HTML ;x", Kind::continuous, A::unavailable("This stream format cannot be recorded ( Text/HTML )")},
        {"application/x-sorrelkin-unrecordable-hls; reason=encrypted", Kind::hlsMedia,
         A::unavailable("Encrypted HLS streams cannot be recorded")},
        {"application/x-sorrelkin-unrecordable-hls; reason=byte-range", Kind::hlsMedia,
         A::unavailable("Byte-range HLS streams cannot be recorded")},
        {"application/ogg", Kind::continuous, A::unavailable("Waiting for the Ogg codec headers")},
        {"application/ogg", Kind::hlsMedia, A::unavailable("This stream format cannot be recorded (application/ogg)")},
    };
    // Each case uses a new, higher connection, so every response is the newest and produces a
    // report.
    std::int64_t connection = 0;
    for (const auto& testCase : cases) {
        respond(testCase.contentType, testCase.kind, ++connection);
        const auto reported = takeReports();
        ASSERT_EQ(reported.size(), 1u) << testCase.contentType.value_or("(none)");
        EXPECT_EQ(reported[0].first, testCase.availability) << testCase.contentType.value_or("(none)");
        // Every report is tagged with the generation set by the fixture's reset.
        EXPECT_EQ(reported[0].second, 1);
    }
}

TEST_F(CaptureTest, BookkeepingOfTheCurrentGenerationOnly)
{
    // Connection 2 answers after 3, so it does not lower the highest connection ID, and its HTML
    // does not replace the mp3 format. The generation-2 response is ignored, leaving two
    // resources.
    respond("audio/mpeg", Kind::continuous, 3);
    respond("text/html", Kind::continuous, 2);
    respond("audio/aac", Kind::continuous, 9, /*generation*/ 2);
    takeReports();
    onQueue([&] {
        EXPECT_EQ(capture.highestConnectionID(), 3);
        EXPECT_EQ(capture.latestFormat(), BroadcastRecordingFormat::mp3);
        EXPECT_EQ(capture.resources().size(), 2u);
        // Connection 2 is tracked, but with no format because its type cannot be recorded.
        EXPECT_EQ(capture.resources().at(2).format, std::nullopt);
        EXPECT_FALSE(capture.hasSession());
    });

    // A reset to a new generation clears the resources, the highest connection ID and the latest
    // format.
    onQueue([&] { capture.reset(2); });
    onQueue([&] {
        EXPECT_EQ(capture.generation(), 2);
        EXPECT_TRUE(capture.resources().empty());
        EXPECT_EQ(capture.highestConnectionID(), 0);
        EXPECT_EQ(capture.latestFormat(), std::nullopt);
    });
    // Generation 1 is now stale, so this response is ignored without a report.
    respond("audio/mpeg", Kind::continuous, 1, /*generation*/ 1);
    EXPECT_TRUE(takeReports().empty());
    respond("audio/aac", Kind::continuous, 1, 2);
    EXPECT_EQ(takeReports().at(0).second, 2);
}

TEST_F(CaptureTest, OggStreamsBecomeAvailableOnceTheCodecIsKnown)
{
    const auto opus = test::encodeToneFixture("opus", 1.0);
    ASSERT_FALSE(opus.empty());
    // Connection 2 is the newer Ogg connection; both responses report that the codec headers are
    // still awaited.
    respond("audio/ogg", Kind::continuous, 1);
    respond("audio/ogg", Kind::continuous, 2);
    takeReports();
    // Bytes of the older Ogg connection, and of a connection without a response, are dropped.
    capture.receive(opus, 1, 1);
    capture.receive(opus, 7, 1);
    // The generation here is not the current one, so these bytes are dropped too.
    capture.receive(opus, 2, 2);
    EXPECT_TRUE(takeReports().empty());

    // The headers are fed in 1000-byte pieces across several calls. Availability changes once,
    // when the codec is recognised, giving a single report.
    for (std::size_t offset = 0; offset < opus.size(); offset += 1000)
        capture.receive(std::span(opus).subspan(offset, std::min<std::size_t>(1000, opus.size() - offset)), 2, 1);
    const auto reported = takeReports();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].first, BroadcastRecordingAvailability::available("opus"));
    onQueue([&] { EXPECT_EQ(capture.latestFormat(), BroadcastRecordingFormat::oggOpus); });
}

TEST_F(CaptureTest, InitializationSegmentIsKeptAndBounded)
{
    respond("audio/mp4", Kind::hlsInitialization, 4);
    std::vector<std::uint8_t> large(BroadcastRecordingCapture::kMaximumInitializationBytes + 100);
    // Byte values count up and wrap, so the comparison below also checks that the kept prefix is
    // in order.
    std::iota(large.begin(), large.end(), std::uint8_t{0});
    capture.receive(std::span(large).first(1000), 4, 1);
    capture.receive(std::span(large).subspan(1000), 4, 1);
    // Bytes past the limit are dropped, and an empty chunk changes nothing.
    capture.receive({}, 4, 1);
    onQueue([&] {
        ASSERT_EQ(capture.initializationData().size(), BroadcastRecordingCapture::kMaximumInitializationBytes);
        EXPECT_TRUE(std::equal(capture.initializationData().begin(), capture.initializationData().end(), large.begin()));
    });

    // A newer initialization segment replaces it; an older one is ignored.
    respond("audio/mp4", Kind::hlsInitialization, 6);
    respond("audio/mp4", Kind::hlsInitialization, 5);
    const std::vector<std::uint8_t> newer{1, 2, 3};
    // Connection 5 is older than the registered initialization on 6, so its bytes are ignored.
    capture.receive(newer, 5, 1);
    capture.receive(newer, 6, 1);
    capture.resourceDidComplete(6, true, 1);
    onQueue([&] {
        EXPECT_EQ(capture.initializationConnectionID(), 6);
        EXPECT_EQ(capture.initializationData(), newer);
    });
}

}  // namespace
}  // namespace tovalune
