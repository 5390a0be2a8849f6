#include "recognition/artwork/thumbnail_decoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QSize>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tovalune::recognition {
namespace {

// Decompression-bomb guard: a tiny file can declare an enormous picture, so it is refused
// from its header before any decoding. 64 megapixels (8000 x 8000) is beyond any real logo
// or artwork. Decoders that allocate the full picture are held tighter still by Qt's image
// allocation limit (128 MB by default), which is process-wide and left alone here.
constexpr std::int64_t kMaxSourcePixels = 64'000'000;

// `size` scaled so that its longer side is at most `maxPixelSize`; never enlarged.
QSize fittedSize(QSize size, int maxPixelSize) {
    const int longer = std::max(size.width(), size.height());
    if (longer <= maxPixelSize) {
        return size;
    }
    const double factor = static_cast<double>(maxPixelSize) / longer;
    const auto fit = [factor](int side) {
        return std::max(1, static_cast<int>(std::lround(side * factor)));
    };
    return {fit(size.width()), fit(size.height())};
}

} // namespace

std::optional<QImage> downsampledImage(const QByteArray& data, int maxPixelSize) {
    if (data.isEmpty() || maxPixelSize < 1) {
        return std::nullopt;
    }
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        return std::nullopt;
    }

    // The stored size, before orientation; the longer side is the same either way.
    const QSize storedSize = reader.size();
    if (storedSize.isValid()) {
        const std::int64_t pixels = std::int64_t{storedSize.width()} * storedSize.height();
        if (pixels > kMaxSourcePixels) {
            return std::nullopt;
        }
        // Lets the decoder skip detail it would throw away (JPEG decodes at a reduced scale).
        reader.setScaledSize(fittedSize(storedSize, maxPixelSize));
    }

    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    // Formats that cannot tell their size up front are scaled after decoding.
    const QSize fitted = fittedSize(image.size(), maxPixelSize);
    if (fitted != image.size()) {
        image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    image.setDevicePixelRatio(1.0);
    return image;
}

} // namespace tovalune::recognition
