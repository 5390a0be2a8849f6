/*
 * Tests the recognition result state, which turns raw streaming matches, misses and errors for one
 * station into publications of a recognised track or of its end. Each match passes through the
 * match filter with its own time, and the state then publishes, holds, refreshes the published
 * song or ends it; every decision is also checked in the captured log, whose messages carry the
 * station name as a prefix. The fixture resets the state with no announced title before each test,
 * and publishSong brings it to a published song that later steps replace, refresh or end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "concurrency/manual_main_thread.h"
#include "recognition/recognizer/recognition_result_state.h"
#include "support/fake_recognition_session.h"
#include "recognition/recognizer/recognizer_test_support.h"

namespace tovalune::recognition {
namespace {

using platform::RecognitionMatch;
using platform::RecognizedMediaItem;

// The default artist and title give the display title "Artist - Song", whose fallback identity key
// the tests expect as the lowercased "title:artist - song".
RecognizedMediaItem song(double confidence, double offset, std::string artist = "Artist", std::string title = "Song") {
  return test::fakeMediaItem(std::move(artist), std::move(title), confidence, offset);
}

RecognitionMatch matchOf(RecognizedMediaItem item) { return test::fakeMatch(std::move(item)); }

class RecognitionResultStateTest : public ::testing::Test {
 protected:
  // Every test starts with no announced title, so only repeated matches can publish until a test
  // announces one.
  RecognitionResultStateTest() { state.reset(std::nullopt); }

  std::optional<RecognitionPublication> match(const RecognizedMediaItem& item, double at) {
    return state.handleMatch(matchOf(item), at);
  }

  // Publishes "Artist - Song" with two confident matches, the second at `at`.
  void publishSong(double at) {
    // The first match, 6 s earlier at offset 30, only becomes the candidate; the second at offset
    // 36 advances exactly with time and publishes.
    ASSERT_FALSE(match(song(0.8, 30), at - 6));
    const auto publication = match(song(0.8, 36), at);
    ASSERT_TRUE(publication && publication->track);
    ASSERT_EQ(state.currentTitle(), "Artist - Song");
  }

  // CapturedLog counts only whole recognition messages, so the expected text must match exactly,
  // station prefix included.
  bool logged(const std::string& message) const { return log.count("station=Test FM " + message) > 0; }

  ManualMainThread mainThread;
  // Declared before the state, so logging is configured while the state is built and still
  // configured while it is destroyed.
  test::CapturedLog log{mainThread};
  RecognitionResultState state{"Test FM"};
};

TEST_F(RecognitionResultStateTest, PublishesTheSecondConfidentContinuousMatch) {
  EXPECT_FALSE(match(song(0.8, 30.0), 1000));
  const auto publication = match(song(0.8, 36.2), 1006);
  ASSERT_TRUE(publication);
  ASSERT_TRUE(publication->track);
  EXPECT_EQ(publication->track->displayTitle, "Artist - Song");
  EXPECT_EQ(publication->track->artist, "Artist");
  EXPECT_EQ(publication->track->title, "Song");
  // With no other identifier the key is the lowercased display title, and the matched time is that
  // of the publishing match.
  EXPECT_EQ(state.currentMatchIdentity(), "title:artist - song");
  EXPECT_EQ(state.currentMatchedAt(), 1006);
  EXPECT_EQ(state.currentRecognized(), publication->track);
  EXPECT_TRUE(logged("held match Artist - Song confirmations=1/2 reason=newCandidate"));
  EXPECT_TRUE(logged("accepted confirmed match Artist - Song confirmations=2"));
}

// After publishing at 6, the new song confirms at 22 but is held with currentStillMatching because
// the published song matched under 20 s earlier; at 28, 22 s later, the hold has lapsed and it is
// accepted with three confirmations.
TEST_F(RecognitionResultStateTest, NextSongWaitsUntilThePublishedOneStoppedMatchingForTwentySeconds) {
  publishSong(6);
  const auto next = [&](double offset, double at) { return match(song(0.9, offset, "Next", "Tune"), at); };
  EXPECT_FALSE(next(10, 16));
  EXPECT_FALSE(next(16, 22));
  EXPECT_TRUE(logged("held match Next - Tune confirmations=2/2 reason=currentStillMatching"));
  const auto publication = next(22, 28);
  ASSERT_TRUE(publication && publication->track);
  EXPECT_EQ(publication->track->displayTitle, "Next - Tune");
  EXPECT_TRUE(logged("accepted confirmed match Next - Tune confirmations=3"));
}

// A match whose song agrees with the announced title publishes on its first observation, ignoring
// the still-matching hold, once its confidence reaches 0.35; the announced title itself is kept.
TEST_F(RecognitionResultStateTest, AgreementWithTheAnnouncedTitlePublishesAtOnceEvenDuringTheHold) {
  state.reset("Next - Tune (Radio Edit)");
  publishSong(6);
  EXPECT_FALSE(match(song(0.34, 10, "Next", "Tune"), 8)) << "below 0.35 agreement does not count";
  const auto publication = match(song(0.35, 10, "Next", "Tune"), 9);
  ASSERT_TRUE(publication && publication->track);
  EXPECT_EQ(publication->track->displayTitle, "Next - Tune");
  EXPECT_EQ(state.expectedTitle(), "Next - Tune (Radio Edit)") << "publishing keeps the announced title";
  EXPECT_TRUE(logged("accepted match Next - Tune agreeing with the announced title"));
}

// A confidence below 0.35, NaN included, is suppressed rather than held, and it also drops the
// existing candidate; the log prints confidence to three decimals and NaN as "nan".
TEST_F(RecognitionResultStateTest, VeryLowConfidenceIsSuppressedAndDropsTheCandidate) {
  EXPECT_FALSE(match(song(0.8, 30), 0));
  ASSERT_TRUE(state.matchFilter().candidate());
  EXPECT_FALSE(match(song(0.34, 36), 6));
  EXPECT_FALSE(state.matchFilter().candidate());
  EXPECT_TRUE(logged("suppressed very-low-confidence match Artist - Song confidence=0.340"));
  EXPECT_FALSE(match(song(std::numeric_limits<double>::quiet_NaN(), 42), 12));
  EXPECT_TRUE(logged("suppressed very-low-confidence match Artist - Song confidence=nan"));
}

// Misses are counted only while a song is published: one miss counts, a match of the published
// song resets the count and its matched time, and two misses in a row then end the song with a
// publication that has no track, clearing every current field and the miss count.
TEST_F(RecognitionResultStateTest, TwoMissesInARowEndTheSong) {
  publishSong(6);
  EXPECT_FALSE(state.handleNoMatch());
  EXPECT_FALSE(match(song(0.8, 42), 12)) << "the published song matching again resets the misses";
  EXPECT_EQ(state.currentMatchedAt(), 12);
  EXPECT_FALSE(state.handleNoMatch());
  EXPECT_EQ(state.currentTitle(), "Artist - Song");

  const auto ended = state.handleNoMatch();
  ASSERT_TRUE(ended);
  EXPECT_FALSE(ended->track);
  EXPECT_FALSE(state.currentTitle());
  EXPECT_FALSE(state.currentMatchIdentity());
  EXPECT_FALSE(state.currentRecognized());
  EXPECT_FALSE(state.currentMatchedAt());
  EXPECT_EQ(state.missFilter().consecutiveMisses(), 0);
  EXPECT_TRUE(logged("track ended, listening again"));
  EXPECT_EQ(log.count("station=Test FM no match"), 2u);

  // Nothing published: misses are not counted, and the next match starts from scratch.
  EXPECT_FALSE(state.handleNoMatch());
  EXPECT_EQ(state.missFilter().consecutiveMisses(), 0);
  EXPECT_FALSE(match(song(0.8, 60), 30));
  EXPECT_TRUE(logged("held match Artist - Song confirmations=1/2 reason=newCandidate"));
}

// An empty match and a match whose item has no title both count as misses, so the second, two in a
// row after publishing, ends the song.
TEST_F(RecognitionResultStateTest, UnusableMatchesCountAsMisses) {
  publishSong(6);
  EXPECT_FALSE(state.handleMatch(RecognitionMatch{}, 10));
  RecognizedMediaItem untitled = song(0.9, 40);
  untitled.title.reset();
  const auto ended = state.handleMatch(matchOf(untitled), 12);
  ASSERT_TRUE(ended);
  EXPECT_FALSE(ended->track);
}

// A recognition error changes nothing but the log: the miss count, the candidate and the published
// title all stay, and the message is logged at error level.
TEST_F(RecognitionResultStateTest, ErrorIsLoggedAndNeitherAMatchNorAMiss) {
  publishSong(6);
  EXPECT_FALSE(state.handleNoMatch());
  EXPECT_FALSE(match(song(0.5, 10, "Next", "Tune"), 30));
  // The expected log line uses the domain, the code and the debug description, not the localized
  // description.
  state.handleMatchError({.domain = "io.example.Recognition",
                          .code = 202,
                          .localizedDescription = "The operation failed",
                          .recoverySuggestion = std::nullopt,
                          .debugDescription = "signature too short"});
  // The low-confidence match at 30 both reset the earlier miss and became the candidate.
  EXPECT_EQ(state.missFilter().consecutiveMisses(), 0) << "the match in between reset the misses";
  ASSERT_TRUE(state.matchFilter().candidate());
  EXPECT_EQ(state.currentTitle(), "Artist - Song");
  const auto entries = log.entries();
  const auto failed = std::find_if(entries.begin(), entries.end(), [](const platform::RecordedLogEntry& entry) {
    return entry.message ==
           "station=Test FM streaming match failed: io.example.Recognition 202: signature too short";
  });
  ASSERT_NE(failed, entries.end());
  EXPECT_EQ(failed->type, platform::LogType::error);
}

// Matches of the published song under another key or title refresh its matched time or upgrade its
// key, never publishing it again.
TEST_F(RecognitionResultStateTest, ThePublishedSongUnderAnotherKeyOrTitleOnlyRefreshesIt) {
  RecognizedMediaItem published = song(0.8, 30);
  published.shazamID = "111";
  ASSERT_FALSE(match(published, 0));
  published.predictedCurrentMatchOffset = 36;
  ASSERT_TRUE(match(published, 6));
  // A Shazam ID outranks the title key.
  ASSERT_EQ(state.currentMatchIdentity(), "shazam:111");

  // Same key, another display title: still the published song.
  RecognizedMediaItem live = published;
  live.title = "Song (Live)";
  EXPECT_FALSE(match(live, 12));
  EXPECT_EQ(state.currentTitle(), "Artist - Song");
  EXPECT_EQ(state.currentMatchedAt(), 12);

  // Same display title, a stronger key: the key is upgraded, nothing is published again.
  RecognizedMediaItem withISRC = song(0.8, 48);
  withISRC.isrc = "us-abc-12-34567";
  // An item with the same display title but an ISRC is still the published song, and the ISRC key
  // replaces the Shazam key.
  EXPECT_FALSE(match(withISRC, 18));
  EXPECT_EQ(state.currentMatchIdentity(), "isrc:USABC1234567");
  EXPECT_EQ(state.currentMatchedAt(), 18);
  RecognizedMediaItem weaker = song(0.8, 54);
  weaker.appleMusicID = "999";
  // An Apple Music ID is weaker than the ISRC, so the stronger key stays.
  EXPECT_FALSE(match(weaker, 24));
  EXPECT_EQ(state.currentMatchIdentity(), "isrc:USABC1234567");

  // Another title of the same recording under another key: the same song.
  EXPECT_FALSE(match(song(0.9, 60, "Artist", "Song (Remastered 2011)"), 30));
  EXPECT_TRUE(logged("same song as the published Artist - Song: Artist - Song (Remastered 2011)"));
  // Being the same song, it is not made a candidate and the published title stays unchanged.
  EXPECT_FALSE(state.matchFilter().candidate());
  EXPECT_EQ(state.currentTitle(), "Artist - Song");
}

// Only the first media item is logged in full, with identifiers, offsets, skew and time ranges;
// the others are logged as "also matched". An Apple Music URL on a host other than Apple's is
// logged as ignored and left off the published track, while a differently cased apple.com URL is
// kept as written.
TEST_F(RecognitionResultStateTest, ForeignMusicLinksAreDroppedWithAWarningAndTheMatchLogged) {
  RecognizedMediaItem first = song(0.8, 30);
  first.isrc = "US-ABC-12-34567";
  first.shazamID = "42";
  first.appleMusicURL = "https://music.example.net/us/song/1";
  first.artworkURL = "https://is1.example.com/art.jpg";
  first.matchOffset = 29.5;
  first.frequencySkew = 0.0012f;
  first.timeRanges = {{10, 12.5}, {20, 22}};
  first.genres = {"Pop"};
  RecognizedMediaItem second = test::fakeMediaItem("Other", "Tune", 0.4, 0);
  second.matchOffset = 0;
  const RecognitionMatch twoItems{.mediaItems = {first, second}};

  EXPECT_FALSE(state.handleMatch(twoItems, 0));
  EXPECT_TRUE(logged(
      "raw streaming match Artist - Song identity=isrc:USABC1234567 shazamID=42 isrc=US-ABC-12-34567 "
      "appleMusicID=- appleMusicURL=https://music.example.net/us/song/1 artworkURL=https://is1.example.com/art.jpg "
      "confidence=0.800 matchOffset=29.50 predictedOffset=30.00 skew=0.0012 ranges=10.0-12.5,20.0-22.0 items=2"));
  EXPECT_TRUE(logged("also matched Other - Tune identity=title:other - tune confidence=0.400 matchOffset=0.00 "
                     "predictedOffset=0.00 skew=0.0000 ranges=-"));
  EXPECT_TRUE(logged("ignored Apple Music link outside Apple's hosts: https://music.example.net/us/song/1"));

  first.predictedCurrentMatchOffset = 36;
  const auto publication = state.handleMatch(RecognitionMatch{.mediaItems = {first}}, 6);
  ASSERT_TRUE(publication && publication->track);
  const RecognizedTrack& track = *publication->track;
  EXPECT_FALSE(track.appleMusicURL);
  // The ISRC is normalised only in the identity key; the track keeps the text as reported.
  EXPECT_EQ(track.isrc, "US-ABC-12-34567") << "kept as reported";
  EXPECT_EQ(track.shazamID, "42");
  EXPECT_EQ(track.genres, std::vector<std::string>{"Pop"});
  ASSERT_TRUE(track.artworkURL);
  EXPECT_EQ(track.artworkURL->toString(), "https://is1.example.com/art.jpg");

  // Clearing the published song lets the Apple link case publish anew from a fresh candidate.
  state.reset(std::nullopt);
  RecognizedMediaItem apple = song(0.9, 100, "Band", "Hit");
  // The host check ignores case, and the URL keeps its original spelling.
  apple.appleMusicURL = "HTTPS://Music.Apple.com/us/song/2";
  ASSERT_FALSE(match(apple, 100));
  apple.predictedCurrentMatchOffset = 106;
  const auto kept = match(apple, 106);
  ASSERT_TRUE(kept && kept->track && kept->track->appleMusicURL);
  EXPECT_EQ(kept->track->appleMusicURL->toString(), "HTTPS://Music.Apple.com/us/song/2");
}

// Reset drops the published song, the candidate and the miss count together, and takes the new
// announced title.
TEST_F(RecognitionResultStateTest, ResetForgetsTheWindow) {
  publishSong(6);
  EXPECT_FALSE(state.handleNoMatch());
  EXPECT_FALSE(match(song(0.9, 10, "Next", "Tune"), 10));
  state.reset("Announced - Title");
  EXPECT_FALSE(state.currentTitle());
  EXPECT_FALSE(state.currentMatchIdentity());
  EXPECT_FALSE(state.currentRecognized());
  EXPECT_FALSE(state.currentMatchedAt());
  EXPECT_FALSE(state.matchFilter().candidate());
  EXPECT_EQ(state.missFilter().consecutiveMisses(), 0);
  EXPECT_EQ(state.expectedTitle(), "Announced - Title");
}

}  // namespace
}  // namespace tovalune::recognition
