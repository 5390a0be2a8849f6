/*
 * Tests BatchFeeder, which takes one captured streaming batch, decodes it with the real GStreamer
 * decoder and feeds each decoded buffer to a fake recognition session. Each test builds a batch
 * from an encoded tone fixture or from non-audio bytes, calls feedBatch through the fixture, then
 * checks the session's recorded feeds and the station-prefixed log lines. The tests cover the size
 * floor, a missing format, decode failure, and a caller that stops wanting the audio. The file
 * ends with a check of hexPrefix, which formats the leading bytes quoted in the decode warning.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "concurrency/manual_main_thread.h"
#include "platform/media/gst_audio_batch_decoder.h"
#include "recognition/recognizer/batch_feeder.h"
#include "recognition/recognizer/recognizer_test_support.h"
#include "support/encoded_audio_fixtures.h"
#include "support/fake_recognition_session.h"
#include "text/number_format.h"

namespace tovalune::recognition {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Repeats the HTML line until the size is reached, then trims to exactly `size`, so any length
// yields bytes that are not audio.
Bytes htmlPage(std::size_t size) {
  const std::string line = "<html><body><h1>502 Bad Gateway</h1></body></html>\n";
  Bytes bytes;
  while (bytes.size() < size) bytes.insert(bytes.end(), line.begin(), line.end());
  bytes.resize(size);
  return bytes;
}

class BatchFeederTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so madeSession has already called makeSession when
  // latestSession is read here.
  BatchFeederTest() : session(factory.latestSession()) {}

  // `stillWanted` is captured by value into the predicate feedBatch checks after decoding; passing
  // false makes the decoded audio unwanted.
  bool feed(const Bytes& bytes, std::optional<std::string> extension, bool stillWanted = true) {
    return feeder.feedBatch(bytes, extension, *session, [stillWanted] { return stillWanted; });
  }

  bool logged(const std::string& message) const { return log.count("station=Test FM " + message) > 0; }

  ManualMainThread mainThread;
  test::CapturedLog log{mainThread};
  platform::GstAudioBatchDecoder decoder;
  BatchFeeder feeder{"Test FM", decoder};
  test::FakeRecognitionSessionFactory factory;
  std::shared_ptr<platform::RecognitionSession> madeSession = factory.makeSession({});
  std::shared_ptr<test::FakeRecognitionSession> session;
};

// The floor is 24,000 bytes: 23,999 is skipped and 24,000 is fed. A full batch with no extension
// is also skipped, under the same "captured only" message.
TEST_F(BatchFeederTest, SkipsBatchesBelowTheFloorOrWithoutAFormat) {
  const Bytes mp3 = test::encodeToneFixture("mp3", 6.0);
  ASSERT_GT(mp3.size(), 24'000u);
  EXPECT_FALSE(feed(Bytes(mp3.begin(), mp3.begin() + 23'999), "mp3"));
  EXPECT_TRUE(logged("captured only 23999 bytes, skipping streaming batch"));
  EXPECT_FALSE(feed(mp3, std::nullopt));
  EXPECT_TRUE(logged("captured only " + std::to_string(mp3.size()) + " bytes, skipping streaming batch"));
  EXPECT_TRUE(session->feeds().empty());

  EXPECT_TRUE(feed(Bytes(mp3.begin(), mp3.begin() + 24'000), "mp3"));
  EXPECT_TRUE(logged("rotating batch of 24000 bytes (.mp3)"));
  // At 128 kbit/s MP3 carries 16,000 bytes a second, so 24,000 / 16,000 = 1.5 s.
  EXPECT_NEAR(session->fedSeconds(), 1.5, 0.1) << "24,000 bytes of 128 kbit/s MP3";
  EXPECT_TRUE(logged("fed " + text::formatFixed(session->fedSeconds(), 2) + "s to streaming matcher"));
}

TEST_F(BatchFeederTest, FeedsEveryDecodedBufferInOrder) {
  EXPECT_TRUE(feed(test::encodeToneFixture("mp3", 6.0), "mp3"));
  const auto feeds = session->feeds();
  // The six-second tone decodes to twelve buffers, each resampled to 16 kHz mono, and they must
  // arrive with indices 0 to 11 in order.
  ASSERT_EQ(feeds.size(), 12u);
  for (std::size_t index = 0; index < feeds.size(); ++index) {
    EXPECT_EQ(feeds[index].bufferIndex, index);
    EXPECT_EQ(feeds[index].sampleRate, 16'000);
    EXPECT_EQ(feeds[index].channelCount, 1);
  }
  EXPECT_NEAR(session->fedSeconds(), 6.0, 0.2);
}

TEST_F(BatchFeederTest, UndecodableBatchWarnsWithItsFirstBytesAndFeedsNothing) {
  // 30,000 bytes is above the floor, so decoding is tried. The warning quotes the size, the first
  // bytes in hex and the decoder's own message, and nothing reaches the session.
  EXPECT_FALSE(feed(htmlPage(30'000), "aac"));
  const auto entries = log.entries();
  const std::string warning =
      "station=Test FM could not decode streaming batch of 30000 bytes (starting 3c68746d): "
      "No valid frames found before end of stream";
  const auto found = std::find_if(entries.begin(), entries.end(),
                                  [&](const platform::RecordedLogEntry& entry) { return entry.message == warning; });
  ASSERT_NE(found, entries.end());
  EXPECT_EQ(found->category, "recognition");
  EXPECT_TRUE(session->feeds().empty());
  EXPECT_FALSE(logged("fed 0.00s to streaming matcher"));
}

TEST_F(BatchFeederTest, DecodedAudioIsDroppedWhenNoLongerWanted) {
  // Decoding succeeds, but the predicate answers false, so feedBatch returns false, feeds nothing
  // and logs no "fed" line.
  EXPECT_FALSE(feed(test::encodeToneFixture("mp3", 2.0), "mp3", false));
  EXPECT_TRUE(session->feeds().empty());
  for (const std::string& message : log.recognitionMessages()) {
    EXPECT_EQ(message.find("fed "), std::string::npos) << message;
  }
}

// Each byte becomes two lower-case digits with the leading zero kept (0x0a gives "0a"), and an
// empty input gives an empty list.
TEST(HexPrefix, TwoLowerCaseDigitsPerByte) {
  const std::vector<std::uint8_t> bytes = {0x00, 0xff, 0x0a, 0x49};
  EXPECT_EQ(hexPrefix(bytes), (std::vector<std::string>{"00", "ff", "0a", "49"}));
  EXPECT_TRUE(hexPrefix({}).empty());
}

}  // namespace
}  // namespace tovalune::recognition
