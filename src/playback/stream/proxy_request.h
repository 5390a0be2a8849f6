#pragma once

// The one request a player sends on a proxied connection.

#include <map>
#include <optional>
#include <string>

#include "playback/stream/bytes.h"

namespace tovalune::stream {

struct ProxyRequest {
  // Parses the received head (read as ISO Latin-1). Nothing when the request line has
  // fewer than two words.
  static std::optional<ProxyRequest> parse(ByteView received);

  // The header value under a lower-case name, or null.
  const std::string* header(const std::string& lowercasedName) const;

  std::string method;  // exactly as sent: "get" is not "GET"
  std::string target;  // exactly as sent
  std::map<std::string, std::string> headers;  // lower-cased, trimmed names; a later duplicate wins
};

}  // namespace tovalune::stream
