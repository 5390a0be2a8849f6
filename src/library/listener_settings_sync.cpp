#include "library/listener_settings_sync.h"

#include <algorithm>

namespace tovalune {
namespace {

bool isSyncedKey(std::string_view key) {
  const auto& keys = ListenerSettingsSync::kSyncedKeys;
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

std::shared_ptr<ListenerSettingsSync> ListenerSettingsSync::make(bool syncEnabledForThisLaunch,
                                                                 std::shared_ptr<ListenerSettingsCloudStore> cloud,
                                                                 std::shared_ptr<platform::UserDefaults> defaults,
                                                                 MainThread& mainThread,
                                                                 RemoteEnableHandler onRemoteEnable) {
  if (!syncEnabledForThisLaunch || !cloud || !defaults) return nullptr;
  auto sync = std::make_shared<ListenerSettingsSync>(ConstructionKey{}, std::move(cloud), std::move(defaults),
                                                     std::move(onRemoteEnable));
  sync->startObserving(mainThread);
  sync->cloud_->synchronize();
  sync->reconcile();
  return sync;
}

ListenerSettingsSync::ListenerSettingsSync(ConstructionKey, std::shared_ptr<ListenerSettingsCloudStore> cloud,
                                           std::shared_ptr<platform::UserDefaults> defaults,
                                           RemoteEnableHandler onRemoteEnable)
    : cloud_(std::move(cloud)), defaults_(std::move(defaults)), onRemoteEnable_(std::move(onRemoteEnable)) {}

void ListenerSettingsSync::startObserving(MainThread& mainThread) {
  const std::weak_ptr<ListenerSettingsSync> weakSelf = weak_from_this();
  cloudChanges_ = cloud_->observeExternalChanges([weakSelf, &mainThread](std::vector<std::string> changedKeys) {
    mainThread.postWeak(weakSelf, [changedKeys = std::move(changedKeys)](ListenerSettingsSync& self) {
      self.applyRemoteChanges(changedKeys);
    });
  });
  // The defaults deliver their notices as later main-thread tasks. That order matters:
  // a value written here by reconcile() or applyRemoteChanges() is already in known_
  // when its notice arrives, so it is not sent back, and a notice never interrupts
  // reconcile() halfway (which would push stale local values of the keys not yet
  // reconciled over the cloud's).
  localChanges_ = defaults_->subscribe([weakSelf](const std::string&) {
    if (const auto self = weakSelf.lock()) self->pushLocalChanges();
  });
}

void ListenerSettingsSync::reconcile() {
  for (const std::string_view key : kSyncedKeys) {
    const std::optional<bool> local = defaults_->boolValue(key);
    const std::optional<bool> cloud = cloud_->storedBool(key);
    if (cloud) {
      known_.insert_or_assign(std::string(key), *cloud);
      if (local != cloud) defaults_->set(key, *cloud);
    } else if (local) {
      known_.insert_or_assign(std::string(key), *local);
      cloud_->setBool(*local, key);
    }
  }
}

void ListenerSettingsSync::applyRemoteChanges(const std::vector<std::string>& changedKeys) {
  for (const std::string& key : changedKeys) {
    if (!isSyncedKey(key)) continue;
    const std::optional<bool> value = cloud_->storedBool(key);
    // Removed from the cloud, or not a Bool: the local value stays.
    if (!value) continue;
    const bool previous = defaults_->boolValue(key).value_or(false);
    known_.insert_or_assign(key, *value);
    defaults_->set(key, *value);
    if (*value && !previous && onRemoteEnable_) onRemoteEnable_(key);
  }
}

void ListenerSettingsSync::pushLocalChanges() {
  for (const std::string_view key : kSyncedKeys) {
    const std::optional<bool> local = defaults_->boolValue(key);
    if (!local) continue;
    const auto known = known_.find(key);
    if (known != known_.end() && known->second == *local) continue;
    known_.insert_or_assign(std::string(key), *local);
    cloud_->setBool(*local, key);
  }
}

}  // namespace tovalune
