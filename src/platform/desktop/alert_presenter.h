#pragma once

// Modal warning alerts: a title, an explanation and one or more buttons. The program shows
// them as message boxes; tests record them and answer at once, so nothing ever blocks a test.
// Main thread only.

#include <cstddef>
#include <string>
#include <vector>

namespace tovalune::platform {

struct WarningAlert {
    // The alert's main text.
    std::string title{};
    // The explanation below it.
    std::string message{};
    // In order; the first is the default. At least one.
    std::vector<std::string> buttons{};

    friend bool operator==(const WarningAlert&, const WarningAlert&) = default;
};

class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;

    // Shows `alert` modally and returns the index of the chosen button once it is
    // dismissed; 0 when it was closed without a choice.
    virtual std::size_t presentWarning(const WarningAlert& alert) = 0;
};

} // namespace tovalune::platform
