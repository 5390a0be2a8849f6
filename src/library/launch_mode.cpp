/*
 * Decides once per process how the launch runs, from its arguments, environment, sync preference
 * and the system's cloud support. decide computes every flag from an Inputs value and stores the
 * arguments alongside them. thisLaunch feeds decide the live process state and caches the result.
 */
#include "library/launch_mode.h"

#include <algorithm>

#include "platform/cloud/cloud_sync_backend.h"
#include "platform/process/process_arguments.h"
#include "platform/settings/user_defaults.h"

namespace tovalune {
namespace {

// Exact whole-element match, so a prefix, or an argument with an attached value, does not count.
bool containsArgument(std::span<const std::string> arguments, std::string_view argument) {
  return std::any_of(arguments.begin(), arguments.end(), [&](const std::string& each) { return each == argument; });
}

}  // namespace

bool isUITestingLaunch(std::span<const std::string> arguments) {
  return containsArgument(arguments, kUITestingFreshInstallArgument) ||
         containsArgument(arguments, kUITestingDemoLibraryArgument);
}

bool isUITestingLaunch() { return isUITestingLaunch(platform::currentProcessArguments()); }

bool isSyncPreferenceEnabled(const platform::UserDefaults& defaults) {
  return defaults.boolValue(kSyncPreferenceKey).value_or(true);
}

bool isSyncEnabledForLaunch(bool syncPreferenceEnabled, bool runsUnderTestRunner,
                            std::span<const std::string> arguments, bool systemHasCloudSync) {
  // Every condition must pass, and each early return turns sync off. For example, a preference
  // that is on in a process started by a test runner still gives false.
  if (!systemHasCloudSync) return false;
  if (!syncPreferenceEnabled) return false;
  if (runsUnderTestRunner) return false;
  return !isUITestingLaunch(arguments);
}

LaunchMode LaunchMode::decide(Inputs inputs) {
  LaunchMode mode;
  mode.arguments_ = std::move(inputs.arguments);
  // Qualified so that it calls the free function rather than the member accessor of the same name.
  mode.isUITestingLaunch_ = tovalune::isUITestingLaunch(mode.arguments_);
  mode.seedsDemoLibrary_ = containsArgument(mode.arguments_, kUITestingDemoLibraryArgument);
  mode.isRelaunchedForSync_ = containsArgument(mode.arguments_, kRelaunchedForSyncArgument);
  mode.isSyncEnabled_ = isSyncEnabledForLaunch(inputs.syncPreferenceEnabled, inputs.runsUnderTestRunner,
                                              mode.arguments_, inputs.systemHasCloudSync);
  return mode;
}

const LaunchMode& LaunchMode::thisLaunch(const platform::UserDefaults& standardDefaults) {
  // Function-local static initialised by the first caller only, so the defaults passed to any
  // later call are never read.
  static const LaunchMode decided = decide(Inputs{
      .arguments = platform::currentProcessArguments(),
      .runsUnderTestRunner = platform::environmentContains(kTestRunnerEnvironmentVariable),
      .syncPreferenceEnabled = isSyncPreferenceEnabled(standardDefaults),
      .systemHasCloudSync = platform::systemHasCloudSync(),
  });
  return decided;
}

}  // namespace tovalune
