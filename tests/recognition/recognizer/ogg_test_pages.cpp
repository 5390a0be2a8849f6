/*
 * Builds a tiny Ogg Opus stream by hand for capture tests: each page gets the standard header
 * fields, a lacing table and a checksum from storeOggPageCRC. An OpusTestStream holds its serial,
 * the next page sequence number and the running granule position. Pages from one object are
 * therefore numbered consecutively in the order they are requested, whether header or audio, and
 * audio pages advance by one 20 ms frame each. pagesOf parses bytes back and fails the test on any
 * damaged or leftover byte.
 */
#include "recognition/recognizer/ogg_test_pages.h"

#include <gtest/gtest.h>

#include <string_view>

#include "playback/ogg/ogg_page_parser.h"

namespace tovalune::test {
namespace {

// Samples per 20 ms Opus frame at 48 kHz.
constexpr std::uint64_t kFrameSamples = 960;

// Writes the low `width` bytes of `value`, least significant first, into bytes that must already
// cover offset + width.
void putLittleEndian(Bytes& bytes, std::size_t offset, std::size_t width, std::uint64_t value) {
  for (std::size_t index = 0; index < width; ++index) {
    bytes[offset + index] = static_cast<std::uint8_t>(value >> (8 * index));
  }
}

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace

// The header is zero-filled to its fixed size before the fields are set; sequence_ is
// post-incremented, so each call takes the next number.
Bytes OpusTestStream::page(std::uint8_t headerType, std::uint64_t granule, const Bytes& packet) {
  Bytes bytes = bytesOf("OggS");
  bytes.resize(ogg_layout::headerSize, 0);
  bytes[ogg_layout::headerTypeOffset] = headerType;
  putLittleEndian(bytes, ogg_layout::granuleOffset, 8, granule);
  putLittleEndian(bytes, ogg_layout::serialOffset, 4, serial_);
  putLittleEndian(bytes, ogg_layout::sequenceOffset, 4, sequence_++);
  // One 255 entry per full 255-byte run, then the remainder. A 200-byte packet gives [200]; a
  // 255-byte packet gives [255, 0], the zero ending the packet.
  Bytes lacing(packet.size() / 255, 255);
  lacing.push_back(static_cast<std::uint8_t>(packet.size() % 255));
  // The count is stored in a single header byte, so a lacing table longer than the limit would not
  // be representable.
  EXPECT_LE(lacing.size(), ogg_layout::maxSegments);
  bytes[ogg_layout::segmentCountOffset] = static_cast<std::uint8_t>(lacing.size());
  bytes.insert(bytes.end(), lacing.begin(), lacing.end());
  bytes.insert(bytes.end(), packet.begin(), packet.end());
  // The checksum covers the whole page, so it is written only after every other byte is in place.
  storeOggPageCRC(bytes);
  return bytes;
}

// OpusHead is 19 bytes here: version 1, two channels, a 16-bit field at offset 10 and a 48,000 Hz
// rate at offset 12. OpusTags holds a length-prefixed vendor string and a zero comment count; only
// the first page carries the beginning-of-stream flag.
Bytes OpusTestStream::headerPages() {
  Bytes head = bytesOf("OpusHead");
  head.resize(19, 0);
  head[8] = 1;  // version
  head[9] = 2;  // channels
  putLittleEndian(head, 10, 2, 312);
  putLittleEndian(head, 12, 4, 48'000);
  Bytes tags = bytesOf("OpusTags");
  const Bytes vendor = bytesOf("test");
  tags.resize(tags.size() + 4, 0);
  putLittleEndian(tags, 8, 4, vendor.size());
  tags.insert(tags.end(), vendor.begin(), vendor.end());
  tags.resize(tags.size() + 4, 0);
  return concat({page(ogg_layout::firstPageFlag, 0, head), page(0, 0, tags)});
}

Bytes OpusTestStream::audioPage(std::size_t packetSize) {
  // The granule advances before the page is built, so the first audio page carries 960 and each
  // later one 960 more.
  granule_ += kFrameSamples;
  Bytes packet(packetSize, 0);
  // packetSize must be at least one for this write.
  packet[0] = 0xFC;  // a plausible Opus TOC byte; the remuxer never decodes audio
  return page(0, granule_, packet);
}

Bytes OpusTestStream::audioPages(int count, std::size_t packetSize) {
  Bytes bytes;
  for (int index = 0; index < count; ++index) {
    const Bytes next = audioPage(packetSize);
    bytes.insert(bytes.end(), next.begin(), next.end());
  }
  return bytes;
}

Bytes concat(std::initializer_list<std::span<const std::uint8_t>> parts) {
  Bytes bytes;
  for (const auto part : parts) {
    bytes.insert(bytes.end(), part.begin(), part.end());
  }
  return bytes;
}

// A single append must return every page, with nothing discarded as damaged and nothing left
// buffered.
std::vector<OggPage> pagesOf(std::span<const std::uint8_t> bytes) {
  OggPageParser parser;
  OggParseResult result = parser.append(bytes);
  EXPECT_FALSE(result.discardedDamagedBytes);
  EXPECT_TRUE(parser.bufferedBytes().empty());
  return std::move(result.pages);
}

}  // namespace tovalune::test
