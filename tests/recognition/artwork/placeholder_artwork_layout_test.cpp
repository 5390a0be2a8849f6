/*
 * Tests the deterministic geometry of the ripples placeholder. A 64-bit hash of the seed's UTF-8
 * bytes starts a SplitMix64 generator, and ripplesLayout draws greys, centre, ring radii, line
 * width and dot size from it for a given point size and colour scheme. The expected numbers are
 * fixed, so a change to the hash, the order of draws or the formulas shows up as a mismatch.
 */
#include "recognition/artwork/placeholder_artwork_layout.h"
#include "recognition/artwork/placeholder_artwork_seed.h"

#include <gtest/gtest.h>

#include <string>

namespace tovalune::recognition {
namespace {

TEST(RipplesSeed, HashesUtf8BytesOfTheSeed) {
    // Non-ASCII seeds are hashed as their UTF-8 bytes.
    EXPECT_EQ(ripplesSeedValue("abc"), 0xEACF018FBF1678BAULL);
    EXPECT_EQ(ripplesSeedValue(""), 0x141CFC9842C4B0E3ULL);
    EXPECT_EQ(ripplesSeedValue("Ünïcode ☂"), 0xDF69DA468917E189ULL);
}

TEST(RipplesSeed, SplitMixDrawKIsTheMixOfSeedPlusKIncrements) {
    // Reference outputs of SplitMix64 started at 0.
    SplitMix64 random(0);
    EXPECT_EQ(random.next(), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(random.next(), 0x6E789E6AA1B965F4ULL);
    EXPECT_EQ(random.next(), 0x06C45D188009454FULL);
    // The unit value keeps the top 53 bits.
    SplitMix64 unit(0);
    // nextUnit shifts a draw right by 11 and divides by 2^53, giving a value in [0, 1).
    EXPECT_EQ(unit.nextUnit(), static_cast<double>(0xE220A8397B1DCDAFULL >> 11) / 9007199254740992.0);
}

TEST(RipplesLayout, WorkedExample) {
    // At size 100 the line width is 0.022 × 100 = 2.2, and ring i has opacity 0.9 × (1 − i /
    // (count + 2)), so with 9 rings the first gets 0.9 and the last gets 0.9 × 3/11.
    const RipplesLayout layout = ripplesLayout("abc", 100, ColorScheme::light);
    EXPECT_DOUBLE_EQ(layout.topGrey, 0.9115042690842713);
    EXPECT_DOUBLE_EQ(layout.bottomGrey, 0.9214962906695779);
    EXPECT_DOUBLE_EQ(layout.ringGrey, 0.17082965531680647);
    EXPECT_EQ(layout.drawnRingCount, 9);
    ASSERT_EQ(layout.radii.size(), 9u);
    EXPECT_DOUBLE_EQ(layout.centreX, 47.654868759976935);
    EXPECT_DOUBLE_EQ(layout.centreY, 35.83639612068974);
    EXPECT_DOUBLE_EQ(layout.radii.front(), 14.921164434027585);
    EXPECT_DOUBLE_EQ(layout.radii.back(), 76.21678743654175);
    EXPECT_DOUBLE_EQ(layout.lineWidth, 2.2);
    EXPECT_DOUBLE_EQ(layout.dotDiameter, 7.000000000000001);
    EXPECT_DOUBLE_EQ(layout.ringOpacity(0), 0.9);
    EXPECT_DOUBLE_EQ(layout.ringOpacity(8), 0.9 * (1.0 - 8.0 / 11.0));
}

TEST(RipplesLayout, RecomputedSeedsAndSizes) {
    struct Case {
        std::string seed;
        double size;
        int drawnRings;
        std::size_t keptRings;
        double centreX, centreY, firstRadius, lastRadius;
    };
    // The seed decides whether 7, 8 or 9 rings are drawn, and size only scales the geometry: abc
    // at 10 is exactly a tenth of abc at 100, both in centre and in radii.
    const Case cases[] = {
        {"", 100, 9, 9, 52.34772344259028, 69.10650173190712, 15.388413521478881, 66.54814607819293},
        // Below 60 three rings are dropped; at 60 all are drawn.
        {"abc", 59, 9, 6, 28.116372568386392, 21.143473711206948, 8.803487016076275, 30.42568916988726},
        {"abc", 60, 9, 9, 28.592921255986163, 21.501837672413842, 8.95269866041655, 45.730072461925054},
        {"Jazz FM", 59, 7, 4, 26.438806274512988, 32.24479666656857, 10.550398992140138, 24.77691741980493},
        {"Radio Paradise", 60, 8, 8, 15.98747277565853, 40.22876601036965, 10.859394807742127, 56.869725803899605},
        {"Ünïcode ☂", 60, 8, 8, 40.83372764746578, 17.656082455099554, 11.204779728303869, 47.503898930556936},
        {"abc", 10, 9, 6, 4.765486875997694, 3.583639612068974, 1.4921164434027583, 5.156896469472417},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed + " @ " + std::to_string(c.size));
        const RipplesLayout layout = ripplesLayout(c.seed, c.size, ColorScheme::light);
        EXPECT_EQ(layout.drawnRingCount, c.drawnRings);
        ASSERT_EQ(layout.radii.size(), c.keptRings);
        EXPECT_DOUBLE_EQ(layout.centreX, c.centreX);
        EXPECT_DOUBLE_EQ(layout.centreY, c.centreY);
        EXPECT_DOUBLE_EQ(layout.radii.front(), c.firstRadius);
        EXPECT_DOUBLE_EQ(layout.radii.back(), c.lastRadius);
        // Opacity uses the kept count, so with 6 rings kept the last one, index 5, gets 0.9 × (1 −
        // 5/8).
        EXPECT_DOUBLE_EQ(layout.ringOpacity(c.keptRings - 1),
                         0.9 * (1.0 - double(c.keptRings - 1) / double(c.keptRings + 2)));
    }
}

TEST(RipplesLayout, LineWidthIsAtLeastOnePoint) {
    // At 10 points, 0.022 × 10 = 0.22 is raised to the one-point floor; at 512 it is 11.264.
    EXPECT_DOUBLE_EQ(ripplesLayout("abc", 10, ColorScheme::light).lineWidth, 1.0);
    EXPECT_DOUBLE_EQ(ripplesLayout("abc", 512, ColorScheme::light).lineWidth, 0.022 * 512);
}

TEST(RipplesLayout, DarkHasTheSameGeometryWithInvertedGreys) {
    for (const double size : {59.0, 512.0}) {
        const RipplesLayout light = ripplesLayout("Blue Monday", size, ColorScheme::light);
        const RipplesLayout dark = ripplesLayout("Blue Monday", size, ColorScheme::dark);
        // Geometry is compared exactly and greys as 1 − light, at one size that drops rings and
        // one that does not.
        EXPECT_EQ(dark.radii, light.radii);
        EXPECT_EQ(dark.centreX, light.centreX);
        EXPECT_EQ(dark.centreY, light.centreY);
        EXPECT_EQ(dark.lineWidth, light.lineWidth);
        EXPECT_DOUBLE_EQ(dark.topGrey, 1 - light.topGrey);
        EXPECT_DOUBLE_EQ(dark.bottomGrey, 1 - light.bottomGrey);
        EXPECT_DOUBLE_EQ(dark.ringGrey, 1 - light.ringGrey);
    }
}

} // namespace
} // namespace tovalune::recognition
