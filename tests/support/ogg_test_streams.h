#pragma once

// Hand-made Ogg pages and codec headers: real page layout and checksums, tiny packets.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "playback/ogg/ogg_bytes.h"
#include "playback/ogg/ogg_page.h"
#include "playback/ogg/ogg_stream_codec.h"

namespace tovalune::test {

// One page holding the given lacing values and body, with a correct checksum.
OggBytes oggPageBytes(std::uint8_t headerType, std::uint64_t granule, std::uint32_t serial, std::uint32_t sequence,
                      std::span<const std::uint8_t> lacing, std::span<const std::uint8_t> body);

// One page holding whole packets (each must be shorter than 255 * 255 bytes in total).
OggBytes oggPageWithPackets(std::uint8_t headerType, std::uint64_t granule, std::uint32_t serial,
                            std::uint32_t sequence, const std::vector<OggBytes>& packets);

OggBytes opusHead(std::uint16_t preSkip, std::uint8_t channels = 2);
OggBytes opusTags(std::string_view vendor = "test");
OggBytes vorbisHeader(std::uint8_t type, std::string_view content = "config");
std::vector<OggBytes> headerPackets(OggStreamCodec codec);

// Pages of one synthetic logical stream: headers, then audio pages of one small packet each.
class SyntheticOggStream {
public:
    SyntheticOggStream(std::uint32_t serial, OggStreamCodec codec, std::vector<OggBytes> headers = {});

    // The header pages: the identification packet on the first page, the rest on one page.
    OggBytes headerPages();
    // An audio page ending a packet at the given granule.
    OggBytes audioPage(std::uint64_t granule, std::uint8_t headerType = 0);
    // An audio page of one packet that goes on into the next page (granule all bits set),
    // followed by the page that ends it at the given granule.
    OggBytes splitAudioPages(std::uint64_t granule);

    std::uint32_t serial() const { return serial_; }

private:
    std::uint32_t serial_;
    std::uint32_t sequence_ = 0;
    std::vector<OggBytes> headers_;
};

// A synthetic Ogg Opus stream that advances 20 ms per audio page.
class OpusTestStream {
public:
    explicit OpusTestStream(std::uint32_t serial) : serial_(serial) {}

    // The beginning-of-stream page with OpusHead, then the OpusTags page.
    OggBytes headerPages();
    // One page holding one audio packet of the given size.
    OggBytes audioPage(std::size_t packetSize = 100);
    // `count` audio pages.
    OggBytes audioPages(int count, std::size_t packetSize = 100);

private:
    std::uint32_t serial_;
    std::uint32_t sequence_ = 0;
    std::uint64_t granule_ = 0;
};

OggBytes concat(std::initializer_list<std::span<const std::uint8_t>> parts);

// Every page of a byte stream, parsed in one go; fails the test on damage.
std::vector<OggPage> parsePages(std::span<const std::uint8_t> bytes);

}  // namespace tovalune::test
