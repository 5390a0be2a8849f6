/*
 * Drives SongRecognizer's batch pump through RecognizerHarness, which supplies a scripted decoder,
 * a fake session factory, a captured log and a sleeper the test releases one tick at a time. Each
 * tick runs one pump pass: first waiting for a usable format, then, while a window opened by arm
 * is open, taking the bytes captured since the last pass. A taken batch is decoded and fed to the
 * window's session. The tests check that the pump waits for a real format, and that only batches
 * reaching a session use up the window's budget. They also check that the window generation
 * changes when the budget runs out, that re-arming during a decode keeps the new window, and that
 * stop during a decode feeds nothing.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "recognition/recognizer/batch_feeder.h"
#include "recognition/recognizer/recognizer_test_support.h"
#include "recognition/recognizer/song_recognizer.h"
#include "support/wait_until.h"

namespace tovalune::recognition {
namespace {

using namespace std::chrono_literals;
using stream::StreamCaptureResourceKind;
using test::bytesOfSize;
using test::RecognizerHarness;
using test::ScriptedBatchDecoder;

// The scripted decoder fails any batch whose first byte is this value.
constexpr std::uint8_t kUndecodable = 0xEE;

class BatchPumpTest : public ::testing::Test {
 protected:
  BatchPumpTest() {
    // Every other batch decodes as one second of audio. front() needs at least one byte; batches
    // below the floor, empty ones included, are skipped before the decoder is asked.
    harness.decoder->setAnswer([](std::span<const std::uint8_t> bytes, std::string_view) {
      return bytes.front() == kUndecodable ? ScriptedBatchDecoder::failure("The data is not audio")
                                           : ScriptedBatchDecoder::seconds(1.0);
    });
  }

  // Starts the pump on a decodable stream and waits for its first 6-second sleep.
  void startOnMp3Stream() {
    // The format is reported before the pump starts, so its first pass begins batching and the
    // first sleep is the 6-second one.
    recognizer.contentTypeDidChange("audio/mpeg", StreamCaptureResourceKind::continuous, 1);
    recognizer.startBatchPump();
    ASSERT_TRUE(harness.sleeper->waitUntilSleeping());
  }

  // One pump tick with these bytes captured before it.
  void tickWith(std::size_t byteCount, std::uint8_t value = 0x11) {
    // A zero count captures nothing, so the tick sees an empty capture buffer.
    if (byteCount > 0) {
      recognizer.ingest(bytesOfSize(byteCount, value), 1);
    }
    // Ends the pending sleep, letting the pump run exactly one pass before it sleeps again.
    ASSERT_TRUE(harness.sleeper->tick());
  }

  std::size_t count(const std::string& message) const { return harness.log.count("station=Test FM " + message); }

  RecognizerHarness harness;
  SongRecognizer& recognizer = harness.recognizer();
};

// The pump polls every 500 ms until a format with a capture extension appears. octet-stream has
// none, so two more polls pass; audio/aac then starts batching, and the next sleep is 6 s.
TEST_F(BatchPumpTest, WaitsForAUsableFormatNotJustTheFirstReport) {
  recognizer.startBatchPump();
  ASSERT_TRUE(harness.sleeper->waitUntilSleeping());
  recognizer.contentTypeDidChange("application/octet-stream", StreamCaptureResourceKind::continuous, 1);
  ASSERT_TRUE(harness.sleeper->tick());
  ASSERT_TRUE(harness.sleeper->tick());
  // No "not started" line may appear, because the pump is still waiting, not cancelled.
  EXPECT_EQ(count("batch pump not started: cancelled=false format=-"), 0u);

  recognizer.contentTypeDidChange("audio/aac", StreamCaptureResourceKind::continuous, 2);
  ASSERT_TRUE(harness.sleeper->tick());
  EXPECT_EQ(count("started batch pump for .aac"), 1u);
  EXPECT_EQ(harness.sleeper->durations(),
            (std::vector<std::chrono::nanoseconds>{500ms, 500ms, 500ms, 6s}));
}

// Stop ends the format wait. The pump runs on its own thread, so the test waits for its single
// cancelled line.
TEST_F(BatchPumpTest, StopWhileWaitingForAFormatEndsThePump) {
  recognizer.contentTypeDidChange("text/html", StreamCaptureResourceKind::continuous, 1);
  recognizer.startBatchPump();
  ASSERT_TRUE(harness.sleeper->waitUntilSleeping());
  recognizer.stop();
  EXPECT_TRUE(test::waitUntil([&] { return count("batch pump not started: cancelled=true format=-") == 1; }));
}

// Before arm, ticks take nothing. Afterwards the decoder sees 30,000 bytes, not 90,000, because
// bytes captured before arming are not part of the window.
TEST_F(BatchPumpTest, TicksWithoutAWindowTakeNoBatch) {
  startOnMp3Stream();
  tickWith(30'000);
  tickWith(30'000);
  EXPECT_EQ(harness.decoder->callCount(), 0u);
  recognizer.arm(std::nullopt, std::nullopt);
  tickWith(30'000);
  ASSERT_EQ(harness.decoder->callCount(), 1u);
  EXPECT_EQ(harness.decoder->calls()[0].byteCount, 30'000u);  // only what came after arming
  EXPECT_EQ(harness.decoder->calls()[0].extension, "mp3");
  EXPECT_EQ(harness.factory->feeds().size(), 1u);
}

// With a budget of 12, only the fed batch counts: the short, undecodable and empty ticks leave 11.
// Ten more feeds leave 1, and the twelfth feed closes the window and bumps the generation once.
TEST_F(BatchPumpTest, BudgetCountsOnlyBatchesThatReachedTheSession) {
  startOnMp3Stream();
  recognizer.arm(12, "Song");
  const std::uint64_t generation = recognizer.windowGeneration();

  tickWith(30'000);                // fed
  // kMinimumDecodedBatchBytes - 1 is logged as 23,999, matching the 24,000-byte floor.
  tickWith(kMinimumDecodedBatchBytes - 1);  // too small: skipped
  tickWith(30'000, kUndecodable);  // decode fails
  tickWith(0);                     // nothing captured
  EXPECT_EQ(recognizer.remainingBatchBudget(), 11);
  EXPECT_EQ(count("captured only 23999 bytes, skipping streaming batch"), 1u);
  EXPECT_EQ(count("captured only 0 bytes, skipping streaming batch"), 1u);
  EXPECT_EQ(count("could not decode streaming batch of 30000 bytes (starting eeeeeeee): The data is not audio"), 1u);

  for (int fed = 2; fed <= 11; ++fed) {
    tickWith(kMinimumDecodedBatchBytes);
  }
  EXPECT_EQ(recognizer.remainingBatchBudget(), 1);
  EXPECT_TRUE(recognizer.isWindowOpen());
  tickWith(kMinimumDecodedBatchBytes);
  EXPECT_FALSE(recognizer.isWindowOpen());
  EXPECT_EQ(recognizer.windowGeneration(), generation + 1);
  EXPECT_EQ(count("fed 1.00s to streaming matcher"), 12u);

  // The closing window logs the budget message and then "disarmed", as its last two recognition
  // lines.
  const std::vector<std::string> messages = harness.log.recognitionMessages();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[messages.size() - 2],
            "station=Test FM no confirmed match within the window's budget, waiting for the next announced song");
  EXPECT_EQ(messages.back(), "station=Test FM disarmed");

  // The next tick takes no batch.
  const std::size_t decodes = harness.decoder->callCount();
  // With the window closed, captured bytes no longer reach the decoder.
  tickWith(30'000);
  EXPECT_EQ(harness.decoder->callCount(), decodes);
}

// The batch taken for "Old Song" is held inside the decoder while "New Song" is armed. When
// released, it is fed to session 0, the old window's session, and must not spend the new window's
// budget, change its generation or disarm it.
TEST_F(BatchPumpTest, ReArmingWhileABatchDecodesKeepsTheNewWindowOpen) {
  startOnMp3Stream();
  recognizer.arm(1, "Old Song");
  recognizer.ingest(bytesOfSize(30'000), 1);
  harness.decoder->holdNext();
  ASSERT_TRUE(harness.sleeper->release());
  ASSERT_TRUE(harness.decoder->waitUntilHeld());

  recognizer.arm(1, "New Song");
  const std::uint64_t generation = recognizer.windowGeneration();
  harness.decoder->release();
  ASSERT_TRUE(harness.sleeper->waitUntilSleeping());

  // The batch still went to the session it was taken for; the new window lost nothing.
  const std::vector<test::FakeFeed> feeds = harness.factory->feeds();
  ASSERT_EQ(feeds.size(), 1u);
  EXPECT_EQ(feeds[0].sessionIndex, 0u);
  EXPECT_TRUE(recognizer.isWindowOpen());
  EXPECT_EQ(recognizer.remainingBatchBudget(), 1);
  EXPECT_EQ(recognizer.windowGeneration(), generation);
  EXPECT_EQ(count("disarmed"), 0u);

  // Its own batch then uses up its budget of one.
  tickWith(30'000);
  EXPECT_FALSE(recognizer.isWindowOpen());
  EXPECT_EQ(harness.factory->feeds().back().sessionIndex, 1u);
}

// The decode is held when stop is called. After the pump finishes, the decoded result is neither
// fed nor reported as an error.
TEST_F(BatchPumpTest, StopDuringADecodeFeedsNothingAndWarnsOfNothing) {
  startOnMp3Stream();
  recognizer.arm(std::nullopt, std::nullopt);
  recognizer.ingest(bytesOfSize(30'000), 1);
  harness.decoder->holdNext();
  ASSERT_TRUE(harness.sleeper->release());
  ASSERT_TRUE(harness.decoder->waitUntilHeld());
  recognizer.stop();
  harness.dropRecognizer();  // waits for the pump
  EXPECT_TRUE(harness.factory->feeds().empty());
  for (const platform::RecordedLogEntry& entry : harness.log.entries()) {
    EXPECT_NE(entry.type, platform::LogType::error) << entry.message;
  }
}

// The scripted decoder returns three buffers of 8,000, 16,000 and 24,000 samples totalling 3.0 s.
// Each buffer is fed separately, in order, and the logged total comes from audio.duration.
TEST_F(BatchPumpTest, FeedsEveryDecodedBufferInOrder) {
  harness.decoder->setAnswer([](std::span<const std::uint8_t>, std::string_view) {
    platform::DecodedAudio audio;
    for (int index = 0; index < 3; ++index) {
      platform::PcmBuffer buffer;
      buffer.samples.assign(8'000 * static_cast<std::size_t>(index + 1), 0.0f);
      audio.buffers.push_back(std::move(buffer));
    }
    audio.duration = 3.0;
    return audio;
  });
  startOnMp3Stream();
  recognizer.arm(std::nullopt, std::nullopt);
  tickWith(30'000);
  const std::vector<test::FakeFeed> feeds = harness.factory->feeds();
  ASSERT_EQ(feeds.size(), 3u);
  EXPECT_EQ(feeds[0].frames, 8'000u);
  EXPECT_EQ(feeds[1].frames, 16'000u);
  EXPECT_EQ(feeds[2].frames, 24'000u);
  EXPECT_EQ(count("rotating batch of 30000 bytes (.mp3)"), 1u);
  EXPECT_EQ(count("fed 3.00s to streaming matcher"), 1u);
}

}  // namespace
}  // namespace tovalune::recognition
