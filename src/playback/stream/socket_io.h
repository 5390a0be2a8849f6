#pragma once

// Blocking-style I/O on non-blocking sockets: every wait also watches a WakeEvent, so a
// stop ends it at once. Sends never raise SIGPIPE (MSG_NOSIGNAL).

#include <cstdint>

#include "playback/stream/bytes.h"
#include "playback/stream/host_resolver.h"
#include "playback/stream/unique_fd.h"
#include "playback/stream/wake_event.h"

namespace tovalune::stream {

// Bytes received (> 0), 0 when the peer closed, -1 on an error or when woken.
long receiveSome(int socket, std::uint8_t* buffer, std::size_t capacity, const WakeEvent& wake);

// Sends every byte; true at once for empty data; false on an error or when woken.
bool sendAll(int socket, ByteView data, const WakeEvent& wake);

// One send without waiting, result ignored: for short best-effort error responses.
void sendOnce(int socket, ByteView data);

// A non-blocking, close-on-exec TCP socket connected to the first address that accepts.
// An invalid descriptor when none does or `wake` is signalled.
UniqueFd connectToFirst(const std::vector<SocketAddress>& addresses, const WakeEvent& wake);

// Disables Nagle's algorithm: audio blocks must not wait for the peer's delayed ACK.
void setNoDelay(int socket);

}  // namespace tovalune::stream
