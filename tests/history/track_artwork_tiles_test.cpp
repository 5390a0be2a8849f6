/*
 * Checks how TrackArtworkTiles paints a history tile: straight from the artwork loader's thumbnail
 * cache when it can, otherwise as a loading square while it fetches, falling back to the station
 * logo when there is no artwork or the download fails, and ignoring a result for an address the
 * row no longer shows. A loopback server serves solid red and blue 200×200 PNGs. The fixture
 * counts tileChanged to know when a repaint would be asked for, and paint reports the phase along
 * with the colour at the tile's centre.
 */
#include "history/track_artwork_tiles.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "concurrency/clock.h"
#include "history/history_widgets.h"
#include "recognition/artwork/image_loader_test_support.h"
#include "recognition/artwork/station_logo_loader.h"
#include "recognition/artwork/track_artwork_loader.h"
#include "support/loopback_server.h"
#include "support/wait_until.h"

namespace tovalune {
namespace {

using Phase = TrackArtworkTiles::Phase;
using test::Response;

class TrackArtworkTilesTest : public test::HistoryWidgetsTest {
 protected:
  TrackArtworkTilesTest() {
    server.route("/red.png", Response::fixed(test::asString(test::encodedImage(Qt::red, 200, 200)), "image/png"));
    server.route("/blue.png", Response::fixed(test::asString(test::encodedImage(Qt::blue, 200, 200)), "image/png"));
    // Counts every tileChanged signal; tests wait on this count to know a load has ended.
    QObject::connect(&tiles, &TrackArtworkTiles::tileChanged, [this] { ++changes; });
  }

  // Absent artwork or logo addresses stay unset; the entry ID and seed are the same for every
  // tile.
  TrackArtworkTile tile(std::optional<std::string> artwork, std::optional<std::string> logo = std::nullopt) const {
    TrackArtworkTile t;
    t.entryID = {"PlayedTrack", "E1"};
    if (artwork) t.artworkURL = test::urlOf(server.url(*artwork));
    if (logo) t.logoURL = test::urlOf(server.url(*logo));
    t.seed = "Song";
    return t;
  }

  // Paints the tile at `scale` and returns the phase and the colour at its centre.
  std::pair<Phase, QColor> paint(const TrackArtworkTile& t, double scale = 1) {
    // The image is 44 points scaled to pixels, for example 88×88 at scale 2, with the matching
    // device pixel ratio so painting stays in 44-point coordinates.
    QImage image(QSize(44, 44) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const auto phase = tiles.paint(painter, QRectF(0, 0, 44, 44), t, scale, TileColours{{}, Qt::black});
    painter.end();
    return {phase, image.pixelColor(image.width() / 2, image.height() / 2)};
  }

  ManualClock clock;
  test::LoopbackServer server;
  recognition::TrackArtworkLoader artwork{test::testLoaderOptions(clock)};
  recognition::StationLogoLoader logos{test::testLoaderOptions(clock)};
  TrackArtworkTiles tiles{artwork, logos};
  int changes = 0;
};

TEST_F(TrackArtworkTilesTest, CachedThumbnailShowsOnFirstPaintAtItsScaleOnly) {
  test::Awaited<QImage> cached;
  // Loads red at 88 pixels, that is 44 points at scale 2, so the scale-2 paint below can use the
  // cache.
  artwork.thumbnail(test::urlOf(server.url("/red.png")), 88, cached.handler());
  ASSERT_TRUE(cached.wait().has_value());
  ASSERT_TRUE(artwork.cachedThumbnail(test::urlOf(server.url("/red.png")), 88).has_value());
  // The request count is recorded so the test can show that the cached paint makes no request.
  const auto requests = server.requestCount();

  const auto [phase, colour] = paint(tile("/red.png"), 2);
  EXPECT_EQ(phase, Phase::loaded);
  EXPECT_EQ(colour, QColor(Qt::red));
  EXPECT_EQ(server.requestCount(), requests);

  // At scale 1 the key is "44|…": not cached, so the loading square first.
  EXPECT_EQ(paint(tile("/red.png"), 1).first, Phase::loading);
  // Exactly one change arrives when the scale-1 thumbnail finishes loading.
  ASSERT_TRUE(test::waitUntil(test::pumpQtEvents, [&] { return changes == 1; }));
  EXPECT_EQ(paint(tile("/red.png"), 1).first, Phase::loaded);
}

TEST_F(TrackArtworkTilesTest, WithoutArtworkTheLogoShowsAtOnce) {
  // With neither artwork nor logo the tile is missing and nothing is requested.
  EXPECT_EQ(paint(tile(std::nullopt)).first, Phase::missing);
  EXPECT_EQ(server.requestCount(), 0U);

  // The logo is asked for once and drawn when it arrives.
  EXPECT_EQ(paint(tile(std::nullopt, "/blue.png")).first, Phase::missing);
  // A second paint before the logo arrives must not request it again.
  paint(tile(std::nullopt, "/blue.png"));
  ASSERT_TRUE(test::waitUntil(test::pumpQtEvents, [&] { return changes == 1; }));
  EXPECT_EQ(server.requestsForPath("/blue.png").size(), 1U);
  EXPECT_EQ(paint(tile(std::nullopt, "/blue.png")).second, QColor(Qt::blue));
}

TEST_F(TrackArtworkTilesTest, FailedDownloadTurnsIntoTheLogo) {
  // The server has no route for this path, so the artwork download fails.
  EXPECT_EQ(paint(tile("/missing.png", "/blue.png")).first, Phase::loading);
  ASSERT_TRUE(test::waitUntil(test::pumpQtEvents, [&] { return changes >= 1; }));
  // After the failure the phase is missing, and a second change follows when the logo arrives.
  EXPECT_EQ(paint(tile("/missing.png", "/blue.png")).first, Phase::missing);
  ASSERT_TRUE(test::waitUntil(test::pumpQtEvents, [&] { return changes >= 2; }));
  EXPECT_EQ(paint(tile("/missing.png", "/blue.png")).second, QColor(Qt::blue));
  EXPECT_EQ(server.requestsForPath("/missing.png").size(), 1U);
}

TEST_F(TrackArtworkTilesTest, ResultForAnEarlierAddressIsDropped) {
  EXPECT_EQ(paint(tile("/blue.png")).first, Phase::loading);
  // The row shows another song before the first load ends.
  EXPECT_EQ(paint(tile("/red.png")).first, Phase::loading);
  const auto blue = test::urlOf(server.url("/blue.png"));
  const auto red = test::urlOf(server.url("/red.png"));
  ASSERT_TRUE(test::waitUntil(test::pumpQtEvents, [&] {
    return changes >= 1 && artwork.cachedThumbnail(blue, 44) && artwork.cachedThumbnail(red, 44);
  }));
  // Flushes any queued signal so that a late change from blue would be counted.
  QCoreApplication::processEvents();
  // Only red's result changed the tile; blue's finished but was dropped.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(paint(tile("/red.png")).second, QColor(Qt::red));
}

}  // namespace
}  // namespace tovalune
