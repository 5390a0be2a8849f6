// The upstream half of a proxied connection: connect, request, response head, then
// redirect, playlist, HLS rewrite or relay, with the callbacks in their fixed order.

#include <algorithm>
#include <chrono>
#include <set>
#include <variant>

#include "library/log/app_log.h"
#include "playback/stream/hls_playlist.h"
#include "playback/stream/icy_metadata_parser.h"
#include "playback/stream/response_head.h"
#include "playback/stream/stream_audio_tap.h"
#include "playback/stream/stream_proxy_connection.h"
#include "playback/stream/upstream_follow.h"
#include "playback/stream/upstream_request.h"

namespace tovalune::stream {

namespace {

// Redirects and playlists followed in one chain; a longer chain is a loop or a trap.
constexpr int maxFetchDepth = 8;
// A radio server's response head is small; a longer one is refused.
constexpr std::size_t maxResponseHeadBytes = 131'071;
// Head bytes are read in steps of this size. A head without a terminator can therefore reach
// maxResponseHeadBytes plus one step before the check at the top of the loop refuses it.
constexpr std::size_t headReadBytes = 4096;
// Playlists are read whole; anything larger is not a playlist worth following.
constexpr std::size_t maxPlaylistBytes = 2'000'000;
// One upstream read relayed at a time: listeners see each block before the player does.
constexpr std::size_t bodyReadBytes = 16'384;
// A short partial response to a GET is the player probing, not audio worth capturing.
constexpr std::int64_t smallPartialContentBytes = 65'536;

// The empty line that ends an HTTP head.
constexpr std::uint8_t headTerminator[] = {'\r', '\n', '\r', '\n'};

// Used for the log line only, where a missing header shows as "-".
std::string headerOrDash(const UpstreamResponse& response, const std::string& name) {
  const std::string* value = response.header(name);
  return value ? *value : "-";
}

std::optional<std::string> optionalHeader(const UpstreamResponse& response, const std::string& name) {
  const std::string* value = response.header(name);
  return value ? std::optional<std::string>(*value) : std::nullopt;
}

}  // namespace

// Each pass opens one upstream. A redirect, or a playlist pointing elsewhere, replaces `url` and
// starts the next pass. Every other outcome answers the player and returns. Where openUpstream
// fails, it has already sent whatever error it sends.
void StreamProxyConnection::fetch(const ProxyRequest& request, net::Url url) {
  for (int depth = 0;; ++depth) {
    // A stop or a departed player ends the chain before another upstream is opened.
    if (isClosed()) return;
    // Depth 0 is the station's own URL, so up to eight redirects or playlists are followed and the
    // ninth is refused with 502.
    if (depth > maxFetchDepth) {
      sendError(502, "Too many upstream redirects or playlists");
      return;
    }
    auto upstream = openUpstream(request, url);
    if (!upstream) return;
    UpstreamResponse& response = upstream->response;

    // ICY metadata is cut out of the body only for a GET with a metadata interval and a body that
    // is not chunked; the player then gets plain audio.
    const bool stripICY = request.method == "GET" && response.icyMetaInterval() && !response.isChunked();
    AppLog::Category::logStreamMessage([&] {
      return "upstream " + response.statusLine + " contentType=" + headerOrDash(response, "content-type") +
             " icyMetaInt=" + headerOrDash(response, "icy-metaint") +
             " contentLength=" + headerOrDash(response, "content-length") +
             " contentRange=" + headerOrDash(response, "content-range") +
             " transferEncoding=" + headerOrDash(response, "transfer-encoding") +
             " parseICY=" + (stripICY ? "true" : "false");
    });

    if (isRedirect(response)) {
      auto location = redirectLocation(response, url);
      if (!location) {
        // Relayed, the player would fetch it itself, around the proxy.
        AppLog::Category::logStreamMessage([] { return std::string("redirect refused: not followed by the proxy"); });
        sendError(502, "Bad upstream URL");
        return;
      }
      AppLog::Category::logStreamMessage([&] { return "following redirect to " + location->toStringWithoutUserInfo(); });
      // The next pass fetches this URL, and later redirectLocation and playlist calls receive it
      // as the current URL.
      url = std::move(*location);
      continue;  // the current upstream closes at the end of this iteration
    }

    std::optional<Bytes> unchangedPlaylist;
    // Playlists are read only for a GET without a Range header, and only when the response type or
    // the URL marks a playlist. A ranged request gets the bytes as they are.
    if (request.method == "GET" && !request.header("range") &&
        isPlaylistResponse(response.header("content-type"), url)) {
      auto body = readPlaylistBody(response, upstream->stream);
      if (!body) {
        sendError(502, "Could not read upstream playlist");
        return;
      }
      // A playlist naming another stream is followed by the proxy rather than handed to the
      // player.
      if (auto next = nextPlaylistURL(body->decoded, url)) {
        AppLog::Category::logStreamMessage([&] { return "following playlist to " + next->toStringWithoutUserInfo(); });
        url = std::move(*next);
        continue;
      }
      // The playlist is rewritten with the route's token path prefix. The isClosed check lets the
      // rewrite end early, which is reported as cancelled.
      const HLSRewrite rewrite =
          rewriteHLSPlaylist(body->decoded, url, context_->routes.tokenPathPrefix, [this] { return isClosed(); });
      if (const auto* rewritten = std::get_if<Bytes>(&rewrite)) {
        // A playlist that can be relayed but not recorded is reported through onContentType: the
        // reason follows a fixed prefix, with kind hlsMedia.
        if (const auto reason = unrecordableHLSReason(body->decoded); reason && context_->callbacks.onContentType) {
          context_->callbacks.onContentType(std::string(unrecordableHLSContentTypePrefix) + *reason,
                                            StreamCaptureResourceKind::hlsMedia, connectionID_);
        }
        // The rewritten body has a new length and is sent unchunked. So the upstream's length,
        // transfer-encoding and connection headers are replaced by the new length and Connection:
        // close.
        const Bytes head = responseHead(response, {"connection", "content-length", "transfer-encoding"},
                                        {{"Content-Length", std::to_string(rewritten->size())}, {"Connection", "close"}});
        // The body goes out only if the head did, so a player that left gets neither.
        if (sendToPlayer(head)) sendToPlayer(*rewritten);
        return;
      }
      // notHLS falls through to relaying the playlist unchanged. cancelled means the connection is
      // closing, so nothing is sent.
      switch (std::get<HLSRewriteFailure>(rewrite)) {
        case HLSRewriteFailure::notHLS:
          break;
        case HLSRewriteFailure::tooLarge:
          AppLog::Category::logStreamMessage([] { return std::string("HLS playlist refused: rewrite too large"); });
          sendError(502, "Could not read upstream playlist");
          return;
        case HLSRewriteFailure::cancelled:
          return;
      }
      // These are the bytes exactly as read, chunk framing included, which matches the head sent
      // below because it keeps the upstream's Transfer-Encoding.
      unchangedPlaylist = std::move(body->asRead);
    }

    // Stripping metadata changes the body's length and removes the blocks icy-metaint announces,
    // so both headers are dropped.
    const std::set<std::string> dropped =
        stripICY ? std::set<std::string>{"content-length", "icy-metaint"} : std::set<std::string>{};
    // A failed send means the player is gone.
    if (!sendToPlayer(responseHead(response, dropped, {}))) return;

    if (unchangedPlaylist) {
      // A relayed playlist is reported as a continuous resource, and its body goes out in one send
      // with no audio callback.
      if (context_->callbacks.onContentType) {
        context_->callbacks.onContentType(optionalHeader(response, "content-type"),
                                          StreamCaptureResourceKind::continuous, connectionID_);
      }
      sendToPlayer(*unchangedPlaylist);
      return;
    }
    // Everything else is relayed until the end of the stream, an error or a stop.
    relayBody(request, response, upstream->stream, stripICY);
    return;
  }
}

std::optional<StreamProxyConnection::OpenedUpstream> StreamProxyConnection::openUpstream(const ProxyRequest& request,
                                                                                          const net::Url& url) {
  // Without a scheme or a host there is nothing to connect to.
  if (!url.hasScheme() || url.host().empty()) {
    sendError(502, "Bad upstream URL");
    return std::nullopt;
  }
  const bool useTLS = url.schemeLowercased() == "https";
  // An explicit port wins; otherwise the port is 443 for https and 80 for anything else.
  const int port = url.port().value_or(useTLS ? 443 : 80);

  // Watching the player as well: when it leaves, nobody waits for this station any more.
  const auto headDeadline = std::chrono::steady_clock::now() + context_->limits.upstreamResponseHead;
  auto opened =
      UpstreamStream::open(url.decodedHost(), port, useTLS, WaitLimits{wake_, clientSocket_.get(), headDeadline});
  if (!opened.stream) {
    // A TLS failure and a failed connect give the player different error texts.
    sendError(502, opened.failure == UpstreamOpenFailure::tls ? "Could not open upstream stream"
                                                                       : "Could not connect upstream");
    return std::nullopt;
  }

  AppLog::Category::logStreamMessage([&] {
    const std::string* range = request.header("range");
    return "client " + request.method + " " + url.requestTarget() + " range=" + (range ? *range : "-") +
           " upstream=" + url.toStringWithoutUserInfo();
  });

  if (!opened.stream->writeAll(asBytes(upstreamRequest(request, url, port)))) {
    sendError(502, "Could not write upstream request");
    return std::nullopt;
  }
  // readResponseHead sends its own 502 in the one case where it sends one.
  auto response = readResponseHead(*opened.stream);
  if (!response) return std::nullopt;
  opened.stream->setDeadline(std::nullopt);
  return OpenedUpstream{std::move(*opened.stream), std::move(*response)};
}

std::optional<UpstreamResponse> StreamProxyConnection::readResponseHead(UpstreamStream& stream) {
  Bytes collected;
  while (true) {
    // Checked before each read, so a head is refused once it passes the limit without a
    // terminator, and reading stops as soon as the connection closes.
    if (collected.size() > maxResponseHeadBytes || isClosed()) return std::nullopt;
    // The terminator can straddle two reads. If the last read ended in "\r\n\r" and the next
    // starts with "\n", searching from three bytes back still finds it.
    const std::size_t searchFrom = collected.size() >= 3 ? collected.size() - 3 : 0;
    const std::size_t before = collected.size();
    // The buffer grows, the read fills the new tail, and the buffer then shrinks to what arrived.
    collected.resize(before + headReadBytes);
    const long received = stream.read(collected.data() + before, headReadBytes);
    if (received <= 0) {
      // Accepted, then silent: the player hears of it instead of waiting on.
      if (received < 0 && stream.isPastDeadline()) sendError(502, "Bad upstream URL");
      return std::nullopt;
    }
    collected.resize(before + static_cast<std::size_t>(received));
    const auto found = std::search(collected.begin() + static_cast<std::ptrdiff_t>(searchFrom), collected.end(),
                                   std::begin(headTerminator), std::end(headTerminator));
    if (found == collected.end()) continue;
    const auto headLength = static_cast<std::size_t>(found - collected.begin()) + sizeof headTerminator;
    const ByteView all(collected);
    // Bytes read past the head become the response's initial body data rather than being lost.
    return UpstreamResponse::parse(all.first(headLength), all.subspan(headLength));
  }
}

std::optional<StreamProxyConnection::PlaylistBody> StreamProxyConnection::readPlaylistBody(
    const UpstreamResponse& response, UpstreamStream& stream) {
  const bool chunked = response.isChunked();
  const auto contentLength = response.contentLength();
  // Collection starts from the body bytes that arrived with the head.
  Bytes collected = response.initialBodyData;
  Bytes buffer(bodyReadBytes);
  while (!isClosed()) {
    // With a Content-Length, reading stops at that length and any extra bytes are cut off. Chunked
    // bodies and bodies without a length are read until the stream ends.
    if (!chunked && contentLength && collected.size() >= static_cast<std::uint64_t>(*contentLength)) {
      collected.resize(static_cast<std::size_t>(*contentLength));
      break;
    }
    // The size limit is checked before each read and again after the loop, since the last read can
    // push past it.
    if (collected.size() > maxPlaylistBytes) return std::nullopt;
    const long received = stream.read(buffer.data(), buffer.size());
    // A read error, or a wait ended by a limit, discards the playlist; a zero read is the end of
    // the body.
    if (received < 0) return std::nullopt;
    if (received == 0) break;
    collected.insert(collected.end(), buffer.begin(), buffer.begin() + received);
  }
  if (collected.size() > maxPlaylistBytes) return std::nullopt;

  // A chunked body is decoded by running it through a StreamAudioTap whose callback collects the
  // bytes. The raw framed bytes are kept as asRead, so they can be relayed unchanged.
  if (chunked) {
    Bytes decoded;
    StreamAudioTap dechunker(true, connectionID_,
                             [&decoded](ByteView data, std::int64_t) { decoded.insert(decoded.end(), data.begin(), data.end()); });
    dechunker.feed(collected);
    if (decoded.size() > maxPlaylistBytes) return std::nullopt;
    return PlaylistBody{std::move(collected), std::move(decoded)};
  }
  // A body cut short before its Content-Length is not a usable playlist.
  if (contentLength && collected.size() < static_cast<std::uint64_t>(*contentLength)) return std::nullopt;
  Bytes decoded = collected;
  return PlaylistBody{std::move(collected), std::move(decoded)};
}

void StreamProxyConnection::relayBody(const ProxyRequest& request, const UpstreamResponse& response,
                                      UpstreamStream& stream, bool stripICY) {
  const StreamProxyCallbacks& callbacks = context_->callbacks;
  // A request target with no capture kind is relayed without any listener callbacks.
  const auto kind = captureKind(request.target, context_->routes.tokenPathPrefix);
  const auto status = response.statusCode();
  const auto contentLength = response.contentLength();
  // For example, a 206 with Content-Length 1000 is a probe and gets no tap, while one with 70000
  // is tapped.
  const bool isSmallPartial = status == 206 && contentLength && *contentLength < smallPartialContentBytes;
  const auto icyInterval = response.icyMetaInterval();

  std::optional<StreamAudioTap> tap;
  // The content-type and stream-name callbacks fire before any audio, and only for a tapped GET.
  if (kind && request.method == "GET" && !isSmallPartial) {
    if (callbacks.onContentType) callbacks.onContentType(optionalHeader(response, "content-type"), *kind, connectionID_);
    if (const auto name = response.icyName(); name && callbacks.onStreamName) callbacks.onStreamName(*name);
    std::optional<IcyMetadataParser> tapParser;
    // The tap parses metadata itself only when the relay does not strip it. Since stripping covers
    // every unchunked GET with an interval, this is the chunked case, where metadata can only be
    // found after dechunking.
    if (!stripICY && icyInterval) tapParser.emplace(*icyInterval, callbacks.onMetadata);
    tap.emplace(response.isChunked(), connectionID_, callbacks.onAudio, std::move(tapParser));
  }

  // Listeners get each block before the player. The result of the send decides whether relaying
  // goes on.
  const IcyMetadataParser::Emit emit = [&](ByteView block) {
    if (tap) tap->feed(block);
    return sendToPlayer(block);
  };
  std::optional<IcyMetadataParser> stripper;
  // stripICY is set only with an interval, so the dereference holds. The stripper hands only audio
  // bytes to emit and passes metadata to onMetadata.
  if (stripICY) stripper.emplace(*icyInterval, callbacks.onMetadata);
  const auto handleBlock = [&](ByteView block) { return stripper ? stripper->process(block, emit) : emit(block); };

  bool endedAtEndOfStream = false;
  // Bytes that came with the head are relayed first. An empty remainder is skipped, so no empty
  // block reaches emit.
  if (response.initialBodyData.empty() || handleBlock(response.initialBodyData)) {
    Bytes buffer(bodyReadBytes);
    while (!isClosed()) {
      const long received = stream.read(buffer.data(), buffer.size());
      // Only a zero read marks a clean end. An error, a stop or a refused block ends the loop with
      // the flag still false.
      if (received == 0) endedAtEndOfStream = true;
      if (received <= 0 || !handleBlock(ByteView(buffer.data(), static_cast<std::size_t>(received)))) break;
    }
  }
  // Completion is reported only for a tapped resource, however the relay ended.
  if (tap && callbacks.onResourceComplete) callbacks.onResourceComplete(connectionID_, endedAtEndOfStream);
}

}  // namespace tovalune::stream
