#pragma once

// Mirrors three on/off settings of the listener (song-change notifications, recording
// notifications, the daily directory refresh) between the user defaults, where the rest
// of the program reads them, and the cloud key-value store, so they follow the user to
// their other devices. Runs only when cloud sync is on for this launch. When another
// device switches a setting on, the program is told, so it can ask for the permission
// the setting needs.
//
// Main thread only. It works through two observations: external changes of the cloud
// store (applied as main-thread tasks) and the user defaults' change notices (which the
// defaults deliver as later main-thread tasks, never from inside set()).

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "concurrency/main_thread.h"
#include "platform/cloud/cloud_key_value_store.h"
#include "platform/cloud/cloud_observation.h"
#include "platform/settings/user_defaults.h"

namespace tovalune {

// The cloud store as the mirror uses it: Bool values by key, synchronize, and external
// changes with the changed keys.
using ListenerSettingsCloudStore = platform::CloudKeyValueStore;

class ListenerSettingsSync final : public std::enable_shared_from_this<ListenerSettingsSync> {
  struct ConstructionKey {};

 public:
  using RemoteEnableHandler = std::function<void(const std::string& key)>;

  // In the order they are visited.
  static constexpr std::array<std::string_view, 3> kSyncedKeys{
      "TrackChangeNotifications",
      "stationDirectoryAutomaticRefreshEnabled",
      "RecordingNotifications",
  };

  // None unless cloud sync is on for this launch (then nothing is observed and the cloud
  // store is not touched). Otherwise starts both observations, asks the cloud store to
  // synchronize once, reconciles the two stores (the cloud's value wins) and returns the
  // mirror, which the caller keeps for the rest of the run. `onRemoteEnable` is called on
  // the main thread with a synced key when another device switched it on while it was off
  // (or absent) here. `mainThread` must outlive the mirror.
  static std::shared_ptr<ListenerSettingsSync> make(bool syncEnabledForThisLaunch,
                                                    std::shared_ptr<ListenerSettingsCloudStore> cloud,
                                                    std::shared_ptr<platform::UserDefaults> defaults,
                                                    MainThread& mainThread, RemoteEnableHandler onRemoteEnable);

  ListenerSettingsSync(ConstructionKey, std::shared_ptr<ListenerSettingsCloudStore> cloud,
                       std::shared_ptr<platform::UserDefaults> defaults, RemoteEnableHandler onRemoteEnable);

 private:
  void startObserving(MainThread& mainThread);
  // At start, for each key: the cloud's value wins; a local value the cloud lacks is
  // pushed; `onRemoteEnable` is not called.
  void reconcile();
  // Another device changed `changedKeys`: take the synced ones that hold a Bool.
  void applyRemoteChanges(const std::vector<std::string>& changedKeys);
  // Something in the user defaults changed: push every synced key whose Bool differs
  // from the value both stores are known to agree on (the echo guard).
  void pushLocalChanges();

  const std::shared_ptr<ListenerSettingsCloudStore> cloud_;
  const std::shared_ptr<platform::UserDefaults> defaults_;
  const RemoteEnableHandler onRemoteEnable_;
  // Per key, the value last written to or taken from the cloud.
  std::map<std::string, bool, std::less<>> known_;
  platform::CloudObservation cloudChanges_;
  platform::UserDefaults::Subscription localChanges_;
};

}  // namespace tovalune
