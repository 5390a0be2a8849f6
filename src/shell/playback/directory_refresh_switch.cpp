/*
 * Starts refresher passes while the stored switch is on, and checks the switch again after each
 * settings change once start has subscribed.
 */
#include "shell/playback/directory_refresh_switch.h"

#include "directory/station_directory_refresher.h"

namespace tovalune {

DirectoryRefreshSwitch::DirectoryRefreshSwitch(platform::UserDefaults& defaults,
                                               std::shared_ptr<StationDirectoryRefresher> refresher)
    : defaults_(defaults), refresher_(std::move(refresher)) {}

DirectoryRefreshSwitch::~DirectoryRefreshSwitch() {
  // The subscription ends first, so no settings change can start a pass during teardown.
  changes_.cancel();
  // No late write into a context that is going away.
  refresher_->cancel();
}

void DirectoryRefreshSwitch::start() {
  changes_ = defaults_.subscribe([this](const std::string&) { refreshDirectory(); });
  refreshDirectory();
}

void DirectoryRefreshSwitch::refreshDirectory() {
  if (isEnabled()) refresher_->refresh(false);
}

bool DirectoryRefreshSwitch::isEnabled() const { return defaults_.boolValue(kEnabledKey).value_or(false); }

}  // namespace tovalune
