#pragma once

// Text helpers for the wire formats the proxy reads: HTTP heads (ISO Latin-1 bytes),
// playlists (UTF-8 or Latin-1) and ICY metadata. Results are UTF-8.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "playback/stream/bytes.h"
#include "text/ascii_case.h"

namespace tovalune::stream {

// Every byte becomes the code point of the same value.
std::string latin1ToUtf8(std::string_view bytes);

// The reverse of latin1ToUtf8; nothing when a code point is above U+00FF or the text is
// not valid UTF-8.
std::optional<std::string> utf8ToLatin1(std::string_view text);

// Every code point up to U+00FF becomes one byte; larger ones are skipped.
std::string latin1BytesOfCodePoints(std::string_view text);

// The bytes as text when they are valid UTF-8, otherwise read as ISO Latin-1.
std::string decodeUtf8OrLatin1(ByteView bytes);

// Splits at every line-break character on its own: LF, VT, FF, CR, NEL, U+2028 and
// U+2029. A CR LF pair therefore gives an empty line between the two lines.
std::vector<std::string_view> splitAtNewlines(std::string_view text);

// The lines of splitAtNewlines one at a time, without a list of them all.
class NewlineSplitter {
 public:
  explicit NewlineSplitter(std::string_view text) : text_(text) {}
  // The next line; nothing after the last one.
  std::optional<std::string_view> next();

 private:
  std::string_view text_;
  std::size_t start_ = 0;
  bool finished_ = false;
};

// Splits at every occurrence of `separator`, keeping empty pieces.
std::vector<std::string_view> splitAt(std::string_view text, std::string_view separator);

// Splits at runs of spaces into at most `maxParts` parts; leading and repeated spaces
// produce no empty parts; the last part keeps the rest of the text.
std::vector<std::string_view> splitAtSpaces(std::string_view text, std::size_t maxParts);

// Drops a leading U+FEFF.
std::string_view dropByteOrderMark(std::string_view text);

using text::asciiLowercased;
bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);
bool containsIgnoringAsciiCase(std::string_view text, std::string_view needle);

// A decimal or hexadecimal integer with an optional leading "+" or "-" and nothing
// else; nothing on overflow.
std::optional<std::int64_t> parseInteger(std::string_view text, int base = 10);

// The extension of the last component of a URL path ("/a/b.MP3" -> "MP3"): empty when
// the component has no dot, only a leading dot or ends in a dot.
std::string_view pathExtension(std::string_view path);

}  // namespace tovalune::stream
