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

int effectivePort(const net::Url& url) {
  return url.port().value_or(url.schemeLowercased() == "https" ? 443 : 80);
}

// The same resource as far as a server can tell: scheme and host in any letter case,
// default port written or not, fragment ignored.
bool isSameResource(const net::Url& a, const net::Url& b) {
  return a.schemeLowercased() == b.schemeLowercased() && asciiLowercased(a.host()) == asciiLowercased(b.host()) &&
         effectivePort(a) == effectivePort(b) && a.path() == b.path() && a.query() == b.query();
}

// An entry gives a stream only when it names something other than the playlist: an
// empty entry would resolve to the playlist's own address and be fetched again.
std::optional<net::Url> entryStreamURL(std::string_view entry, const net::Url& playlistURL) {
  if (entry.empty()) return std::nullopt;
  auto url = resolvePlaylistURL(entry, playlistURL);
  if (!url || isSameResource(*url, playlistURL)) return std::nullopt;
  return url;
}

bool isAsciiDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool isRedirect(const UpstreamResponse& response) {
  const auto status = response.statusCode();
  return status && isRedirectStatus(*status) && response.header("location") != nullptr;
}

std::optional<net::Url> redirectLocation(const UpstreamResponse& response, const net::Url& fetchedURL) {
  if (!isRedirect(response)) return std::nullopt;
  auto location = resolvePlaylistURL(*response.header("location"), fetchedURL);
  if (location && fetchedURL.schemeLowercased() == "https" && location->schemeLowercased() != "https") {
    return std::nullopt;
  }
  return location;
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

  bool hasPlsEntries = false;
  for (const std::string& line : lines) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = asciiLowercased(text::trimWhitespace(std::string_view(line).substr(0, equals)));
    if (!key.starts_with("file") || !isAsciiDigits(std::string_view(key).substr(4))) continue;
    hasPlsEntries = true;
    const std::string value = text::trimWhitespaceAndNewlines(std::string_view(line).substr(equals + 1));
    if (auto url = entryStreamURL(value, playlistURL)) return url;
  }
  // A PLS file whose entries all failed has no M3U lines: its "Title1=…" or
  // "NumberOfEntries=1" would otherwise be fetched as relative addresses.
  if (hasPlsEntries) return std::nullopt;

  for (const std::string& line : lines) {
    if (line.empty() || line.front() == '#') continue;
    if (auto url = entryStreamURL(line, playlistURL)) return url;
  }
  return std::nullopt;
}

}  // namespace tovalune::stream
