/*
 * Loads station symbols from built-in SVG resources and tints them through the platform helper. It
 * also supplies the shared colours and caption font of the station windows. Every pixmap request
 * first makes sure the resources are registered.
 */
#include "stations/station_symbols.h"

#include <QString>

#include "platform/symbols/symbol_images.h"

// Outside any namespace, as Qt asks; the resources live in a static library, so they
// are registered by hand before the first use.
static void registerStationSymbols()
{
    // A function-local static runs its initialiser once, on the first call, so the resources are
    // registered a single time however many symbols are drawn.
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
    return platform::tintedSvgPixmap(path, size, colour, devicePixelRatio);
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

QColor barColour(const QPalette& palette)
{
    const QColor window = palette.color(QPalette::Window);
    // Lightness runs from 0 to 255, so windows below the middle count as dark and are raised by a
    // quarter; light windows are dimmed slightly.
    return window.lightness() < 128 ? window.lighter(125) : window.darker(106);
}

QFont captionFont(const QFont& base)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.85);
    return font;
}

}  // namespace tovalune::stations
