#pragma once

#include <cstdint>
#include <span>

namespace tovalune {

// The Ogg page checksum: CRC-32, polynomial 0x04C11DB7, initial value 0, most significant
// bit first, no final exclusive-or.
std::uint32_t oggCRC(std::span<const std::uint8_t> bytes);

// Continues a checksum over more bytes, so a page can be summed in pieces without copying it.
std::uint32_t oggCRCUpdate(std::uint32_t crc, std::span<const std::uint8_t> bytes);

}  // namespace tovalune
