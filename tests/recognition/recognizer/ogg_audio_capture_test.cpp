#include "recognition/recognizer/ogg_audio_capture.h"

#include <gtest/gtest.h>

#include <set>

#include "support/ogg_test_streams.h"
#include "recognition/recognizer/recognizer_capture_state.h"

namespace tovalune::recognition {
namespace {

using test::OpusTestStream;
using test::parsePages;

// A batch is a self-contained file: one serial, BOS first, EOS last, sequence from 0.
void expectSelfContainedOggFile(const CaptureBytes& batch, std::size_t audioPages) {
  const std::vector<OggPage> pages = parsePages(batch);
  ASSERT_EQ(pages.size(), 2 + audioPages);
  EXPECT_TRUE(pages.front().isFirstPage());
  EXPECT_TRUE(pages.back().isLastPage());
  std::set<std::uint32_t> serials;
  for (std::size_t index = 0; index < pages.size(); ++index) {
    serials.insert(pages[index].serial());
    EXPECT_EQ(pages[index].sequence(), index);
  }
  EXPECT_EQ(serials.size(), 1u);
}

class OggCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state.applyContentType(ResourceFormat::of("audio/ogg", StreamCaptureResourceKind::continuous),
                           StreamCaptureResourceKind::continuous, 1);
  }

  RecognizerCaptureState state;
  OpusTestStream stream{0x1234};
};

TEST_F(OggCaptureTest, JoinedMidStreamGivesEmptyBatchesUntilHeadersThenWholeFiles) {
  state.beginCapture();
  // Audio pages of a stream whose headers went by before we joined.
  OpusTestStream earlier{0x99};
  earlier.headerPages();
  EXPECT_FALSE(state.ingest(earlier.audioPages(5), 1));
  CaptureBatch batch = state.takeBatch();
  EXPECT_TRUE(batch.bytes.empty());
  EXPECT_EQ(batch.fileExtension, "ogg");

  // A new chained stream starts: its headers make the next batch a complete file.
  EXPECT_FALSE(state.ingest(stream.headerPages(), 1));
  EXPECT_FALSE(state.ingest(stream.audioPages(4), 1));
  batch = state.takeBatch();
  EXPECT_EQ(batch.fileExtension, "opus");
  // Three audio pages in the body, the fourth held back as the end-of-stream page.
  expectSelfContainedOggFile(batch.bytes, 4);

  // The next batch starts again with fresh header pages.
  EXPECT_FALSE(state.ingest(stream.audioPages(3), 1));
  expectSelfContainedOggFile(state.takeBatch().bytes, 3);
}

TEST_F(OggCaptureTest, DamagedPageDiscardsTheBatchAndTheNextBytesOpenAFreshOne) {
  EXPECT_FALSE(state.ingest(stream.headerPages(), 1));
  state.beginCapture();
  EXPECT_FALSE(state.ingest(stream.audioPages(3), 1));
  EXPECT_TRUE(state.oggCapture()->isBatchOpen());

  CaptureBytes damaged = stream.audioPage();
  damaged[damaged.size() - 1] ^= 0xFF;  // breaks the checksum
  const std::optional<std::string> reason = state.ingest(damaged, 1);
  EXPECT_EQ(reason, "Recording stopped because the Ogg stream contained a damaged page");
  EXPECT_FALSE(state.oggCapture()->isBatchOpen());
  EXPECT_TRUE(state.oggCapture()->batch().empty());

  // These pages open the new batch; the pages after them fill it.
  EXPECT_FALSE(state.ingest(stream.audioPages(3), 1));
  EXPECT_TRUE(state.oggCapture()->isBatchOpen());
  EXPECT_FALSE(state.ingest(stream.audioPages(2), 1));
  expectSelfContainedOggFile(state.takeBatch().bytes, 2);
}

TEST_F(OggCaptureTest, OnlyTheBoundConnectionAndOnlyWhileCapturingFillsTheBatch) {
  EXPECT_FALSE(state.ingest(stream.headerPages(), 1));
  EXPECT_FALSE(state.ingest(stream.audioPages(3), 1));
  EXPECT_FALSE(state.oggCapture()->isBatchOpen());
  state.beginCapture();
  EXPECT_TRUE(state.oggCapture()->isBatchOpen());
  OpusTestStream other{0x77};
  EXPECT_FALSE(state.ingest(test::concat({other.headerPages(), other.audioPages(3)}), 2));
  EXPECT_FALSE(state.ingest(stream.audioPages(3), 1));
  expectSelfContainedOggFile(state.takeBatch().bytes, 3);
}

TEST_F(OggCaptureTest, OpeningAWindowRestartsTheBatch) {
  EXPECT_FALSE(state.ingest(stream.headerPages(), 1));
  state.beginCapture();
  EXPECT_FALSE(state.ingest(stream.audioPages(6), 1));
  state.endCapture();
  EXPECT_FALSE(state.ingest(stream.audioPages(6), 1));
  state.beginCapture();  // audio of the closed window stays out of the new one
  EXPECT_FALSE(state.ingest(stream.audioPages(2), 1));
  expectSelfContainedOggFile(state.takeBatch().bytes, 2);
}

TEST(OggAudioCapture, BatchCapAppendsWholePagesOnly) {
  OpusTestStream stream{0x42};
  OggAudioCapture capture;
  capture.adoptConnection(1);
  EXPECT_FALSE(capture.ingest(stream.headerPages(), 1, false, kCaptureLimit));
  capture.openBatch();
  ASSERT_TRUE(capture.isBatchOpen());
  const std::size_t headerBytes = capture.batch().size();

  // Pages of 27 + 1 lacing + 200 body bytes; room for two and a half.
  const std::size_t pageSize = 228;
  const std::size_t limit = headerBytes + pageSize * 5 / 2;
  EXPECT_FALSE(capture.ingest(stream.audioPages(2, 200), 1, true, limit));  // first is held back
  EXPECT_FALSE(capture.ingest(stream.audioPages(3, 200), 1, true, limit));
  EXPECT_EQ(capture.batch().size(), headerBytes + 2 * pageSize);
  // A smaller page that would fit is not appended behind the gap.
  EXPECT_FALSE(capture.ingest(stream.audioPages(2, 10), 1, true, limit));
  EXPECT_EQ(capture.batch().size(), headerBytes + 2 * pageSize);
  EXPECT_NO_FATAL_FAILURE(test::parsePages(capture.batch()));
  // The taken batch is still a valid file.
  const CaptureBytes batch = capture.takeBatch();
  const std::vector<OggPage> pages = parsePages(batch);
  ASSERT_FALSE(pages.empty());
  EXPECT_TRUE(pages.back().isLastPage());
  EXPECT_TRUE(capture.isBatchOpen());
  EXPECT_EQ(capture.batch().size(), headerBytes);
}

}  // namespace
}  // namespace tovalune::recognition
