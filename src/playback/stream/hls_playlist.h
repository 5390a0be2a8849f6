#pragma once

// HLS playlist rewriting: every URI of a playlist is pointed back at the proxy's
// "/_upstream" route with the real absolute URL and a capture kind, so that each segment
// and sub-playlist passes through the proxy and its tap. Also: the capture kind of a
// request target and the test for playlists that cannot be recorded.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "net/url.h"
#include "playback/stream/bytes.h"
#include "playback/stream/stream_capture_resource_kind.h"

namespace tovalune::stream {

// Content type announced for an HLS playlist that cannot be recorded, followed by the
// reason ("byte-range" or "encrypted").
inline constexpr std::string_view unrecordableHLSContentTypePrefix =
    "application/x-sorrelkin-unrecordable-hls; reason=";

// Capture values written into local references.
inline constexpr std::string_view captureInitialization = "initialization";
inline constexpr std::string_view captureMedia = "media";
inline constexpr std::string_view captureNone = "0";

// The path of the proxied-absolute-URL route under the token.
inline constexpr std::string_view upstreamRoutePath = "/_upstream";

// The capture kind of a player's request target: `continuous` for every path other than
// the "/_upstream" route; for that route the "capture" query item decides
// ("initialization"; "media" or "1"), and anything else means not tapped.
std::optional<StreamCaptureResourceKind> captureKind(std::string_view target, std::string_view tokenPathPrefix);

// Every URI becomes a full local reference however short it was, so a hostile playlist
// of one-letter lines under a long URL would grow a hundredfold; larger results are
// refused. Real playlists stay far below this.
inline constexpr std::size_t maxRewrittenPlaylistBytes = 16 * 1024 * 1024;

enum class HLSRewriteFailure {
  notHLS,     // no "#EXT-X-" line: a plain M3U playlist, followed instead
  tooLarge,   // the result would pass maxRewrittenPlaylistBytes
  cancelled,  // `isCancelled` answered true
};

// The rewritten playlist (LF line ends, UTF-8) or why there is none.
using HLSRewrite = std::variant<Bytes, HLSRewriteFailure>;

// Asked between lines and between attributes of one line, so that a connection being
// closed does not wait for a long rewrite.
using RewriteCancelled = std::function<bool()>;

// The playlist with every URI replaced by a local reference.
HLSRewrite rewriteHLSPlaylist(ByteView body, const net::Url& playlistURL, std::string_view tokenPathPrefix,
                              const RewriteCancelled& isCancelled = [] { return false; });

// "byte-range" when the playlist uses #EXT-X-BYTERANGE, else "encrypted" when an
// #EXT-X-KEY line has a method other than NONE, else nothing.
std::optional<std::string> unrecordableHLSReason(ByteView body);

// `uri` resolved against `base`; only http and https results count.
std::optional<net::Url> resolvePlaylistURL(std::string_view uri, const net::Url& base);

// The path of `uri` ends in a media-segment extension (aac, cmfa, m4a, m4s, mp3, mp4, ts).
bool isMediaSegmentURL(std::string_view uri);

// The relative reference "<prefix>/_upstream?url=<absolute URL>&capture=<value>".
std::string localUpstreamReference(std::string_view tokenPathPrefix, const net::Url& url,
                                   std::string_view capture);

// The media type (lower-case, without parameters) marks a playlist.
bool isPlaylistContentType(std::string_view mediaType);

}  // namespace tovalune::stream
