/*
 * Reads and sets the two first-run flags in whichever settings store the factory chose.
 */
#include "shell/about/onboarding_state.h"

#include "library/launch_mode.h"
#include "platform/settings/user_defaults.h"

namespace tovalune {

bool OnboardingState::isOnboardingCompleted() const
{
    // An unset key reads as false, so a fresh store starts with both steps pending.
    return defaults_->boolValue(kOnboardingCompletedKey).value_or(false);
}

bool OnboardingState::isStationChooserCompleted() const
{
    return defaults_->boolValue(kStationChooserCompletedKey).value_or(false);
}

void OnboardingState::setOnboardingCompleted()
{
    defaults_->set(kOnboardingCompletedKey, true);
}

void OnboardingState::setStationChooserCompleted()
{
    defaults_->set(kStationChooserCompletedKey, true);
}

std::shared_ptr<OnboardingState> makeOnboardingState(const LaunchMode& launch,
                                                     std::shared_ptr<platform::UserDefaults> standardDefaults,
                                                     MainThread& mainThread)
{
    // Each call in a UI-testing launch makes a new empty in-memory store, and standardDefaults
    // goes unused.
    if (launch.isUITestingLaunch())
        return std::make_shared<OnboardingState>(platform::UserDefaults::inMemory(mainThread));
    return std::make_shared<OnboardingState>(std::move(standardDefaults));
}

} // namespace tovalune
