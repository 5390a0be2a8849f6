#pragma once

// A one-way "stop now" signal that blocked socket waits can poll next to their socket
// (an eventfd). Any thread may signal it; it stays signalled. The socket wait itself can
// also end at a peer's hang-up and at a deadline.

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

// What ends a wait besides its own socket: a stop, always; the hang-up of a watched
// peer; a deadline.
struct WaitLimits {
  const WakeEvent& wake;
  // The player the proxy waits for a station on behalf of: once it has gone, nobody
  // wants the answer. A player that half-closes after its request counts as gone too.
  int watchedPeer = -1;  // none when negative
  std::optional<std::chrono::steady_clock::time_point> deadline;

  bool isPastDeadline() const { return deadline && std::chrono::steady_clock::now() >= *deadline; }
};

enum class WaitResult { ready, woken, peerGone, timedOut, failed };

// Waits until `fd` reports one of `events` (POLLIN, POLLOUT) or a limit ends the wait.
WaitResult waitForSocket(int fd, short events, const WaitLimits& limits);

// Sleeps for `duration` unless `wake` is signalled first; false when woken.
bool sleepUnlessWoken(const WakeEvent& wake, std::chrono::milliseconds duration);

}  // namespace tovalune::stream
