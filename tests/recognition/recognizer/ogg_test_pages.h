#pragma once

// A small synthetic Ogg Opus stream for the recogniser's capture tests: real page layout
// and checksums, tiny packets.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "playback/ogg/ogg_page.h"

namespace tovalune::test {

using Bytes = std::vector<std::uint8_t>;

class OpusTestStream {
 public:
  explicit OpusTestStream(std::uint32_t serial) : serial_(serial) {}

  // The beginning-of-stream page with OpusHead, then the OpusTags page.
  Bytes headerPages();
  // One page holding one audio packet of the given size; 20 ms further on.
  Bytes audioPage(std::size_t packetSize = 100);
  // `count` audio pages.
  Bytes audioPages(int count, std::size_t packetSize = 100);

 private:
  Bytes page(std::uint8_t headerType, std::uint64_t granule, const Bytes& packet);

  std::uint32_t serial_;
  std::uint32_t sequence_ = 0;
  std::uint64_t granule_ = 0;
};

Bytes concat(std::initializer_list<std::span<const std::uint8_t>> parts);

// The pages of a byte run; fails the test when a byte is not part of a valid page.
std::vector<OggPage> pagesOf(std::span<const std::uint8_t> bytes);

}  // namespace tovalune::test
