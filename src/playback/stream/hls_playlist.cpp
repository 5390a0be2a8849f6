#include "playback/stream/hls_playlist.h"

#include <array>
#include <vector>

#include "playback/stream/stream_text.h"
#include "text/trim.h"

namespace tovalune::stream {

namespace {

constexpr std::array<std::string_view, 9> playlistContentTypes = {
    "application/mpegurl", "application/pls+xml", "application/vnd.apple.mpegurl",
    "application/x-mpegurl", "audio/m3u", "audio/mpegurl", "audio/x-m3u", "audio/x-mpegurl",
    "audio/x-scpls"};

constexpr std::array<std::string_view, 7> mediaSegmentExtensions = {"aac", "cmfa", "m4a", "m4s",
                                                                   "mp3", "mp4", "ts"};

bool isHLSText(const std::vector<std::string_view>& lines) {
  for (const std::string_view line : lines) {
    if (startsWithIgnoringAsciiCase(text::trimWhitespaceAndNewlines(line), "#EXT-X-")) return true;
  }
  return false;
}

std::string_view captureValueForTag(std::string_view line, bool recordable) {
  if (!recordable) return captureNone;
  if (startsWithIgnoringAsciiCase(line, "#EXT-X-MAP")) return captureInitialization;
  if (startsWithIgnoringAsciiCase(line, "#EXT-X-PART") || startsWithIgnoringAsciiCase(line, "#EXT-X-PRELOAD-HINT")) {
    return captureMedia;
  }
  return captureNone;
}

struct AttributeValue {
  std::size_t begin;  // first character inside the quotes
  std::size_t end;    // the closing quote
};

// Every match of URI="([^"]+)" (case-insensitive), left to right.
std::vector<AttributeValue> uriAttributeValues(std::string_view line) {
  constexpr std::string_view opener = "URI=\"";
  std::vector<AttributeValue> values;
  std::size_t position = 0;
  while (position + opener.size() <= line.size()) {
    if (!startsWithIgnoringAsciiCase(line.substr(position), opener)) {
      ++position;
      continue;
    }
    const std::size_t begin = position + opener.size();
    const std::size_t close = line.find('"', begin);
    if (close == std::string_view::npos || close == begin) {
      ++position;
      continue;
    }
    values.push_back({begin, close});
    position = close + 1;
  }
  return values;
}

std::string rewriteURIAttributes(std::string_view line, const net::Url& playlistURL,
                                 std::string_view tokenPathPrefix, bool recordable) {
  std::string result(line);
  const std::string_view capture = captureValueForTag(line, recordable);
  const auto values = uriAttributeValues(line);
  // Last to first, so that a replacement does not move the matches before it.
  for (auto value = values.rbegin(); value != values.rend(); ++value) {
    const auto url = resolvePlaylistURL(line.substr(value->begin, value->end - value->begin), playlistURL);
    if (!url) continue;
    result.replace(value->begin, value->end - value->begin, localUpstreamReference(tokenPathPrefix, *url, capture));
  }
  return result;
}

}  // namespace

std::optional<StreamCaptureResourceKind> captureKind(std::string_view target, std::string_view tokenPathPrefix) {
  std::string path;
  std::optional<std::string> query;
  if (const auto url = net::Url::parse(target); url && url->hasScheme()) {
    path = url->path();
    query = url->query();
  } else if (const std::size_t mark = target.find('?'); mark != std::string_view::npos) {
    path = target.substr(0, mark);
    query = std::string(target.substr(mark + 1));
  } else {
    path = target;
  }

  if (path != std::string(tokenPathPrefix) + std::string(upstreamRoutePath)) {
    return StreamCaptureResourceKind::continuous;
  }
  if (!query) return std::nullopt;
  const auto items = net::decodeQueryItems(*query);
  if (!items) return std::nullopt;
  for (const auto& item : *items) {
    if (item.name != "capture") continue;
    if (item.value == captureInitialization) return StreamCaptureResourceKind::hlsInitialization;
    if (item.value == captureMedia || item.value == "1") return StreamCaptureResourceKind::hlsMedia;
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<Bytes> rewriteHLSPlaylist(ByteView body, const net::Url& playlistURL,
                                        std::string_view tokenPathPrefix) {
  const std::string decoded = decodeUtf8OrLatin1(body);
  const std::vector<std::string_view> lines = splitAtNewlines(dropByteOrderMark(decoded));
  if (!isHLSText(lines)) return std::nullopt;

  const bool recordable = !unrecordableHLSReason(body);
  bool nextURIIsMedia = false;
  std::string output;
  output.reserve(decoded.size() * 2);
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (index > 0) output += '\n';
    const std::string_view line = lines[index];
    const std::string trimmed = text::trimWhitespaceAndNewlines(line);
    if (trimmed.empty()) {
      output += line;
    } else if (trimmed.front() == '#') {
      if (startsWithIgnoringAsciiCase(trimmed, "#EXTINF:")) {
        nextURIIsMedia = true;
      } else if (startsWithIgnoringAsciiCase(trimmed, "#EXT-X-STREAM-INF:")) {
        nextURIIsMedia = false;
      }
      output += rewriteURIAttributes(line, playlistURL, tokenPathPrefix, recordable);
    } else {
      const bool isMedia = recordable && (nextURIIsMedia || isMediaSegmentURL(trimmed));
      nextURIIsMedia = false;
      if (const auto url = resolvePlaylistURL(trimmed, playlistURL)) {
        output += localUpstreamReference(tokenPathPrefix, *url, isMedia ? captureMedia : captureNone);
      } else {
        output += line;
      }
    }
  }
  return Bytes(output.begin(), output.end());
}

std::optional<std::string> unrecordableHLSReason(ByteView body) {
  const std::string text = decodeUtf8OrLatin1(body);
  if (containsIgnoringAsciiCase(text, "#EXT-X-BYTERANGE")) return "byte-range";
  for (const std::string_view line : splitAtNewlines(text)) {
    if (startsWithIgnoringAsciiCase(text::trimWhitespace(line), "#EXT-X-KEY:") &&
        !containsIgnoringAsciiCase(line, "METHOD=NONE")) {
      return "encrypted";
    }
  }
  return std::nullopt;
}

std::optional<net::Url> resolvePlaylistURL(std::string_view uri, const net::Url& base) {
  auto url = base.resolved(uri);
  if (!url) return std::nullopt;
  const std::string scheme = url->schemeLowercased();
  if (scheme != "http" && scheme != "https") return std::nullopt;
  return url;
}

bool isMediaSegmentURL(std::string_view uri) {
  const auto url = net::Url::parse(uri);
  if (!url) return false;
  const std::string extension = asciiLowercased(url->pathExtension());
  for (const std::string_view candidate : mediaSegmentExtensions) {
    if (extension == candidate) return true;
  }
  return false;
}

std::string localUpstreamReference(std::string_view tokenPathPrefix, const net::Url& url,
                                   std::string_view capture) {
  return std::string(tokenPathPrefix) + std::string(upstreamRoutePath) + "?" +
         net::encodeQueryItems({{"url", url.toString()}, {"capture", std::string(capture)}});
}

bool isPlaylistContentType(std::string_view mediaType) {
  for (const std::string_view candidate : playlistContentTypes) {
    if (mediaType == candidate) return true;
  }
  return false;
}

}  // namespace tovalune::stream
