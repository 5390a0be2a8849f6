// AudD answers, as the session maps them, through the recogniser's own match filter: the
// service names a song only when it is sure, and two agreeing answers a batch apart confirm
// it, while an answer naming another song starts over.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "platform/recognition/audd_answer.h"
#include "platform/recognition/audd_match_mapping.h"
#include "platform/recognition/audd_recognition_service.h"
#include "recognition/recognizer/recognition_result_state.h"
#include "support/audd_fake_service.h"

namespace tovalune::recognition {
namespace {

constexpr double kClipSeconds = 6.0;

// The session's report for an answer with the song at `timecode`, its clip ended `delay` ago.
platform::RecognitionMatch reportFor(std::string body, const std::string& timecode, double delay) {
    const std::string original = "\"timecode\": \"00:56\"";
    body.replace(body.find(original), original.size(), "\"timecode\": \"" + timecode + "\"");
    const platform::AudDAnswer answer = platform::parseAudDAnswer(body, 200);
    return platform::recognitionMatchFor(std::get<platform::AudDSong>(answer), platform::kAudDMatchConfidence,
                                         kClipSeconds, delay);
}

platform::RecognitionMatch songAt(const std::string& timecode, double delay) {
    return reportFor(test::auddSampleAnswer("success_apple_music_spotify_musicbrainz"), timecode, delay);
}

platform::RecognitionMatch otherSongAt(const std::string& timecode, double delay) {
    std::string body = test::auddSampleAnswer("success_basic_no_return");
    body.replace(body.find("Tears For Fears"), 15, "Other Artist");
    return reportFor(body, timecode, delay);
}

TEST(AudDAnswersThroughMatchFilter, TwoAgreeingAnswersABatchApartConfirmTheSong) {
    RecognitionResultState state("Test FM");
    state.reset(std::nullopt);
    EXPECT_EQ(state.handleMatch(songAt("00:56", 0.4), 100.0), std::nullopt);
    ASSERT_TRUE(state.matchFilter().candidate().has_value());
    EXPECT_EQ(state.matchFilter().candidate()->confirmations, 1);

    // Six seconds on, the song is six seconds further; the answer's delay differs a little.
    const auto published = state.handleMatch(songAt("01:02", 1.1), 106.0);
    ASSERT_TRUE(published.has_value());
    ASSERT_TRUE(published->track.has_value());
    EXPECT_EQ(published->track->displayTitle, "Tears For Fears - Everybody Wants To Rule The World");
    EXPECT_EQ(published->track->isrc, "GBUM71403885");
}

TEST(AudDAnswersThroughMatchFilter, ADisagreeingAnswerConfirmsNothing) {
    RecognitionResultState state("Test FM");
    state.reset(std::nullopt);
    EXPECT_EQ(state.handleMatch(songAt("00:56", 0.4), 100.0), std::nullopt);
    // Another song: a new candidate with one confirmation, nothing published.
    EXPECT_EQ(state.handleMatch(otherSongAt("02:10", 0.4), 106.0), std::nullopt);
    EXPECT_EQ(state.matchFilter().candidate()->confirmations, 1);
    EXPECT_EQ(state.currentTitle(), std::nullopt);
    // And the first song's next answer starts again from one.
    EXPECT_EQ(state.handleMatch(songAt("01:08", 0.4), 112.0), std::nullopt);
    EXPECT_EQ(state.currentTitle(), std::nullopt);
}

}  // namespace
}  // namespace tovalune::recognition
