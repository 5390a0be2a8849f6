#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tovalune::ogg_byte_order {

// Little-endian field access; callers have checked that the field lies inside the bytes.
inline std::uint64_t readLittleEndian(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t index = width; index > 0; --index) {
        value = (value << 8) | bytes[offset + index - 1];
    }
    return value;
}

inline void writeLittleEndian(std::span<std::uint8_t> bytes, std::size_t offset, std::size_t width,
                              std::uint64_t value) {
    for (std::size_t index = 0; index < width; ++index) {
        bytes[offset + index] = static_cast<std::uint8_t>(value >> (8 * index));
    }
}

}  // namespace tovalune::ogg_byte_order
