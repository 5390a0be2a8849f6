#pragma once

// The cloud key-value store of a system without a cloud account (the Linux build):
// values are kept in memory for the run and never leave the device, so there are no
// external changes. This is what the platform's store does while it cannot reach the
// cloud. Safe to use from any thread.

#include <map>
#include <mutex>
#include <variant>

#include "platform/cloud/cloud_key_value_store.h"

namespace tovalune::platform {

class LocalCloudKeyValueStore final : public CloudKeyValueStore {
 public:
  std::optional<bool> storedBool(std::string_view key) const override;
  void setBool(bool value, std::string_view key) override;
  std::optional<std::string> storedText(std::string_view key) const override;
  void setText(std::string value, std::string_view key) override;
  // Nothing to exchange with: false.
  bool synchronize() override;
  CloudObservation observeExternalChanges(ExternalChangeHandler handler) override;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::variant<bool, std::string>, std::less<>> values_;
};

}  // namespace tovalune::platform
