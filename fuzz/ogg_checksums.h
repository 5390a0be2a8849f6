#pragma once

// Random bytes almost never carry a matching Ogg page checksum, so the parsers would
// drop every page the fuzzer makes. Targets may correct the checksum of each page that
// the input frames, which lets the fuzzer reach what comes after the check.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "playback/ogg/ogg_crc.h"
#include "playback/ogg/ogg_page.h"

namespace tovalune::fuzz {

inline std::vector<std::uint8_t> withCorrectedChecksums(std::vector<std::uint8_t> bytes) {
  namespace layout = ogg_layout;
  std::size_t offset = 0;
  while (offset + layout::headerSize <= bytes.size()) {
    const std::span<std::uint8_t> rest = std::span(bytes).subspan(offset);
    if (!layout::startsWithCapturePattern(rest)) {
      ++offset;
      continue;
    }
    const std::size_t segments = rest[layout::segmentCountOffset];
    if (layout::headerSize + segments > rest.size()) break;
    std::size_t length = layout::headerSize + segments;
    for (std::size_t index = 0; index < segments; ++index) length += rest[layout::headerSize + index];
    if (length > rest.size()) break;
    for (std::size_t index = 0; index < 4; ++index) rest[layout::crcOffset + index] = 0;
    const std::uint32_t crc = oggCRC(rest.first(length));
    for (std::size_t index = 0; index < 4; ++index) {
      rest[layout::crcOffset + index] = static_cast<std::uint8_t>(crc >> (8 * index));
    }
    offset += length;
  }
  return bytes;
}

}  // namespace tovalune::fuzz
