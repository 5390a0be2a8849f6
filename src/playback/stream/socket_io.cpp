/*
 * Wraps recv, send and connect on non-blocking sockets, so that each call finishes, fails, or
 * waits in waitForSocket under the caller's WaitLimits. A would-block result leads to a wait and
 * then a retry, and an EINTR result leads to an immediate retry.
 */
#include "playback/stream/socket_io.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace tovalune::stream {

namespace {

bool wouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

long receiveSome(int socket, std::uint8_t* buffer, std::size_t capacity, const WaitLimits& limits) {
  while (true) {
    const ssize_t received = ::recv(socket, buffer, capacity, MSG_DONTWAIT);
    if (received >= 0) return received;
    if (errno == EINTR) continue;
    if (!wouldBlock(errno)) return -1;
    // Any wait result other than ready, including a limit that ended the wait, is reported as -1,
    // the same as an error.
    if (waitForSocket(socket, POLLIN, limits) != WaitResult::ready) return -1;
  }
}

bool sendAll(int socket, ByteView data, const WaitLimits& limits) {
  std::size_t offset = 0;
  while (offset < data.size()) {
    const ssize_t sent = ::send(socket, data.data() + offset, data.size() - offset, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      offset += static_cast<std::size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    // A send of zero bytes makes no progress, so it counts as a failure instead of looping.
    if (sent == 0 || !wouldBlock(errno)) return false;
    if (waitForSocket(socket, POLLOUT, limits) != WaitResult::ready) return false;
  }
  return true;
}

void sendOnce(int socket, ByteView data) {
  [[maybe_unused]] const ssize_t sent = ::send(socket, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

UniqueFd connectToFirst(const std::vector<SocketAddress>& addresses, const WaitLimits& limits) {
  for (const SocketAddress& address : addresses) {
    UniqueFd socket(::socket(address.family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.isValid()) continue;
    setNoDelay(socket.get());
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address.storage), address.length) == 0) {
      return socket;
    }
    if (errno != EINPROGRESS) continue;
    const WaitResult waited = waitForSocket(socket.get(), POLLOUT, limits);
    // A failed wait affects only this address, and the next address is tried.
    if (waited == WaitResult::failed) continue;
    if (waited != WaitResult::ready) return {};  // a limit ends the other addresses' waits too
    int error = 0;
    socklen_t length = sizeof error;
    // The outcome of a non-blocking connect is read from SO_ERROR; on any error this socket is
    // dropped and the loop moves on.
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) return socket;
  }
  return {};
}

// The setsockopt result is not checked, so a socket without the option is still used.
void setNoDelay(int socket) {
  const int on = 1;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace tovalune::stream
