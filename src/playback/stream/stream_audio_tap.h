#pragma once

// Turns one response body into plain audio for the proxy's listeners: removes HTTP
// chunked framing and, when it has a parser, in-band ICY metadata. Confined to the
// connection thread that feeds it.

#include <cstdint>
#include <functional>
#include <optional>

#include "playback/stream/bytes.h"
#include "playback/stream/icy_metadata_parser.h"

namespace tovalune::stream {

class StreamAudioTap {
 public:
  using AudioCallback = std::function<void(ByteView audio, std::int64_t connectionID)>;

  // A chunk-size line is a few hex digits and rare extensions; a longer line (or more
  // bytes without a line end) is malformed, which keeps the wait for a line bounded.
  static constexpr std::size_t maxChunkSizeLineBytes = 1024;

  StreamAudioTap(bool isChunked, std::int64_t connectionID, AudioCallback onAudio,
                 std::optional<IcyMetadataParser> icyMetadataParser = std::nullopt);

  // One block of the response body, in stream order.
  void feed(ByteView data);

  // Set after the last chunk or a malformed chunk-size line: every later byte is ignored.
  bool isFinished() const { return isFinished_; }

 private:
  enum class ChunkState { header, body, trailer };

  void processChunks();
  void deliver(ByteView audio);

  bool isChunked_;
  std::int64_t connectionID_;
  AudioCallback onAudio_;
  std::optional<IcyMetadataParser> icyMetadataParser_;
  Bytes pending_;
  ChunkState chunkState_ = ChunkState::header;
  std::int64_t chunkBytesRemaining_ = 0;
  bool isFinished_ = false;
};

}  // namespace tovalune::stream
