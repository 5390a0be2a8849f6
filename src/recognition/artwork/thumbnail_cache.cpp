/*
 * Builds the text keys and pixel costs of cached thumbnails.
 */
#include "recognition/artwork/thumbnail_cache.h"

namespace tovalune::recognition {

std::string ThumbnailCache::key(int pixelSize, const net::Url& url) {
    return std::to_string(pixelSize) + "|" + url.toString();
}

std::int64_t ThumbnailCache::cost(int pixelSize) {
    // Widening comes first: 88 gives 88 × 88 × 4 = 30976.
    return std::int64_t{pixelSize} * pixelSize * 4;
}

} // namespace tovalune::recognition
