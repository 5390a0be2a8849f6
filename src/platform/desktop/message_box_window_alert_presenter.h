#pragma once

// Window alerts as window-modal QMessageBoxes opened with open().

#include "platform/desktop/window_alert_presenter.h"

namespace tovalune::platform {

class MessageBoxWindowAlertPresenter final : public WindowAlertPresenter {
public:
    std::unique_ptr<OpenWindowAlert> open(QWidget& window, const WindowAlert& alert, Answer answer) override;
};

} // namespace tovalune::platform
