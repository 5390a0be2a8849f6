#pragma once

// The alert of a failed save of stations: its title, the stored error text ("Unknown error"
// when there is none) and one "OK" that only closes it.

#include <optional>
#include <string>

#include "platform/desktop/window_alert_presenter.h"

namespace tovalune::stations {

platform::WindowAlert saveErrorAlert(const std::optional<std::string>& error);

}  // namespace tovalune::stations
