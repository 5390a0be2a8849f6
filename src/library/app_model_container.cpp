/*
 * Builds the store's configuration from the launch mode, opens the container and, when the launch
 * asks for it, seeds the demo library into its main context.
 */
#include "library/app_model_container.h"

#include <string>

#include "library/cloud_sync_status.h"
#include "library/demo_library.h"
#include "library/suggested_stations.h"

namespace tovalune {

ModelConfiguration appModelConfiguration(const LaunchMode& launch, const std::filesystem::path& storePath) {
  ModelConfiguration configuration =
      launch.isUITestingLaunch() ? ModelConfiguration::inMemory() : ModelConfiguration::onDisk(storePath);
  if (launch.isSyncEnabledForThisLaunch()) {
    configuration.cloudContainerIdentifier = std::string(CloudSyncStatus::kContainerIdentifier);
  }
  return configuration;
}

platform::StoreResult<std::shared_ptr<ModelContainer>> makeAppModelContainer(const LaunchMode& launch,
                                                                             const AppModelContainerSetup& setup) {
  auto opened = ModelContainer::open(appModelConfiguration(launch, setup.storePath));
  // On failure the store's error is returned before any seeding takes place.
  if (!opened) return opened.error();
  std::shared_ptr<ModelContainer> container = std::move(*opened);
  if (launch.seedsDemoLibrary()) seedDemoLibrary(*container, setup.resources, *setup.clock);
  return container;
}

void seedDemoLibrary(ModelContainer& container, const ResourceLocator& resources, const WallClock& clock) {
  const auto demo = DemoLibrary::load(resources);
  // A demo resource that is missing or cannot be decoded ends seeding quietly.
  if (!demo) return;
  // Without usable suggestions the demo history is seeded without stations.
  const auto suggestions = SuggestedStations::load(resources);
  // When the suggestions fail to load, an empty span is used, so the seed gets no station sets.
  const std::span<const SuggestedStationSet> sets =
      suggestions ? std::span<const SuggestedStationSet>(suggestions->sets) : std::span<const SuggestedStationSet>();
  // The clock's current time is converted once to the store's date and used as the seed date; the
  // clock itself is passed on as well.
  DemoLibrary::seed(container.mainContext(), sets, platform::toStoreDate(clock.now()), demo->stationUUIDs, demo->tracks,
                    clock);
}

}  // namespace tovalune
