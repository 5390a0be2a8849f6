/*
 * Builds back-to-back fake Ogg page headers of one stream, with rising sequence numbers, then cuts
 * the run to exactly `size` bytes.
 */
#include "support/ogg_false_page_starts.h"

#include <algorithm>

#include "playback/ogg/ogg_page.h"

namespace tovalune::test {

OggBytes oggFalsePageStarts(std::size_t size, std::uint32_t serial, std::uint32_t sequence) {
    using namespace ogg_layout;
    OggBytes bytes;
    // Reserves one extra header, because the last header appended can run past `size` before the
    // final resize trims it.
    bytes.reserve(size + headerSize);
    while (bytes.size() < size) {
        OggBytes header(headerSize, 0);
        std::copy(capturePattern.begin(), capturePattern.end(), header.begin());
        // Its granule bytes, all set, and the full segment count make the pages claimed long.
        std::fill_n(header.begin() + granuleOffset, 8, 0xFF);
        for (std::size_t index = 0; index < 4; ++index) {
            // Serial and sequence are written little-endian, lowest byte first.
            header[serialOffset + index] = static_cast<std::uint8_t>(serial >> (8 * index));
            header[sequenceOffset + index] = static_cast<std::uint8_t>(sequence >> (8 * index));
        }
        header[segmentCountOffset] = maxSegments;
        bytes.insert(bytes.end(), header.begin(), header.end());
        ++sequence;
    }
    bytes.resize(size);
    return bytes;
}

}  // namespace tovalune::test
