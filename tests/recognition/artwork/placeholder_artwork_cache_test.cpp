/*
 * Tests the bounded image cache behind the placeholder artwork. key turns scheme, scale, size and
 * seed into a string, cost turns a point size and a scale into bytes, and insert and image keep
 * entries within a count limit and a total-cost limit, evicting the least recently used first. A
 * lookup refreshes an entry's recency, so the order of image and insert calls decides what is
 * evicted. The last test drives one small cache from four threads and checks only that count and
 * total cost still agree.
 */
#include "recognition/artwork/placeholder_artwork_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace tovalune::recognition {
namespace {

QImage tinyImage() {
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::gray);
    return image;
}

TEST(RipplesArtworkCache, KeyWritesShortestRoundTripNumbers) {
    // Numbers are written in shortest round-trip form, and whole numbers keep a trailing .0, even
    // 100000; the seed is appended unescaped, so a | in it stays in the key.
    EXPECT_EQ(RipplesArtworkCache::key(ColorScheme::light, 2, 512, "abc"), "light|2.0|512.0|abc");
    EXPECT_EQ(RipplesArtworkCache::key(ColorScheme::dark, 1.5, 44.5, "Jazz FM"), "dark|1.5|44.5|Jazz FM");
    EXPECT_EQ(RipplesArtworkCache::key(ColorScheme::light, 0.1, 100, ""), "light|0.1|100.0|");
    EXPECT_EQ(RipplesArtworkCache::key(ColorScheme::dark, 1.0 / 3, 28, "a|b"),
              "dark|0.3333333333333333|28.0|a|b");
    EXPECT_EQ(RipplesArtworkCache::key(ColorScheme::light, 1, 100000, "x"), "light|1.0|100000.0|x");
}

TEST(RipplesArtworkCache, CostIsBytesOfTheTruncatedPixelSquare) {
    // Cost is 4 bytes per pixel of a square whose side is size × scale, truncated: 44.5 × 3 =
    // 133.5 gives 133, and 0.5 × 2 gives a 1-pixel side costing 4.
    EXPECT_EQ(RipplesArtworkCache::cost(512, 2), 4 * 1024 * 1024);
    EXPECT_EQ(RipplesArtworkCache::cost(44.5, 3), 4 * 133 * 133);
    EXPECT_EQ(RipplesArtworkCache::cost(0.5, 2), 4);
    EXPECT_EQ(RipplesArtworkCache::cost(2048, 2), 4LL * 4096 * 4096);
    // A side that truncates to 0 (0.4 × 2 = 0.8) or exceeds 4096 pixels (4097 × 1) has no cost.
    EXPECT_EQ(RipplesArtworkCache::cost(0.4, 2), std::nullopt);
    EXPECT_EQ(RipplesArtworkCache::cost(4097, 1), std::nullopt);
}

TEST(RipplesArtworkCache, SharedInstanceHasTheDocumentedLimits) {
    RipplesArtworkCache& shared = RipplesArtworkCache::shared();
    EXPECT_EQ(&shared, &RipplesArtworkCache::shared());
    EXPECT_EQ(shared.limits().count, 400u);
    EXPECT_EQ(shared.limits().totalCost, 48'000'000);
}

TEST(RipplesArtworkCache, CountLimitEvictsTheLeastRecentlyUsed) {
    RipplesArtworkCache cache;
    for (int i = 0; i < 400; ++i) {
        cache.insert("key" + std::to_string(i), tinyImage(), 4);
    }
    ASSERT_TRUE(cache.image("key0")); // now the most recently used
    // The 401st insert evicts key1, now the least recently used, rather than key0.
    cache.insert("key400", tinyImage(), 4);
    EXPECT_EQ(cache.count(), 400u);
    EXPECT_TRUE(cache.image("key0"));
    EXPECT_FALSE(cache.image("key1"));
    EXPECT_TRUE(cache.image("key400"));
    EXPECT_EQ(cache.totalCost(), 400 * 4);
}

TEST(RipplesArtworkCache, CostLimitEvictsUntilTheTotalFits) {
    RipplesArtworkCache cache;
    for (int i = 0; i < 4; ++i) {
        cache.insert("big" + std::to_string(i), tinyImage(), 10'000'000);
    }
    EXPECT_EQ(cache.totalCost(), 40'000'000);
    cache.insert("bigger", tinyImage(), 19'000'000); // 59 M: two must go
    // Eviction starts from the oldest entries, big0 and then big1, and stops once 20 M + 19 M fits
    // under 48 M.
    EXPECT_FALSE(cache.image("big0"));
    EXPECT_FALSE(cache.image("big1"));
    EXPECT_TRUE(cache.image("big2"));
    EXPECT_TRUE(cache.image("bigger"));
    EXPECT_EQ(cache.totalCost(), 39'000'000);

    // Replacing an entry replaces its cost.
    cache.insert("bigger", tinyImage(), 1'000);
    // Re-inserting bigger swaps its 19 M for 1 000, beside big2 and big3.
    EXPECT_EQ(cache.totalCost(), 20'001'000);
}

TEST(RipplesArtworkCache, EntryCostingMoreThanTheWholeCacheIsNotKept) {
    RipplesArtworkCache cache;
    cache.insert("small", tinyImage(), 4);
    // An entry larger than the whole limit is refused and evicts nothing.
    cache.insert("huge", tinyImage(), 48'000'001);
    EXPECT_FALSE(cache.image("huge"));
    EXPECT_TRUE(cache.image("small"));
    EXPECT_EQ(cache.totalCost(), 4);
}

TEST(RipplesArtworkCache, ConcurrentUseKeepsTheBookkeepingConsistent) {
    RipplesArtworkCache cache(RipplesArtworkCache::Limits{.count = 16, .totalCost = 1'000});
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&cache, t] {
            for (int i = 0; i < 500; ++i) {
                // Keys cycle over 40 values against a limit of 16, so threads keep evicting one
                // another's entries; at 10 each, 16 entries cost 160, so only the count limit
                // applies.
                const std::string key = "k" + std::to_string((i * 7 + t) % 40);
                if (!cache.image(key)) {
                    cache.insert(key, tinyImage(), 10);
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_LE(cache.count(), 16u);
    // Total cost must still equal count × 10 after all the interleaved inserts and evictions.
    EXPECT_EQ(cache.totalCost(), static_cast<std::int64_t>(cache.count()) * 10);
}

} // namespace
} // namespace tovalune::recognition
