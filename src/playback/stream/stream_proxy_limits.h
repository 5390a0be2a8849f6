#pragma once

// How long a StreamProxyServer waits on a station before it gives up; tests shorten it.

#include <chrono>

namespace tovalune::stream {

struct StreamProxyLimits {
  // From the start of an upstream connection until its whole response head has arrived.
  // A server that accepts and then stays silent would otherwise hold the connection, one
  // of the few the proxy serves at once, for ever. A body, live for hours, has no limit.
  std::chrono::milliseconds upstreamResponseHead = std::chrono::seconds(20);
};

}  // namespace tovalune::stream
