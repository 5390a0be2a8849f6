/*
 * Checks and reads single Ogg pages. completePageLength sizes a page from its header and segment
 * table. fromBytes accepts only bytes that are exactly one such page, checksum-checked when asked,
 * and copies them into an OggPage whose constructor caches the header fields. oggPageCRC and
 * storeOggPageCRC count the CRC field as zero, so a page can be verified in place or resealed
 * after a rewrite.
 */
#include "playback/ogg/ogg_page.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <utility>

#include "playback/ogg/ogg_byte_order.h"
#include "playback/ogg/ogg_crc.h"

namespace tovalune {
namespace {

constexpr std::size_t crcSize = 4;
// Summed in place of the stored CRC field, so a received page is checked without copying it.
constexpr std::array<std::uint8_t, crcSize> zeroCrc{};

}  // namespace

bool ogg_layout::startsWithCapturePattern(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= captureSize && std::equal(capturePattern.begin(), capturePattern.end(), bytes.begin());
}

std::optional<std::size_t> ogg_layout::completePageLength(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < headerSize) {
        return std::nullopt;
    }
    const std::size_t segmentCount = bytes[segmentCountOffset];
    if (bytes.size() < headerSize + segmentCount) {
        return std::nullopt;
    }
    // At most 255 lacing values of at most 255: the sum cannot overflow.
    const auto lacing = bytes.subspan(headerSize, segmentCount);
    // Example: a 3-segment page with lacing 255, 255, 10 is 27 + 3 + 520 = 550 bytes long.
    const std::size_t length = headerSize + segmentCount + std::accumulate(lacing.begin(), lacing.end(), std::size_t{0});
    if (bytes.size() < length) {
        return std::nullopt;
    }
    return length;
}

std::uint32_t oggPageCRC(std::span<const std::uint8_t> page) {
    std::uint32_t crc = oggCRCUpdate(0, page.first(ogg_layout::crcOffset));
    // Summing the zeros and then the rest of the page gives the same value as summing a copy whose
    // field was cleared.
    crc = oggCRCUpdate(crc, zeroCrc);
    return oggCRCUpdate(crc, page.subspan(ogg_layout::crcOffset + crcSize));
}

void storeOggPageCRC(OggBytes& page) {
    std::span<std::uint8_t> bytes(page);
    // Zeroing first makes oggCRC over the whole buffer equal oggPageCRC; otherwise a stale
    // checksum from a rewritten page would be summed in.
    ogg_byte_order::writeLittleEndian(bytes, ogg_layout::crcOffset, crcSize, 0);
    ogg_byte_order::writeLittleEndian(bytes, ogg_layout::crcOffset, crcSize, oggCRC(bytes));
}

std::optional<OggPage> OggPage::fromBytes(std::span<const std::uint8_t> bytes, OggCrcCheck check) {
    using namespace ogg_layout;
    // The computed length must equal the byte count exactly, so both trailing bytes and a short
    // page are rejected.
    if (!startsWithCapturePattern(bytes) || bytes.size() <= versionOffset || bytes[versionOffset] != 0 ||
        completePageLength(bytes) != bytes.size()) {
        return std::nullopt;
    }
    if (check == OggCrcCheck::validate &&
        ogg_byte_order::readLittleEndian(bytes, crcOffset, crcSize) != oggPageCRC(bytes)) {
        return std::nullopt;
    }
    return OggPage(OggBytes(bytes.begin(), bytes.end()));
}

// Reads the header without bounds checks; only fromBytes calls it, after the layout has been
// checked.
OggPage::OggPage(OggBytes data) : data_(std::move(data)) {
    using namespace ogg_layout;
    const std::span<const std::uint8_t> bytes(data_);
    headerType_ = bytes[headerTypeOffset];
    granulePosition_ = ogg_byte_order::readLittleEndian(bytes, granuleOffset, 8);
    serial_ = static_cast<std::uint32_t>(ogg_byte_order::readLittleEndian(bytes, serialOffset, 4));
    sequence_ = static_cast<std::uint32_t>(ogg_byte_order::readLittleEndian(bytes, sequenceOffset, 4));
    segmentCount_ = bytes[segmentCountOffset];
}

std::span<const std::uint8_t> OggPage::lacingValues() const {
    return std::span<const std::uint8_t>(data_).subspan(ogg_layout::headerSize, segmentCount_);
}

std::span<const std::uint8_t> OggPage::body() const {
    return std::span<const std::uint8_t>(data_).subspan(ogg_layout::headerSize + segmentCount_);
}

}  // namespace tovalune
