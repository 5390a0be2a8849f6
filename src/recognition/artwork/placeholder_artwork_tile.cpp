/*
 * Paints one placeholder tile centred in the given bounds. It prefers a bitmap from the shared
 * artwork cache and draws the artwork live when no bitmap comes back.
 */
#include "recognition/artwork/placeholder_artwork_tile.h"

#include "recognition/artwork/placeholder_artwork.h"
#include "recognition/artwork/placeholder_artwork_cache.h"

#include <QPainter>
#include <QRectF>

#include <utility>

namespace tovalune::recognition {

RipplesTile::RipplesTile(std::string seed, double size) : seed_(std::move(seed)), size_(size) {}

void RipplesTile::paint(QPainter& painter, const QRectF& bounds, ColorScheme scheme,
                        double displayScale) const {
    QRectF square(0, 0, size_, size_);
    // The square keeps size_ whatever the bounds are; the bounds only place it.
    square.moveCenter(bounds.center());

    const auto image =
        RipplesArtwork::image(seed_, scheme, size_, displayScale, RipplesArtworkCache::shared());
    if (image) {
        painter.save();
        // The bitmap is stretched into the square, so smooth filtering softens a pixel size that
        // differs from it.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(square, *image);
        painter.restore();
        return;
    }

    painter.save();
    // The live drawing works from (0, 0), so the origin moves to the square's corner.
    painter.translate(square.topLeft());
    RipplesArtwork(seed_, size_).draw(painter, scheme);
    painter.restore();
}

} // namespace tovalune::recognition
