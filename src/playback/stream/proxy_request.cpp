/*
 * Parses the head of a proxied HTTP request. The bytes are read as Latin-1 and split at CRLF. The
 * first line gives the method and target, and each later "name: value" line gives a header, keyed
 * by its trimmed, lower-cased name.
 */
#include "playback/stream/proxy_request.h"

#include "playback/stream/stream_text.h"
#include "text/case.h"
#include "text/trim.h"

namespace tovalune::stream {

std::optional<ProxyRequest> ProxyRequest::parse(ByteView received) {
  const std::string text = latin1ToUtf8(asText(received));
  const std::vector<std::string_view> lines = splitAt(text, "\r\n");
  const auto words = splitAtSpaces(lines.front(), 3);
  // The version word is optional; method and target are enough.
  if (words.size() < 2) return std::nullopt;

  ProxyRequest request;
  request.method = std::string(words[0]);
  request.target = std::string(words[1]);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::size_t colon = lines[i].find(':');
    // Lines without a colon, including the empty closing line, are skipped.
    if (colon == std::string_view::npos) continue;
    // A repeated header name overwrites the earlier value.
    request.headers[text::lowercased(text::trimWhitespaceAndNewlines(lines[i].substr(0, colon)))] =
        text::trimWhitespaceAndNewlines(lines[i].substr(colon + 1));
  }
  return request;
}

const std::string* ProxyRequest::header(const std::string& lowercasedName) const {
  const auto found = headers.find(lowercasedName);
  // The pointer is into `headers` and stays valid only while the map is unchanged. The name must
  // already be lower-case.
  return found == headers.end() ? nullptr : &found->second;
}

}  // namespace tovalune::stream
