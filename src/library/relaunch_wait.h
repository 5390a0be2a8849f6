#pragma once

// After the Settings window relaunched the program to switch cloud sync, the new
// instance waits (blocking, before the store is opened) until the previous one has
// quit, so the two never use the store at the same time. The wait is bounded: a
// previous instance that hangs does not keep the program from starting.

#include <chrono>
#include <functional>

#include "concurrency/clock.h"
#include "library/launch_mode.h"
#include "platform/process/running_instances.h"

namespace tovalune {

// Long enough for a quitting instance to finish saving; short enough not to be taken
// for a failed start.
inline constexpr std::chrono::seconds kRelaunchWaitLimit{5};
inline constexpr std::chrono::milliseconds kRelaunchPollInterval{100};

enum class RelaunchWaitOutcome {
  // No "-RelaunchedForSync" argument: no wait.
  notRelaunched,
  // This program's own identity is unknown: no wait.
  unknownProgram,
  previousInstanceGone,
  // The previous instance still ran at the deadline; the launch goes on anyway.
  deadlinePassed,
};

// Waits on `clock` (monotonic, so a change of the system date neither cuts the wait
// short nor stretches it). `pause` blocks the calling thread for the given time; by
// default it sleeps.
RelaunchWaitOutcome waitForPreviousInstance(const LaunchMode& launch, const platform::RunningInstances& instances,
                                            const MonotonicClock& clock = MonotonicClock::system(),
                                            const std::function<void(std::chrono::nanoseconds)>& pause = {});

}  // namespace tovalune
