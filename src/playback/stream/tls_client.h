#pragma once

// TLS for upstream connections (OpenSSL 3): the system trust store, peer verification,
// SNI and host-name or IP-address checks. One client context serves every connection.

#include <openssl/ssl.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "playback/stream/bytes.h"
#include "playback/stream/wake_event.h"

namespace tovalune::stream {

struct SslDeleter {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};
struct SslContextDeleter {
  void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
using UniqueSsl = std::unique_ptr<SSL, SslDeleter>;
using UniqueSslContext = std::unique_ptr<SSL_CTX, SslContextDeleter>;

// Extra trust for tests, which run their own certificate authority. Production code
// never calls it: upstream certificates are checked against the system trust store.
class TlsTrust {
 public:
  // Trusts the CA certificate(s) in a PEM file from now on; false when unreadable.
  static bool addTestAuthority(const std::filesystem::path& pemFile);
};

// One TLS session over a connected, non-blocking socket that the caller keeps owning.
// Every wait also watches its WaitLimits, so a stop ends a handshake, read or write at
// once, as do a watched peer's hang-up and a deadline.
class TlsSession {
 public:
  // Handshakes and verifies that the certificate chain is trusted and issued for `host`
  // (a DNS name or an IP literal without brackets). Nothing on any failure.
  static std::optional<TlsSession> connect(int socket, const std::string& host, const WaitLimits& limits);

  // Bytes read (> 0), 0 at the end of the stream, -1 on an error or when a limit ended the wait.
  long read(std::uint8_t* buffer, std::size_t capacity, const WaitLimits& limits);
  // False on an error or when a limit ended the wait.
  bool writeAll(ByteView data, const WaitLimits& limits);

 private:
  TlsSession(UniqueSsl ssl, int socket) : ssl_(std::move(ssl)), socket_(socket) {}

  // Waits for what the last call said it needs; false when it failed otherwise.
  bool waitForRetry(int result, const WaitLimits& limits);

  UniqueSsl ssl_;
  int socket_;
};

}  // namespace tovalune::stream
