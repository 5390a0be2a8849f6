/*
 * Renders the built-in monochrome SVG symbols as tinted pixmaps. symbolNames lists the resource
 * folder once, after registering the resources, and hasSymbol searches that list. symbolPixmap
 * accepts only listed names and passes their resource path to tintedSvgPixmap. tintedSvgPixmap has
 * Qt rasterise the SVG at the device pixel size, converts it to unpremultiplied ARGB32 and
 * recolours each pixel from its grey level.
 */
#include "platform/symbols/symbol_images.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <cmath>

// Outside any namespace, as Qt asks; the resources live in a static library, so they are
// registered by hand before the first use.
static void registerSymbolResources()
{
    // A function-local static is initialised once, even when the first calls run concurrently, so
    // Q_INIT_RESOURCE runs a single time however often this is called.
    static const bool registered = [] {
        Q_INIT_RESOURCE(platform_symbols);
        return true;
    }();
    (void)registered;
}

namespace tovalune::platform {

namespace {

constexpr char kSymbolFolder[] = ":/symbols/svg";

QString symbolPath(std::string_view name)
{
    return QString::fromLatin1(kSymbolFolder) + QLatin1Char('/') + QString::fromUtf8(name.data(), name.size()) +
           QStringLiteral(".svg");
}

void tint(QImage& image, const QColor& colour, SymbolInterior interior)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            if (alpha == 0)
                continue;
            // Unpremultiplied grey level: 0 takes the colour, 1 is the white interior.
            const double light = qGray(line[x]) / 255.0;
            if (interior == SymbolInterior::clear) {
                // Darker means more opaque: alpha 200 at light 0.25 with an opaque colour gives
                // 200 × 0.75 = 150, and a white pixel gives 0.
                const int finalAlpha = static_cast<int>(alpha * (1.0 - light) * colour.alpha() / 255);
                line[x] = qRgba(colour.red(), colour.green(), colour.blue(), finalAlpha);
                continue;
            }
            // Moves each channel toward 255 by the grey level: red 100 at light 0.5 becomes 100 +
            // 155 × 0.5 = 177.
            const auto mix = [light](int channel) { return static_cast<int>(channel + (255 - channel) * light); };
            line[x] = qRgba(mix(colour.red()), mix(colour.green()), mix(colour.blue()), alpha * colour.alpha() / 255);
        }
    }
}

} // namespace

const std::vector<std::string>& symbolNames()
{
    static const std::vector<std::string> names = [] {
        registerSymbolResources();
        std::vector<std::string> found;
        const QDir folder(QString::fromLatin1(kSymbolFolder), QStringLiteral("*.svg"), QDir::Name, QDir::Files);
        // chopped(4) drops the ".svg" suffix; the list comes sorted by name.
        for (const QString& file : folder.entryList())
            found.push_back(file.chopped(4).toStdString());
        return found;
    }();
    return names;
}

bool hasSymbol(std::string_view name)
{
    const std::vector<std::string>& names = symbolNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

QPixmap symbolPixmap(std::string_view name, int size, const QColor& colour, qreal devicePixelRatio,
                     SymbolInterior interior)
{
    if (!hasSymbol(name))
        return {};
    return tintedSvgPixmap(symbolPath(name), size, colour, devicePixelRatio, interior);
}

QPixmap tintedSvgPixmap(const QString& path, int size, const QColor& colour, qreal devicePixelRatio,
                        SymbolInterior interior)
{
    // Device pixels, rounded up and never below 1: size 16 at ratio 1.5 reads a 24 × 24 image.
    const int pixels = std::max(1, static_cast<int>(std::ceil(size * devicePixelRatio)));
    QImageReader reader(path);
    reader.setScaledSize(QSize(pixels, pixels));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    image = image.convertToFormat(QImage::Format_ARGB32);
    tint(image, colour, interior);
    QPixmap pixmap = QPixmap::fromImage(image);
    // With the ratio set, the 24-pixel image lays out at the requested 16 logical pixels.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace tovalune::platform
