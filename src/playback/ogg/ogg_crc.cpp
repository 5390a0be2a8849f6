#include "playback/ogg/ogg_crc.h"

#include <array>

namespace tovalune {
namespace {

constexpr std::uint32_t polynomial = 0x04C11DB7;

// Slicing-by-4 tables: tables[0] is the classic byte table, tables[k] advances a byte
// k further, so four input bytes are folded in with four look-ups.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 4>;

constexpr CrcTables makeTables() {
    CrcTables tables{};
    for (std::uint32_t index = 0; index < 256; ++index) {
        std::uint32_t value = index << 24;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 0x80000000u) ? (value << 1) ^ polynomial : value << 1;
        }
        tables[0][index] = value;
    }
    for (std::size_t slice = 1; slice < tables.size(); ++slice) {
        for (std::uint32_t index = 0; index < 256; ++index) {
            const std::uint32_t previous = tables[slice - 1][index];
            tables[slice][index] = (previous << 8) ^ tables[0][previous >> 24];
        }
    }
    return tables;
}

constexpr CrcTables crcTables = makeTables();

}  // namespace

std::uint32_t oggCRCUpdate(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    const std::uint8_t* data = bytes.data();
    std::size_t remaining = bytes.size();
    while (remaining >= 4) {
        crc ^= (std::uint32_t{data[0]} << 24) | (std::uint32_t{data[1]} << 16) |
               (std::uint32_t{data[2]} << 8) | std::uint32_t{data[3]};
        crc = crcTables[3][crc >> 24] ^ crcTables[2][(crc >> 16) & 0xFF] ^
              crcTables[1][(crc >> 8) & 0xFF] ^ crcTables[0][crc & 0xFF];
        data += 4;
        remaining -= 4;
    }
    for (; remaining > 0; --remaining, ++data) {
        crc = (crc << 8) ^ crcTables[0][(crc >> 24) ^ *data];
    }
    return crc;
}

std::uint32_t oggCRC(std::span<const std::uint8_t> bytes) {
    return oggCRCUpdate(0, bytes);
}

}  // namespace tovalune
