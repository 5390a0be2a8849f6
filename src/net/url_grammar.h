#pragma once

// The RFC 3986 grammar of each URI component, as validity tests on text as written.
// Internal to Url.

#include <optional>
#include <string_view>

namespace tovalune::net::grammar {

// TCP port numbers end here; a larger port is rejected rather than wrapped.
inline constexpr int kMaxPort = 65535;

bool isScheme(std::string_view text);
bool isUserInfo(std::string_view text);
bool isRegName(std::string_view text);
// Inside the brackets of an IP literal: an IPv6 address or an IPvFuture.
bool isIPLiteralContent(std::string_view text);
// Digits only, 0..kMaxPort; the empty text is valid (no port).
bool isPort(std::string_view text);
std::optional<int> portValue(std::string_view text);
// Segments of pchar joined by "/".
bool isPath(std::string_view text);
// pchar, "/" and "?".
bool isQueryOrFragment(std::string_view text);

}  // namespace tovalune::net::grammar
