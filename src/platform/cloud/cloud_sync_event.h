#pragma once

// One event of the store's cloud mirror: setting up, importing changes from the cloud or
// exporting local changes, with its end and outcome.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tovalune::platform {

// The numbers are the ones written to the log.
enum class CloudSyncEventType : std::int64_t { setup = 0, importing = 1, exporting = 2 };

struct CloudSyncError {
  // The cloud service's code for "not signed in".
  static constexpr std::int64_t kNotAuthenticatedCode = 9;

  // An error of the cloud service itself (its codes apply); otherwise a local one.
  bool isCloudServiceError = false;
  std::int64_t code = 0;
  // Shown and logged as it is.
  std::string localizedDescription;

  bool isNotAuthenticated() const { return isCloudServiceError && code == kNotAuthenticatedCode; }

  friend bool operator==(const CloudSyncError&, const CloudSyncError&) = default;
};

struct CloudSyncEvent {
  CloudSyncEventType type = CloudSyncEventType::setup;
  // None while the event is still running.
  std::optional<std::chrono::system_clock::time_point> endDate;
  bool succeeded = false;
  std::optional<CloudSyncError> error;

  friend bool operator==(const CloudSyncEvent&, const CloudSyncEvent&) = default;
};

}  // namespace tovalune::platform
