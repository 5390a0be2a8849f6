#pragma once

// The tray item handed to the status-bar controller, which also lets the program click it
// itself: when another start of the program asks for the menu, the menu opens exactly as
// a left click on the icon opens it. Main thread only.

#include <memory>

#include "platform/desktop/status_item.h"

namespace tovalune {

class SharedStatusItem final : public platform::StatusItem {
public:
    explicit SharedStatusItem(std::unique_ptr<platform::StatusItem> item);

    bool isTrayAvailable() const override { return item_->isTrayAvailable(); }
    void setClickHandler(ClickHandler handler) override;
    void setToolTip(const std::string& text) override { item_->setToolTip(text); }
    void setImage(const platform::StatusItemImage& image) override { item_->setImage(image); }
    void setAppearance(platform::Appearance appearance) override { item_->setAppearance(appearance); }
    void popUpMenu(QMenu& menu) override { item_->popUpMenu(menu); }
    double devicePixelRatio() const override { return item_->devicePixelRatio(); }

    // What a left click does; nothing before the owner has set its handler.
    void clickPrimary() const;

private:
    std::unique_ptr<platform::StatusItem> item_;
    ClickHandler handler_;
};

} // namespace tovalune
