/*
 * Hashes the seed text with SHA-256 through OpenSSL into a 64-bit start value, then steps a
 * SplitMix64 generator from it. ripplesLayout reads the draws in a fixed order, so equal text
 * gives an equal picture.
 */
#include "recognition/artwork/placeholder_artwork_seed.h"

#include <openssl/evp.h>

#include <array>
#include <cstdlib>

namespace tovalune::recognition {

std::uint64_t ripplesSeedValue(std::string_view seed) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(seed.data(), seed.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1
        || length < sizeof(std::uint64_t)) {
        // Only reachable when the crypto library itself is broken (TLS would be too).
        std::abort();
    }
    std::uint64_t value = 0;
    // Byte 0 lands in the lowest 8 bits, so digest bytes 0x01, 0x02, then zeros give 0x0201
    // whatever the machine's byte order.
    for (std::size_t i = 0; i < sizeof(std::uint64_t); ++i) {
        value |= std::uint64_t{digest[i]} << (8 * i);
    }
    return value;
}

std::uint64_t SplitMix64::next() {
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

double SplitMix64::nextUnit() {
    constexpr double twoToMinus53 = 1.0 / 9007199254740992.0;
    // Shifting out the low 11 bits leaves 53, which a double holds exactly; scaling by 2^-53 keeps
    // the result below 1.
    return static_cast<double>(next() >> 11) * twoToMinus53;
}

} // namespace tovalune::recognition
