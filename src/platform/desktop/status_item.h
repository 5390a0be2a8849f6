#pragma once

// The program's one permanent surface on the desktop: an item in the system tray with an
// image and a tool tip. A primary (left) click is meant to open the status menu, a
// secondary (right) click to stop or resume playback; the item hands the desktop no menu of
// its own, so both clicks reach the owner. Main thread only.

#include <functional>
#include <string>

#include "platform/appearance/appearance.h"

class QMenu;

namespace tovalune::platform {

enum class StatusItemClick { primary, secondary };

// What the item shows.
struct StatusItemImage {
    // Empty: the program's own icon. Otherwise a symbol such as "pause.fill" or
    // "record.circle.fill"; the item shows the desktop's closest icon, or the program's own
    // icon when the desktop has none.
    std::string symbolName{};
    // What the image means, for assistive technology.
    std::string accessibilityDescription{};
    // 1.0 opaque; lower while the icon pulses.
    double opacity = 1.0;

    friend bool operator==(const StatusItemImage&, const StatusItemImage&) = default;
};

class StatusItem {
public:
    using ClickHandler = std::function<void(StatusItemClick)>;

    virtual ~StatusItem() = default;

    // Whether a tray host shows the item now. Without one the item keeps its image and tool
    // tip and shows them when a host appears.
    virtual bool isTrayAvailable() const = 0;
    virtual void setClickHandler(ClickHandler handler) = 0;
    // Shown as plain text; line breaks are kept.
    virtual void setToolTip(const std::string& text) = 0;
    virtual void setImage(const StatusItemImage& image) = 0;
    // Symbols are tinted for a light or a dark panel; a change draws the image again.
    virtual void setAppearance(Appearance appearance) = 0;
    // Pops `menu` up at the item and returns at once; the menu stays open until the user
    // picks an item or closes it.
    virtual void popUpMenu(QMenu& menu) = 0;
    // The device pixel ratio of the screen the item is shown on (the primary screen's when
    // the host does not say where); 1 without a screen.
    virtual double devicePixelRatio() const = 0;
};

} // namespace tovalune::platform
