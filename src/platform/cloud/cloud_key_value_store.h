#pragma once

// A small key-value store that the platform keeps in step with the user's other
// devices. Bools and texts are used. External changes (made on another device) are
// announced with the list of changed keys; handlers may be called on any thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cloud/cloud_observation.h"

namespace tovalune::platform {

class CloudKeyValueStore {
 public:
  using ExternalChangeHandler = std::function<void(std::vector<std::string> changedKeys)>;

  virtual ~CloudKeyValueStore() = default;

  // The stored value when it is a Bool; none when the key is absent or holds anything else.
  virtual std::optional<bool> storedBool(std::string_view key) const = 0;
  virtual void setBool(bool value, std::string_view key) = 0;
  // The stored value when it is a text; none when the key is absent or holds anything else.
  virtual std::optional<std::string> storedText(std::string_view key) const = 0;
  virtual void setText(std::string value, std::string_view key) = 0;
  // Asks for an exchange with the cloud now; true when the request was accepted.
  virtual bool synchronize() = 0;
  virtual CloudObservation observeExternalChanges(ExternalChangeHandler handler) = 0;
};

// The store of this system.
std::shared_ptr<CloudKeyValueStore> makeSystemCloudKeyValueStore();

}  // namespace tovalune::platform
