#pragma once

// A one-way "stop now" signal that blocked socket waits can poll next to their socket
// (an eventfd). Any thread may signal it; it stays signalled.

#include <chrono>
#include <optional>

#include "playback/stream/unique_fd.h"

namespace tovalune::stream {

class WakeEvent {
 public:
  // Nothing when the process has no descriptor left.
  static std::optional<WakeEvent> create();

  void signal() const;
  bool isSignalled() const;
  int fd() const { return fd_.get(); }

 private:
  explicit WakeEvent(UniqueFd fd) : fd_(std::move(fd)) {}

  UniqueFd fd_;
};

enum class WaitResult { ready, woken, failed, timedOut };

// Waits until `fd` reports one of `events` (POLLIN, POLLOUT) or `wake` is signalled.
// A negative timeout waits without limit.
WaitResult waitForSocket(int fd, short events, const WakeEvent& wake,
                         std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));

// Sleeps for `duration` unless `wake` is signalled first; false when woken.
bool sleepUnlessWoken(const WakeEvent& wake, std::chrono::milliseconds duration);

}  // namespace tovalune::stream
