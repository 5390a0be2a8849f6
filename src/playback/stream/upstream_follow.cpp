#include "playback/stream/upstream_follow.h"

#include <algorithm>
#include <vector>

#include "playback/stream/hls_playlist.h"
#include "playback/stream/stream_text.h"
#include "text/trim.h"

namespace tovalune::stream {

namespace {

bool isRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isPlaylistExtension(const std::string& extension) {
  return extension == "m3u" || extension == "m3u8" || extension == "pls";
}

bool isAsciiDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<net::Url> redirectLocation(const UpstreamResponse& response, const net::Url& fetchedURL) {
  const auto status = response.statusCode();
  if (!status || !isRedirectStatus(*status)) return std::nullopt;
  const std::string* location = response.header("location");
  if (!location) return std::nullopt;
  return resolvePlaylistURL(*location, fetchedURL);
}

bool isPlaylistResponse(const std::string* contentType, const net::Url& fetchedURL) {
  if (contentType) {
    for (const std::string_view piece : splitAt(*contentType, ";")) {
      if (piece.empty()) continue;
      const std::string mediaType = asciiLowercased(text::trimWhitespaceAndNewlines(piece));
      if (isPlaylistContentType(mediaType)) return true;
      if (mediaType.starts_with("audio/")) return false;
      break;
    }
  }
  return isPlaylistExtension(asciiLowercased(fetchedURL.pathExtension()));
}

std::optional<net::Url> nextPlaylistURL(ByteView body, const net::Url& playlistURL) {
  const std::string decoded = decodeUtf8OrLatin1(body);
  std::vector<std::string> lines;
  for (const std::string_view line : splitAtNewlines(dropByteOrderMark(decoded))) {
    lines.push_back(text::trimWhitespaceAndNewlines(line));
  }
  for (const std::string& line : lines) {
    if (startsWithIgnoringAsciiCase(line, "#EXT-X-")) return std::nullopt;
  }

  for (const std::string& line : lines) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = asciiLowercased(text::trimWhitespace(std::string_view(line).substr(0, equals)));
    if (!key.starts_with("file") || !isAsciiDigits(std::string_view(key).substr(4))) continue;
    const std::string value = text::trimWhitespaceAndNewlines(std::string_view(line).substr(equals + 1));
    if (auto url = resolvePlaylistURL(value, playlistURL)) return url;
  }

  for (const std::string& line : lines) {
    if (line.empty() || line.front() == '#') continue;
    if (auto url = resolvePlaylistURL(line, playlistURL)) return url;
  }
  return std::nullopt;
}

}  // namespace tovalune::stream
