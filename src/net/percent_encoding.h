#pragma once

// Percent-encoding (RFC 3986 section 2.1) with explicit sets of characters that stay
// as they are. Only ASCII characters can be in a set: every other byte is encoded.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovalune::net {

// A set of ASCII characters, usable in constant expressions.
class CharacterSet {
 public:
  constexpr CharacterSet() = default;
  constexpr explicit CharacterSet(std::string_view characters) { add(characters); }

  constexpr bool contains(char c) const {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 128 && (bits_[byte / 64] >> (byte % 64) & 1U) != 0;
  }
  constexpr CharacterSet adding(std::string_view characters) const {
    CharacterSet result = *this;
    result.add(characters);
    return result;
  }
  constexpr CharacterSet removing(std::string_view characters) const {
    CharacterSet result = *this;
    for (const char c : characters) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 128) result.bits_[byte / 64] &= ~(std::uint64_t{1} << (byte % 64));
    }
    return result;
  }
  friend constexpr bool operator==(const CharacterSet&, const CharacterSet&) = default;

 private:
  constexpr void add(std::string_view characters) {
    for (const char c : characters) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 128) bits_[byte / 64] |= std::uint64_t{1} << (byte % 64);
    }
  }

  std::array<std::uint64_t, 2> bits_{};
};

// RFC 3986 unreserved: ALPHA DIGIT - . _ ~
inline constexpr CharacterSet unreserved{
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~"};

// Everything that may stand unencoded in a query: unreserved, sub-delims, ":" "@" "/" "?".
inline constexpr CharacterSet urlQueryAllowed = unreserved.adding("!$&'()*+,;=:@/?");

// Everything that may stand unencoded in a path, "/" included. ";" is left out, as in
// the classic URL path set, because older servers read it as a parameter delimiter.
inline constexpr CharacterSet urlPathAllowed = unreserved.adding("!$&'()*+,=:@/");

// For one name or value of a query item: the query set without the item delimiters
// "&" and "=", without "+" (which form decoders read as a space) and without "?".
inline constexpr CharacterSet urlQueryValueAllowed = urlQueryAllowed.removing("&=+#?");

// Every byte of `text` that is not in `allowed` becomes "%" and two upper-case
// hexadecimal digits ("a b" -> "a%20b" with any of the sets above; never "+").
std::string percentEncode(std::string_view text, const CharacterSet& allowed);

// Decodes every "%XX"; "+" stays "+". Nothing when a "%" is not followed by two
// hexadecimal digits or the decoded bytes are not valid UTF-8.
std::optional<std::string> percentDecode(std::string_view text);
// The same without the UTF-8 check: the decoded bytes as they are.
std::optional<std::string> percentDecodeBytes(std::string_view text);

}  // namespace tovalune::net
