#pragma once

// Where the first-run progress ("OnboardingCompleted", "StationChooserCompleted") is kept:
// the standard settings, or, in a UI-testing launch, settings of their own that start empty
// at every such launch, so the first run is routed again each time.

#include <memory>
#include <string_view>
#include <utility>

namespace tovalune {

class LaunchMode;
class MainThread;

namespace platform {
class UserDefaults;
}

class OnboardingState {
public:
    explicit OnboardingState(std::shared_ptr<platform::UserDefaults> defaults) : defaults_(std::move(defaults)) {}

    platform::UserDefaults& defaults() const { return *defaults_; }

    // The two first-run flags; absent reads as false, and nothing sets them back.
    static constexpr std::string_view kOnboardingCompletedKey = "OnboardingCompleted";
    static constexpr std::string_view kStationChooserCompletedKey = "StationChooserCompleted";
    bool isOnboardingCompleted() const;
    bool isStationChooserCompleted() const;
    void setOnboardingCompleted();
    void setStationChooserCompleted();

private:
    std::shared_ptr<platform::UserDefaults> defaults_;
};

// `standardDefaults` outside UI-testing launches; otherwise an empty store of the run's own.
std::shared_ptr<OnboardingState> makeOnboardingState(const LaunchMode& launch,
                                                     std::shared_ptr<platform::UserDefaults> standardDefaults,
                                                     MainThread& mainThread);

} // namespace tovalune
