/*
 * Turns bytes outside a character set into upper-case "%XX" escapes and decodes escapes back,
 * optionally requiring the decoded bytes to be UTF-8.
 */
#include "net/percent_encoding.h"

#include "text/code_points.h"

namespace tovalune::net {
namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string percentEncode(std::string_view text, const CharacterSet& allowed) {
  std::string result;
  result.reserve(text.size());
  for (const char c : text) {
    if (allowed.contains(c)) {
      result.push_back(c);
    } else {
      const auto byte = static_cast<unsigned char>(c);
      result.push_back('%');
      // The high nibble picks the first digit and the low nibble the second: byte 0xC3 gives
      // "%C3", a space (0x20) gives "%20".
      result.push_back(kHexDigits[byte >> 4]);
      result.push_back(kHexDigits[byte & 0x0F]);
    }
  }
  return result;
}

std::optional<std::string> percentDecodeBytes(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      result.push_back(text[i]);
      continue;
    }
    // Two characters must follow the "%": for "a%4" at i = 1, i + 2 = 3 equals the size, so the
    // cut-off escape fails.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    // Both letter cases are read, so "%2f" and "%2F" both give "/".
    if (high < 0 || low < 0) return std::nullopt;
    result.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return result;
}

std::optional<std::string> percentDecode(std::string_view text) {
  auto decoded = percentDecodeBytes(text);
  // Checked only after decoding everything, since one multi-byte character can span several
  // escapes.
  if (!decoded || !text::isValidUtf8(*decoded)) return std::nullopt;
  return decoded;
}

}  // namespace tovalune::net
