#pragma once

// Alerts recorded instead of shown; each is answered at once with a chosen button.

#include <cstddef>
#include <vector>

#include "platform/desktop/alert_presenter.h"
#include "platform/desktop/beeper.h"

namespace tovalune::test {

class RecordingAlertPresenter final : public platform::AlertPresenter {
public:
    std::size_t presentWarning(const platform::WarningAlert& alert) override
    {
        alerts.push_back(alert);
        return answer;
    }

    std::vector<platform::WarningAlert> alerts;
    // The button index every alert is answered with.
    std::size_t answer = 0;
};

class CountingBeeper final : public platform::Beeper {
public:
    void beep() override { ++count; }

    int count = 0;
};

} // namespace tovalune::test
