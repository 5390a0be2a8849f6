#pragma once

// Warning alerts as application-modal QMessageBoxes, brought to the front over other
// programs' windows. Texts from outside (station names, error descriptions) show as plain text.

#include "platform/desktop/alert_presenter.h"

namespace tovalune::platform {

class MessageBoxAlertPresenter final : public AlertPresenter {
public:
    std::size_t presentWarning(const WarningAlert& alert) override;
};

} // namespace tovalune::platform
