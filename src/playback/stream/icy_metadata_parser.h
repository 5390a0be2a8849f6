#pragma once

// Splits an ICY (SHOUTcast-style) body into audio runs and in-band metadata blocks and
// reports changes of the announced stream title. All state lives across calls, so a
// length byte, a metadata block or an audio run may be split between any two blocks.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "playback/stream/bytes.h"

namespace tovalune::stream {

class IcyMetadataParser {
 public:
  // Absent text: the station now announces no title.
  using TitleCallback = std::function<void(const std::optional<std::string>& title)>;
  // Receives one audio run; false stops processing.
  using Emit = std::function<bool(ByteView audio)>;

  // One length byte counts in 16-byte units, so a block is at most 255 * 16 bytes.
  static constexpr std::size_t maxMetadataBlockBytes = 255 * 16;

  // `metadataInterval` (> 0) is the icy-metaint of the response.
  IcyMetadataParser(std::int64_t metadataInterval, TitleCallback onMetadata);

  // Passes the audio runs of `block` to `emit` and handles the metadata in it. False as
  // soon as `emit` returns false.
  bool process(ByteView block, const Emit& emit);

 private:
  void handleMetadataBlock();

  std::int64_t metadataInterval_;
  TitleCallback onMetadata_;
  std::int64_t audioBytesUntilMetadata_;
  std::optional<std::size_t> metadataBytesRemaining_;
  Bytes metadataBuffer_;
  std::optional<std::string> lastStreamTitle_;
};

// The value of `key='value'` in ICY metadata text (key matched case-insensitively, first
// occurrence). A value runs to the next apostrophe, so StreamTitle='Don't Stop'; gives
// "Don". Without a closing apostrophe the rest of the text is the value (none if empty).
std::optional<std::string> icyMetadataValue(std::string_view key, std::string_view text);

}  // namespace tovalune::stream
