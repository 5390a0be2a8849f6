/*
 * Paints the ripples picture from the layout ripplesLayout derives, and rasterizes it into bitmaps
 * that the shared placeholder cache keys by appearance, scale, size and seed.
 */
#include "recognition/artwork/placeholder_artwork.h"

#include "recognition/artwork/placeholder_artwork_cache.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>

#include <cmath>
#include <utility>

namespace tovalune::recognition {
namespace {

// Equal red, green and blue give a neutral grey; whiteLevel and opacity use fromRgbF's 0 to 1
// range.
QColor grey(double whiteLevel, double opacity = 1.0) {
    return QColor::fromRgbF(static_cast<float>(whiteLevel), static_cast<float>(whiteLevel),
                            static_cast<float>(whiteLevel), static_cast<float>(opacity));
}

} // namespace

RipplesArtwork::RipplesArtwork(std::string seed, double size) : seed_(std::move(seed)), size_(size) {}

void RipplesArtwork::draw(QPainter& painter, ColorScheme scheme) const {
    const RipplesLayout layout = ripplesLayout(seed_, size_, scheme);

    // The save and restore pair keeps the hint, clip, pen and brush set here from leaking into the
    // caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Outer rings can run past the square; the picture holds only the square.
    painter.setClipRect(QRectF(0, 0, size_, size_), Qt::IntersectClip);

    QLinearGradient gradient(QPointF(0, 0), QPointF(0, size_));
    gradient.setColorAt(0, grey(layout.topGrey));
    gradient.setColorAt(1, grey(layout.bottomGrey));
    painter.fillRect(QRectF(0, 0, size_, size_), gradient);

    const QPointF centre(layout.centreX, layout.centreY);
    painter.setBrush(Qt::NoBrush);
    // With no brush each ring stays an outline; its opacity comes from the layout by ring index.
    for (std::size_t ring = 0; ring < layout.radii.size(); ++ring) {
        painter.setPen(QPen(grey(layout.ringGrey, layout.ringOpacity(ring)), layout.lineWidth));
        painter.drawEllipse(centre, layout.radii[ring], layout.radii[ring]);
    }

    // The dot is drawn last, so it sits on top of the rings, filled with ring grey at full opacity
    // and with no outline.
    const double dotRadius = layout.dotDiameter / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(grey(layout.ringGrey));
    painter.drawEllipse(centre, dotRadius, dotRadius);

    painter.restore();
}

std::optional<QImage> RipplesArtwork::image(std::string_view seed, ColorScheme scheme, double size,
                                            double scale, RipplesArtworkCache& cache) {
    const std::string key = RipplesArtworkCache::key(scheme, scale, size, seed);
    if (auto cached = cache.image(key)) {
        return cached;
    }
    // The cost check comes before allocation, so a non-finite, non-positive or oversized request
    // never allocates a bitmap.
    const std::optional<std::int64_t> cost = RipplesArtworkCache::cost(size, scale);
    if (!cost) {
        return std::nullopt;
    }

    // Truncation matches cost: size 44 at scale 1.5 gives 66 pixels, costing 4 × 66 × 66 = 17424
    // bytes.
    const auto side = static_cast<int>(std::trunc(size * scale));
    QImage bitmap(side, side, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull()) {
        return std::nullopt;
    }
    // A new QImage's pixels are uninitialized, so the bitmap starts transparent.
    bitmap.fill(Qt::transparent);
    {
        // The painter's scope ends before the bitmap is tagged and cached, so painting is finished
        // before it is copied.
        QPainter painter(&bitmap);
        // Scaling lets draw work in size units while the pixels fill size × scale.
        painter.scale(scale, scale);
        RipplesArtwork(std::string(seed), size).draw(painter, scheme);
    }
    bitmap.setDevicePixelRatio(scale);

    cache.insert(key, bitmap, *cost);
    return bitmap;
}

} // namespace tovalune::recognition
