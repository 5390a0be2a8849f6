#pragma once

// One connection to a station's server: TCP, with TLS for https. Owned and used by one
// connection thread; a stop, the player's hang-up and a deadline reach it only through
// its WaitLimits.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "playback/stream/bytes.h"
#include "playback/stream/tls_client.h"
#include "playback/stream/unique_fd.h"
#include "playback/stream/wake_event.h"

namespace tovalune::stream {

enum class UpstreamOpenFailure {
  connect,  // the name did not resolve or no address accepted the connection
  tls,      // the handshake failed or the certificate is not trusted for the host
};

struct UpstreamOpenResult;

class UpstreamStream {
 public:
  // `host` is a DNS name or an IP literal without brackets.
  // The limits hold for opening and for every later call until they are changed.
  static UpstreamOpenResult open(const std::string& host, int port, bool useTLS, const WaitLimits& limits);

  // Bytes read (> 0), 0 at the end of the stream, -1 on an error or when a limit ended the wait.
  long read(std::uint8_t* buffer, std::size_t capacity);
  // False when not every byte could be written.
  bool writeAll(ByteView data);

  void setDeadline(std::optional<std::chrono::steady_clock::time_point> deadline) { limits_.deadline = deadline; }
  bool isPastDeadline() const { return limits_.isPastDeadline(); }

 private:
  UpstreamStream(UniqueFd socket, std::optional<TlsSession> tls, const WaitLimits& limits)
      : socket_(std::move(socket)), tls_(std::move(tls)), limits_(limits) {}

  // Declared first so that the TLS session, which uses the socket, goes before it.
  UniqueFd socket_;
  std::optional<TlsSession> tls_;
  WaitLimits limits_;
};

struct UpstreamOpenResult {
  std::optional<UpstreamStream> stream;
  UpstreamOpenFailure failure = UpstreamOpenFailure::connect;  // meaningful when stream is empty
};

}  // namespace tovalune::stream
