#pragma once

// Serves the one request a player sent on one accepted socket: routes its head (which the
// server has read), fetches the upstream resource (following redirects and playlists,
// rewriting HLS playlists), relays the body and feeds the audio tap. Runs on its own
// thread; other threads may only ask it to close.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "net/url.h"
#include "playback/stream/bytes.h"
#include "playback/stream/proxy_request.h"
#include "playback/stream/proxy_routing.h"
#include "playback/stream/stream_proxy_callbacks.h"
#include "playback/stream/stream_proxy_limits.h"
#include "playback/stream/unique_fd.h"
#include "playback/stream/upstream_response.h"
#include "playback/stream/upstream_stream.h"
#include "playback/stream/wake_event.h"

namespace tovalune::stream {

// What all connections of one server share; immutable.
struct ProxyContext {
  ProxyRoutes routes;
  StreamProxyCallbacks callbacks;
  StreamProxyLimits limits;
};

class StreamProxyConnection {
 public:
  StreamProxyConnection(UniqueFd clientSocket, Bytes requestHead, std::int64_t connectionID,
                        std::shared_ptr<const ProxyContext> context, WakeEvent wake);

  // Serves the request and closes the connection; called once, on the connection's thread.
  void run();

  // From any thread: marks the connection closed and wakes every blocked wait. The
  // connection's own thread then ends the resource and closes the sockets; descriptors
  // are never closed from another thread, so no write can reach a reused descriptor.
  void requestClose();

  std::int64_t connectionID() const { return connectionID_; }

 private:
  struct OpenedUpstream {
    UpstreamStream stream;
    UpstreamResponse response;
  };
  struct PlaylistBody {
    Bytes asRead;   // chunk framing included
    Bytes decoded;  // chunked transfer coding removed
  };

  bool isClosed() const { return isClosed_.load(std::memory_order_acquire); }
  void sendError(int statusCode, std::string_view reason);
  bool sendToPlayer(ByteView data);
  void close();

  // Upstream fetch: everything from the upstream connection to the end of the body.
  void fetch(const ProxyRequest& request, net::Url url);
  std::optional<OpenedUpstream> openUpstream(const ProxyRequest& request, const net::Url& url);
  std::optional<UpstreamResponse> readResponseHead(UpstreamStream& stream);
  std::optional<PlaylistBody> readPlaylistBody(const UpstreamResponse& response, UpstreamStream& stream);
  void relayBody(const ProxyRequest& request, const UpstreamResponse& response, UpstreamStream& stream,
                 bool stripICY);

  UniqueFd clientSocket_;
  const Bytes requestHead_;
  const std::int64_t connectionID_;
  const std::shared_ptr<const ProxyContext> context_;
  const WakeEvent wake_;
  std::atomic<bool> isClosed_{false};
};

}  // namespace tovalune::stream
