/*
 * Paints one logo tile from the shared logo loader's cache at the device's pixel size; on a miss
 * it starts a load that repaints the row.
 */
#include "stations/logo_tile_painting.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionViewItem>

#include "recognition/artwork/station_logo_loader.h"
#include "recognition/artwork/station_logo_painting.h"
#include "recognition/artwork/station_logo_view.h"

namespace tovalune::stations {

void paintLogoTile(QPainter& painter, const QRect& square, const LogoTile& tile, const QModelIndex& index,
                   const QStyleOptionViewItem& option, QAbstractItemView& view)
{
    auto& loader = recognition::StationLogoLoader::shared();
    const double scale = painter.device()->devicePixelRatioF();
    // The thumbnail is sized in device pixels, so high-density screens get sharp logos.
    const int pixelSize = recognition::StationLogoView::thumbnailPixelSize(tile.size, scale);
    std::optional<QImage> image;
    if (tile.logoURL) {
        image = loader.cachedThumbnail(*tile.logoURL, pixelSize);
        if (!image) {
            // A persistent index follows its row through model changes and becomes invalid when
            // the row goes away, so a late load does not repaint a stale position.
            QPersistentModelIndex row(index);
            QAbstractItemView* target = &view;
            loader.thumbnail(*tile.logoURL, pixelSize, target, [target, row](std::optional<QImage> loaded) {
                if (loaded && row.isValid())
                    target->update(row);
            });
        }
    }
    // Until a load arrives, image is empty and the tile is drawn from the name, size, corner
    // radius and palette alone.
    recognition::paintStationLogo(
        painter, QRectF(square),
        recognition::StationLogoDrawing{image, tile.name, static_cast<double>(tile.size),
                                        static_cast<double>(tile.cornerRadius),
                                        recognition::colorSchemeOfWindow(option.palette.color(QPalette::Window)),
                                        option.palette.color(QPalette::Text), scale});
}

}  // namespace tovalune::stations
