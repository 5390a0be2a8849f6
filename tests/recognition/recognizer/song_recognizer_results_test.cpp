/*
 * Drives an armed SongRecognizer's fake session with scripted matches, no-matches and errors, and
 * checks what reaches the main thread and the recognition log. Reports are handled on a result
 * queue apart from the test thread, so each step first polls the log or the manual main thread
 * before it moves the clock or asserts. In a continuous window a first match is held as a
 * candidate at confirmations 1/2, and a second match of the same song publishes it.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "recognition/recognizer/recognizer_test_support.h"
#include "recognition/recognizer/song_recognizer.h"
#include "support/wait_until.h"

namespace tovalune::recognition {
namespace {

using namespace std::chrono_literals;
using test::fakeMatch;
using test::fakeMediaItem;
using test::RecognizerHarness;

class SongRecognizerResultsTest : public ::testing::Test {
 protected:
  // Runs the main thread until `count` results have arrived.
  bool waitForResults(std::size_t count) {
    // Each poll also runs the posted main-thread work, because results reach the harness's list
    // only when the manual main thread runs them.
    return test::waitUntil([&] { return harness.runMainThread().size() >= count; });
  }
  // The latest session belongs to the most recently armed window, so this is only meaningful after
  // arm.
  std::shared_ptr<test::FakeRecognitionSession> session() { return harness.factory->latestSession(); }
  std::size_t logged(const std::string& message) const { return harness.log.count("station=Test FM " + message); }
  // Reports are handled on the result queue: wait for one before moving the clock on.
  bool waitForLog(const std::string& message, std::size_t count) {
    return test::waitUntil([&] { return logged(message) >= count; });
  }

  static constexpr const char* kNewCandidate = "held match Artist - Song confirmations=1/2 reason=newCandidate";

  RecognizerHarness harness;
  SongRecognizer& recognizer = harness.recognizer();
};

TEST_F(SongRecognizerResultsTest, ConfirmedSongAndItsEndReachOnRecognized) {
  recognizer.arm(std::nullopt, std::nullopt);
  session()->deliverMatch(fakeMatch(fakeMediaItem("Artist", "Song", 0.8, 30.0)));
  ASSERT_TRUE(waitForLog(kNewCandidate, 1));
  // Between the two matches the clock moves 6 s while the reported song position moves 6.2 s, from
  // 30 to 36.2.
  harness.clock.advance(6s);
  session()->deliverMatch(fakeMatch(fakeMediaItem("Artist", "Song", 0.8, 36.2)));
  ASSERT_TRUE(waitForResults(1));
  ASSERT_TRUE(harness.runMainThread()[0].has_value());
  EXPECT_EQ(harness.runMainThread()[0]->displayTitle, "Artist - Song");
  EXPECT_EQ(harness.runMainThread()[0]->artist, "Artist");

  // After a published song, two no-match reports end the track, which is delivered as an empty
  // optional.
  session()->deliverNoMatch();
  session()->deliverNoMatch();
  ASSERT_TRUE(waitForResults(2));
  EXPECT_EQ(logged("track ended, listening again"), 1u);
  EXPECT_EQ(harness.runMainThread()[1], std::nullopt);
}

TEST_F(SongRecognizerResultsTest, AnnouncedTitlePublishesTheFirstAgreeingMatch) {
  // With a batch budget and an expected title, one agreeing match is published at once, even at
  // confidence 0.4.
  recognizer.arm(12, "Artist - Song");
  session()->deliverMatch(fakeMatch(fakeMediaItem("Artist", "Song", 0.4, 10.0)));
  ASSERT_TRUE(waitForResults(1));
  EXPECT_EQ(harness.runMainThread()[0]->title, "Song");
}

TEST_F(SongRecognizerResultsTest, NewWindowStartsFromNothing) {
  recognizer.arm(std::nullopt, std::nullopt);
  session()->deliverMatch(fakeMatch(fakeMediaItem("Artist", "Song", 0.8, 30.0)));
  ASSERT_TRUE(waitForLog(kNewCandidate, 1));
  // Re-arming drops the held candidate, so the next match is logged as a new candidate (count 2)
  // instead of confirming.
  recognizer.arm(std::nullopt, std::nullopt);
  harness.clock.advance(6s);
  // Would confirm the first window's candidate; the new window has none.
  session()->deliverMatch(fakeMatch(fakeMediaItem("Artist", "Song", 0.8, 36.2)));
  ASSERT_TRUE(waitForLog(kNewCandidate, 2));
  EXPECT_TRUE(harness.runMainThread().empty());
}

TEST_F(SongRecognizerResultsTest, ReplacedOrStoppedWindowsReportNothing) {
  recognizer.arm(std::nullopt, std::nullopt);
  const std::shared_ptr<test::FakeRecognitionSession> old = session();
  // This arm detaches the first session's handlers, so whatever `old` delivers afterwards is
  // dropped without a log line.
  recognizer.arm(std::nullopt, "Other");
  old->deliverMatch(fakeMatch(fakeMediaItem("Artist", "Song", 0.9, 30.0)));
  recognizer.stop();
  old->deliverNoMatch();
  harness.dropRecognizer();  // the result queue has drained
  EXPECT_TRUE(harness.runMainThread().empty());
  EXPECT_EQ(logged("no match"), 0u);
  for (const std::string& message : harness.log.recognitionMessages()) {
    EXPECT_EQ(message.find("raw streaming match"), std::string::npos) << message;
  }
}

TEST_F(SongRecognizerResultsTest, ServiceErrorIsLoggedAndCountsAsNothing) {
  recognizer.arm(std::nullopt, std::nullopt);
  platform::RecognitionError error = platform::RecognitionError::unavailable();
  session()->deliverNoMatch(error);
  ASSERT_TRUE(test::waitUntil([&] {
    return logged("streaming match failed: " + error.domain + " 1: " + error.localizedDescription) == 1;
  }));
  EXPECT_TRUE(harness.runMainThread().empty());
}

}  // namespace
}  // namespace tovalune::recognition
