#pragma once

// One parsed upstream response head. The head is read as ISO Latin-1, so every byte of
// a header value is one character (stored here as UTF-8); icyName() repairs UTF-8
// station names that arrive that way.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "playback/stream/bytes.h"

namespace tovalune::stream {

struct UpstreamResponse {
  struct HeaderLine {
    std::string name;  // trimmed, letter case as sent
    std::string value;  // trimmed
    std::string lowercasedName;
  };

  // `head` runs up to and including the blank line; `body` is what arrived after it in
  // the same reads. Nothing when the first line is empty.
  static std::optional<UpstreamResponse> parse(ByteView head, ByteView body);

  // The header value under a lower-case name (the last line wins), or null.
  const std::string* header(const std::string& lowercasedName) const;

  // Second field of the status line as a signed decimal integer.
  std::optional<int> statusCode() const;
  // "content-length" when it parses and is not negative.
  std::optional<std::int64_t> contentLength() const;
  // "icy-metaint" when it parses and is greater than 0.
  std::optional<std::int64_t> icyMetaInterval() const;
  // "icy-name", restored to UTF-8 where the station sent UTF-8, trimmed; none when empty.
  std::optional<std::string> icyName() const;
  // "transfer-encoding" contains "chunked" in any letter case.
  bool isChunked() const;

  Bytes rawHeaderData;
  Bytes initialBodyData;
  std::string statusLine;  // untrimmed: an "ICY 200 OK" line stays as it came
  std::vector<HeaderLine> headerLines;  // arrival order, duplicates included
  std::map<std::string, std::string> headers;
};

}  // namespace tovalune::stream
