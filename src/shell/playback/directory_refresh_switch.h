#pragma once

// Asks the daily station refresher for a pass, never forced, while the user's switch
// for automatic directory refresh is on: at start, after every settings change of any
// key, and when the Radio Stations window reports a station added or edited by hand.
// The switch is read at each of these moments. Going away ends a running pass.

#include <memory>
#include <string_view>

#include "platform/settings/user_defaults.h"

namespace tovalune {

class StationDirectoryRefresher;

class DirectoryRefreshSwitch {
 public:
  static constexpr std::string_view kEnabledKey = "stationDirectoryAutomaticRefreshEnabled";

  DirectoryRefreshSwitch(platform::UserDefaults& defaults, std::shared_ptr<StationDirectoryRefresher> refresher);
  ~DirectoryRefreshSwitch();
  DirectoryRefreshSwitch(const DirectoryRefreshSwitch&) = delete;
  DirectoryRefreshSwitch& operator=(const DirectoryRefreshSwitch&) = delete;

  // A pass now when the switch is on, and one after every later settings change.
  void start();
  // A pass when the switch is on.
  void refreshDirectory();
  // True only for a stored true; absent or another type reads as off.
  bool isEnabled() const;

  StationDirectoryRefresher& refresher() { return *refresher_; }

 private:
  platform::UserDefaults& defaults_;
  std::shared_ptr<StationDirectoryRefresher> refresher_;
  platform::UserDefaults::Subscription changes_;
};

}  // namespace tovalune
