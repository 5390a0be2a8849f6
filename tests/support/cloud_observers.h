#pragma once

// The observers of one announcement of a fake cloud layer. Thread-safe: announcing
// calls a snapshot of the handlers outside the lock, so a handler may cancel its own
// observation.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/cloud/cloud_observation.h"

namespace tovalune::test {

template <class... Args>
class CloudObservers {
 public:
  using Handler = std::function<void(Args...)>;

  platform::CloudObservation add(Handler handler) {
    const std::lock_guard lock(state_->mutex);
    const std::uint64_t id = state_->nextID++;
    state_->handlers.emplace(id, std::make_shared<Handler>(std::move(handler)));
    return platform::CloudObservation([weak = std::weak_ptr<State>(state_), id] {
      if (const auto state = weak.lock()) {
        const std::lock_guard lock(state->mutex);
        state->handlers.erase(id);
      }
    });
  }

  void announce(const Args&... args) const {
    std::vector<std::shared_ptr<Handler>> handlers;
    {
      const std::lock_guard lock(state_->mutex);
      for (const auto& [id, handler] : state_->handlers) handlers.push_back(handler);
    }
    for (const auto& handler : handlers) (*handler)(args...);
  }

  std::size_t count() const {
    const std::lock_guard lock(state_->mutex);
    return state_->handlers.size();
  }

 private:
  struct State {
    std::mutex mutex;
    std::map<std::uint64_t, std::shared_ptr<Handler>> handlers;
    std::uint64_t nextID = 1;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace tovalune::test
