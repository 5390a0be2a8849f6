#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tovalune {

// The Ogg checksum's polynomial, its x^32 term left out.
inline constexpr std::uint32_t oggCRCPolynomial = 0x04C11DB7;

// Slicing-by-4 tables: tables[0] is the classic byte table (v·x^32 modulo the polynomial),
// tables[k] advances a byte k further (v·x^(32 + 8k)), so four input bytes are folded in with
// four look-ups.
using OggCRCTables = std::array<std::array<std::uint32_t, 256>, 4>;

constexpr OggCRCTables makeOggCRCTables() {
    OggCRCTables tables{};
    for (std::uint32_t index = 0; index < 256; ++index) {
        std::uint32_t value = index << 24;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 0x80000000u) ? (value << 1) ^ oggCRCPolynomial : value << 1;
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

inline constexpr OggCRCTables oggCRCTables = makeOggCRCTables();

}  // namespace tovalune
