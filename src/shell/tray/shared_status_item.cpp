/*
 * Stores a copy of the click handler before passing it on to the wrapped item, so clickPrimary can
 * replay a primary click through the same handler.
 */
#include "shell/tray/shared_status_item.h"

#include <utility>

namespace tovalune {

SharedStatusItem::SharedStatusItem(std::unique_ptr<platform::StatusItem> item) : item_(std::move(item)) {}

void SharedStatusItem::setClickHandler(ClickHandler handler)
{
    handler_ = handler;
    item_->setClickHandler(std::move(handler));
}

void SharedStatusItem::clickPrimary() const
{
    if (handler_)
        handler_(platform::StatusItemClick::primary);
}

} // namespace tovalune
