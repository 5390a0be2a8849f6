#include "playback/stream/wake_event.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

namespace tovalune::stream {

std::optional<WakeEvent> WakeEvent::create() {
  UniqueFd fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!fd.isValid()) return std::nullopt;
  return WakeEvent(std::move(fd));
}

void WakeEvent::signal() const {
  const std::uint64_t one = 1;
  // The counter only grows; a full counter (EAGAIN) is signalled already.
  [[maybe_unused]] const auto written = ::write(fd_.get(), &one, sizeof one);
}

bool WakeEvent::isSignalled() const {
  pollfd entry{fd_.get(), POLLIN, 0};
  return ::poll(&entry, 1, 0) > 0;
}

namespace {

// Milliseconds for poll(): -1 without a deadline, 0 once it has passed, rounded up so
// that a wait never ends before its deadline.
int pollTimeout(const std::optional<std::chrono::steady_clock::time_point>& deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INT_MAX));
}

}  // namespace

WaitResult waitForSocket(int fd, short events, const WaitLimits& limits) {
  // poll() skips a negative descriptor, so an unwatched peer needs no special case.
  pollfd entries[3] = {{fd, events, 0}, {limits.wake.fd(), POLLIN, 0}, {limits.watchedPeer, POLLRDHUP, 0}};
  while (true) {
    const int result = ::poll(entries, 3, pollTimeout(limits.deadline));
    if (result < 0) {
      if (errno == EINTR) continue;
      return WaitResult::failed;
    }
    if (result == 0) {
      if (limits.isPastDeadline()) return WaitResult::timedOut;
      continue;
    }
    if (entries[1].revents != 0) return WaitResult::woken;
    if (entries[2].revents != 0) return WaitResult::peerGone;
    // Errors and hang-ups count as ready: the next call on the socket reports them.
    return WaitResult::ready;
  }
}

bool sleepUnlessWoken(const WakeEvent& wake, std::chrono::milliseconds duration) {
  pollfd entry{wake.fd(), POLLIN, 0};
  while (true) {
    const int result = ::poll(&entry, 1, static_cast<int>(duration.count()));
    if (result < 0 && errno == EINTR) continue;
    return result == 0;
  }
}

}  // namespace tovalune::stream
