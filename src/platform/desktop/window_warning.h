#pragma once

// A warning with one "OK" button over a window, opened without blocking. Main thread only.

#include <memory>
#include <string>

#include "platform/desktop/window_alert_presenter.h"

namespace tovalune::platform {

// The alert lives in `slot` until answered; a newer warning in the same slot replaces it.
// Whoever owns `slot` must outlive the alert, which dropping the slot ensures.
void openWindowWarning(WindowAlertPresenter& alerts, QWidget& window, std::string title, std::string message,
                       std::unique_ptr<OpenWindowAlert>& slot);

} // namespace tovalune::platform
