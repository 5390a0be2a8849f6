#pragma once

// The status item as a QSystemTrayIcon: shown at once and for the whole run. Qt's Trigger
// activation is the primary click and Context the secondary one; no context menu is ever
// given to Qt, so a right click only reaches the click handler.

#include "platform/desktop/status_item.h"
#include "platform/desktop/status_item_icons.h"

#include <QIcon>
#include <QObject>
#include <QRect>
#include <QSystemTrayIcon>

#include <chrono>
#include <optional>

#include "concurrency/clock.h"

namespace tovalune::platform {

class SystemTrayStatusItem final : public QObject, public StatusItem {
    Q_OBJECT

public:
    // How often pulse frames (a new opacity of the same image) may reach the tray host.
    struct FramePacing {
        std::chrono::milliseconds minimumInterval{0};
        const MonotonicClock* clock = &MonotonicClock::system();
    };
    // Over D-Bus every frame is a signal and a fetch of all the icon's pixmaps by the host,
    // about 16 KB: there pulse frames come at most every 160 ms. Over XEmbed a frame is only
    // a repaint of our own window.
    static constexpr std::chrono::milliseconds kStatusNotifierFrameInterval{160};
    // The pacing for the tray protocol Qt takes on this desktop: StatusNotifierItem when a
    // watcher with a host is on the session bus, else XEmbed.
    static FramePacing desktopFramePacing();

    // Needs a QApplication. `programIcon` is the resting image.
    explicit SystemTrayStatusItem(QIcon programIcon, FramePacing pacing = desktopFramePacing(),
                                  QObject* parent = nullptr);
    ~SystemTrayStatusItem() override;

    bool isTrayAvailable() const override;
    void setClickHandler(ClickHandler handler) override;
    void setToolTip(const std::string& text) override;
    void setImage(const StatusItemImage& image) override;
    void setAppearance(Appearance appearance) override;
    void popUpMenu(QMenu& menu) override;

    // What the item shows now (a pulse frame held back by the pacing included).
    const StatusItemImage& image() const { return image_; }
    // The icon handed to the tray host last.
    QIcon shownIcon() const { return tray_->icon(); }

    double devicePixelRatio() const override;

    // Where the tray host shows the item on the screen; empty while no host shows it.
    QRect geometry() const;

private:
    void activated(QSystemTrayIcon::ActivationReason reason);
    void showIcon();

    StatusItemIcons icons_;
    StatusItemImage image_;
    qint64 shownIconKey_ = 0;
    FramePacing pacing_;
    std::optional<std::chrono::nanoseconds> lastShownAt_;
    QSystemTrayIcon* tray_ = nullptr; // child of this object
    ClickHandler clickHandler_;
};

} // namespace tovalune::platform
