#pragma once

// How the recogniser's batch pump paces itself, and how it waits, so tests can run the
// pump on a scripted clock instead of real seconds.

#include <chrono>

namespace tovalune {
class CancellationToken;
}

namespace tovalune::recognition {

struct BatchPumpTiming {
  // One batch per interval: long enough for the service to fingerprint, short enough to
  // notice a song change within a few batches.
  std::chrono::nanoseconds batchInterval = std::chrono::seconds(6);
  // How often the pump looks whether the stream's format is known yet.
  std::chrono::nanoseconds formatPollInterval = std::chrono::milliseconds(500);
};

class PumpSleeper {
 public:
  virtual ~PumpSleeper() = default;
  // Waits for `duration` unless the pump is cancelled first; false when cancelled.
  virtual bool sleep(std::chrono::nanoseconds duration, const CancellationToken& cancellation) = 0;
};

// Real time: sleeps on the cancellation token, which cancelling wakes at once.
class TokenPumpSleeper final : public PumpSleeper {
 public:
  bool sleep(std::chrono::nanoseconds duration, const CancellationToken& cancellation) override;
};

}  // namespace tovalune::recognition
