#pragma once

// The loopback servers own their sockets with the same descriptor type as the proxy.

#include "playback/stream/unique_fd.h"

namespace tovalune::test {

using UniqueFd = stream::UniqueFd;

}  // namespace tovalune::test
