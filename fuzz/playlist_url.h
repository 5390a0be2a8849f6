#pragma once

// The playlist targets take their playlist's own URL from the input's first line.

#include <string_view>

#include "net/url.h"

namespace tovalune::fuzz {

// `line` when it is an http or https URL, else `fallback`.
inline net::Url webURLOr(std::string_view line, const net::Url& fallback) {
  const auto parsed = net::Url::parse(line);
  const bool isWeb = parsed && (parsed->schemeLowercased() == "http" || parsed->schemeLowercased() == "https");
  return isWeb ? *parsed : fallback;
}

}  // namespace tovalune::fuzz
