/*
 * Builds the response head that is relayed to the player from an upstream head, and builds short
 * plain-text error responses.
 */
#include "playback/stream/response_head.h"

#include "playback/stream/stream_text.h"

namespace tovalune::stream {

Bytes responseHead(const UpstreamResponse& response, const std::set<std::string>& dropped,
                   const std::vector<HeaderField>& added) {
  std::string text;
  text.reserve(response.rawHeaderData.size() + 64);
  // Only the first four characters are replaced, so "ICY 200 OK" becomes "HTTP/1.1 200 OK".
  if (startsWithIgnoringAsciiCase(response.statusLine, "ICY ")) {
    text += "HTTP/1.1 ";
    text += std::string_view(response.statusLine).substr(4);
  } else {
    text += response.statusLine;
  }
  text += "\r\n";
  for (const auto& line : response.headerLines) {
    if (dropped.contains(line.lowercasedName)) continue;
    text += line.name + ": " + line.value + "\r\n";
  }
  for (const auto& [name, value] : added) text += name + ": " + value + "\r\n";
  text += "\r\n";

  // When the text cannot be converted to Latin-1, its UTF-8 bytes are sent unchanged.
  const std::string bytes = utf8ToLatin1(text).value_or(text);
  return Bytes(bytes.begin(), bytes.end());
}

// Content-Length counts the bytes of the reason, because the reason is also the whole body.
std::string errorResponse(int statusCode, std::string_view reason) {
  std::string response = "HTTP/1.1 " + std::to_string(statusCode) + " " + std::string(reason) +
                         "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(reason.size()) +
                         "\r\nConnection: close\r\n\r\n";
  response += reason;
  return response;
}

}  // namespace tovalune::stream
