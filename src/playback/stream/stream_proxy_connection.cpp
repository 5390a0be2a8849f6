/*
 * Serves one proxied request, from its parsed head to the closing of the player socket, and
 * answers a request it cannot serve with a short error response. isClosed_ is the only state that
 * other threads touch: requestClose sets it and signals wake_, which ends any send blocked in
 * sendToPlayer.
 */
#include "playback/stream/stream_proxy_connection.h"

#include <sys/socket.h>

#include "playback/stream/response_head.h"
#include "playback/stream/socket_io.h"

namespace tovalune::stream {

StreamProxyConnection::StreamProxyConnection(UniqueFd clientSocket, Bytes requestHead, std::int64_t connectionID,
                                             std::shared_ptr<const ProxyContext> context, WakeEvent wake)
    : clientSocket_(std::move(clientSocket)),
      requestHead_(std::move(requestHead)),
      connectionID_(connectionID),
      context_(std::move(context)),
      wake_(std::move(wake)) {}

void StreamProxyConnection::run() {
  if (const auto request = ProxyRequest::parse(requestHead_); !request) {
    sendError(400, "Bad Request");
  } else if (request->method == "GET" || request->method == "HEAD") {
    if (auto url = context_->routes.resolveTarget(request->target)) {
      fetch(*request, std::move(*url));
    } else {
      sendError(404, "Not Found");
    }
  } else {
    sendError(405, "Method Not Allowed");
  }
  // Reached on every path, so the socket is always shut down on this thread, whatever the outcome.
  close();
}

void StreamProxyConnection::requestClose() {
  isClosed_.store(true, std::memory_order_release);
  wake_.signal();
}

void StreamProxyConnection::close() {
  isClosed_.store(true, std::memory_order_release);
  if (!clientSocket_.isValid()) return;
  ::shutdown(clientSocket_.get(), SHUT_RDWR);
  clientSocket_.reset();
}

void StreamProxyConnection::sendError(int statusCode, std::string_view reason) {
  // Once a close has been requested, no error response is written to the player.
  if (isClosed()) return;
  sendOnce(clientSocket_.get(), asBytes(errorResponse(statusCode, reason)));
}

bool StreamProxyConnection::sendToPlayer(ByteView data) {
  return sendAll(clientSocket_.get(), data, WaitLimits{wake_});
}

}  // namespace tovalune::stream
