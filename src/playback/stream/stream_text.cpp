/*
 * Converts between ISO Latin-1 and UTF-8, splits text into lines, pieces and space-separated
 * parts, and parses integers and URL path extensions. The splitters return string_views into the
 * caller's text, so their results stay valid only while that text lives. NewlineSplitter::next
 * yields lines one at a time, and splitAtNewlines collects them into a list. The only state kept
 * between calls is the splitter's position.
 */
#include "playback/stream/stream_text.h"

#include <algorithm>
#include <limits>

#include "text/code_points.h"

namespace tovalune::stream {

namespace {

// Length of the line-break character at `i`, or 0 when there is none.
std::size_t newlineLength(std::string_view text, std::size_t i) {
  // Precondition: i < text.size(). Bytes 0x0A to 0x0D are LF, VT, FF and CR, one byte each. NEL,
  // U+2028 and U+2029 are matched by their UTF-8 sequences, and each multi-byte check first makes
  // sure the following bytes exist.
  const auto byte = static_cast<unsigned char>(text[i]);
  if (byte >= 0x0A && byte <= 0x0D) return 1;
  if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) return 2;
  if (byte == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80) {
    const auto last = static_cast<unsigned char>(text[i + 2]);
    if (last == 0xA8 || last == 0xA9) return 3;
  }
  return 0;
}

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // Any non-digit, such as '-' or ' ', gets a value that no base up to 36 reaches, so the `digit
  // >= base` test in parseInteger rejects it.
  return 99;
}

}  // namespace

std::string latin1ToUtf8(std::string_view bytes) {
  std::string result;
  result.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      result.push_back(c);
    } else {
      // A byte of 0x80 or more has only two significant top bits, so the lead byte is always 0xC2
      // or 0xC3. For example, 0xE9 becomes 0xC3 0xA9.
      result.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      result.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return result;
}

std::optional<std::string> utf8ToLatin1(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      result.push_back(text[i]);
      continue;
    }
    // Only lead bytes 0xC2 and 0xC3 encode U+0080 to U+00FF, so for example 0xC3 0xA9 gives (0x03
    // << 6) | 0x29 = 0xE9. Any other non-ASCII byte, a lone lead byte at the end, or a bad
    // continuation byte makes the whole result nothing.
    if ((byte == 0xC2 || byte == 0xC3) && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if ((next & 0xC0) == 0x80) {
        result.push_back(static_cast<char>(((byte & 0x03) << 6) | (next & 0x3F)));
        ++i;
        continue;
      }
    }
    return std::nullopt;
  }
  return result;
}

std::string latin1BytesOfCodePoints(std::string_view text) {
  std::string result;
  for (const char32_t c : text::toCodePoints(text)) {
    if (c <= 0xFF) result.push_back(static_cast<char>(c));
  }
  return result;
}

std::string decodeUtf8OrLatin1(ByteView bytes) {
  const std::string_view raw = asText(bytes);
  if (text::isValidUtf8(raw)) return std::string(raw);
  return latin1ToUtf8(raw);
}

std::optional<std::string_view> NewlineSplitter::next() {
  if (finished_) return std::nullopt;
  for (std::size_t i = start_; i < text_.size(); ++i) {
    // Each break ends the current line and is skipped by its full length, so a multi-byte NEL
    // leaves no stray bytes at the start of the next line.
    if (const std::size_t length = newlineLength(text_, i)) {
      const std::string_view line = text_.substr(start_, i - start_);
      start_ = i + length;
      return line;
    }
  }
  // finished_ makes the remainder after the last break come out exactly once. "a\n" yields "a" and
  // then "", and an empty text yields one empty line.
  finished_ = true;
  return text_.substr(start_);
}

std::vector<std::string_view> splitAtNewlines(std::string_view text) {
  std::vector<std::string_view> lines;
  NewlineSplitter splitter(text);
  while (const auto line = splitter.next()) lines.push_back(*line);
  return lines;
}

std::vector<std::string_view> splitAt(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    // "a,,b" split at "," gives "a", "" and "b". The remainder after the last separator is always
    // pushed as the final piece, even when it is empty.
    const std::size_t found = text.find(separator, start);
    if (found == std::string_view::npos) break;
    pieces.push_back(text.substr(start, found - start));
    start = found + separator.size();
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

std::vector<std::string_view> splitAtSpaces(std::string_view text, std::size_t maxParts) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (parts.size() < maxParts) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i == text.size()) break;
    // When one slot is left, the rest of the text is taken whole, trailing spaces included. "GET
    // /x HTTP/1.1" with maxParts 2 gives "GET" and "/x HTTP/1.1". A maxParts of 0 yields no parts.
    if (parts.size() + 1 == maxParts) {
      parts.push_back(text.substr(i));
      break;
    }
    // find returns npos for the last word, and min turns that into the end of the text.
    const std::size_t end = std::min(text.find(' ', i), text.size());
    parts.push_back(text.substr(i, end - i));
    i = end;
  }
  return parts;
}

std::string_view dropByteOrderMark(std::string_view text) {
  constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(byteOrderMark)) text.remove_prefix(byteOrderMark.size());
  return text;
}

bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (text::asciiLowercased(text[i]) != text::asciiLowercased(prefix[i])) return false;
  }
  return true;
}

bool containsIgnoringAsciiCase(std::string_view text, std::string_view needle) {
  // An empty needle matches at once; otherwise each start position is tried in turn.
  if (needle.empty()) return true;
  for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
    if (startsWithIgnoringAsciiCase(text.substr(i), needle)) return true;
  }
  return false;
}

std::optional<std::int64_t> parseInteger(std::string_view text, int base) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // A lone sign or an empty text is not a number.
  if (text.empty()) return std::nullopt;
  // Accumulate negatively so that the smallest value parses too.
  std::int64_t value = 0;
  constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
  for (const char c : text) {
    const int digit = digitValue(c);
    if (digit >= base) return std::nullopt;
    // Tests that value * base - digit >= lowest before computing it. Dividing a negative number
    // truncates toward zero, which is exactly the bound for integer values. Traced for "42": 0
    // becomes -4, then -42, and the result is negated to 42.
    if (value < (lowest + digit) / base) return std::nullopt;
    value = value * base - digit;
  }
  if (!negative) {
    // The lowest value has no positive counterpart. So "9223372036854775808" fails, while
    // "-9223372036854775808" parses.
    if (value == lowest) return std::nullopt;
    value = -value;
  }
  return value;
}

std::string_view pathExtension(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  const std::string_view component = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = component.rfind('.');
  // A dot at 0 is a name like ".hidden", which has no extension. A trailing dot yields the empty
  // view after it.
  if (dot == std::string_view::npos || dot == 0) return {};
  return component.substr(dot + 1);
}

}  // namespace tovalune::stream
