/*
 * Builds the local entry URL handed to the player and maps each player request target back to an
 * upstream URL. The entry path is built the same way for makeLocalURL and for
 * ProxyRoutes::localEntryPath, so resolveTarget recognises it exactly as it was handed out.
 * Targets outside the token prefix, or naming a host other than the loopback names, resolve to
 * nothing.
 */
#include "playback/stream/proxy_routing.h"

#include "playback/stream/hls_playlist.h"
#include "playback/stream/stream_text.h"

namespace tovalune::stream {

namespace {

// ".m3u" and ".pls".
constexpr std::size_t playlistSuffixLength = 4;

bool isHTTPScheme(const net::Url& url) {
  const std::string scheme = url.schemeLowercased();
  return scheme == "http" || scheme == "https";
}

}  // namespace

std::string entryPath(std::string_view path) {
  const std::string lowered = asciiLowercased(path);
  // The suffix test ignores case, but the result keeps the original case: "/high.MP3.m3u" is
  // shortened to "/high.MP3", whose lowered extension "mp3" keeps it as it is, while "/live.pls"
  // becomes "/live.stream".
  if (!lowered.ends_with(".m3u") && !lowered.ends_with(".pls")) return std::string(path);
  const std::string_view shortened = path.substr(0, path.size() - playlistSuffixLength);
  const std::string extension = asciiLowercased(pathExtension(shortened));
  if (extension == "aac" || extension == "mp3") return std::string(shortened);
  return std::string(shortened) + ".stream";
}

std::string localEntryPath(std::string_view token, const net::Url& upstreamURL) {
  const std::string& path = upstreamURL.path();
  return "/" + std::string(token) + entryPath(path.empty() ? "/" : path);
}

std::optional<net::Url> makeLocalURL(int localPort, std::string_view token, const net::Url& upstreamURL) {
  const auto base = net::Url::parse("http://127.0.0.1:" + std::to_string(localPort));
  if (!base) return std::nullopt;
  const auto withPath = base->withPath(localEntryPath(token, upstreamURL));
  if (!withPath) return std::nullopt;
  return withPath->withQuery(upstreamURL.query());
}

std::optional<net::Url> ProxyRoutes::resolveTarget(std::string_view target) const {
  std::string routed(target);
  if (const auto url = net::Url::parse(target); url && url->hasScheme()) {
    if (url->host() != "127.0.0.1" && url->host() != "localhost") return std::nullopt;
    routed = url->path();
    if (url->query()) routed += "?" + *url->query();
  }

  const std::size_t mark = routed.find('?');
  const std::string path = routed.substr(0, mark);
  const std::optional<std::string> query =
      mark == std::string::npos ? std::nullopt : std::optional<std::string>(routed.substr(mark + 1));

  // Requiring "/" after the prefix keeps a target like "/Tx" from matching the token "T".
  if (path != tokenPathPrefix && !path.starts_with(tokenPathPrefix + "/")) return std::nullopt;

  if (path == tokenPathPrefix + std::string(upstreamRoutePath) && query) {
    if (const auto items = net::decodeQueryItems(*query)) {
      for (const auto& item : *items) {
        if (item.name != "url") continue;
        if (item.value) {
          if (auto url = net::Url::parse(*item.value); url && isHTTPScheme(*url)) return url;
        }
        // Only the first "url" item counts; when it has no value or is not an http or https URL,
        // the target falls through to the plain path mapping below.
        break;
      }
    }
  }

  if (path == localEntryPath) return upstreamURL.withQuery(query);

  // Example: "/T/seg/1.ts?x=1" yields the path "/seg/1.ts" on the station's host with the query
  // "x=1"; a bare "/T" maps to the station's own path.
  std::string remaining = path.substr(tokenPathPrefix.size());
  if (remaining.empty()) remaining = upstreamURL.path().empty() ? "/" : upstreamURL.path();
  const auto withPath = upstreamURL.withPath(remaining);
  if (!withPath) return std::nullopt;
  return withPath->withQuery(query);
}

}  // namespace tovalune::stream
