#pragma once

// Blocking-style I/O on non-blocking sockets: every wait also watches its WaitLimits, so a
// stop ends it at once, as do a watched peer's hang-up and a deadline. Sends never raise
// SIGPIPE (MSG_NOSIGNAL).

#include <cstdint>

#include "playback/stream/bytes.h"
#include "playback/stream/host_resolver.h"
#include "playback/stream/unique_fd.h"
#include "playback/stream/wake_event.h"

namespace tovalune::stream {

// Bytes received (> 0), 0 when the peer closed, -1 on an error or when a limit ended the wait.
long receiveSome(int socket, std::uint8_t* buffer, std::size_t capacity, const WaitLimits& limits);

// Sends every byte; true at once for empty data; false on an error or when a limit ended the wait.
bool sendAll(int socket, ByteView data, const WaitLimits& limits);

// One send without waiting, result ignored: for short best-effort error responses.
void sendOnce(int socket, ByteView data);

// A non-blocking, close-on-exec TCP socket connected to the first address that accepts.
// An invalid descriptor when none does or a limit ends the wait.
UniqueFd connectToFirst(const std::vector<SocketAddress>& addresses, const WaitLimits& limits);

// Disables Nagle's algorithm: audio blocks must not wait for the peer's delayed ACK.
void setNoDelay(int socket);

}  // namespace tovalune::stream
