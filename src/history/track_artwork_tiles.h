#pragma once

// The artwork tiles of a list of history rows, drawn without a widget per row: the
// song's thumbnail when cached or loaded, a quiet loading square meanwhile, and the
// station logo (or generated artwork seeded by a text) when there is no artwork or it
// cannot be had. Each row keeps its own loading state keyed by its entry and address;
// a result is used only while the row still shows that address. Main thread only.

#include <QColor>
#include <QImage>
#include <QObject>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "net/url.h"
#include "platform/store/persistent_identifier.h"
#include "recognition/artwork/placeholder_artwork_layout.h"

class QPainter;
class QRectF;

namespace tovalune::recognition {
class StationLogoLoader;
class TrackArtworkLoader;
}  // namespace tovalune::recognition

namespace tovalune {

struct TrackArtworkTile {
  platform::PersistentIdentifier entryID;
  std::optional<net::Url> artworkURL;
  std::optional<net::Url> logoURL;
  std::string seed;
  double size = 44;
  double cornerRadius = 6;
};

struct TileColours {
  recognition::ColorScheme scheme = recognition::ColorScheme::light;
  QColor label;
};

class TrackArtworkTiles final : public QObject {
  Q_OBJECT

 public:
  enum class Phase { loaded, loading, missing };

  // Uses the shared loaders.
  explicit TrackArtworkTiles(QObject* parent = nullptr);
  TrackArtworkTiles(recognition::TrackArtworkLoader& artwork, recognition::StationLogoLoader& logos,
                    QObject* parent = nullptr);
  ~TrackArtworkTiles() override;

  // Draws the tile centred in `bounds` and returns the phase drawn. Asks once per row
  // and address for what is not cached; tileChanged() tells when the row should be drawn
  // again.
  Phase paint(QPainter& painter, const QRectF& bounds, const TrackArtworkTile& tile, double displayScale,
              const TileColours& colours);

 Q_SIGNALS:
  void tileChanged(const platform::PersistentIdentifier& entryID);

 private:
  struct Load {
    std::string key;
    Phase phase = Phase::loading;
    std::optional<QImage> image;
  };
  std::optional<QImage> logoImage(const TrackArtworkTile& tile, int pixelSize);
  Load& loadFor(std::map<platform::PersistentIdentifier, Load>& loads, const platform::PersistentIdentifier& id,
                const std::string& key, bool& started);
  void finish(std::map<platform::PersistentIdentifier, Load>& loads, const platform::PersistentIdentifier& id,
              const std::string& key, std::optional<QImage> image);

  recognition::TrackArtworkLoader& artworkLoader_;
  recognition::StationLogoLoader& logoLoader_;
  std::map<platform::PersistentIdentifier, Load> artworkLoads_;
  std::map<platform::PersistentIdentifier, Load> logoLoads_;
};

}  // namespace tovalune
