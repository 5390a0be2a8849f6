/*
 * Parses a raw response head into its status line, the header lines in arrival order, and a map
 * keyed by lower-case name. It also keeps copies of the raw head and of the body bytes that
 * arrived with it. The accessors then read typed values from that map on demand, each giving
 * nothing when the header is absent or unusable.
 */
#include "playback/stream/upstream_response.h"

#include <limits>

#include "playback/stream/stream_text.h"
#include "text/case.h"
#include "text/code_points.h"
#include "text/trim.h"

namespace tovalune::stream {

std::optional<UpstreamResponse> UpstreamResponse::parse(ByteView head, ByteView body) {
  const std::string text = latin1ToUtf8(asText(head));
  const std::vector<std::string_view> lines = splitAt(text, "\r\n");
  if (lines.front().empty()) return std::nullopt;

  UpstreamResponse response;
  response.statusLine = std::string(lines.front());
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const std::size_t colon = line.find(':');
    // Lines without a colon are skipped rather than failing the whole parse.
    if (line.empty() || colon == std::string_view::npos) continue;
    HeaderLine header;
    header.name = text::trimWhitespaceAndNewlines(line.substr(0, colon));
    header.value = text::trimWhitespaceAndNewlines(line.substr(colon + 1));
    header.lowercasedName = text::lowercased(header.name);
    response.headers[header.lowercasedName] = header.value;
    response.headerLines.push_back(std::move(header));
  }
  response.rawHeaderData.assign(head.begin(), head.end());
  response.initialBodyData.assign(body.begin(), body.end());
  return response;
}

const std::string* UpstreamResponse::header(const std::string& lowercasedName) const {
  const auto found = headers.find(lowercasedName);
  return found == headers.end() ? nullptr : &found->second;
}

std::optional<int> UpstreamResponse::statusCode() const {
  // Only the second field is used, so "ICY 200 OK" yields 200 just as "HTTP/1.1 200 OK" does.
  const auto fields = splitAtSpaces(statusLine, 3);
  if (fields.size() < 2) return std::nullopt;
  const auto code = parseInteger(fields[1]);
  // The parsed value may be wider than int, so codes outside int's range give nothing instead of
  // being truncated.
  if (!code || *code < std::numeric_limits<int>::min() || *code > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(*code);
}

std::optional<std::int64_t> UpstreamResponse::contentLength() const {
  const std::string* value = header("content-length");
  if (!value) return std::nullopt;
  const auto length = parseInteger(*value);
  if (!length || *length < 0) return std::nullopt;
  return length;
}

std::optional<std::int64_t> UpstreamResponse::icyMetaInterval() const {
  const std::string* value = header("icy-metaint");
  if (!value) return std::nullopt;
  const auto interval = parseInteger(*value);
  if (!interval || *interval <= 0) return std::nullopt;
  return interval;
}

std::optional<std::string> UpstreamResponse::icyName() const {
  const std::string* value = header("icy-name");
  if (!value) return std::nullopt;
  // Each character of the value, read as Latin-1, is turned back into its byte. If those bytes
  // form valid UTF-8, the station sent UTF-8; otherwise the value is kept as read.
  const std::string bytes = latin1BytesOfCodePoints(*value);
  std::string name = text::trimWhitespaceAndNewlines(text::isValidUtf8(bytes) ? bytes : *value);
  if (name.empty()) return std::nullopt;
  return name;
}

bool UpstreamResponse::isChunked() const {
  const std::string* value = header("transfer-encoding");
  // This is a substring test, so "gzip, chunked" counts as chunked.
  return value && containsIgnoringAsciiCase(*value, "chunked");
}

}  // namespace tovalune::stream
