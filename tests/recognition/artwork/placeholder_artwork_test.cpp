/*
 * Renders the ripples placeholder and checks it against geometry fixed in the test, then checks
 * the caching of rendered bitmaps and how RipplesTile places them. RipplesArtwork::image renders a
 * square bitmap of size × scale pixels into a cache passed in by the caller, and gives nothing for
 * unusable sizes. RenderedPicture samples that bitmap at points on chosen circles and compares
 * each channel with the expected grey. RipplesTile::paint is compared with the bitmap centred in
 * its rectangle, and, when that bitmap would be too large, with RipplesArtwork::draw, clipped to
 * the square.
 */
#include "recognition/artwork/placeholder_artwork.h"
#include "recognition/artwork/placeholder_artwork_cache.h"
#include "recognition/artwork/placeholder_artwork_tile.h"

#include <QColor>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace tovalune::recognition {
namespace {

// Geometry recomputed outside the program for a few seeds, sizes and appearances; the
// pixel checks compare the rendered bitmap against these numbers only.
struct PixelCase {
    const char* name;
    const char* seed;
    // Side of the square in points, and pixels per point.
    double size;
    double scale;
    ColorScheme scheme;
    double topGrey, bottomGrey, ringGrey; // after inversion for dark
    double centreX, centreY;
    // keptRadii must each show a ring; droppedRadii are rings cut at small sizes, where only
    // background may show.
    std::vector<double> keptRadii;
    std::vector<double> droppedRadii;
};

const std::vector<PixelCase>& pixelCases() {
    // The cases pair light and dark for one seed, sit on either side of the 60-point threshold
    // where the outer rings are dropped, and cover an empty seed and a non-ASCII seed at scales 2
    // to 4.
    static const std::vector<PixelCase> cases = {
        {"abcLight100", "abc", 100, 2, ColorScheme::light,
         0.9115042690842713, 0.9214962906695779, 0.17082965531680647,
         47.654868759976935, 35.83639612068974,
         {14.921164434027585, 20.06024765958609, 26.556455085601783, 34.269215345336285,
          44.44417200381997, 51.568964694724166, 64.49059015425044, 69.87977751853975,
          76.21678743654175},
         {}},
        {"abcDark100", "abc", 100, 2, ColorScheme::dark,
         0.08849573091572871, 0.07850370933042206, 0.8291703446831935,
         47.654868759976935, 35.83639612068974,
         {14.921164434027585, 20.06024765958609, 26.556455085601783, 34.269215345336285,
          44.44417200381997, 51.568964694724166, 64.49059015425044, 69.87977751853975,
          76.21678743654175},
         {}},
        {"abc59", "abc", 59, 4, ColorScheme::light,
         0.9115042690842713, 0.9214962906695779, 0.17082965531680647,
         28.116372568386392, 21.143473711206948,
         {8.803487016076275, 11.835546119155794, 15.668308500505052, 20.21883705374841,
          26.222061482253785, 30.42568916988726},
         {38.04944819100776, 41.229068735938455, 44.96790458755963}},
        {"abc60", "abc", 60, 4, ColorScheme::light,
         0.9115042690842713, 0.9214962906695779, 0.17082965531680647,
         28.592921255986163, 21.501837672413842,
         {8.95269866041655, 12.036148595751653, 15.933873051361068, 20.561529207201772,
          26.666503202291985, 30.9413788168345, 38.69435409255027, 41.92786651112386,
          45.730072461925054},
         {}},
        {"jazzDark59", "Jazz FM", 59, 4, ColorScheme::dark,
         0.1572152601139044, 0.03965547672576264, 0.8012091007407618,
         26.438806274512988, 32.24479666656857,
         {10.550398992140138, 15.938393015435302, 19.6739768888029, 24.77691741980493},
         {30.280319361836746, 33.89197762901359, 39.693685463763636}},
        {"emptySeed", "", 100, 2, ColorScheme::light,
         0.907435935960077, 0.9496279263398382, 0.2391173478516163,
         52.34772344259028, 69.10650173190712,
         {15.388413521478881, 21.9072545741164, 30.57223547271629, 38.27870271555363,
          44.076138802723776, 49.20216531427686, 54.84554624981328, 61.275183794095035,
          66.54814607819293},
         {}},
        {"unicode60", "Ünïcode ☂", 60, 3, ColorScheme::light,
         0.8249517202047104, 0.9688951293267725, 0.22912838382286155,
         40.83372764746578, 17.656082455099554,
         {11.204779728303869, 16.05016300225534, 19.730122310746967, 23.471842975344604,
          28.715962598650393, 33.823366132655494, 40.99780337277157, 47.503898930556936},
         {}},
    };
    return cases;
}

// Channel tolerance: QPainter blends in 8 bits and quantises gradients to a table.
constexpr int kChannelTolerance = 2;

// Pixel coordinates in the bitmap, already multiplied by the scale.
struct Probe {
    int x;
    int y;
};

// Pairs a rendered bitmap with its case, so that probes are placed in points and read in pixels.
class RenderedPicture {
public:
    RenderedPicture(const PixelCase& pixelCase, QImage image)
        : case_(pixelCase), image_(std::move(image)) {}

    // Same rule as the layout: 0.022 × size with a one-point floor.
    double lineWidth() const { return std::max(1.0, 0.022 * case_.size); }

    // A pixel on the circle of `radius` whose neighbourhood lies inside the square.
    std::optional<Probe> probeOnCircle(double radius) const {
        // One line width plus a point keeps the probed pixel and the stroke around it clear of the
        // clipped edges.
        const double margin = lineWidth() + 1;
        // Degrees are tried in order and the first point inside wins, so the probe is
        // deterministic; a circle wholly outside the inset square gives nullopt.
        for (int degree = 0; degree < 360; ++degree) {
            const double angle = degree * std::numbers::pi / 180;
            const double x = case_.centreX + radius * std::cos(angle);
            const double y = case_.centreY + radius * std::sin(angle);
            if (x > margin && y > margin && x < case_.size - margin && y < case_.size - margin) {
                // Coordinates are truncated to whole pixels, not rounded.
                return Probe{static_cast<int>(x * case_.scale), static_cast<int>(y * case_.scale)};
            }
        }
        return std::nullopt;
    }

    double background(const Probe& probe) const {
        // The background runs vertically from topGrey at y 0 to bottomGrey at y size, taken at the
        // pixel centre in points: at scale 2, row 99 is y 49.75, so at size 100 the grey is 0.4975
        // of the way.
        const double y = (probe.y + 0.5) / case_.scale;
        return case_.topGrey + (case_.bottomGrey - case_.topGrey) * (y / case_.size);
    }

    void expectGrey(const Probe& probe, double grey, const std::string& what) const {
        SCOPED_TRACE(what + " at " + std::to_string(probe.x) + "," + std::to_string(probe.y));
        const QRgb pixel = image_.pixel(probe.x, probe.y);
        // The grey is scaled to 0–255 and rounded; each colour channel may differ by
        // kChannelTolerance, and alpha must be fully opaque.
        const int expected = static_cast<int>(std::lround(grey * 255));
        EXPECT_EQ(qAlpha(pixel), 255);
        EXPECT_NEAR(qRed(pixel), expected, kChannelTolerance);
        EXPECT_NEAR(qGreen(pixel), expected, kChannelTolerance);
        EXPECT_NEAR(qBlue(pixel), expected, kChannelTolerance);
    }

    void expectBackground(double radius, const std::string& what) const {
        const auto probe = probeOnCircle(radius);
        ASSERT_TRUE(probe) << what << " has no point inside the square";
        expectGrey(*probe, background(*probe), what);
    }

private:
    // A reference: the case must outlive the picture, which holds for the static table from
    // pixelCases.
    const PixelCase& case_;
    QImage image_;
};

// Reports a size mismatch, then compares only the overlapping area and returns the largest
// difference over all four channels.
int largestChannelDifference(const QImage& a, const QImage& b) {
    EXPECT_EQ(a.size(), b.size());
    int largest = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

TEST(RipplesArtworkImage, MatchesRecomputedGeometryPixelByPixel) {
    for (const PixelCase& c : pixelCases()) {
        SCOPED_TRACE(c.name);
        // A fresh cache for each case, so no bitmap from an earlier case is reused.
        RipplesArtworkCache cache;
        const auto image = RipplesArtwork::image(c.seed, c.scheme, c.size, c.scale, cache);
        ASSERT_TRUE(image);
        // The side is truncated as in the cache's cost; 59 × 4 gives 236 pixels.
        const int side = static_cast<int>(c.size * c.scale);
        ASSERT_EQ(image->width(), side);
        ASSERT_EQ(image->height(), side);
        EXPECT_EQ(image->devicePixelRatio(), c.scale);

        const RenderedPicture picture(c, *image);
        const Probe centre{static_cast<int>(c.centreX * c.scale), static_cast<int>(c.centreY * c.scale)};
        // The centre pixel lies inside the dot, which is drawn in the plain ring grey.
        picture.expectGrey(centre, c.ringGrey, "dot");

        // Every ring of these cases crosses the square somewhere.
        const double count = static_cast<double>(c.keptRadii.size());
        for (std::size_t i = 0; i < c.keptRadii.size(); ++i) {
            const std::string ring = "ring " + std::to_string(i);
            const auto probe = picture.probeOnCircle(c.keptRadii[i]);
            ASSERT_TRUE(probe) << ring << " has no point inside the square";
            // The ring grey is blended over the gradient at the ring's opacity; for abc at 100,
            // ring 8 of 9 has 0.9 × (1 − 8/11) ≈ 0.245.
            const double opacity = 0.9 * (1 - static_cast<double>(i) / (count + 2));
            picture.expectGrey(*probe, opacity * c.ringGrey + (1 - opacity) * picture.background(*probe), ring);
            // For the first ring the inner edge is the dot's radius, 0.035 × size (3.5 at size
            // 100, half the 7-point dot). The midpoint between that edge, or the previous ring,
            // and this ring must show plain background, which shows that rings are strokes with
            // nothing filled between them.
            const double inner = i == 0 ? 0.035 * c.size : c.keptRadii[i - 1];
            picture.expectBackground((inner + c.keptRadii[i]) / 2, "gap inside " + ring);
        }
        for (const double radius : c.droppedRadii) {
            // A dropped ring must leave only background at its radius.
            picture.expectBackground(radius, "dropped ring");
        }
    }
}

TEST(RipplesArtworkImage, SecondRequestIsServedFromTheCache) {
    RipplesArtworkCache cache;
    const auto first = RipplesArtwork::image("abc", ColorScheme::light, 512, 2, cache);
    ASSERT_TRUE(first);
    EXPECT_EQ(cache.count(), 1u);
    // 512 × 2 = 1024 pixels square at 4 bytes each.
    EXPECT_EQ(cache.totalCost(), 4 * 1024 * 1024);
    const auto second = RipplesArtwork::image("abc", ColorScheme::light, 512, 2, cache);
    ASSERT_TRUE(second);
    // Equal QImage cache keys show that the second call returned the stored image instead of a new
    // render.
    EXPECT_EQ(second->cacheKey(), first->cacheKey());
    EXPECT_EQ(cache.count(), 1u);
    // The stored key follows the format of RipplesArtworkCache::key for these inputs.
    ASSERT_TRUE(cache.image("light|2.0|512.0|abc"));

    // Every part of the key makes its own entry.
    ASSERT_TRUE(RipplesArtwork::image("abc", ColorScheme::dark, 512, 2, cache));
    ASSERT_TRUE(RipplesArtwork::image("abc", ColorScheme::light, 512, 1, cache));
    ASSERT_TRUE(RipplesArtwork::image("abc", ColorScheme::light, 256, 2, cache));
    ASSERT_TRUE(RipplesArtwork::image("abd", ColorScheme::light, 512, 2, cache));
    // Scheme, scale, size and seed each differ once from the first request, so each adds one
    // entry.
    EXPECT_EQ(cache.count(), 5u);
}

TEST(RipplesArtworkImage, SameInputsGiveTheSameBitmapInEveryCache) {
    RipplesArtworkCache one;
    RipplesArtworkCache other;
    const auto a = RipplesArtwork::image("Blue Monday", ColorScheme::dark, 44.5, 3, one);
    const auto b = RipplesArtwork::image("Blue Monday", ColorScheme::dark, 44.5, 3, other);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->width(), 133); // 44.5 × 3 truncated
    // Separate caches produce pixel-identical bitmaps, so rendering depends on the inputs alone.
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(one.totalCost(), 4 * 133 * 133);
}

TEST(RipplesArtworkImage, UnusablePixelSizesGiveNoneAndStoreNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double size;
        double scale;
    } cases[] = {{nan, 2}, {512, nan}, {infinity, 2}, {512, infinity}, {0, 2}, {-512, -2},
                 {0.4, 2}, {2049, 2}, {1e300, 1e300}};
    RipplesArtworkCache cache;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " x " + std::to_string(c.scale));
        EXPECT_FALSE(RipplesArtwork::image("abc", ColorScheme::light, c.size, c.scale, cache));
    }
    // A refused request must not leave an entry behind.
    EXPECT_EQ(cache.count(), 0u);
    // The largest side still rendered.
    EXPECT_TRUE(RipplesArtwork::image("abc", ColorScheme::light, 2048, 2, cache));
}

TEST(RipplesTile, ShowsTheCachedBitmapCentredInItsBounds) {
    const double scale = 2;
    // A 300 × 200 point target at scale 2; a 100-point square centred in it covers pixel columns
    // 200–399 and rows 100–299.
    QImage target(300 * 2, 200 * 2, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    target.setDevicePixelRatio(scale);
    {
        QPainter painter(&target);
        RipplesTile("Radio Paradise", 100).paint(painter, QRectF(0, 0, 300, 200), ColorScheme::light, scale);
    }
    // The expected bitmap comes from the shared cache with the same inputs; rendering is
    // deterministic, so it must equal what the tile drew.
    const auto expected = RipplesArtwork::image("Radio Paradise", ColorScheme::light, 100, scale,
                                                RipplesArtworkCache::shared());
    ASSERT_TRUE(expected);
    // Both images get a ratio of 1 before comparing, so the check concerns pixels alone.
    target.setDevicePixelRatio(1);
    QImage bitmap = *expected;
    bitmap.setDevicePixelRatio(1);
    EXPECT_EQ(target.copy(200, 100, 200, 200), bitmap);
    // Rings run past the square's edge but nothing is drawn outside it.
    EXPECT_EQ(qAlpha(target.pixel(199, 150)), 0);
    EXPECT_EQ(qAlpha(target.pixel(400, 150)), 0);
    EXPECT_EQ(qAlpha(target.pixel(300, 99)), 0);
    EXPECT_EQ(qAlpha(target.pixel(300, 300)), 0);
}

TEST(RipplesTile, DrawsLiveWhenNoBitmapCanBeRendered) {
    // 1000 points at scale 5 exceed the largest rendered bitmap.
    const double size = 1000;
    // The tile is painted 1:1 into a 1200-pixel frame, so the 1000-point square is offset by 100
    // on each side; at scale 5 its bitmap would be 5000 pixels wide, beyond the 4096 that image
    // renders.
    QImage tile(1200, 1200, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    {
        QPainter painter(&tile);
        RipplesTile("abc", size).paint(painter, QRectF(0, 0, 1200, 1200), ColorScheme::dark, 5);
    }
    QImage live(1000, 1000, QImage::Format_ARGB32_Premultiplied);
    live.fill(Qt::transparent);
    {
        QPainter painter(&live);
        RipplesArtwork("abc", size).draw(painter, ColorScheme::dark);
    }
    // An opaque centre shows that the live drawing filled its square.
    EXPECT_EQ(qAlpha(live.pixel(500, 500)), 255);
    // Moved by the frame's offset, the gradient samples its colour table one step apart.
    EXPECT_LE(largestChannelDifference(tile.copy(100, 100, 1000, 1000), live), 1);
    // The outer rings of this seed cross the left and top edges; they stop there.
    for (int i = 0; i < 1200; i += 7) {
        // Every seventh pixel along column 50 and row 50, inside the 100-pixel margin, must stay
        // transparent.
        ASSERT_EQ(qAlpha(tile.pixel(50, i)), 0) << "left margin, y " << i;
        ASSERT_EQ(qAlpha(tile.pixel(i, 50)), 0) << "top margin, x " << i;
    }
}

} // namespace
} // namespace tovalune::recognition
