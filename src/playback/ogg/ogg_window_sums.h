#pragma once

// Running sums over a window of bytes, so that a page start anywhere in it is judged in
// constant time: the length its segment table claims, and its checksum. A search through
// false page starts, which overlap and each claim up to 64 KB, then costs about as much as
// summing the bytes once, not once per start.
//
// The Ogg checksum is linear (no initial value, no final exclusive-or), so the sum of a
// range follows from the running sums at its two ends, and the zeroed checksum field from
// the sum of the field alone.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tovalune {

class OggWindowSums {
public:
    // Sums the window from its first byte; again whenever its bytes have moved or grown.
    void sum(std::span<const std::uint8_t> window);

    // In both, `window` holds the bytes last summed and a page header lies at `offset`.
    // ogg_layout::completePageLength(window.subspan(offset)).
    std::optional<std::size_t> pageLength(std::span<const std::uint8_t> window, std::size_t offset) const;
    // oggPageCRC(window.subspan(offset, length)).
    std::uint32_t pageCRC(std::span<const std::uint8_t> window, std::size_t offset, std::size_t length) const;

private:
    // The running checksum before the window's byte at `offset`.
    std::uint32_t runningCRCAt(std::span<const std::uint8_t> window, std::size_t offset) const;

    // The running checksum before every fourth byte of the window.
    std::vector<std::uint32_t> runningCRCs_;
    // The running sum of the byte values before every byte, modulo 2^16: a segment table sums
    // to at most 255 · 255.
    std::vector<std::uint16_t> runningByteSums_;
};

}  // namespace tovalune
