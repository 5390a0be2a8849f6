#pragma once

// A status item that remembers what it shows and lets a test click it. popUpMenu really pops
// the menu up (offscreen), so the menu's show and hide signals run as in the program.

#include <QMenu>
#include <QPoint>

#include <string>
#include <utility>
#include <vector>

#include "platform/desktop/status_item.h"

namespace tovalune::test {

class FakeStatusItem final : public platform::StatusItem {
public:
    explicit FakeStatusItem(bool trayAvailable = true) : trayAvailable_(trayAvailable) {}

    bool isTrayAvailable() const override { return trayAvailable_; }
    // A tray host started or went away.
    void setTrayAvailable(bool available) { trayAvailable_ = available; }
    void setClickHandler(ClickHandler handler) override { clickHandler_ = std::move(handler); }
    void setToolTip(const std::string& text) override { toolTip_ = text; }
    void setImage(const platform::StatusItemImage& image) override { images_.push_back(image); }
    void setAppearance(platform::Appearance appearance) override { appearances_.push_back(appearance); }
    void popUpMenu(QMenu& menu) override
    {
        ++popUpCount_;
        menu.popup(QPoint(0, 0));
    }
    double devicePixelRatio() const override { return devicePixelRatio_; }
    void setDevicePixelRatio(double ratio) { devicePixelRatio_ = ratio; }

    void click(platform::StatusItemClick click) const
    {
        if (clickHandler_)
            clickHandler_(click);
    }
    void leftClick() const { click(platform::StatusItemClick::primary); }
    void rightClick() const { click(platform::StatusItemClick::secondary); }

    const std::string& toolTip() const { return toolTip_; }
    // Every image set, in order.
    const std::vector<platform::StatusItemImage>& images() const { return images_; }
    const platform::StatusItemImage& image() const { return images_.back(); }
    int popUpCount() const { return popUpCount_; }
    // Every appearance set, in order.
    const std::vector<platform::Appearance>& appearances() const { return appearances_; }

private:
    bool trayAvailable_;
    ClickHandler clickHandler_;
    std::string toolTip_;
    std::vector<platform::StatusItemImage> images_;
    std::vector<platform::Appearance> appearances_;
    int popUpCount_ = 0;
    double devicePixelRatio_ = 1;
};

} // namespace tovalune::test
