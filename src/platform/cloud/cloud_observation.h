#pragma once

// Keeps one observation of a cloud layer registered: while the handle lives, the layer
// calls the observer; destroying or cancelling the handle stops it.

#include <functional>

namespace tovalune::platform {

class [[nodiscard]] CloudObservation {
 public:
  // An inert handle (for layers that never announce anything).
  CloudObservation() = default;
  // `cancel` unregisters the observer; it runs at most once.
  explicit CloudObservation(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  CloudObservation(CloudObservation&& other) noexcept;
  CloudObservation& operator=(CloudObservation&& other) noexcept;
  CloudObservation(const CloudObservation&) = delete;
  CloudObservation& operator=(const CloudObservation&) = delete;
  ~CloudObservation();

  void cancel();

 private:
  std::function<void()> cancel_;
};

}  // namespace tovalune::platform
