#pragma once

// The alert of a failed save of stations, modal to its window: the title "Could Not Save
// Stations", the error text ("Unknown error" when empty) and one "OK" that only closes it.
// While it is open the error is kept; closing it in any way clears it.

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/window_alert_presenter.h"

namespace tovalune::stations {

class SaveErrorAlert {
public:
    // Opens the alert, or puts the new text into the one already open.
    void show(platform::WindowAlertPresenter& alerts, QWidget& window, std::string error);
    const std::optional<std::string>& error() const { return error_; }

    static platform::WindowAlert alert(const std::optional<std::string>& error);

private:
    std::optional<std::string> error_;
    // Last: dropping it first closes the alert without an answer into a gone object.
    std::unique_ptr<platform::OpenWindowAlert> open_;
};

}  // namespace tovalune::stations
