#pragma once

// How this launch runs, decided from the launch arguments, the environment and the
// cloud-sync setting: whether it is a UI-testing launch (store in memory, maybe seeded
// with the demo library), whether it follows a relaunch made to switch sync, and
// whether the store is mirrored to the cloud. The decision is a plain value so that it
// can be made before anything else exists and be tested as a table.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovalune::platform {
class UserDefaults;
}

namespace tovalune {

// An empty in-memory store without cloud sync.
inline constexpr std::string_view kUITestingFreshInstallArgument = "-UITestingFreshInstall";
// An in-memory store seeded from the demo library, without cloud sync.
inline constexpr std::string_view kUITestingDemoLibraryArgument = "-UITestingDemoLibrary";
// Started by the Settings window's relaunch: wait for the previous instance first.
inline constexpr std::string_view kRelaunchedForSyncArgument = "-RelaunchedForSync";
// Present (whatever its value) when a test runner started the process: sync is off.
inline constexpr const char* kTestRunnerEnvironmentVariable = "XCTestConfigurationFilePath";
// The user's choice of cloud sync for the next launch; on unless it holds the Bool false.
inline constexpr std::string_view kSyncPreferenceKey = "iCloudSyncEnabled";

// Whether `arguments` holds one of the two UI-testing arguments as a whole element.
bool isUITestingLaunch(std::span<const std::string> arguments);
// The same for the process's own arguments, read afresh at every call.
bool isUITestingLaunch();

// "iCloudSyncEnabled": absent, or present but not a Bool, means on.
bool isSyncPreferenceEnabled(const platform::UserDefaults& defaults);

// Off when the system has no cloud service, when the preference is off, when a test runner
// started the process, and in a UI-testing launch; on otherwise.
bool isSyncEnabledForLaunch(bool syncPreferenceEnabled, bool runsUnderTestRunner,
                            std::span<const std::string> arguments, bool systemHasCloudSync = true);

class LaunchMode {
 public:
  struct Inputs {
    // The whole argument list, program name included.
    std::vector<std::string> arguments;
    bool runsUnderTestRunner = false;
    bool syncPreferenceEnabled = true;
    // Without a cloud service nothing ever arrives from another device, so sync is off.
    bool systemHasCloudSync = true;
  };

  static LaunchMode decide(Inputs inputs);

  // The decision of this process, made at the first call (thread-safe) from the
  // process's arguments and environment, whether this system has a cloud service, and the
  // setting in `standardDefaults` at that moment. Later calls return the same decision: turning sync on or off takes effect
  // at the next launch.
  static const LaunchMode& thisLaunch(const platform::UserDefaults& standardDefaults);

  const std::vector<std::string>& arguments() const { return arguments_; }
  bool isUITestingLaunch() const { return isUITestingLaunch_; }
  bool seedsDemoLibrary() const { return seedsDemoLibrary_; }
  bool isRelaunchedForSync() const { return isRelaunchedForSync_; }
  bool isSyncEnabledForThisLaunch() const { return isSyncEnabled_; }

 private:
  LaunchMode() = default;

  std::vector<std::string> arguments_;
  bool isUITestingLaunch_ = false;
  bool seedsDemoLibrary_ = false;
  bool isRelaunchedForSync_ = false;
  bool isSyncEnabled_ = false;
};

}  // namespace tovalune
