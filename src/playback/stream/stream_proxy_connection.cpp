#include "playback/stream/stream_proxy_connection.h"

#include <sys/socket.h>

#include <algorithm>

#include "playback/stream/response_head.h"
#include "playback/stream/socket_io.h"

namespace tovalune::stream {

namespace {

// The request head is read in blocks of this size...
constexpr std::size_t requestReadBytes = 4096;
// ...until it holds more than this many bytes; a player's request is far smaller, and
// what was read by then is parsed as it is.
constexpr std::size_t maxRequestHeadBytes = 32767;

constexpr std::uint8_t headTerminator[] = {'\r', '\n', '\r', '\n'};

}  // namespace

StreamProxyConnection::StreamProxyConnection(UniqueFd clientSocket, std::int64_t connectionID,
                                             std::shared_ptr<const ProxyContext> context, WakeEvent wake)
    : clientSocket_(std::move(clientSocket)),
      connectionID_(connectionID),
      context_(std::move(context)),
      wake_(std::move(wake)) {}

void StreamProxyConnection::run() {
  if (const auto request = readRequest(); !request) {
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

std::optional<ProxyRequest> StreamProxyConnection::readRequest() {
  Bytes collected;
  while (collected.size() <= maxRequestHeadBytes) {
    const std::size_t searchFrom = collected.size() >= 3 ? collected.size() - 3 : 0;
    collected.resize(collected.size() + requestReadBytes);
    const long received = receiveSome(clientSocket_.get(), collected.data() + collected.size() - requestReadBytes,
                                      requestReadBytes, wake_);
    if (received <= 0) return std::nullopt;
    collected.resize(collected.size() - requestReadBytes + static_cast<std::size_t>(received));
    const auto begin = collected.begin() + static_cast<std::ptrdiff_t>(searchFrom);
    if (std::search(begin, collected.end(), std::begin(headTerminator), std::end(headTerminator)) != collected.end()) {
      break;
    }
  }
  return ProxyRequest::parse(collected);
}

void StreamProxyConnection::sendError(int statusCode, std::string_view reason) {
  if (isClosed()) return;
  sendOnce(clientSocket_.get(), asBytes(errorResponse(statusCode, reason)));
}

bool StreamProxyConnection::sendToPlayer(ByteView data) {
  return sendAll(clientSocket_.get(), data, wake_);
}

}  // namespace tovalune::stream
