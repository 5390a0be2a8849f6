#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "playback/ogg/ogg_bytes.h"
#include "playback/ogg/ogg_page.h"

namespace tovalune {

struct OggParseResult {
    std::vector<OggPage> pages;  // complete, checksum-valid pages in stream order
    bool discardedDamagedBytes = false;
};

// Cuts a byte stream, delivered in pieces of any size, into checked pages. Bytes that cannot
// start a page are skipped up to the next capture pattern; a damaged page is dropped. Between
// calls it holds at most the beginning of one page or fewer than four bytes.
class OggPageParser {
public:
    OggParseResult append(std::span<const std::uint8_t> bytes);

    // Bytes received but not yet cut into a page.
    std::span<const std::uint8_t> bufferedBytes() const { return buffer_; }

private:
    OggBytes buffer_;
};

}  // namespace tovalune
