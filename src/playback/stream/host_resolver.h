#pragma once

// Name resolution that a WaitLimits can abandon: getaddrinfo cannot be interrupted, so a
// host name is looked up on a short-lived helper thread that the caller stops waiting
// for when a limit ends the wait. Numeric addresses are converted at once.

#include <sys/socket.h>

#include <optional>
#include <string>
#include <vector>

#include "playback/stream/wake_event.h"

namespace tovalune::stream {

struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
  int family = AF_UNSPEC;
};

// Stream-socket addresses for `host` (a name, or an IPv4 or IPv6 literal without
// brackets), in the order the system prefers. Nothing when the lookup fails or a limit
// ends the wait first.
std::optional<std::vector<SocketAddress>> resolveHost(const std::string& host, int port, const WaitLimits& limits);

}  // namespace tovalune::stream
