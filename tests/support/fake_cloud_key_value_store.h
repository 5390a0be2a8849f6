/*
 * Keeps one map of keys to Bool or text values behind a mutex. The setters used by the code under
 * test and the test's remote setters share it. Only setBool and setText append to the push logs,
 * so a test can tell its own remote values apart from pushes. External-change handlers go into a
 * CloudObservers list that the test fires with announceExternalChange. synchronize only counts
 * calls.
 */
#pragma once

// A cloud key-value store for tests: the test sets what "the cloud" holds (Bools, or
// other values that are not Bools), announces external changes, and reads what the
// code under test pushed.

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/cloud/cloud_key_value_store.h"
#include "support/cloud_observers.h"

namespace tovalune::test {

class FakeCloudKeyValueStore final : public platform::CloudKeyValueStore {
 public:
  using Push = std::pair<std::string, bool>;

  // A key that holds text reads as absent here, just as storedText treats a Bool.
  std::optional<bool> storedBool(std::string_view key) const override {
    const std::lock_guard lock(mutex_);
    const auto found = values_.find(key);
    if (found == values_.end() || !std::holds_alternative<bool>(found->second)) return std::nullopt;
    return std::get<bool>(found->second);
  }
  void setBool(bool value, std::string_view key) override {
    const std::lock_guard lock(mutex_);
    // A push overwrites any earlier value of either type under the key and is logged as well.
    values_.insert_or_assign(std::string(key), value);
    pushes_.emplace_back(std::string(key), value);
  }
  std::optional<std::string> storedText(std::string_view key) const override {
    const std::lock_guard lock(mutex_);
    const auto found = values_.find(key);
    if (found == values_.end() || !std::holds_alternative<std::string>(found->second)) return std::nullopt;
    return std::get<std::string>(found->second);
  }
  void setText(std::string value, std::string_view key) override {
    const std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), value);
    textPushes_.emplace_back(std::string(key), std::move(value));
  }
  bool synchronize() override {
    const std::lock_guard lock(mutex_);
    ++synchronizeCount_;
    return true;
  }
  platform::CloudObservation observeExternalChanges(ExternalChangeHandler handler) override {
    // Handlers are kept in observers_ and run by announceExternalChange.
    return observers_.add(std::move(handler));
  }

  // What another device wrote; not counted as a push.
  void setRemote(const std::string& key, bool value) { setRemoteValue(key, value); }
  void setRemoteText(const std::string& key, std::string value) { setRemoteValue(key, std::move(value)); }
  // Removes whatever type the key holds; erasing a missing key changes nothing.
  void removeRemote(const std::string& key) {
    const std::lock_guard lock(mutex_);
    values_.erase(key);
  }
  // Announcing changes no value, so the keys passed need not be in values_.
  void announceExternalChange(std::vector<std::string> keys) const { observers_.announce(keys); }

  // Returns a copy, so the caller can read it while pushes continue.
  std::vector<Push> pushes() const {
    const std::lock_guard lock(mutex_);
    return pushes_;
  }
  std::vector<std::pair<std::string, std::string>> textPushes() const {
    const std::lock_guard lock(mutex_);
    return textPushes_;
  }
  // Clears only the Bool pushes; textPushes_ keeps its entries.
  void clearPushes() {
    const std::lock_guard lock(mutex_);
    pushes_.clear();
  }
  int synchronizeCount() const {
    const std::lock_guard lock(mutex_);
    return synchronizeCount_;
  }
  std::size_t observerCount() const { return observers_.count(); }

 private:
  void setRemoteValue(const std::string& key, std::variant<bool, std::string> value) {
    const std::lock_guard lock(mutex_);
    values_.insert_or_assign(key, std::move(value));
  }

  mutable std::mutex mutex_;
  // std::less<> lets find take a string_view without building a string.
  std::map<std::string, std::variant<bool, std::string>, std::less<>> values_;
  std::vector<Push> pushes_;
  std::vector<std::pair<std::string, std::string>> textPushes_;
  int synchronizeCount_ = 0;
  CloudObservers<std::vector<std::string>> observers_;
};

}  // namespace tovalune::test
