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

namespace tovalune::platform {

class SystemTrayStatusItem final : public QObject, public StatusItem {
    Q_OBJECT

public:
    // Needs a QApplication. `programIcon` is the resting image.
    explicit SystemTrayStatusItem(QIcon programIcon, QObject* parent = nullptr);
    ~SystemTrayStatusItem() override;

    bool isTrayAvailable() const override;
    void setClickHandler(ClickHandler handler) override;
    void setToolTip(const std::string& text) override;
    void setImage(const StatusItemImage& image) override;
    void setAppearance(Appearance appearance) override;
    void popUpMenu(QMenu& menu) override;

    // What the item shows now.
    const StatusItemImage& image() const { return image_; }

    // Where the tray host shows the item on the screen; empty while no host shows it.
    QRect geometry() const;

private:
    void activated(QSystemTrayIcon::ActivationReason reason);
    void showIcon();

    StatusItemIcons icons_;
    StatusItemImage image_;
    qint64 shownIconKey_ = 0;
    QSystemTrayIcon* tray_ = nullptr; // child of this object
    ClickHandler clickHandler_;
};

} // namespace tovalune::platform
