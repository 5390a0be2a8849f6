#include "platform/cloud/local_cloud_key_value_store.h"

namespace tovalune::platform {

std::optional<bool> LocalCloudKeyValueStore::storedBool(std::string_view key) const {
  const std::lock_guard lock(mutex_);
  const auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

void LocalCloudKeyValueStore::setBool(bool value, std::string_view key) {
  const std::lock_guard lock(mutex_);
  values_.insert_or_assign(std::string(key), value);
}

bool LocalCloudKeyValueStore::synchronize() { return false; }

CloudObservation LocalCloudKeyValueStore::observeExternalChanges(ExternalChangeHandler) { return {}; }

std::shared_ptr<CloudKeyValueStore> makeSystemCloudKeyValueStore() {
  return std::make_shared<LocalCloudKeyValueStore>();
}

}  // namespace tovalune::platform
