/*
 * A move-only handle that owns one cancel function. Moving transfers that function and empties the
 * source, so it runs at most once: from cancel(), reassignment or destruction.
 */
#include "platform/cloud/cloud_observation.h"

#include <utility>

namespace tovalune::platform {

CloudObservation::CloudObservation(CloudObservation&& other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}

CloudObservation& CloudObservation::operator=(CloudObservation&& other) noexcept {
  if (this != &other) {
    cancel();
    cancel_ = std::exchange(other.cancel_, {});
  }
  return *this;
}

CloudObservation::~CloudObservation() { cancel(); }

void CloudObservation::cancel() {
  // `cancel_` is emptied before the call, so later calls do nothing.
  if (auto cancel = std::exchange(cancel_, {})) cancel();
}

}  // namespace tovalune::platform
