#pragma once

// The one persistent store of the program, set up once at start-up (after the relaunch
// wait, before the player and any window): on disk, and mirrored to the cloud when sync
// is on for this launch; in memory for UI tests, empty or seeded with the demo library.
// Failing to open it ends the program (after telling the user); the file is left as it is.

#include <filesystem>
#include <memory>
#include <string_view>

#include "concurrency/clock.h"
#include "library/launch_mode.h"
#include "library/model_container.h"
#include "library/resource_locator.h"

namespace tovalune {

// The distributed notification a UI test listens for after each song-change
// notification (launched with "-UITestingAnnounceNotifications").
inline constexpr std::string_view uiTestingNotificationPostedName =
    "io.quorvane.Sorrelkin.uitesting.notificationPosted";

// The store's file name (without extension) in the program's data folder.
inline constexpr std::string_view kAppStoreName = "default";

// Where and how the container is made; tests point these elsewhere.
struct AppModelContainerSetup {
  std::filesystem::path storePath = ModelContainer::defaultStorePath(kAppStoreName);
  ResourceLocator resources = ResourceLocator::bundled();
  const WallClock* clock = &WallClock::system();
};

// The configuration of a launch: in memory in a UI-testing launch, else the file at
// `storePath`; the cloud database only when sync is on for this launch.
ModelConfiguration appModelConfiguration(const LaunchMode& launch, const std::filesystem::path& storePath);

// Opens the store for `launch`, seeds the demo library when asked ("-UITestingDemoLibrary";
// a missing or undecodable resource seeds nothing, silently) and returns the container, or
// the store's error, with the file untouched.
platform::StoreResult<std::shared_ptr<ModelContainer>> makeAppModelContainer(const LaunchMode& launch,
                                                                             const AppModelContainerSetup& setup = {});

// Seeds the demo library from `resources` into the container's main context.
void seedDemoLibrary(ModelContainer& container, const ResourceLocator& resources, const WallClock& clock);

}  // namespace tovalune
