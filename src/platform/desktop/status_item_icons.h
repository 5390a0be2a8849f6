#pragma once

// The icons a status item shows: a symbol as the icon theme's icon, else as the program's
// own symbol tinted for the panel, else the program icon; drawn at the image's opacity, since
// tray protocols carry no alpha of their own. Every icon is made once per appearance and
// opacity step and kept, so a pulse draws nothing after its first cycle. Main thread only.

#include <QIcon>
#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "platform/appearance/appearance.h"
#include "platform/desktop/status_item.h"

namespace tovalune::platform {

class StatusItemIcons {
public:
    // Where a symbol's icon came from.
    enum class Source { theme, bundled, none };

    // The pixel sizes every icon carries, from a small panel to a large one.
    static constexpr int kPixelSizes[] = {16, 22, 24, 32, 48};
    // Opacities are drawn in steps of 1 / kOpacitySteps: finer than the eye follows.
    static constexpr int kOpacitySteps = 40;
    // The lowest opacity drawn ahead when a pulse starts.
    static constexpr double kLowestPulseOpacity = 0.65;

    explicit StatusItemIcons(QIcon programIcon);

    void setAppearance(Appearance appearance);
    Appearance appearance() const { return appearance_; }

    // The icon for `image` on the current appearance, from the cache when it was made before.
    QIcon icon(const StatusItemImage& image);

    // The desktop icon-theme name standing for a symbol; empty when there is none.
    static QString themeIconName(const std::string& symbolName);
    // The tint of symbols on a light or dark panel.
    static QColor symbolColour(Appearance appearance);
    // A symbol's icon: the theme's when it has one, else ours; null and `none` for a name
    // neither knows.
    static QIcon symbolIcon(const std::string& symbolName, Appearance appearance, Source* source = nullptr);

    // How many icons were drawn so far (at every opacity step and appearance).
    std::size_t drawnCount() const { return drawnCount_; }

private:
    using Key = std::tuple<std::string, Appearance, int>;

    QIcon baseIcon(const std::string& symbolName) const;
    QIcon drawn(const std::string& symbolName, int opacityStep);

    QIcon programIcon_;
    Appearance appearance_ = Appearance::light;
    std::map<Key, QIcon> cache_;
    std::size_t drawnCount_ = 0;
};

} // namespace tovalune::platform
