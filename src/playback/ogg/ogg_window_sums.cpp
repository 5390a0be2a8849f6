#include "playback/ogg/ogg_window_sums.h"

#include <array>

#include "playback/ogg/ogg_crc_tables.h"
#include "playback/ogg/ogg_page.h"

namespace tovalune {
namespace {

// Checksum values are polynomials over GF(2) below degree 32, taken modulo oggCRCPolynomial.
constexpr std::uint32_t checksumPolynomial = oggCRCPolynomial;
constexpr std::size_t crcFieldSize = 4;
// Running sums are kept before every fourth byte, and taken in four bytes at a time.
constexpr std::size_t runningStride = 4;

using Table = std::array<std::uint32_t, 256>;
// A table for each byte of a 32-bit value.
using ByteTables = std::array<Table, runningStride>;

// byteTables[k][v] is v·x^(32 + 8k): what a byte adds to the register, k bytes before the
// end of a group of four.
constexpr const ByteTables& byteTables = oggCRCTables;

constexpr std::uint32_t takeByte(std::uint32_t crc, std::uint8_t byte) {
    return (crc << 8) ^ byteTables[0][(crc >> 24) ^ byte];
}

constexpr std::uint32_t takeFourBytes(std::uint32_t crc, const std::uint8_t* bytes) {
    crc ^= (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
    return byteTables[3][crc >> 24] ^ byteTables[2][(crc >> 16) & 0xFF] ^ byteTables[1][(crc >> 8) & 0xFF] ^
           byteTables[0][crc & 0xFF];
}

// a·b modulo the polynomial.
constexpr std::uint32_t multiply(std::uint32_t a, std::uint32_t b) {
    // The carry-less product, four bits of b at a time; the terms do not wait for each other.
    std::array<std::uint64_t, 16> multiples{};
    for (std::size_t nibble = 1; nibble < multiples.size(); ++nibble) {
        multiples[nibble] = (multiples[nibble >> 1] << 1) ^ ((nibble & 1) != 0 ? a : 0);
    }
    std::uint64_t product = 0;
    for (unsigned shift = 0; shift < 32; shift += 4) {
        product ^= multiples[(b >> shift) & 0xF] << shift;
    }
    // The high half times x^32 is what four zero bytes make of it in the register.
    const std::uint8_t zeros[runningStride]{};
    return takeFourBytes(static_cast<std::uint32_t>(product >> 32), zeros) ^ static_cast<std::uint32_t>(product);
}

// x^(8·n) for n below 256, and for n = 256·k with k below 256: every page length is the sum
// of an n of each.
constexpr Table makeLowPowers() {
    Table powers{};
    powers[0] = 1;
    for (std::size_t n = 1; n < powers.size(); ++n) {
        powers[n] = takeByte(powers[n - 1], 0);
    }
    return powers;
}

constexpr Table lowPowers = makeLowPowers();

constexpr Table makeHighPowers() {
    Table powers{};
    powers[0] = 1;
    const std::uint32_t step = takeByte(lowPowers.back(), 0);
    for (std::size_t k = 1; k < powers.size(); ++k) {
        powers[k] = multiply(powers[k - 1], step);
    }
    return powers;
}

constexpr Table highPowers = makeHighPowers();

static_assert(ogg_layout::maxPageSize < lowPowers.size() * highPowers.size());

// The register `crc` after `count` zero bytes.
std::uint32_t afterZeroBytes(std::uint32_t crc, std::size_t count) {
    // The power does not wait for the register.
    return multiply(crc, multiply(lowPowers[count % lowPowers.size()], highPowers[count / lowPowers.size()]));
}

// The page header up to and with its checksum field.
constexpr std::size_t headerWithField = ogg_layout::crcOffset + crcFieldSize;

// A register after as many zero bytes as the page header has up to and with its checksum
// field, by table: it is needed for every start.
constexpr ByteTables makeAfterHeaderTables() {
    ByteTables tables{};
    for (std::size_t k = 0; k < tables.size(); ++k) {
        for (std::uint32_t index = 0; index < 256; ++index) {
            tables[k][index] = multiply(index << (8 * k), lowPowers[headerWithField]);
        }
    }
    return tables;
}

constexpr ByteTables afterHeaderTables = makeAfterHeaderTables();

constexpr std::uint32_t afterHeaderZeroBytes(std::uint32_t crc) {
    return afterHeaderTables[0][crc & 0xFF] ^ afterHeaderTables[1][(crc >> 8) & 0xFF] ^
           afterHeaderTables[2][(crc >> 16) & 0xFF] ^ afterHeaderTables[3][crc >> 24];
}

}  // namespace

void OggWindowSums::sum(std::span<const std::uint8_t> window) {
    runningCRCs_.resize(window.size() / runningStride + 1);
    runningByteSums_.resize(window.size() + 1);
    std::uint32_t crc = 0;
    std::uint16_t byteSum = 0;
    runningCRCs_[0] = crc;
    runningByteSums_[0] = byteSum;
    for (std::size_t group = 1; group < runningCRCs_.size(); ++group) {
        const std::size_t from = (group - 1) * runningStride;
        crc = takeFourBytes(crc, window.data() + from);
        runningCRCs_[group] = crc;
        for (std::size_t index = from; index < from + runningStride; ++index) {
            byteSum += window[index];
            runningByteSums_[index + 1] = byteSum;
        }
    }
    for (std::size_t index = (runningCRCs_.size() - 1) * runningStride; index < window.size(); ++index) {
        byteSum += window[index];
        runningByteSums_[index + 1] = byteSum;
    }
}

std::optional<std::size_t> OggWindowSums::pageLength(std::span<const std::uint8_t> window, std::size_t offset) const {
    using namespace ogg_layout;
    if (window.size() - offset < headerSize) {
        return std::nullopt;
    }
    const std::size_t segmentTable = offset + headerSize;
    const std::size_t segmentCount = window[offset + segmentCountOffset];
    if (window.size() - segmentTable < segmentCount) {
        return std::nullopt;
    }
    const auto bodySize =
        static_cast<std::uint16_t>(runningByteSums_[segmentTable + segmentCount] - runningByteSums_[segmentTable]);
    const std::size_t length = headerSize + segmentCount + bodySize;
    if (window.size() - offset < length) {
        return std::nullopt;
    }
    return length;
}

std::uint32_t OggWindowSums::runningCRCAt(std::span<const std::uint8_t> window, std::size_t offset) const {
    std::size_t at = offset - offset % runningStride;
    std::uint32_t crc = runningCRCs_[at / runningStride];
    for (; at < offset; ++at) {
        crc = takeByte(crc, window[at]);
    }
    return crc;
}

std::uint32_t OggWindowSums::pageCRC(std::span<const std::uint8_t> window, std::size_t offset,
                                     std::size_t length) const {
    // The header up to the checksum field ends with the field, so summing the header with the
    // field zeroed is summing it as it is, less the sum of the field alone.
    const std::uint32_t field = takeFourBytes(0, window.data() + offset + ogg_layout::crcOffset);
    // The register after that zeroed header, less the running sum at the same place; the
    // difference carries on unchanged through the rest of the page.
    const std::uint32_t difference = afterHeaderZeroBytes(runningCRCAt(window, offset)) ^ field;
    return runningCRCAt(window, offset + length) ^ afterZeroBytes(difference, length - headerWithField);
}

}  // namespace tovalune
