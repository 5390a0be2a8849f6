#pragma once

#include <cstdint>
#include <vector>

namespace tovalune {

// Raw Ogg bytes: tapped stream data, whole pages, packets and file output.
using OggBytes = std::vector<std::uint8_t>;

}  // namespace tovalune
