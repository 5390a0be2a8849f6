/*
 * Tests the capture state that gathers the proxy's stream bytes into batches for recognition. Each
 * connection first reports a content type and resource kind, then its bytes are ingested: a
 * continuous stream fills one buffer that follows the newest connection, while HLS keeps
 * initialization data and per-connection media segments. beginCapture opens a window, takeBatch
 * empties it into bytes plus a file extension, endCapture and stopCapture close it, and stop also
 * clears the segment bookkeeping. Buffers are capped at kCaptureLimit.
 */
#include "recognition/recognizer/recognizer_capture_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tovalune::recognition {
namespace {

using Kind = StreamCaptureResourceKind;

// One byte value per connection lets a batch's contents show which connection each byte came from.
CaptureBytes filled(std::size_t count, std::uint8_t value) { return CaptureBytes(count, value); }

class RecognizerCaptureStateTest : public ::testing::Test {
 protected:
  // Returns applyContentType's result, which the tests expect to be true only when an unusable
  // type is reported before any usable one.
  bool report(const char* contentType, Kind kind, std::int64_t connection) {
    return state.applyContentType(ResourceFormat::of(contentType, kind), kind, connection);
  }
  void ingest(const CaptureBytes& bytes, std::int64_t connection) {
    // No ingest in these tests is expected to return a value.
    EXPECT_FALSE(state.ingest(bytes, connection).has_value());
  }

  RecognizerCaptureState state;
};

// A whole run is taken while the buffer is below the limit: limit minus 1 plus 4,096 gives
// 8,004,095, limit plus 4,095, so the limit is 8,000,000; the next run of 10 is refused entirely
// because the buffer is already over it.
TEST_F(RecognizerCaptureStateTest, ContinuousBufferTakesWholeRunsWhileBelowTheLimit) {
  report("audio/mpeg", Kind::continuous, 1);
  state.beginCapture();
  ingest(filled(kCaptureLimit - 1, 1), 1);
  ingest(filled(4'096, 2), 1);
  EXPECT_EQ(state.captureBuffer().size(), 8'004'095u);
  ingest(filled(10, 3), 1);
  EXPECT_EQ(state.captureBuffer().size(), 8'004'095u);

  const CaptureBatch batch = state.takeBatch();
  EXPECT_EQ(batch.bytes.size(), 8'004'095u);
  EXPECT_EQ(batch.fileExtension, "mp3");
  EXPECT_TRUE(state.captureBuffer().empty());
}

// HLS buffers are cut to end exactly at the limit: initialization data of limit minus 10 takes
// only 10 of the next 100 bytes and nothing more; in the media, connection 3 likewise gets only 10
// bytes after connection 2's limit minus 10.
TEST_F(RecognizerCaptureStateTest, HlsBuffersStopExactlyAtTheLimit) {
  report("audio/mp4", Kind::hlsInitialization, 1);
  report("audio/mp4", Kind::hlsMedia, 2);
  report("audio/mp4", Kind::hlsMedia, 3);
  state.beginCapture();
  ingest(filled(kCaptureLimit - 10, 1), 1);
  ingest(filled(100, 1), 1);
  ingest(filled(100, 1), 1);
  EXPECT_EQ(state.segmentedCapture().initializationData().size(), kCaptureLimit);

  ingest(filled(kCaptureLimit - 10, 2), 2);
  ingest(filled(100, 3), 3);
  ingest(filled(100, 3), 3);
  EXPECT_EQ(state.segmentedCapture().mediaByteCount(), kCaptureLimit);
  EXPECT_EQ(state.segmentedCapture().mediaBuffers().at(3).size(), 10u);
}

// A new continuous connection replaces the buffer, so both the earlier and the late bytes of
// connection 1 are lost.
TEST_F(RecognizerCaptureStateTest, ContinuousReconnectKeepsOnlyTheNewestConnection) {
  report("audio/aac", Kind::continuous, 1);
  state.beginCapture();
  ingest(filled(500, 1), 1);
  report("audio/aac", Kind::continuous, 2);
  ingest(filled(300, 2), 2);
  ingest(filled(200, 1), 1);  // late bytes of the old connection
  EXPECT_EQ(state.activeConnectionID(), 2);
  EXPECT_EQ(state.takeBatch().bytes, filled(300, 2));
}

// Outside a window continuous bytes are discarded, yet the active and highest connection IDs still
// follow every ingested connection, even one never reported; endCapture drops bytes not yet taken.
TEST_F(RecognizerCaptureStateTest, IdleKeepsNoContinuousBytesButFollowsConnections) {
  report("audio/mpeg", Kind::continuous, 1);
  ingest(filled(500, 1), 1);
  ingest(filled(500, 3), 3);
  EXPECT_TRUE(state.captureBuffer().empty());
  EXPECT_EQ(state.activeConnectionID(), 3);
  EXPECT_EQ(state.highestConnectionIDSeen(), 3);

  state.beginCapture();
  ingest(filled(7, 3), 3);
  state.endCapture();
  EXPECT_TRUE(state.captureBuffer().empty());
  EXPECT_FALSE(state.isCapturing());
}

// Opening a window or taking a batch moves the minimum segment connection to one past the highest
// connection that delivered bytes, dropping older table entries, so a segment still downloading at
// the cut is left out. Batches order segments by connection ID, not arrival.
TEST_F(RecognizerCaptureStateTest, HlsWindowHoldsOnlySegmentsThatStartedAfterTheCut) {
  report("video/mp2t", Kind::hlsMedia, 4);
  ingest(filled(10, 4), 4);  // idle: not kept
  report("video/mp2t", Kind::hlsMedia, 5);
  ingest(filled(10, 5), 5);
  state.beginCapture();  // 5 had delivered bytes: segments from 6 on count
  EXPECT_EQ(state.minimumSegmentConnectionID(), 6);
  EXPECT_FALSE(state.captureResourceKinds().contains(4));
  EXPECT_FALSE(state.captureResourceKinds().contains(5));
  ingest(filled(10, 5), 5);  // still downloading at the cut: dropped

  report("video/mp2t", Kind::hlsMedia, 7);
  report("video/mp2t", Kind::hlsMedia, 6);
  ingest(filled(3, 7), 7);
  ingest(filled(2, 6), 6);
  ingest(filled(3, 7), 7);

  // MPEG-TS segments stand alone: no initialization data, ascending connection order.
  const CaptureBatch first = state.takeBatch();
  // The extension follows the video/mp2t type.
  EXPECT_EQ(first.fileExtension, "ts");
  EXPECT_EQ(first.bytes, (CaptureBytes{6, 6, 7, 7, 7, 7, 7, 7}));

  // 7 was still downloading at this cut: its later bytes are dropped.
  EXPECT_EQ(state.minimumSegmentConnectionID(), 8);
  ingest(filled(3, 7), 7);
  report("video/mp2t", Kind::hlsMedia, 8);
  ingest(filled(1, 8), 8);
  EXPECT_EQ(state.takeBatch().bytes, (CaptureBytes{8}));
}

// Fragmented MP4 batches start with the initialization segment, which is kept while idle and
// survives each takeBatch; media segments follow by connection ID, 3 before 4.
TEST_F(RecognizerCaptureStateTest, FragmentedMp4BatchesCarryTheInitializationSegmentFirst) {
  report("audio/mp4", Kind::hlsInitialization, 2);
  ingest(filled(4, 0xAA), 2);  // kept while idle
  state.beginCapture();
  report("audio/mp4", Kind::hlsMedia, 4);
  report("audio/mp4", Kind::hlsMedia, 3);
  ingest(filled(1, 4), 4);
  ingest(filled(1, 3), 3);

  EXPECT_EQ(state.takeBatch().bytes, (CaptureBytes{0xAA, 0xAA, 0xAA, 0xAA, 3, 4}));
  // The initialization data stays for later batches.
  report("audio/mp4", Kind::hlsMedia, 5);
  ingest(filled(1, 5), 5);
  EXPECT_EQ(state.takeBatch().bytes, (CaptureBytes{0xAA, 0xAA, 0xAA, 0xAA, 5}));
}

// The initialization segment of the highest connection wins, so a late one from an older
// connection is ignored; a newer one replaces it and prunes older table entries.
TEST_F(RecognizerCaptureStateTest, LateOlderInitializationSegmentLeavesTheNewerInPlace) {
  report("audio/mp4", Kind::hlsInitialization, 5);
  ingest(filled(2, 5), 5);
  report("audio/mp4", Kind::hlsInitialization, 3);
  ingest(filled(2, 3), 3);
  EXPECT_EQ(state.segmentedCapture().initializationConnectionID(), 5);
  EXPECT_EQ(state.segmentedCapture().initializationData(), filled(2, 5));

  // A newer one replaces it and prunes the older entries of the table.
  report("audio/mp4", Kind::hlsInitialization, 9);
  ingest(filled(1, 9), 9);
  EXPECT_EQ(state.segmentedCapture().initializationData(), filled(1, 9));
  EXPECT_FALSE(state.captureResourceKinds().contains(5));
  EXPECT_TRUE(state.captureResourceKinds().contains(9));
  // Opening a window keeps the initialization entry.
  state.beginCapture();
  EXPECT_TRUE(state.captureResourceKinds().contains(9));
}

// Once the stream is known as HLS, bytes from a connection with no reported type are kept nowhere,
// but the connection still raises the highest ID seen.
TEST_F(RecognizerCaptureStateTest, OnceHlsBytesOfUnknownConnectionsAreDropped) {
  report("audio/aac", Kind::hlsMedia, 2);
  state.beginCapture();
  ingest(filled(10, 7), 7);
  EXPECT_TRUE(state.captureBuffer().empty());
  EXPECT_EQ(state.segmentedCapture().mediaByteCount(), 0u);
  EXPECT_EQ(state.highestConnectionIDSeen(), 7);
}

// An unusable first type marks the content type known but gives no extension; later reports return
// false, an unusable one leaves the extension alone and a usable one replaces it.
TEST_F(RecognizerCaptureStateTest, FirstUsableFormatStaysAndOnlyAnEarlyUnusableOneWarns) {
  EXPECT_TRUE(report("application/vnd.apple.mpegurl", Kind::continuous, 1));
  EXPECT_TRUE(state.isContentTypeKnown());
  EXPECT_FALSE(state.fileExtension().has_value());
  EXPECT_FALSE(report("audio/mpeg", Kind::continuous, 2));
  EXPECT_FALSE(report("text/plain", Kind::continuous, 3));
  EXPECT_EQ(state.fileExtension(), "mp3");
  EXPECT_FALSE(report("audio/aac", Kind::continuous, 4));
  EXPECT_EQ(state.fileExtension(), "aac");
}

// Ogg capture follows the highest connection ID, ignoring a lower one reported later; an
// undecodable continuous type leaves it running, while a decodable one ends it and sets its own
// extension.
TEST_F(RecognizerCaptureStateTest, OggStreamIsFollowedByItsNewestConnection) {
  report("application/ogg", Kind::continuous, 2);
  ASSERT_TRUE(state.oggCapture().has_value());
  EXPECT_EQ(state.fileExtension(), "ogg");
  EXPECT_EQ(state.oggCapture()->connectionID(), 2);
  report("audio/ogg", Kind::continuous, 1);
  EXPECT_EQ(state.oggCapture()->connectionID(), 2);
  report("audio/ogg", Kind::continuous, 3);
  EXPECT_EQ(state.oggCapture()->connectionID(), 3);

  // An undecodable continuous type leaves Ogg capture alone; a decodable one ends it.
  report("text/html", Kind::continuous, 4);
  EXPECT_TRUE(state.oggCapture().has_value());
  report("audio/mpeg", Kind::continuous, 5);
  EXPECT_FALSE(state.oggCapture().has_value());
  EXPECT_EQ(state.fileExtension(), "mp3");
}

// Stopping clears the window, the resource table, the initialization data with its connection ID
// and all media bytes, but keeps the file extension of the known format.
TEST_F(RecognizerCaptureStateTest, StopDropsCaptureAndBookkeeping) {
  report("audio/mp4", Kind::hlsInitialization, 1);
  report("audio/mp4", Kind::hlsMedia, 2);
  ingest(filled(3, 1), 1);
  state.beginCapture();
  report("audio/mp4", Kind::hlsMedia, 3);
  ingest(filled(3, 3), 3);
  state.stopCapture();
  EXPECT_FALSE(state.isCapturing());
  EXPECT_TRUE(state.captureResourceKinds().empty());
  EXPECT_TRUE(state.segmentedCapture().initializationData().empty());
  EXPECT_EQ(state.segmentedCapture().initializationConnectionID(), 0);
  EXPECT_EQ(state.segmentedCapture().mediaByteCount(), 0u);
  EXPECT_EQ(state.fileExtension(), "mp4");
}

}  // namespace
}  // namespace tovalune::recognition
