#pragma once

// The HTTP/1.1 request the proxy sends upstream for a player's request.

#include <optional>
#include <string>

#include "net/url.h"
#include "playback/stream/proxy_request.h"

namespace tovalune::stream {

// "Host" header value: the host (an IPv6 literal in brackets), with ":port" unless the
// port is the scheme's default (443 for https, 80 otherwise).
std::string upstreamHostHeader(const net::Url& url, int port);

// The request text: request line, Host, "User-Agent: Tovalune/1.0", "Accept: */*",
// "Icy-MetaData: 1" for GET only, "Connection: close", and the player's Range header
// unless it holds CR, LF or NUL (which would split the request). No other player header
// is passed on.
std::string upstreamRequest(const ProxyRequest& player, const net::Url& url, int port);

}  // namespace tovalune::stream
