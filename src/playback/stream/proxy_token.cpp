/*
 * Makes a proxy token from 16 secure random bytes, sets the version and variant bits, and writes
 * the bytes as 32 upper-case hexadecimal digits.
 */
#include "playback/stream/proxy_token.h"

#include <openssl/rand.h>

#include <array>
#include <cstdint>

namespace tovalune::stream {

std::optional<std::string> makeProxyToken() {
  std::array<std::uint8_t, 16> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return std::nullopt;
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant

  constexpr char digits[] = "0123456789ABCDEF";
  std::string token;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping, 36 characters in all.
    if (i == 4 || i == 6 || i == 8 || i == 10) token += '-';
    token += digits[bytes[i] >> 4];
    token += digits[bytes[i] & 0x0F];
  }
  return token;
}

}  // namespace tovalune::stream
