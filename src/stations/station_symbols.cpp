#include "stations/station_symbols.h"

#include <QImage>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <cmath>

// Outside any namespace, as Qt asks; the resources live in a static library, so they
// are registered by hand before the first use.
static void registerStationSymbols()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(stations_symbols);
        return true;
    }();
    (void)registered;
}

namespace tovalune::stations {

QPixmap symbolPixmap(std::string_view name, int size, const QColor& colour, qreal devicePixelRatio)
{
    registerStationSymbols();
    const QString path = QStringLiteral(":/stations/symbols/%1.svg").arg(QString::fromUtf8(name.data(), name.size()));
    const int pixels = std::max(1, static_cast<int>(std::ceil(size * devicePixelRatio)));
    QImageReader reader(path);
    reader.setScaledSize(QSize(pixels, pixels));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            if (alpha == 0)
                continue;
            // Unpremultiplied grey level: 0 takes the colour, 1 stays white.
            const double light = qGray(line[x]) / 255.0;
            const auto mix = [light](int channel) { return static_cast<int>(channel + (255 - channel) * light); };
            const int finalAlpha = alpha * colour.alpha() / 255;
            line[x] = qRgba(mix(colour.red()), mix(colour.green()), mix(colour.blue()), finalAlpha);
        }
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon symbolIcon(std::string_view name, const QColor& colour)
{
    QIcon icon;
    for (const int size : {16, 20, 24, 32})
        icon.addPixmap(symbolPixmap(name, size, colour));
    return icon;
}

QColor warningColour() { return QColor(0xF0, 0x8A, 0x00); }

QColor successColour() { return QColor(0x2E, 0xA0, 0x43); }

QFont captionFont(const QFont& base)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.85);
    return font;
}

}  // namespace tovalune::stations
