/*
 * Draws each history row's artwork tile on demand and fetches what the loaders have not cached.
 * paint() tries the artwork cache first; on a miss it records a per-row Load keyed by the
 * thumbnail key and asks the artwork loader once. finish() keeps a result only while the row's key
 * still matches, then emits tileChanged so the row is drawn again. With no artwork URL, or when
 * the artwork load ends without an image, the station logo is drawn instead, and its image follows
 * the same cache-then-load path in a second map keyed by entry.
 */
#include "history/track_artwork_tiles.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "recognition/artwork/station_logo_loader.h"
#include "recognition/artwork/station_logo_painting.h"
#include "recognition/artwork/station_logo_view.h"
#include "recognition/artwork/track_artwork_loader.h"

namespace tovalune {

namespace {

// The loading square: the label colour, very faint.
constexpr double kLoadingFillOpacity = 0.1;

}  // namespace

TrackArtworkTiles::TrackArtworkTiles(QObject* parent)
    : TrackArtworkTiles(recognition::TrackArtworkLoader::shared(), recognition::StationLogoLoader::shared(), parent) {}

TrackArtworkTiles::TrackArtworkTiles(recognition::TrackArtworkLoader& artwork, recognition::StationLogoLoader& logos,
                                     QObject* parent)
    : QObject(parent), artworkLoader_(artwork), logoLoader_(logos) {}

TrackArtworkTiles::~TrackArtworkTiles() = default;

TrackArtworkTiles::Load& TrackArtworkTiles::loadFor(std::map<platform::PersistentIdentifier, Load>& loads,
                                                    const platform::PersistentIdentifier& id, const std::string& key,
                                                    bool& started) {
  // operator[] inserts a default Load for an unseen row. A new load starts whenever the stored key
  // differs from the one asked for, such as after the row's URL or pixel size changes; the old
  // image is then dropped and the phase goes back to loading.
  auto& load = loads[id];
  started = load.key != key;
  if (started) load = Load{key, Phase::loading, std::nullopt};
  return load;
}

void TrackArtworkTiles::finish(std::map<platform::PersistentIdentifier, Load>& loads,
                               const platform::PersistentIdentifier& id, const std::string& key,
                               std::optional<QImage> image) {
  const auto found = loads.find(id);
  // The row shows another address by now.
  if (found == loads.end() || found->second.key != key) return;
  // A load that yields no image ends as missing, so paint() falls back to the logo drawing rather
  // than showing the loading square for good.
  found->second.phase = image ? Phase::loaded : Phase::missing;
  found->second.image = std::move(image);
  // Emitted only for a result that was kept; stale answers change nothing and cause no redraw.
  Q_EMIT tileChanged(id);
}

std::optional<QImage> TrackArtworkTiles::logoImage(const TrackArtworkTile& tile, int pixelSize) {
  if (!tile.logoURL) return std::nullopt;
  // A cache hit returns at once and leaves logoLoads_ untouched.
  if (auto cached = logoLoader_.cachedThumbnail(*tile.logoURL, pixelSize)) return cached;
  const auto key = recognition::StationLogoLoader::thumbnailKey(pixelSize, *tile.logoURL);
  bool started = false;
  auto& load = loadFor(logoLoads_, tile.entryID, key, started);
  if (started) {
    // The id and key are captured by value so that finish() can tell whether the row has moved on
    // to another address by the time the answer comes.
    logoLoader_.thumbnail(*tile.logoURL, pixelSize, this, [this, id = tile.entryID, key](std::optional<QImage> image) {
      finish(logoLoads_, id, key, std::move(image));
    });
  }
  // While the logo is still loading this is none, and the logo drawing gets no image.
  return load.image;
}

TrackArtworkTiles::Phase TrackArtworkTiles::paint(QPainter& painter, const QRectF& bounds,
                                                  const TrackArtworkTile& tile, double displayScale,
                                                  const TileColours& colours) {
  // A square of the tile's size centred in the bounds: for bounds 60 wide at x 0 and size 44, the
  // square runs from x 8 to x 52.
  QRectF square(0, 0, tile.size, tile.size);
  square.moveCenter(bounds.center());
  // The same pixel size feeds both cache lookups and keys, so a change of display scale starts
  // fresh loads.
  const int pixelSize = recognition::StationLogoView::thumbnailPixelSize(tile.size, displayScale);

  // Stays missing when the tile has no artwork URL, which sends it straight to the logo drawing.
  Phase phase = Phase::missing;
  std::optional<QImage> image;
  if (tile.artworkURL) {
    image = artworkLoader_.cachedThumbnail(*tile.artworkURL, pixelSize);
    if (image) {
      phase = Phase::loaded;
    } else {
      const auto key = recognition::TrackArtworkLoader::thumbnailKey(pixelSize, *tile.artworkURL);
      bool started = false;
      auto& load = loadFor(artworkLoads_, tile.entryID, key, started);
      if (started) {
        artworkLoader_.thumbnail(*tile.artworkURL, pixelSize, this,
                                 [this, id = tile.entryID, key](std::optional<QImage> loaded) {
                                   finish(artworkLoads_, id, key, std::move(loaded));
                                 });
      }
      // Loading until finish() runs, then loaded or missing according to whether an image came
      // back.
      phase = load.phase;
      image = load.image;
    }
  }

  // Saving and restoring keeps the clip path and render hints from leaking into the caller's
  // further painting.
  painter.save();
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  QPainterPath shape;
  shape.addRoundedRect(square, tile.cornerRadius, tile.cornerRadius);
  switch (phase) {
    case Phase::loaded:
      // Intersecting with any clip already set keeps the image inside both that clip and the
      // rounded corners.
      painter.setClipPath(shape, Qt::IntersectClip);
      // The image is present here, because loaded is set only on a cache hit or when finish()
      // received an image.
      recognition::paintImageFilling(painter, square, *image);
      break;
    case Phase::loading: {
      QColor fill = colours.label;
      fill.setAlphaF(kLoadingFillOpacity);
      painter.fillPath(shape, fill);
      break;
    }
    case Phase::missing:
      // The missing case also asks for the station logo, so a row without artwork may be redrawn
      // once the logo arrives.
      recognition::paintStationLogo(
          painter, square,
          recognition::StationLogoDrawing{logoImage(tile, pixelSize), tile.seed, tile.size, tile.cornerRadius,
                                          colours.scheme, colours.label, displayScale});
      break;
  }
  painter.restore();
  return phase;
}

}  // namespace tovalune
