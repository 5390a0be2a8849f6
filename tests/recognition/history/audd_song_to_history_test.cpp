// A station streams MP3 through the real proxy into the real recogniser, whose sessions ask a
// loopback fake of the AudD service; the song it confirms is recorded in the history.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/recognition/audd_recognition_service.h"
#include "recognition/artwork/qt_test_application.h"
#include "recognition/history/history_fixture.h"
#include "recognition/recognizer/proxy_feeding.h"
#include "recognition/recognizer/recognizer_test_support.h"
#include "support/audd_fake_service.h"
#include "support/wait_until.h"

namespace tovalune::recognition::testing {
namespace {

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
    test::AudDFakeService audd;
    audd.answerWith([](const test::AudDUpload&, std::size_t index) { return sampleMatchLater(6 * static_cast<int>(index)); });

    test::ProxyFedRecognizer feed;
    auto factory = test::auddSessionsFor(audd, feed, "e2e-token");

    std::vector<std::shared_ptr<PlayedTrack>> entries;
    ASSERT_TRUE(feed.start(factory, [&](const std::optional<RecognizedTrack>& track) {
        if (track) {
            entries.push_back(recordSong(*track, at(0s)));
        }
    }));

    const std::string song = "Tears For Fears - Everybody Wants To Rule The World";
    ASSERT_TRUE(feed.pumpNoticesTheFormat());
    ASSERT_TRUE(feed.pumpTakesABatch());
    // The first answer only makes a candidate; it must be handled before the clock moves.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return feed.log.count("station=Loopback FM held match " + song + " confirmations=1/2 reason=newCandidate") ==
                   1;
        },
        30s));

    feed.clock.advance(6s);
    ASSERT_TRUE(feed.pumpTakesABatch());
    ASSERT_TRUE(test::waitUntil(
        [&] {
            feed.mainThread.runPending();
            return !entries.empty();
        },
        30s));
    feed.stop();

    EXPECT_EQ(audd.uploads().size(), 2u);
    EXPECT_EQ(feed.log.count("station=Loopback FM accepted confirmed match " + song + " confirmations=2"), 1u);
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_NE(entries[0], nullptr);
    EXPECT_EQ(entryCount(), 1);
    const auto stored = fetchAll<PlayedTrack>(context());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->displayTitle(), song);
    EXPECT_EQ(stored[0]->isrc(), "GBUM71403885");

    ASSERT_TRUE(feed.release());
}

}  // namespace
}  // namespace tovalune::recognition::testing
