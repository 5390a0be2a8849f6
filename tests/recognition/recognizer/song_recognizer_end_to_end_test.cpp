// A station streams MP3 through the real proxy; the real pump cuts it into batches, the
// real decoder turns them into PCM, and a scripted recognition service hears one song.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/media/gst_audio_batch_decoder.h"
#include "playback/stream/stream_proxy_server.h"
#include "recognition/recognizer/proxy_feeding.h"
#include "recognition/recognizer/recognizer_test_support.h"
#include "recognition/recognizer/song_recognizer.h"
#include "support/draining_player.h"
#include "support/encoded_audio_fixtures.h"
#include "support/loopback_server.h"
#include "support/wait_until.h"

namespace tovalune::recognition {
namespace {

using namespace std::chrono_literals;

// Bytes the capture must hold before the test lets the pump take a batch: about 3 s of
// 128 kbit/s MP3, comfortably above the decoding floor.
constexpr std::size_t kBatchBytes = 48'000;

TEST(SongRecognizerEndToEnd, ScriptedServiceConfirmsASongHeardThroughTheProxy) {
  const std::vector<std::uint8_t> tone = test::encodeToneFixture("mp3", 10.0);
  ASSERT_FALSE(tone.empty());
  test::LoopbackServer upstream;
  // About ten times real time: batches fill quickly but stay small.
  upstream.route("/live", test::Response::endlessAudio(std::string(tone.begin(), tone.end()), "audio/mpeg")
                              .withPacing(8'192, 50ms));

  ManualMainThread mainThread;
  test::CapturedLog log(mainThread);
  ManualClock clock;
  auto factory = std::make_shared<test::FakeRecognitionSessionFactory>();
  auto sleeper = std::make_shared<test::SteppedPumpSleeper>();
  // The song's position advances 6 s per batch, as the clock does.
  std::atomic<int> batchIndex = 0;
  factory->setReporter([&](const test::FakeFeed&) -> std::optional<test::ScriptedReport> {
    return test::fakeMatch(test::fakeMediaItem("The Testers", "Loopback Song", 0.9, 30.0 + 6.0 * batchIndex));
  });
  std::vector<std::optional<RecognizedTrack>> recognized;
  std::shared_ptr<SongRecognizer> recognizer = SongRecognizer::create(
      "Loopback FM", [&](const std::optional<RecognizedTrack>& track) { recognized.push_back(track); },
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

  {
    const net::Url local = proxy.server->localURL();
    test::DrainingPlayer player(local.port().value_or(80), local.requestTarget(), local.hostForHeader());
    ASSERT_TRUE(player.isConnected());
    auto captured = [&] { return recognizer->captureSnapshot().captureBuffer().size(); };
    auto handledReports = [&] {
      std::size_t count = 0;
      for (const std::string& message : log.shazamMessages()) {
        count += message.starts_with("station=Loopback FM raw streaming match ") ? 1 : 0;
      }
      return count;
    };

    ASSERT_TRUE(test::waitUntil([&] { return recognizer->captureSnapshot().fileExtension() == "mp3"; }));
    ASSERT_TRUE(sleeper->tick());  // the pump notices the format and starts its ticks
    ASSERT_TRUE(test::waitUntil([&] { return captured() >= kBatchBytes; }));
    ASSERT_TRUE(sleeper->tick());
    // Every buffer gets a report; all of this batch's must be handled before the clock moves.
    ASSERT_TRUE(test::waitUntil([&] { return handledReports() == factory->feeds().size(); }));
    EXPECT_EQ(log.count("station=Loopback FM held match The Testers - Loopback Song confirmations=1/2 "
                        "reason=newCandidate"),
              1u);

    clock.advance(6s);
    batchIndex = 1;
    ASSERT_TRUE(test::waitUntil([&] { return captured() >= kBatchBytes; }));
    ASSERT_TRUE(sleeper->tick());
    ASSERT_TRUE(test::waitUntil([&] {
      mainThread.runPending();
      return !recognized.empty();
    }));
    recognizer->stop();
    proxy.server->stop();
  }

  ASSERT_EQ(recognized.size(), 1u);
  ASSERT_TRUE(recognized[0].has_value());
  EXPECT_EQ(recognized[0]->displayTitle, "The Testers - Loopback Song");
  EXPECT_EQ(log.count("station=Loopback FM accepted confirmed match The Testers - Loopback Song confirmations=2"), 1u);
  // The session heard decoded PCM of the proxied stream.
  const std::vector<test::FakeFeed> feeds = factory->feeds();
  ASSERT_FALSE(feeds.empty());
  EXPECT_EQ(feeds.front().sampleRate, platform::kRecognitionSampleRate);
  EXPECT_GT(factory->sessions().front()->fedSeconds(), 4.0);

  proxy.server.reset();
  // Let the pump finish so the recogniser ends on this thread.
  ASSERT_TRUE(test::waitUntil([&] { return recognizer.use_count() == 1; }));
}

}  // namespace
}  // namespace tovalune::recognition
