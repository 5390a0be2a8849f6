/*
 * Computes the Ogg page checksum with slicing-by-4 tables, folding four bytes per step and any
 * leftover bytes one at a time; oggCRC starts from zero, and oggCRCUpdate carries a running value
 * across pieces.
 */
#include "playback/ogg/ogg_crc.h"

#include "playback/ogg/ogg_crc_tables.h"

namespace tovalune {

std::uint32_t oggCRCUpdate(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    const std::uint8_t* data = bytes.data();
    std::size_t remaining = bytes.size();
    while (remaining >= 4) {
        // The first byte lands in the top bits, which matches the most-significant-bit-first
        // order.
        crc ^= (std::uint32_t{data[0]} << 24) | (std::uint32_t{data[1]} << 16) |
               (std::uint32_t{data[2]} << 8) | std::uint32_t{data[3]};
        crc = oggCRCTables[3][crc >> 24] ^ oggCRCTables[2][(crc >> 16) & 0xFF] ^
              oggCRCTables[1][(crc >> 8) & 0xFF] ^ oggCRCTables[0][crc & 0xFF];
        data += 4;
        remaining -= 4;
    }
    for (; remaining > 0; --remaining, ++data) {
        crc = (crc << 8) ^ oggCRCTables[0][(crc >> 24) ^ *data];
    }
    return crc;
}

std::uint32_t oggCRC(std::span<const std::uint8_t> bytes) {
    return oggCRCUpdate(0, bytes);
}

}  // namespace tovalune
