#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "playback/ogg/ogg_bytes.h"

namespace tovalune {

// The page layout (RFC 3533); multi-byte fields are little-endian.
namespace ogg_layout {
inline constexpr std::array<std::uint8_t, 4> capturePattern{'O', 'g', 'g', 'S'};
inline constexpr std::size_t versionOffset = 4;
inline constexpr std::size_t headerTypeOffset = 5;
inline constexpr std::size_t granuleOffset = 6;
inline constexpr std::size_t serialOffset = 14;
inline constexpr std::size_t sequenceOffset = 18;
inline constexpr std::size_t crcOffset = 22;
inline constexpr std::size_t segmentCountOffset = 26;
inline constexpr std::size_t headerSize = 27;
inline constexpr std::size_t captureSize = capturePattern.size();
inline constexpr std::size_t maxSegments = 255;
inline constexpr std::uint8_t maxLacingValue = 255;
// Header, a full segment table and 255 full segments.
inline constexpr std::size_t maxPageSize = headerSize + maxSegments + maxSegments * maxLacingValue;

inline constexpr std::uint8_t continuedPacketFlag = 0x01;
inline constexpr std::uint8_t firstPageFlag = 0x02;
inline constexpr std::uint8_t lastPageFlag = 0x04;
// A granule position with all bits set: no packet ends on the page.
inline constexpr std::uint64_t noGranule = ~std::uint64_t{0};

// True when the bytes begin with the capture pattern "OggS".
bool startsWithCapturePattern(std::span<const std::uint8_t> bytes);
// The length of the page at the front of the bytes, from its header and segment table;
// none while the bytes do not reach its end. The capture pattern is not checked.
std::optional<std::size_t> completePageLength(std::span<const std::uint8_t> bytes);
}  // namespace ogg_layout

enum class OggCrcCheck { validate, skip };

// Exactly one Ogg page, checked on construction.
class OggPage {
public:
    // None unless the bytes are exactly one version-0 page whose length matches its segment
    // table (and whose checksum matches when asked).
    static std::optional<OggPage> fromBytes(std::span<const std::uint8_t> bytes, OggCrcCheck check);

    const OggBytes& data() const { return data_; }
    std::uint8_t headerType() const { return headerType_; }
    std::uint64_t granulePosition() const { return granulePosition_; }
    std::uint32_t serial() const { return serial_; }
    std::uint32_t sequence() const { return sequence_; }
    std::span<const std::uint8_t> lacingValues() const;
    std::span<const std::uint8_t> body() const;

    bool isContinued() const { return (headerType_ & ogg_layout::continuedPacketFlag) != 0; }
    bool isFirstPage() const { return (headerType_ & ogg_layout::firstPageFlag) != 0; }
    bool isLastPage() const { return (headerType_ & ogg_layout::lastPageFlag) != 0; }

private:
    explicit OggPage(OggBytes data);

    OggBytes data_;
    std::uint8_t headerType_ = 0;
    std::uint64_t granulePosition_ = 0;
    std::uint32_t serial_ = 0;
    std::uint32_t sequence_ = 0;
    std::size_t segmentCount_ = 0;
};

// Checksum of a whole page taken as if its CRC field were zero.
std::uint32_t oggPageCRC(std::span<const std::uint8_t> page);

// Zeroes the CRC field of a complete page buffer, computes the checksum and stores it.
void storeOggPageCRC(OggBytes& page);

}  // namespace tovalune
