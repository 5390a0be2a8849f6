/*
 * Checks SongRecognizer's window, capture and logging rules from the test thread, with the
 * harness's fakes and a manually stepped pump. Each arm opens a window with a new session and
 * raises the window generation, disarm closes it and raises it too, and stop closes it for good
 * without raising it. Capture follows the stream's content type: arming restarts it, disarming
 * empties it, and after stop later types and bytes are ignored.
 */
#include "recognition/recognizer/song_recognizer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/ogg_test_streams.h"
#include "recognition/recognizer/recognizer_test_support.h"
#include "support/wait_until.h"

namespace tovalune::recognition {
namespace {

using stream::StreamCaptureResourceKind;
using test::bytesOfSize;
using test::RecognizerHarness;

class SongRecognizerTest : public ::testing::Test {
 protected:
  RecognizerHarness harness;
  SongRecognizer& recognizer = harness.recognizer();
};

// The first arm gives generation 1; a continuous window has no budget, while a one-song window
// reports its 12 batches.
TEST_F(SongRecognizerTest, WindowsOpenCloseAndRaiseTheGeneration) {
  recognizer.arm(std::nullopt, std::nullopt);
  EXPECT_EQ(recognizer.windowGeneration(), 1u);
  EXPECT_TRUE(recognizer.isWindowOpen());
  EXPECT_EQ(recognizer.remainingBatchBudget(), std::nullopt);

  recognizer.arm(12, "Artist - Song");
  EXPECT_EQ(recognizer.windowGeneration(), 2u);
  EXPECT_EQ(recognizer.remainingBatchBudget(), 12);
  // The replaced window's session is silenced.
  ASSERT_EQ(harness.factory->sessions().size(), 2u);
  EXPECT_TRUE(harness.factory->sessions()[0]->handlersDetached());
  EXPECT_FALSE(harness.factory->sessions()[1]->handlersDetached());

  recognizer.disarm();
  EXPECT_EQ(recognizer.windowGeneration(), 3u);
  EXPECT_FALSE(recognizer.isWindowOpen());
  EXPECT_EQ(recognizer.remainingBatchBudget(), std::nullopt);
  EXPECT_TRUE(harness.factory->sessions()[1]->handlersDetached());

  // Disarming while idle changes nothing and logs nothing.
  recognizer.disarm();
  // With no open window, disarm leaves the generation at 3 and, as the log list below shows,
  // writes no line.
  EXPECT_EQ(recognizer.windowGeneration(), 3u);

  recognizer.arm(std::nullopt, std::nullopt);
  recognizer.stop();
  EXPECT_TRUE(recognizer.isStopped());
  EXPECT_FALSE(recognizer.isWindowOpen());
  EXPECT_EQ(recognizer.windowGeneration(), 4u);  // stop leaves it
  EXPECT_TRUE(harness.factory->sessions()[2]->handlersDetached());
  recognizer.arm(3, std::nullopt);  // refused after stop
  EXPECT_EQ(recognizer.windowGeneration(), 4u);
  EXPECT_FALSE(recognizer.isWindowOpen());
  EXPECT_EQ(harness.factory->sessions().size(), 3u);

  // Stop writes no recognition line; the one-song line carries the budget and the expected title.
  EXPECT_EQ(harness.log.recognitionMessages(),
            (std::vector<std::string>{
                "station=Test FM armed continuously",
                "station=Test FM armed for one song, budget 12 batches, expecting Artist - Song",
                "station=Test FM disarmed",
                "station=Test FM armed continuously",
            }));
}

TEST_F(SongRecognizerTest, ArmingWithoutATitleLogsADash) {
  recognizer.arm(5, std::nullopt);
  EXPECT_EQ(harness.log.recognitionMessages(),
            std::vector<std::string>{"station=Test FM armed for one song, budget 5 batches, expecting -"});
}

TEST_F(SongRecognizerTest, ArmingRestartsCaptureAndDisarmingEmptiesIt) {
  // The "audio/mpeg" type is what gives the capture's "mp3" extension, which disarm keeps.
  recognizer.contentTypeDidChange("audio/mpeg", StreamCaptureResourceKind::continuous, 1);
  recognizer.arm(std::nullopt, std::nullopt);
  recognizer.ingest(bytesOfSize(100), 1);
  EXPECT_EQ(recognizer.captureSnapshot().captureBuffer().size(), 100u);
  // The re-arm drops the 100 captured bytes instead of carrying them into the new window.
  recognizer.arm(12, std::nullopt);
  EXPECT_TRUE(recognizer.captureSnapshot().captureBuffer().empty());
  recognizer.ingest(bytesOfSize(50), 1);
  recognizer.disarm();
  const RecognizerCaptureState capture = recognizer.captureSnapshot();
  EXPECT_FALSE(capture.isCapturing());
  EXPECT_TRUE(capture.captureBuffer().empty());
  EXPECT_EQ(capture.fileExtension(), "mp3");
}

TEST_F(SongRecognizerTest, StopEndsCaptureForGoodButLateCallsAreHarmless) {
  // After stop, neither the media-kind type change nor its bytes reach the segmented capture, and
  // it holds no initialization data either.
  recognizer.contentTypeDidChange("audio/mp4", StreamCaptureResourceKind::hlsInitialization, 1);
  recognizer.ingest(bytesOfSize(10), 1);
  recognizer.arm(std::nullopt, std::nullopt);
  recognizer.stop();
  recognizer.contentTypeDidChange("audio/mp4", StreamCaptureResourceKind::hlsMedia, 2);
  recognizer.ingest(bytesOfSize(10), 2);
  const RecognizerCaptureState capture = recognizer.captureSnapshot();
  EXPECT_FALSE(capture.isCapturing());
  EXPECT_EQ(capture.segmentedCapture().mediaByteCount(), 0u);
  EXPECT_TRUE(capture.segmentedCapture().initializationData().empty());
}

TEST_F(SongRecognizerTest, OnlyAnUnsupportedTypeBeforeAnySupportedOneWarns) {
  // A missing type is logged as "-"; once audio/aacp has been accepted, the later text/html on
  // connection 4 writes no warning.
  recognizer.contentTypeDidChange(std::nullopt, StreamCaptureResourceKind::continuous, 1);
  recognizer.contentTypeDidChange("text/html", StreamCaptureResourceKind::continuous, 2);
  recognizer.contentTypeDidChange("audio/aacp", StreamCaptureResourceKind::continuous, 3);
  recognizer.contentTypeDidChange("text/html", StreamCaptureResourceKind::continuous, 4);
  const std::vector<platform::RecordedLogEntry> entries = harness.log.entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].message, "station=Test FM unsupported content type -, recognition disabled for this session");
  EXPECT_EQ(entries[1].message,
            "station=Test FM unsupported content type text/html, recognition disabled for this session");
  EXPECT_EQ(entries[0].category, "recognition");
  EXPECT_EQ(entries[0].type, platform::LogType::error);  // warnings are written with the error type
}

TEST_F(SongRecognizerTest, DamagedOggPageDiscardsTheBatchWithADebugLine) {
  test::OpusTestStream stream{7};
  recognizer.contentTypeDidChange("application/ogg", StreamCaptureResourceKind::continuous, 1);
  recognizer.ingest(stream.headerPages(), 1);
  recognizer.arm(std::nullopt, std::nullopt);
  recognizer.ingest(stream.audioPages(3), 1);
  std::vector<std::uint8_t> damaged = stream.audioPage();
  // Flipping the low bit of the last byte damages the page; the open batch is closed and the
  // reason logged at debug level.
  damaged.back() ^= 0x01;
  recognizer.ingest(damaged, 1);
  EXPECT_FALSE(recognizer.captureSnapshot().oggCapture()->isBatchOpen());
  const std::vector<platform::RecordedLogEntry> entries = harness.log.entries();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back().message,
            "station=Test FM discarded Ogg batch: Recording stopped because the Ogg stream contained a damaged page");
  EXPECT_EQ(entries.back().type, platform::LogType::debug);
}

TEST_F(SongRecognizerTest, WithoutARecognitionServiceItWarnsOnceAndStaysIdle) {
  // The factory has no service before the recogniser is remade, so every later call, including two
  // pump starts, must leave no session, no capture and no pump sleep.
  harness.factory->setAvailable(false);
  harness.remakeRecognizer("Quiet FM");
  SongRecognizer& quiet = harness.recognizer();
  quiet.startBatchPump();
  quiet.startBatchPump();
  quiet.contentTypeDidChange("audio/mpeg", StreamCaptureResourceKind::continuous, 1);
  quiet.arm(std::nullopt, std::nullopt);
  quiet.ingest(bytesOfSize(100'000), 1);
  quiet.arm(12, "Song");
  quiet.disarm();

  EXPECT_FALSE(quiet.isWindowOpen());
  EXPECT_TRUE(quiet.captureSnapshot().captureBuffer().empty());
  EXPECT_TRUE(harness.factory->sessions().empty());
  EXPECT_EQ(harness.sleeper->sleepsStarted(), 0u);  // no pump runs
  const std::vector<platform::RecordedLogEntry> entries = harness.log.entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].category, "recognition");
  EXPECT_EQ(entries[0].type, platform::LogType::error);
  // rfind from position 0 checks only the message's prefix; the text after the colon is not
  // checked.
  EXPECT_EQ(entries[0].message.rfind("station=Quiet FM recognition service unavailable, recognition disabled for "
                                     "this session: ",
                                     0),
            0u);
  quiet.stop();
}

TEST_F(SongRecognizerTest, HexPrefixWritesTwoLowerCaseDigitsPerByte) {
  // Bytes below 0x10 keep a leading zero and letters are lower case; an empty span gives an empty
  // list.
  const std::vector<std::uint8_t> bytes{0x00, 0x0A, 0xFF, 0x49};
  EXPECT_EQ(SongRecognizer::hexPrefix(bytes), (std::vector<std::string>{"00", "0a", "ff", "49"}));
  EXPECT_TRUE(SongRecognizer::hexPrefix({}).empty());
}

// Run under ThreadSanitizer too: two proxy connections deliver while the main thread arms
// and disarms and the pump cuts batches.
TEST_F(SongRecognizerTest, ConcurrentIngestWithArmingIsSafe) {
  recognizer.contentTypeDidChange("audio/mpeg", StreamCaptureResourceKind::continuous, 1);
  recognizer.startBatchPump();
  std::atomic<bool> done = false;
  // Each delivering thread alternates ingest and a content-type change on its own connection until
  // done is set.
  auto deliver = [&](std::int64_t connection) {
    const std::vector<std::uint8_t> run = bytesOfSize(4'096);
    while (!done) {
      recognizer.ingest(run, connection);
      recognizer.contentTypeDidChange("audio/mpeg", StreamCaptureResourceKind::continuous, connection);
    }
  };
  std::thread first(deliver, 1);
  std::thread second(deliver, 2);
  // Every third round arms a one-song window with budget 2 and every tenth lets the pump run one
  // cycle, so batches are cut while windows open and close.
  for (int round = 0; round < 200; ++round) {
    recognizer.arm(round % 3 == 0 ? std::optional<int>(2) : std::nullopt, "Song");
    if (round % 10 == 0) {
      harness.sleeper->tick();
    }
    recognizer.disarm();
  }
  // A window is left open so the last pump cycle runs with capture active while both threads still
  // ingest.
  recognizer.arm(std::nullopt, std::nullopt);
  harness.sleeper->tick();
  done = true;
  first.join();
  second.join();
  recognizer.stop();
  EXPECT_TRUE(recognizer.isStopped());
}

}  // namespace
}  // namespace tovalune::recognition
