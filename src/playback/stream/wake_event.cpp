#include "playback/stream/wake_event.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <cerrno>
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

WaitResult waitForSocket(int fd, short events, const WakeEvent& wake, std::chrono::milliseconds timeout) {
  pollfd entries[2] = {{fd, events, 0}, {wake.fd(), POLLIN, 0}};
  while (true) {
    const int result = ::poll(entries, 2, static_cast<int>(timeout.count()));
    if (result < 0) {
      if (errno == EINTR) continue;
      return WaitResult::failed;
    }
    if (result == 0) return WaitResult::timedOut;
    if (entries[1].revents != 0) return WaitResult::woken;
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
