/*
 * Opens a station connection by resolving the host, connecting to the first address that accepts,
 * and then running a TLS handshake when asked. Reads and writes then go through the TLS session
 * when there is one, otherwise straight to the socket, always under the stored limits.
 */
#include "playback/stream/upstream_stream.h"

#include "playback/stream/host_resolver.h"
#include "playback/stream/socket_io.h"

namespace tovalune::stream {

UpstreamOpenResult UpstreamStream::open(const std::string& host, int port, bool useTLS, const WaitLimits& limits) {
  const auto addresses = resolveHost(host, port, limits);
  if (!addresses) return {std::nullopt, UpstreamOpenFailure::connect};
  UniqueFd socket = connectToFirst(*addresses, limits);
  if (!socket.isValid()) return {std::nullopt, UpstreamOpenFailure::connect};
  std::optional<TlsSession> tls;
  if (useTLS) {
    tls = TlsSession::connect(socket.get(), host, limits);
    if (!tls) return {std::nullopt, UpstreamOpenFailure::tls};
  }
  // When a stream is present the failure field carries no meaning; connect is only its default
  // value.
  return {UpstreamStream(std::move(socket), std::move(tls), limits), UpstreamOpenFailure::connect};
}

long UpstreamStream::read(std::uint8_t* buffer, std::size_t capacity) {
  if (tls_) return tls_->read(buffer, capacity, limits_);
  return receiveSome(socket_.get(), buffer, capacity, limits_);
}

bool UpstreamStream::writeAll(ByteView data) {
  if (tls_) return tls_->writeAll(data, limits_);
  return sendAll(socket_.get(), data, limits_);
}

}  // namespace tovalune::stream
