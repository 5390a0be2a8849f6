#pragma once

// The proxy's local addresses: the entry URL handed to the player and the mapping of a
// player's request target back to the upstream URL to fetch.

#include <optional>
#include <string>
#include <string_view>

#include "net/url.h"

namespace tovalune::stream {

// The station path as it appears in the local URL: a playlist name gets a stream-like
// ending so the player does not take the proxied stream for a playlist
// ("/live.m3u" -> "/live.stream", "/high.mp3.m3u" -> "/high.mp3"); others are unchanged.
std::string entryPath(std::string_view path);

// The local path of the entry resource: "/", the token and the entry path.
std::string localEntryPath(std::string_view token, const net::Url& upstreamURL);

// http://127.0.0.1:<port>/<token><entry path>[?<station query>]; nothing when the
// station URL's parts do not make a valid URL.
std::optional<net::Url> makeLocalURL(int localPort, std::string_view token, const net::Url& upstreamURL);

// What a proxied connection serves.
struct ProxyRoutes {
  net::Url upstreamURL;          // the station URL
  std::string tokenPathPrefix;   // "/" + token
  std::string localEntryPath;

  // The upstream URL for a player's request target, or nothing (404) when the target is
  // not under the token, names another host, or makes no valid URL.
  std::optional<net::Url> resolveTarget(std::string_view target) const;
};

}  // namespace tovalune::stream
