#pragma once

// Response heads the proxy writes to the player.

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "playback/stream/bytes.h"
#include "playback/stream/upstream_response.h"

namespace tovalune::stream {

using HeaderField = std::pair<std::string, std::string>;

// The upstream head for the player: an "ICY " status line becomes "HTTP/1.1 ", header
// lines whose lower-cased name is in `dropped` are left out, `added` follow in order.
// ISO Latin-1 bytes, or UTF-8 when a character does not fit Latin-1.
Bytes responseHead(const UpstreamResponse& response, const std::set<std::string>& dropped,
                   const std::vector<HeaderField>& added);

// A short plain-text error response (head and body) that closes the connection.
std::string errorResponse(int statusCode, std::string_view reason);

}  // namespace tovalune::stream
