/*
 * Tests texts against the RFC 3986 component rules using fixed ASCII character sets. Most
 * components must consist of characters from their set or well-formed "%XX" escapes. IP literals
 * are checked as IPv6 group counts around an optional "::" or in the IPvFuture form, and ports are
 * read as bounded decimal numbers. None of these functions decode or change their input; Url's
 * parser and with-methods use them to accept or reject components.
 */
#include "net/url_grammar.h"

#include <vector>

#include "net/percent_encoding.h"

namespace tovalune::net::grammar {
namespace {

constexpr std::string_view kSubDelims = "!$&'()*+,;=";
constexpr CharacterSet kAlpha{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"};
constexpr CharacterSet kDigit{"0123456789"};
constexpr CharacterSet kHexDigit{"0123456789ABCDEFabcdef"};
constexpr CharacterSet kSchemeTail = kAlpha.adding("0123456789+-.");
constexpr CharacterSet kRegName = unreserved.adding(kSubDelims);
constexpr CharacterSet kUserInfo = kRegName.adding(":");
constexpr CharacterSet kPath = kRegName.adding(":@/");
constexpr CharacterSet kQueryOrFragment = kPath.adding("?");
constexpr CharacterSet kIPvFutureTail = kRegName.adding(":");

// Every character is in `allowed` or starts a "%" followed by two hexadecimal digits.
bool isEncodedWith(std::string_view text, const CharacterSet& allowed) {
  // Escapes are checked for form only, so "%00" passes; a "%" with fewer than two following
  // characters, as in "a%4", fails.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      if (i + 2 >= text.size() || !kHexDigit.contains(text[i + 1]) || !kHexDigit.contains(text[i + 2])) {
        return false;
      }
      // Skips the two hex digits so they are not tested against `allowed`.
      i += 2;
    } else if (!allowed.contains(text[i])) {
      return false;
    }
  }
  return true;
}

bool allIn(std::string_view text, const CharacterSet& set) {
  for (const char c : text) {
    if (!set.contains(c)) return false;
  }
  return true;
}

// Empty parts are kept: "1..2" gives "1", "", "2" and "" gives one empty part, so an empty octet
// or group fails later.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

bool isH16(std::string_view text) { return !text.empty() && text.size() <= 4 && allIn(text, kHexDigit); }

// dec-octet: 0..255 without leading zeros.
bool isDecOctet(std::string_view text) {
  if (text.empty() || text.size() > 3 || !allIn(text, kDigit)) return false;
  // "0" passes but "01" fails.
  if (text.size() > 1 && text.front() == '0') return false;
  int value = 0;
  // At most three digits, so the value stays at or below 999.
  for (const char c : text) value = value * 10 + (c - '0');
  return value <= 255;
}

bool isIPv4Address(std::string_view text) {
  const auto octets = split(text, '.');
  if (octets.size() != 4) return false;
  for (const auto octet : octets) {
    if (!isDecOctet(octet)) return false;
  }
  return true;
}

// Counts the 16-bit groups of colon-separated pieces, the last of which may be an IPv4
// address (two groups). Nothing when a piece is invalid.
std::optional<int> groupCount(std::string_view text, bool mayEndInIPv4) {
  // An empty side of "::" counts as zero groups: "::1" has 0 groups before and 1 after.
  if (text.empty()) return 0;
  const auto pieces = split(text, ':');
  int groups = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const bool last = i + 1 == pieces.size();
    if (isH16(pieces[i])) {
      groups += 1;
    } else if (last && mayEndInIPv4 && isIPv4Address(pieces[i])) {
      groups += 2;
    } else {
      return std::nullopt;
    }
  }
  return groups;
}

constexpr int kIPv6Groups = 8;

bool isIPv6Address(std::string_view text) {
  const std::size_t gap = text.find("::");
  if (gap == std::string_view::npos) {
    const auto groups = groupCount(text, true);
    // Without "::" exactly eight groups are needed, counting a trailing IPv4 address as two.
    return groups && *groups == kIPv6Groups;
  }
  const std::string_view before = text.substr(0, gap);
  const std::string_view after = text.substr(gap + 2);
  // A second "::" is rejected.
  if (after.find("::") != std::string_view::npos) return false;
  // For "1::8" both sides count 1 and 2 < 8, so the gap stands for six zero groups; eight groups
  // outside the gap fail, because the gap must stand for at least one.
  const auto groupsBefore = groupCount(before, false);
  const auto groupsAfter = groupCount(after, true);
  // "::" stands for at least one group of zeros.
  return groupsBefore && groupsAfter && *groupsBefore + *groupsAfter < kIPv6Groups;
}

// "v" 1*HEXDIG "." 1*( unreserved / sub-delims / ":" )
bool isIPvFuture(std::string_view text) {
  // "v1.x" is the shortest form; the "v" may be in either case.
  if (text.size() < 4 || (text[0] != 'v' && text[0] != 'V')) return false;
  const std::size_t dot = text.find('.');
  // dot < 2 requires at least one hex digit after "v", and a dot at the end leaves no tail.
  if (dot == std::string_view::npos || dot < 2 || dot + 1 == text.size()) return false;
  return allIn(text.substr(1, dot - 1), kHexDigit) && allIn(text.substr(dot + 1), kIPvFutureTail);
}

}  // namespace

bool isScheme(std::string_view text) {
  // A letter, then letters, digits, "+", "-" or "."; the letter case is left as it is.
  return !text.empty() && kAlpha.contains(text.front()) && allIn(text.substr(1), kSchemeTail);
}

bool isUserInfo(std::string_view text) { return isEncodedWith(text, kUserInfo); }

bool isRegName(std::string_view text) { return isEncodedWith(text, kRegName); }

bool isIPLiteralContent(std::string_view text) { return isIPv6Address(text) || isIPvFuture(text); }

// An empty port ("h:") is allowed here although portValue gives nothing for it.
bool isPort(std::string_view text) { return text.empty() || portValue(text).has_value(); }

std::optional<int> portValue(std::string_view text) {
  if (text.empty() || !allIn(text, kDigit)) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    value = value * 10 + (c - '0');
    // Checked after each digit, so long digit strings cannot overflow; leading zeros pass, so
    // "00080" reads as 80.
    if (value > kMaxPort) return std::nullopt;
  }
  return value;
}

bool isPath(std::string_view text) { return isEncodedWith(text, kPath); }

bool isQueryOrFragment(std::string_view text) { return isEncodedWith(text, kQueryOrFragment); }

}  // namespace tovalune::net::grammar
