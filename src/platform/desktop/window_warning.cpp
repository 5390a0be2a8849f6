/*
 * Opens a one-button warning whose only button is the cancel one, so OK, Escape and closing all
 * end it the same way.
 */
#include "platform/desktop/window_warning.h"

#include <utility>

namespace tovalune::platform {

void openWindowWarning(WindowAlertPresenter& alerts, QWidget& window, std::string title, std::string message,
                       std::unique_ptr<OpenWindowAlert>& slot)
{
    const WindowAlert alert{std::move(title), std::move(message), {WindowAlertButton{"OK", WindowAlertButton::Role::cancel}}};
    // The answer moves the handle out of `slot`, and it dies as the lambda ends, leaving the slot
    // empty; assigning a newer alert drops the older one first.
    slot = alerts.open(window, alert, [&slot](std::optional<std::size_t>) { auto closed = std::move(slot); });
}

} // namespace tovalune::platform
