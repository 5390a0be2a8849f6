#pragma once

// The random path token of a proxy: the only guard of its routes (the "/_upstream" route
// fetches any http or https URL), so it comes from a cryptographically secure source.

#include <optional>
#include <string>

namespace tovalune::stream {

// A random (version 4) UUID in upper-case text, 8-4-4-4-12 hexadecimal digits; nothing
// when the system has no secure random bytes to give.
std::optional<std::string> makeProxyToken();

}  // namespace tovalune::stream
