/*
 * Provides verified TLS client sessions over a socket the caller owns, built on OpenSSL. A custom
 * BIO method sends and receives on the descriptor directly without blocking and marks would-block
 * results as retryable. The session turns the resulting SSL_ERROR_WANT_READ or WANT_WRITE into a
 * waitForSocket poll bounded by the caller's WaitLimits, then retries the SSL call. One lazily
 * built client context carries the trust store and verification settings for all sessions, and
 * TlsTrust adds authorities to that same context. The OpenSSL error queue is cleared on failure
 * paths so stale entries do not disturb later SSL_get_error calls on the thread.
 */
#include "playback/stream/tls_client.h"

#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

namespace tovalune::stream {

namespace {

// A socket BIO that sends with MSG_NOSIGNAL: OpenSSL's own socket BIO uses write(),
// which raises SIGPIPE when the server has gone.
int socketOf(BIO* bio) { return static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio))); }

// These errno values only mean "not now". Flagging them as retry is what makes SSL_get_error
// report WANT_READ or WANT_WRITE instead of a system error.
bool isRetryable(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

int bioWrite(BIO* bio, const char* data, int length) {
  // MSG_DONTWAIT keeps the send from blocking even on a blocking socket; the poll in waitForRetry
  // does the waiting instead.
  const ssize_t sent = ::send(socketOf(bio), data, static_cast<std::size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT);
  BIO_clear_retry_flags(bio);
  if (sent < 0 && isRetryable(errno)) BIO_set_retry_write(bio);
  return static_cast<int>(sent);
}

int bioRead(BIO* bio, char* data, int length) {
  const ssize_t received = ::recv(socketOf(bio), data, static_cast<std::size_t>(length), MSG_DONTWAIT);
  BIO_clear_retry_flags(bio);
  if (received < 0 && isRetryable(errno)) BIO_set_retry_read(bio);
  // A zero-byte recv is the peer's orderly close, and this flag is what bioControl reports for
  // BIO_CTRL_EOF.
  if (received == 0) BIO_set_flags(bio, BIO_FLAGS_IN_EOF);
  return static_cast<int>(received);
}

long bioControl(BIO* bio, int command, long, void*) {
  switch (command) {
    case BIO_CTRL_FLUSH:
      // Sends go straight to the socket, so nothing is ever buffered here to flush.
      return 1;
    case BIO_CTRL_EOF:
      return BIO_test_flags(bio, BIO_FLAGS_IN_EOF) != 0 ? 1 : 0;
    default:
      return 0;
  }
}

int bioCreate(BIO* bio) {
  // OpenSSL does not use a BIO until its init flag is set. The descriptor itself is stored later
  // with BIO_set_data.
  BIO_set_init(bio, 1);
  return 1;
}

const BIO_METHOD* socketMethod() {
  // Built once, on first use, by a thread-safe static initialiser. A null result stays null and
  // makes every connect return nothing.
  static BIO_METHOD* const method = [] {
    BIO_METHOD* created = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR,
                                       "tovalune socket");
    if (created) {
      BIO_meth_set_write(created, bioWrite);
      BIO_meth_set_read(created, bioRead);
      BIO_meth_set_ctrl(created, bioControl);
      BIO_meth_set_create(created, bioCreate);
    }
    return created;
  }();
  return method;
}

// The one client context: loading the system trust store once keeps handshakes cheap.
SSL_CTX* sharedContext() {
  static const UniqueSslContext context = [] {
    UniqueSslContext created(SSL_CTX_new(TLS_client_method()));
    // A failed creation stays null for the rest of the process; addTestAuthority and connect both
    // check for it.
    if (!created) return created;
    // TLS 1.2 is the oldest version accepted, and peer verification makes the handshake fail on an
    // untrusted chain.
    SSL_CTX_set_min_proto_version(created.get(), TLS1_2_VERSION);
    SSL_CTX_set_verify(created.get(), SSL_VERIFY_PEER, nullptr);
    // Stations often end a stream by closing the socket without a TLS close; that is
    // the end of the body, as for plain HTTP with "Connection: close".
    SSL_CTX_set_options(created.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
    // Without a system trust store the context is still used; only the error queue is cleared.
    if (SSL_CTX_set_default_verify_paths(created.get()) != 1) ERR_clear_error();
    return created;
  }();
  return context.get();
}

bool isIPLiteral(const std::string& host) {
  // in6_addr is large enough for an IPv4 result too, so one buffer serves both parses.
  in6_addr address{};
  return ::inet_pton(AF_INET, host.c_str(), &address) == 1 || ::inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

}  // namespace

bool TlsTrust::addTestAuthority(const std::filesystem::path& pemFile) {
  SSL_CTX* context = sharedContext();
  if (!context) return false;
  // The certificates go into the shared context's store, so every later session trusts them.
  const bool loaded = X509_STORE_load_file(SSL_CTX_get_cert_store(context), pemFile.c_str()) == 1;
  if (!loaded) ERR_clear_error();
  return loaded;
}

std::optional<TlsSession> TlsSession::connect(int socket, const std::string& host, const WaitLimits& limits) {
  SSL_CTX* context = sharedContext();
  const BIO_METHOD* method = socketMethod();
  if (!context || !method || host.empty()) return std::nullopt;
  UniqueSsl ssl(SSL_new(context));
  // The BIO is made only once SSL_new has succeeded. If BIO_new fails, UniqueSsl frees the SSL.
  BIO* bio = ssl ? BIO_new(method) : nullptr;
  if (!bio) {
    ERR_clear_error();
    return std::nullopt;
  }
  BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(socket)));
  // The same BIO serves both directions, and the SSL object takes ownership of it.
  SSL_set_bio(ssl.get(), bio, bio);

  X509_VERIFY_PARAM* parameters = SSL_get0_param(ssl.get());
  bool configured = true;
  // An IP literal is matched against the certificate's address entries and sends no SNI, since SNI
  // carries host names only. A DNS name is sent as SNI and checked against the certificate, with
  // partial wildcards such as "a*.example.com" refused.
  if (isIPLiteral(host)) {
    configured = X509_VERIFY_PARAM_set1_ip_asc(parameters, host.c_str()) == 1;
  } else {
    X509_VERIFY_PARAM_set_hostflags(parameters, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    configured = SSL_set_tlsext_host_name(ssl.get(), host.c_str()) == 1 && SSL_set1_host(ssl.get(), host.c_str()) == 1;
  }
  if (!configured) {
    ERR_clear_error();
    return std::nullopt;
  }

  // The session exists before the handshake so that waitForRetry can poll its socket.
  TlsSession session(std::move(ssl), socket);
  while (true) {
    const int result = SSL_connect(session.ssl_.get());
    if (result == 1) break;
    if (!session.waitForRetry(result, limits)) {
      ERR_clear_error();
      return std::nullopt;
    }
  }
  // After a completed handshake the chain result is read once more, and anything but X509_V_OK
  // yields nothing.
  if (SSL_get_verify_result(session.ssl_.get()) != X509_V_OK) return std::nullopt;
  return session;
}

long TlsSession::read(std::uint8_t* buffer, std::size_t capacity, const WaitLimits& limits) {
  // SSL_read takes an int length, so the capacity is capped at INT_MAX.
  const int length = static_cast<int>(std::min<std::size_t>(capacity, INT_MAX));
  while (true) {
    const int result = SSL_read(ssl_.get(), buffer, length);
    if (result > 0) return result;
    const int error = SSL_get_error(ssl_.get(), result);
    // Two cases count as the end of the stream: a TLS close_notify, and the peer closing the
    // socket with no TLS close and nothing in the error queue.
    if (error == SSL_ERROR_ZERO_RETURN) return 0;
    if (error == SSL_ERROR_SYSCALL && result == 0 && ERR_peek_error() == 0) return 0;
    if (!waitForRetry(result, limits)) {
      ERR_clear_error();
      return -1;
    }
  }
}

bool TlsSession::writeAll(ByteView data, const WaitLimits& limits) {
  std::size_t offset = 0;
  while (offset < data.size()) {
    // SSL_write may take fewer bytes than offered, so the loop continues from the offset until
    // every byte is written or a wait fails.
    const int length = static_cast<int>(std::min<std::size_t>(data.size() - offset, INT_MAX));
    const int result = SSL_write(ssl_.get(), data.data() + offset, length);
    if (result > 0) {
      offset += static_cast<std::size_t>(result);
      continue;
    }
    if (!waitForRetry(result, limits)) {
      ERR_clear_error();
      return false;
    }
  }
  return true;
}

bool TlsSession::waitForRetry(int result, const WaitLimits& limits) {
  // Only the two want-states are waited for; every other SSL error ends the call as a failure. The
  // wait itself ends on a stop, a watched hang-up or a deadline.
  switch (SSL_get_error(ssl_.get(), result)) {
    case SSL_ERROR_WANT_READ:
      return waitForSocket(socket_, POLLIN, limits) == WaitResult::ready;
    case SSL_ERROR_WANT_WRITE:
      return waitForSocket(socket_, POLLOUT, limits) == WaitResult::ready;
    default:
      return false;
  }
}

}  // namespace tovalune::stream
