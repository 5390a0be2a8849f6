#pragma once

// The captured audio of an Ogg Opus or Ogg Vorbis stream. Its own remuxer follows the
// bound connection's stream at all times; while a batch is open the remuxer writes a
// self-contained Ogg file into it (header pages first, end-of-stream page at the cut), so
// every batch can be decoded on its own even though the station was joined mid-stream.
// Not thread-safe: the owner locks.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "playback/ogg/ogg_broadcast_remuxer.h"
#include "playback/ogg/ogg_stream_codec.h"
#include "recognition/recognizer/capture_limit.h"

namespace tovalune::recognition {

class OggAudioCapture {
 public:
  // Binds the capture to a newer connection and restarts the remuxer's input for it; an
  // older or repeated connection number changes nothing.
  void adoptConnection(std::int64_t connectionID);

  // Follows the bound connection's bytes; other connections are ignored. While
  // `capturing`, opens a batch when possible and appends the remuxer's pages to it, whole
  // pages only, up to `limit`. A remuxing failure discards the open batch and returns the
  // remuxer's reason.
  std::optional<std::string> ingest(CaptureByteView bytes, std::int64_t connectionID, bool capturing,
                                    std::size_t limit);

  // Opens a batch with fresh header pages once the stream's codec headers are complete.
  void openBatch();
  // Drops the open batch and opens a fresh one, so nothing captured before goes into it.
  void restartBatch();

  // The open batch closed with its end-of-stream page (empty when no batch was open or no
  // audio page was complete); a new batch is opened at once.
  CaptureBytes takeBatch();

  // The codec of the followed stream once its header packets are complete.
  std::optional<OggStreamCodec> completeCodec() const;

  std::int64_t connectionID() const { return connectionID_; }
  bool isBatchOpen() const { return isBatchOpen_; }
  const CaptureBytes& batch() const { return batch_; }

 private:
  void discardBatch();
  void appendWholePages(CaptureByteView pages, std::size_t limit);

  OggBroadcastRemuxer remuxer_;
  std::int64_t connectionID_ = 0;
  CaptureBytes batch_;
  bool isBatchOpen_ = false;
  // A page did not fit under the limit: later pages are dropped too, so the batch stays
  // a gapless run of pages until it is taken.
  bool isBatchFull_ = false;
};

}  // namespace tovalune::recognition
