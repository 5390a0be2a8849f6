#pragma once

// Bytes that look like page after page of one stream to every cheap test: headers of pages
// numbered on, each inside the segment table of the one before, each claiming tens of
// kilobytes. Only their checksums give them away, so a search that sums every page it meets
// reads each byte thousands of times.

#include <cstddef>
#include <cstdint>

#include "playback/ogg/ogg_bytes.h"

namespace tovalune::test {

// `size` bytes of false page headers of the stream `serial`, numbered from `sequence` on.
OggBytes oggFalsePageStarts(std::size_t size, std::uint32_t serial, std::uint32_t sequence);

}  // namespace tovalune::test
