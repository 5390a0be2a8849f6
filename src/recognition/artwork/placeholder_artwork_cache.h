#pragma once

// The in-memory cache of rendered placeholder pictures shared by every caller, so that each
// (appearance, scale, size, seed) is rendered once. Bounded by entry count and by pixel
// bytes; the least recently used entries go first. Thread-safe.

#include "recognition/artwork/placeholder_artwork_layout.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tovalune::recognition {

class RipplesArtworkCache {
public:
    struct Limits {
        // Enough for every tile of a long station list and history in both appearances.
        std::size_t count = 400;
        // About eleven 1024-pixel Now Playing pictures, or hundreds of list tiles.
        std::int64_t totalCost = 48'000'000;
    };

    // Largest bitmap side rendered: four times the 1024-pixel Now Playing picture. A larger
    // request is a caller error, and its bitmap could not stay in the cache anyway.
    static constexpr std::int64_t kMaxPixelSide = 4096;

    // The one cache all callers use, created on first use.
    static RipplesArtworkCache& shared();

    RipplesArtworkCache();
    explicit RipplesArtworkCache(Limits limits);

    RipplesArtworkCache(const RipplesArtworkCache&) = delete;
    RipplesArtworkCache& operator=(const RipplesArtworkCache&) = delete;

    // "light|2.0|512.0|abc": appearance, scale, size (shortest round-trip decimals, whole
    // numbers with ".0"), seed.
    static std::string key(ColorScheme scheme, double scale, double size, std::string_view seed);
    // Bytes of the p × p bitmap at 4 bytes per pixel, p = size × scale truncated; none when
    // that is not a pixel count we render.
    static std::optional<std::int64_t> cost(double size, double scale);

    std::optional<QImage> image(const std::string& key);
    // An entry costing more than the whole cache is not kept.
    void insert(const std::string& key, QImage image, std::int64_t cost);

    const Limits& limits() const { return limits_; }
    std::size_t count() const;
    std::int64_t totalCost() const;

private:
    struct Entry {
        std::string key;
        QImage image;
        std::int64_t cost;
    };
    using Entries = std::list<Entry>;

    void removeLocked(Entries::iterator entry);

    const Limits limits_;
    mutable std::mutex mutex_;
    Entries entries_; // most recently used first
    std::unordered_map<std::string, Entries::iterator> index_;
    std::int64_t totalCost_ = 0;
};

} // namespace tovalune::recognition
