/*
 * An LRU cache: a list ordered by recency holds the entries, a map finds each one by key, and one
 * mutex guards both along with the running cost total.
 */
#include "recognition/artwork/placeholder_artwork_cache.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tovalune::recognition {
namespace {

// Four bytes per pixel matches the ARGB32 bitmaps that RipplesArtwork renders.
constexpr std::int64_t kBytesPerPixel = 4;

std::string shortestDecimal(double value) {
    // With no precision given, to_chars in fixed format gives the shortest round-trip text; 512
    // characters hold any double written that way.
    std::array<char, 512> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed);
    std::string text(buffer.data(), result.ptr);
    // Whole numbers gain ".0", so 2 becomes "2.0" and 1.5 stays "1.5"; inf and nan are left as
    // written.
    if (std::isfinite(value) && text.find('.') == std::string::npos) {
        text += ".0";
    }
    return text;
}

} // namespace

RipplesArtworkCache& RipplesArtworkCache::shared() {
    // The function-local static is created once, even if several threads call shared at the same
    // time.
    static RipplesArtworkCache cache;
    return cache;
}

RipplesArtworkCache::RipplesArtworkCache() : RipplesArtworkCache(Limits{}) {}

RipplesArtworkCache::RipplesArtworkCache(Limits limits) : limits_(limits) {}

std::string RipplesArtworkCache::key(ColorScheme scheme, double scale, double size,
                                     std::string_view seed) {
    std::string text = scheme == ColorScheme::dark ? "dark" : "light";
    text += '|';
    text += shortestDecimal(scale);
    text += '|';
    text += shortestDecimal(size);
    text += '|';
    // The seed goes last, so a '|' inside it cannot shift the other fields: dark, 2, 44, "Jazz"
    // gives "dark|2.0|44.0|Jazz".
    text += seed;
    return text;
}

std::optional<std::int64_t> RipplesArtworkCache::cost(double size, double scale) {
    if (!std::isfinite(size) || !std::isfinite(scale) || size <= 0 || scale <= 0) {
        return std::nullopt;
    }
    // size 512 at scale 2 gives a side of 1024 pixels and a cost of 4 × 1024 × 1024 = 4194304
    // bytes.
    const double pixels = std::trunc(size * scale);
    if (pixels < 1 || pixels > static_cast<double>(kMaxPixelSide)) {
        return std::nullopt;
    }
    const auto side = static_cast<std::int64_t>(pixels);
    return kBytesPerPixel * side * side;
}

std::optional<QImage> RipplesArtworkCache::image(const std::string& key) {
    const std::lock_guard lock(mutex_);
    const auto found = index_.find(key);
    if (found == index_.end()) {
        return std::nullopt;
    }
    // Splicing moves a hit to the front without invalidating iterators, so the index stays
    // correct.
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->image;
}

void RipplesArtworkCache::insert(const std::string& key, QImage image, std::int64_t cost) {
    const std::lock_guard lock(mutex_);
    // An old entry for the key is removed first, so an entry that is then refused leaves the key
    // absent.
    if (const auto found = index_.find(key); found != index_.end()) {
        removeLocked(found->second);
    }
    if (cost < 0 || cost > limits_.totalCost || limits_.count == 0) {
        return;
    }
    entries_.push_front(Entry{key, std::move(image), cost});
    index_.emplace(key, entries_.begin());
    totalCost_ += cost;
    // Eviction starts from the back, the least recently used; the new entry survives because its
    // cost and a count of one fit within the limits.
    while (entries_.size() > limits_.count || totalCost_ > limits_.totalCost) {
        removeLocked(std::prev(entries_.end()));
    }
}

std::size_t RipplesArtworkCache::count() const {
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

std::int64_t RipplesArtworkCache::totalCost() const {
    const std::lock_guard lock(mutex_);
    return totalCost_;
}

void RipplesArtworkCache::removeLocked(Entries::iterator entry) {
    totalCost_ -= entry->cost;
    // The index is erased while entry->key is still alive, before the list node that owns the key
    // is erased.
    index_.erase(entry->key);
    entries_.erase(entry);
}

} // namespace tovalune::recognition
