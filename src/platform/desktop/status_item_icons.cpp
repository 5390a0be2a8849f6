/*
 * Builds and caches status item icons. baseIcon picks a theme icon, else a bundled symbol tinted
 * for the appearance, else the program icon. drawn paints that base at an opacity step into every
 * pixel size and stores it under symbol, appearance and step. icon turns the image's opacity into
 * a step and, on a pulse's first uncached frame, draws the whole swing ahead. Changing the
 * appearance only changes the key, so icons made for the other appearance stay cached.
 */
#include "platform/desktop/status_item_icons.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "platform/symbols/symbol_images.h"

namespace tovalune::platform {

namespace {

struct SymbolThemeName {
    std::string_view symbolName;
    const char* themeName;
};

// Freedesktop icon-naming names for the symbols the status item shows.
constexpr std::array kSymbolThemeNames{
    SymbolThemeName{"play.fill", "media-playback-start"},
    SymbolThemeName{"pause.fill", "media-playback-pause"},
    SymbolThemeName{"forward.fill", "media-skip-forward"},
    SymbolThemeName{"backward.fill", "media-skip-backward"},
    SymbolThemeName{"heart.fill", "emblem-favorite"},
    SymbolThemeName{"heart", "emblem-favorite"},
    SymbolThemeName{"record.circle.fill", "media-record"},
    SymbolThemeName{"checkmark.circle.fill", "emblem-ok"},
    SymbolThemeName{"exclamationmark.triangle.fill", "dialog-warning"},
    SymbolThemeName{"speaker.wave.2.fill", "audio-volume-high"},
};

int opacityStep(double opacity)
{
    // Example: opacity 0.65 gives lround(26.0) = 26 of 40; values outside 0 to 1 clamp to 0 or 40.
    return std::clamp(static_cast<int>(std::lround(opacity * StatusItemIcons::kOpacitySteps)), 0,
                      StatusItemIcons::kOpacitySteps);
}

} // namespace

StatusItemIcons::StatusItemIcons(QIcon programIcon) : programIcon_(std::move(programIcon)) {}

void StatusItemIcons::setAppearance(Appearance appearance)
{
    appearance_ = appearance;
}

QIcon StatusItemIcons::icon(const StatusItemImage& image)
{
    const int step = opacityStep(image.opacity);
    // Only a partial opacity that is not yet cached starts the look-ahead; full opacity never
    // does.
    if (step < kOpacitySteps && !cache_.contains(Key{image.symbolName, appearance_, step})) {
        // A pulse has begun: draw its whole swing now rather than one step per frame.
        const int lowest = opacityStep(kLowestPulseOpacity);
        // Draws steps from the lower of 26 and the current step up to 39; step 40 is the base
        // itself, made on demand.
        for (int ahead = std::min(lowest, step); ahead < kOpacitySteps; ++ahead)
            drawn(image.symbolName, ahead);
    }
    return drawn(image.symbolName, step);
}

QIcon StatusItemIcons::drawn(const std::string& symbolName, int opacityStep)
{
    const Key key{symbolName, appearance_, opacityStep};
    if (const auto found = cache_.find(key); found != cache_.end())
        return found->second;
    const QIcon base = baseIcon(symbolName);
    QIcon result;
    // Full opacity reuses the base icon unchanged instead of repainting it.
    if (opacityStep == kOpacitySteps) {
        result = base;
    } else {
        for (const int size : kPixelSizes) {
            QPixmap pixmap(size, size);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            // Example: step 26 paints the base at 26 / 40 = 0.65 opacity onto a transparent
            // pixmap.
            painter.setOpacity(static_cast<double>(opacityStep) / kOpacitySteps);
            painter.drawPixmap(0, 0, base.pixmap(size, size));
            painter.end();
            result.addPixmap(pixmap);
        }
    }
    // Counts cache misses only; a cached icon returns above without reaching here.
    ++drawnCount_;
    cache_.emplace(key, result);
    return result;
}

QIcon StatusItemIcons::baseIcon(const std::string& symbolName) const
{
    if (symbolName.empty())
        return programIcon_;
    QIcon symbol = symbolIcon(symbolName, appearance_);
    // A symbol that neither the theme nor the bundle knows falls back to the program icon.
    return symbol.isNull() ? programIcon_ : symbol;
}

QString StatusItemIcons::themeIconName(const std::string& symbolName)
{
    for (const SymbolThemeName& entry : kSymbolThemeNames) {
        if (entry.symbolName == symbolName)
            return QString::fromLatin1(entry.themeName);
    }
    return {};
}

QColor StatusItemIcons::symbolColour(Appearance appearance)
{
    return appearance == Appearance::dark ? QColor(0xF2, 0xF2, 0xF2) : QColor(0x24, 0x24, 0x24);
}

QIcon StatusItemIcons::symbolIcon(const std::string& symbolName, Appearance appearance, Source* source)
{
    const auto report = [source](Source from) {
        if (source != nullptr)
            *source = from;
    };
    const QString themeName = themeIconName(symbolName);
    // A theme icon is taken as it is, whatever the appearance; only bundled symbols get
    // symbolColour.
    if (!themeName.isEmpty() && QIcon::hasThemeIcon(themeName)) {
        report(Source::theme);
        return QIcon::fromTheme(themeName);
    }
    if (!hasSymbol(symbolName)) {
        report(Source::none);
        return {};
    }
    QIcon icon;
    for (const int size : kPixelSizes)
        icon.addPixmap(symbolPixmap(symbolName, size, symbolColour(appearance), 1.0, SymbolInterior::clear));
    report(Source::bundled);
    return icon;
}

} // namespace tovalune::platform
