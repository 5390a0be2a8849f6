/*
 * Polls the running instances until no other copy of the program runs, returning early when there
 * is nothing to wait for and giving up at the deadline.
 */
#include "library/relaunch_wait.h"

#include <thread>

namespace tovalune {

RelaunchWaitOutcome waitForPreviousInstance(const LaunchMode& launch, const platform::RunningInstances& instances,
                                            const MonotonicClock& clock,
                                            const std::function<void(std::chrono::nanoseconds)>& pause) {
  if (!launch.isRelaunchedForSync()) return RelaunchWaitOutcome::notRelaunched;
  const auto deadline = clock.now() + kRelaunchWaitLimit;
  // With a 5 s limit and 100 ms pauses this checks about 50 times; an instance that quits during
  // the last pause still yields deadlinePassed.
  while (clock.now() < deadline) {
    const auto others = instances.otherInstances();
    if (!others) return RelaunchWaitOutcome::unknownProgram;
    if (others->empty()) return RelaunchWaitOutcome::previousInstanceGone;
    // An empty pause falls back to sleeping this thread.
    if (pause) {
      pause(kRelaunchPollInterval);
    } else {
      std::this_thread::sleep_for(kRelaunchPollInterval);
    }
  }
  return RelaunchWaitOutcome::deadlinePassed;
}

}  // namespace tovalune
