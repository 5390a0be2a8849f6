/*
 * Keeps values in a map guarded by one mutex, taken on every access. Setting a key of either kind
 * replaces whatever value it held before. A key last set with text therefore reads as no Bool. It
 * never synchronizes and never announces changes.
 */
#include "platform/cloud/local_cloud_key_value_store.h"

namespace tovalune::platform {

std::optional<bool> LocalCloudKeyValueStore::storedBool(std::string_view key) const {
  const std::lock_guard lock(mutex_);
  // `std::less<>` lets find take the string_view without building a string.
  const auto found = values_.find(key);
  if (found == values_.end() || !std::holds_alternative<bool>(found->second)) return std::nullopt;
  return std::get<bool>(found->second);
}

void LocalCloudKeyValueStore::setBool(bool value, std::string_view key) {
  const std::lock_guard lock(mutex_);
  // A previous text under this key is replaced by the Bool.
  values_.insert_or_assign(std::string(key), value);
}

std::optional<std::string> LocalCloudKeyValueStore::storedText(std::string_view key) const {
  const std::lock_guard lock(mutex_);
  const auto found = values_.find(key);
  if (found == values_.end() || !std::holds_alternative<std::string>(found->second)) return std::nullopt;
  return std::get<std::string>(found->second);
}

void LocalCloudKeyValueStore::setText(std::string value, std::string_view key) {
  const std::lock_guard lock(mutex_);
  values_.insert_or_assign(std::string(key), std::move(value));
}

bool LocalCloudKeyValueStore::synchronize() { return false; }

// The handler is dropped; the inert handle cancels nothing.
CloudObservation LocalCloudKeyValueStore::observeExternalChanges(ExternalChangeHandler) { return {}; }

std::shared_ptr<CloudKeyValueStore> makeSystemCloudKeyValueStore() {
  return std::make_shared<LocalCloudKeyValueStore>();
}

}  // namespace tovalune::platform
