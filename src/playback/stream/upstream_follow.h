#pragma once

// What the fetch follows instead of relaying: redirects and PLS/M3U playlists.

#include <optional>
#include <string_view>

#include "net/url.h"
#include "playback/stream/bytes.h"
#include "playback/stream/upstream_response.h"

namespace tovalune::stream {

// A 301, 302, 303, 307 or 308 response with a "location".
bool isRedirect(const UpstreamResponse& response);

// The http or https URL a redirect points to, resolved against the URL that was fetched.
// Nothing for a location that gives no such URL, and for one that leads from https down
// to http: the proxy follows neither, and the player must not either.
std::optional<net::Url> redirectLocation(const UpstreamResponse& response, const net::Url& fetchedURL);

// A playlist by its content type, or, when the type says nothing either way, by the
// URL's extension (m3u, m3u8, pls). Any other "audio/" type is never a playlist.
bool isPlaylistResponse(const std::string* contentType, const net::Url& fetchedURL);

// The first usable stream of a PLS or M3U playlist: PLS "FileN=" entries first, then
// M3U lines. Nothing for an HLS playlist (those are rewritten, never followed).
std::optional<net::Url> nextPlaylistURL(ByteView body, const net::Url& playlistURL);

}  // namespace tovalune::stream
