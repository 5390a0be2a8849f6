/*
 * The real-time sleeper uses the token's own timed wait, which ends early when the pump is
 * cancelled.
 */
#include "recognition/recognizer/batch_pump_timing.h"

#include "concurrency/cancellable_worker.h"

namespace tovalune::recognition {

bool TokenPumpSleeper::sleep(std::chrono::nanoseconds duration, const CancellationToken& cancellation) {
  return cancellation.sleepFor(duration);
}

}  // namespace tovalune::recognition
