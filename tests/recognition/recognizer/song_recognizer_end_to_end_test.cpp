// A station streams MP3 through the real proxy; the real pump cuts it into batches, the
// real decoder turns them into PCM, and a scripted recognition service hears one song.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "platform/recognition/pcm_buffer.h"
#include "recognition/recognizer/proxy_feeding.h"
#include "recognition/recognizer/recognizer_test_support.h"
#include "recognition/recognizer/song_recognizer.h"
#include "support/wait_until.h"

namespace tovalune::recognition {
namespace {

using namespace std::chrono_literals;

TEST(SongRecognizerEndToEnd, ScriptedServiceConfirmsASongHeardThroughTheProxy) {
  test::ProxyFedRecognizer feed;
  auto factory = std::make_shared<test::FakeRecognitionSessionFactory>();
  // The song's position advances 6 s per batch, as the clock does.
  std::atomic<int> batchIndex = 0;
  factory->setReporter([&](const test::FakeFeed&) -> std::optional<test::ScriptedReport> {
    return test::fakeMatch(test::fakeMediaItem("The Testers", "Loopback Song", 0.9, 30.0 + 6.0 * batchIndex));
  });
  std::vector<std::optional<RecognizedTrack>> recognized;
  ASSERT_TRUE(feed.start(factory, [&](const std::optional<RecognizedTrack>& track) { recognized.push_back(track); }));

  auto handledReports = [&] {
    std::size_t count = 0;
    for (const std::string& message : feed.log.recognitionMessages()) {
      count += message.starts_with("station=Loopback FM raw streaming match ") ? 1 : 0;
    }
    return count;
  };

  ASSERT_TRUE(feed.pumpNoticesTheFormat());
  ASSERT_TRUE(feed.pumpTakesABatch());
  // Every buffer gets a report; all of this batch's must be handled before the clock moves.
  ASSERT_TRUE(test::waitUntil([&] { return handledReports() == factory->feeds().size(); }));
  EXPECT_EQ(feed.log.count("station=Loopback FM held match The Testers - Loopback Song confirmations=1/2 "
                           "reason=newCandidate"),
            1u);

  feed.clock.advance(6s);
  batchIndex = 1;
  ASSERT_TRUE(feed.pumpTakesABatch());
  ASSERT_TRUE(test::waitUntil([&] {
    feed.mainThread.runPending();
    return !recognized.empty();
  }));
  feed.stop();

  ASSERT_EQ(recognized.size(), 1u);
  ASSERT_TRUE(recognized[0].has_value());
  EXPECT_EQ(recognized[0]->displayTitle, "The Testers - Loopback Song");
  EXPECT_EQ(feed.log.count("station=Loopback FM accepted confirmed match The Testers - Loopback Song confirmations=2"),
            1u);
  // The session heard decoded PCM of the proxied stream.
  const std::vector<test::FakeFeed> feeds = factory->feeds();
  ASSERT_FALSE(feeds.empty());
  EXPECT_EQ(feeds.front().sampleRate, platform::kRecognitionSampleRate);
  EXPECT_GT(factory->sessions().front()->fedSeconds(), 4.0);

  ASSERT_TRUE(feed.release());
}

}  // namespace
}  // namespace tovalune::recognition
