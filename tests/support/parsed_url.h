#pragma once

// A URL written out in a test, known to parse.

#include <string_view>

#include "net/url.h"

namespace tovalune::test {

inline net::Url url(std::string_view text) { return net::Url::parse(text).value(); }

}  // namespace tovalune::test
