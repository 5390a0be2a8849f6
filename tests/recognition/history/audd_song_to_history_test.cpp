// A station streams MP3 through the real proxy into the real recogniser, whose sessions ask a
// loopback fake of the AudD service; the song it confirms is recorded in the history.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/media/gst_audio_batch_decoder.h"
#include "platform/recognition/audd_recognition_service.h"
#include "playback/stream/stream_proxy_server.h"
#include "recognition/artwork/qt_test_application.h"
#include "recognition/history/history_fixture.h"
#include "recognition/recognizer/proxy_feeding.h"
#include "recognition/recognizer/recognizer_test_support.h"
#include "recognition/recognizer/song_recognizer.h"
#include "support/audd_fake_service.h"
#include "support/draining_player.h"
#include "support/encoded_audio_fixtures.h"
#include "support/loopback_server.h"
#include "support/wait_until.h"

namespace tovalune::recognition::testing {
namespace {

// About 3 s of 128 kbit/s MP3 per batch.
constexpr std::size_t kBatchBytes = 48'000;

// The sample answer with the song `secondsLater` further on.
std::string sampleMatchLater(int secondsLater) {
    std::string body = test::auddSampleAnswer("success_apple_music_spotify_musicbrainz");
    const std::string timecode = "\"timecode\": \"00:56\"";
    const int seconds = 56 + secondsLater;
    char later[32];
    std::snprintf(later, sizeof later, "\"timecode\": \"%02d:%02d\"", seconds / 60, seconds % 60);
    body.replace(body.find(timecode), timecode.size(), later);
    return body;
}

using AudDSongToHistoryTest = HistoryRecorderTest;

TEST_F(AudDSongToHistoryTest, TwoAgreeingAnswersMakeOneHistoryEntry) {
    // The service client runs Qt Network on its own thread.
    test::ensureQtApplication();
    const std::vector<std::uint8_t> tone = test::encodeToneFixture("mp3", 10.0);
    ASSERT_FALSE(tone.empty());
    test::LoopbackServer upstream;
    upstream.route("/live", test::Response::endlessAudio(std::string(tone.begin(), tone.end()), "audio/mpeg")
                                .withPacing(8'192, 50ms));

    test::AudDFakeService audd;
    audd.answerWith([](const test::AudDUpload&, std::size_t index) { return sampleMatchLater(6 * static_cast<int>(index)); });

    ManualMainThread mainThread;
    test::CapturedLog log(mainThread);
    ManualClock clock;
    platform::AudDServiceOptions options;
    options.batchQuietGap = 50ms;
    options.clock = &clock;
    options.http.extraTrustedCertificates = {audd.caCertificate()};
    auto factory = std::make_shared<platform::AudDRecognitionSessionFactory>(
        platform::AudDConfiguration{audd.endpoint(), platform::AudDToken("e2e-token")}, options);
    auto sleeper = std::make_shared<test::SteppedPumpSleeper>();

    std::vector<std::shared_ptr<PlayedTrack>> entries;
    std::shared_ptr<SongRecognizer> recognizer = SongRecognizer::create(
        "Loopback FM",
        [&](const std::optional<RecognizedTrack>& track) {
            if (track) {
                entries.push_back(recordSong(*track, at(0s)));
            }
        },
        SongRecognizerServices{.sessionFactory = factory,
                               .decoder = std::make_shared<platform::GstAudioBatchDecoder>(),
                               .mainThread = &mainThread,
                               .clock = &clock,
                               .timing = {},
                               .sleeper = sleeper});
    recognizer->startBatchPump();
    recognizer->arm(std::nullopt, std::nullopt);

    const std::optional<net::Url> upstreamURL = net::Url::parse(upstream.url("/live"));
    ASSERT_TRUE(upstreamURL);
    stream::StreamProxyStart proxy = stream::StreamProxyServer::start(*upstreamURL, test::callbacksFeeding(recognizer));
    ASSERT_TRUE(proxy.server) << proxy.error->message();

    const std::string song = "Tears For Fears - Everybody Wants To Rule The World";
    {
        const net::Url local = proxy.server->localURL();
        test::DrainingPlayer player(local.port().value_or(80), local.requestTarget(), local.hostForHeader());
        ASSERT_TRUE(player.isConnected());
        auto captured = [&] { return recognizer->captureSnapshot().captureBuffer().size(); };

        ASSERT_TRUE(test::waitUntil([&] { return recognizer->captureSnapshot().fileExtension() == "mp3"; }));
        ASSERT_TRUE(sleeper->tick());
        ASSERT_TRUE(test::waitUntil([&] { return captured() >= kBatchBytes; }));
        ASSERT_TRUE(sleeper->tick());
        // The first answer only makes a candidate; it must be handled before the clock moves.
        ASSERT_TRUE(test::waitUntil(
            [&] {
                return log.count("station=Loopback FM held match " + song + " confirmations=1/2 reason=newCandidate") ==
                       1;
            },
            30s));

        clock.advance(6s);
        ASSERT_TRUE(test::waitUntil([&] { return captured() >= kBatchBytes; }));
        ASSERT_TRUE(sleeper->tick());
        ASSERT_TRUE(test::waitUntil(
            [&] {
                mainThread.runPending();
                return !entries.empty();
            },
            30s));
        recognizer->stop();
        proxy.server->stop();
    }

    EXPECT_EQ(audd.uploads().size(), 2u);
    EXPECT_EQ(log.count("station=Loopback FM accepted confirmed match " + song + " confirmations=2"), 1u);
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_NE(entries[0], nullptr);
    EXPECT_EQ(entryCount(), 1);
    const auto stored = fetchAll<PlayedTrack>(context());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->displayTitle(), song);
    EXPECT_EQ(stored[0]->isrc(), "GBUM71403885");

    proxy.server.reset();
    ASSERT_TRUE(test::waitUntil([&] { return recognizer.use_count() == 1; }));
}

}  // namespace
}  // namespace tovalune::recognition::testing
