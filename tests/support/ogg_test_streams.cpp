/*
 * Builds Ogg pages byte by byte with correct checksums, along with minimal Opus and Vorbis header
 * packets. oggPageWithPackets turns whole packets into lacing values and passes them to
 * oggPageBytes, which lays out the 27-byte header and stores the checksum. Each stream class keeps
 * its own sequence counter, and every page it makes advances that counter, so pages must be
 * requested in the order they should appear. parsePages runs the real parser over a whole buffer
 * and fails the test if any bytes are left buffered or discarded.
 */
#include "support/ogg_test_streams.h"

#include <gtest/gtest.h>

#include <numeric>

#include "playback/ogg/ogg_page_parser.h"

namespace tovalune::test {
namespace {

// Writes the low `width` bytes of value at offset, least significant first; bytes must already be
// large enough to hold them.
void putLittleEndian(OggBytes& bytes, std::size_t offset, std::size_t width, std::uint64_t value) {
    for (std::size_t index = 0; index < width; ++index) {
        bytes[offset + index] = static_cast<std::uint8_t>(value >> (8 * index));
    }
}

OggBytes bytesOf(std::string_view text) {
    return OggBytes(text.begin(), text.end());
}

}  // namespace

OggBytes oggPageBytes(std::uint8_t headerType, std::uint64_t granule, std::uint32_t serial, std::uint32_t sequence,
                      std::span<const std::uint8_t> lacing, std::span<const std::uint8_t> body) {
    OggBytes page = bytesOf("OggS");
    // Pads to the 27-byte fixed header. Byte 4 (the version) stays 0, and bytes 22 to 25 stay zero
    // until the checksum is stored; the other fields are set below.
    page.resize(27, 0);
    page[5] = headerType;
    putLittleEndian(page, 6, 8, granule);
    putLittleEndian(page, 14, 4, serial);
    putLittleEndian(page, 18, 4, sequence);
    // The count must fit in one byte, so lacing may hold at most 255 values.
    page[26] = static_cast<std::uint8_t>(lacing.size());
    page.insert(page.end(), lacing.begin(), lacing.end());
    page.insert(page.end(), body.begin(), body.end());
    storeOggPageCRC(page);
    return page;
}

OggBytes oggPageWithPackets(std::uint8_t headerType, std::uint64_t granule, std::uint32_t serial,
                            std::uint32_t sequence, const std::vector<OggBytes>& packets) {
    OggBytes lacing;
    OggBytes body;
    for (const OggBytes& packet : packets) {
        // Each packet gets one 255 for every full 255 bytes, then the remainder. A 40-byte packet
        // gives {40}; a 510-byte packet gives {255, 255, 0}. The final value below 255 marks where
        // the packet ends.
        lacing.insert(lacing.end(), packet.size() / 255, 255);
        lacing.push_back(static_cast<std::uint8_t>(packet.size() % 255));
        body.insert(body.end(), packet.begin(), packet.end());
    }
    // This check only marks the test as failed; the page is still built.
    EXPECT_LE(lacing.size(), 255u);
    return oggPageBytes(headerType, granule, serial, sequence, lacing, body);
}

OggBytes opusHead(std::uint16_t preSkip, std::uint8_t channels) {
    OggBytes head = bytesOf("OpusHead");
    head.resize(19, 0);
    // Byte 8 is the version, byte 9 the channel count, bytes 10 and 11 the pre-skip, and bytes 12
    // to 15 the input sample rate; bytes 16 to 18 stay zero.
    head[8] = 1;
    head[9] = channels;
    putLittleEndian(head, 10, 2, preSkip);
    putLittleEndian(head, 12, 4, 48000);
    return head;
}

OggBytes opusTags(std::string_view vendor) {
    OggBytes tags = bytesOf("OpusTags");
    tags.resize(12, 0);
    // The vendor string carries a length prefix, and the four zero bytes appended after it give a
    // comment count of zero.
    putLittleEndian(tags, 8, 4, vendor.size());
    tags.insert(tags.end(), vendor.begin(), vendor.end());
    tags.resize(tags.size() + 4, 0);
    return tags;
}

OggBytes vorbisHeader(std::uint8_t type, std::string_view content) {
    // The packet-type byte comes first, then the six-byte signature, then arbitrary content.
    OggBytes header{type};
    const OggBytes magic = bytesOf("vorbis");
    header.insert(header.end(), magic.begin(), magic.end());
    header.insert(header.end(), content.begin(), content.end());
    return header;
}

std::vector<OggBytes> headerPackets(OggStreamCodec codec) {
    if (codec == OggStreamCodec::opus) {
        return {opusHead(312), opusTags()};
    }
    return {vorbisHeader(1, "identification"), vorbisHeader(3, "comment"), vorbisHeader(5, "setup")};
}

SyntheticOggStream::SyntheticOggStream(std::uint32_t serial, OggStreamCodec codec, std::vector<OggBytes> headers)
    : serial_(serial), headers_(headers.empty() ? headerPackets(codec) : std::move(headers)) {}

OggBytes SyntheticOggStream::headerPages() {
    // On a fresh stream these are sequence numbers 0 and 1. Only the first page carries the
    // beginning-of-stream flag.
    const OggBytes first = oggPageWithPackets(ogg_layout::firstPageFlag, 0, serial_, sequence_++, {headers_[0]});
    const std::vector<OggBytes> rest(headers_.begin() + 1, headers_.end());
    const OggBytes second = oggPageWithPackets(0, 0, serial_, sequence_++, rest);
    return concat({first, second});
}

OggBytes SyntheticOggStream::audioPage(std::uint64_t granule, std::uint8_t headerType) {
    // Every byte of the packet repeats the granule's low byte, so pages at different granules have
    // different bodies.
    const OggBytes packet(40, static_cast<std::uint8_t>(granule));
    return oggPageWithPackets(headerType, granule, serial_, sequence_++, {packet});
}

OggBytes SyntheticOggStream::splitAudioPages(std::uint64_t granule) {
    const OggBytes head(255, 0xAB);
    // A single lacing value of 255 means the packet continues onto the next page, so this page has
    // no granule. The next page sets the continuation flag, and its lacing value of 10 ends the
    // packet at 265 bytes.
    const OggBytes start = oggPageBytes(0, ogg_layout::noGranule, serial_, sequence_++, OggBytes{255}, head);
    const OggBytes tail(10, 0xCD);
    const OggBytes end =
        oggPageBytes(ogg_layout::continuedPacketFlag, granule, serial_, sequence_++, OggBytes{10}, tail);
    return concat({start, end});
}

OggBytes OpusTestStream::headerPages() {
    const OggBytes head = oggPageWithPackets(ogg_layout::firstPageFlag, 0, serial_, sequence_++, {opusHead(312)});
    return concat({head, oggPageWithPackets(0, 0, serial_, sequence_++, {opusTags()})});
}

OggBytes OpusTestStream::audioPage(std::size_t packetSize) {
    constexpr std::uint64_t frameSamples = 960;  // 20 ms at 48 kHz
    // The granule advances before the page is built, so the first audio page ends at 960 and the
    // third at 2880.
    granule_ += frameSamples;
    // packetSize must be at least 1 for the TOC byte to be written.
    OggBytes packet(packetSize, 0);
    packet[0] = 0xFC;  // a plausible Opus TOC byte; nothing here decodes audio
    return oggPageWithPackets(0, granule_, serial_, sequence_++, {packet});
}

OggBytes OpusTestStream::audioPages(int count, std::size_t packetSize) {
    OggBytes bytes;
    for (int index = 0; index < count; ++index) {
        const OggBytes next = audioPage(packetSize);
        bytes.insert(bytes.end(), next.begin(), next.end());
    }
    return bytes;
}

OggBytes concat(std::initializer_list<std::span<const std::uint8_t>> parts) {
    OggBytes result;
    for (const auto part : parts) {
        result.insert(result.end(), part.begin(), part.end());
    }
    return result;
}

std::vector<OggPage> parsePages(std::span<const std::uint8_t> bytes) {
    OggPageParser parser;
    OggParseResult result = parser.append(bytes);
    // These checks are non-fatal: damaged or leftover bytes fail the test, but the pages parsed so
    // far are still returned.
    EXPECT_FALSE(result.discardedDamagedBytes);
    EXPECT_TRUE(parser.bufferedBytes().empty());
    return std::move(result.pages);
}

}  // namespace tovalune::test
