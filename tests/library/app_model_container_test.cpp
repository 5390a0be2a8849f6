/*
 * Checks how the launch decides the data store configuration (on disk or in memory only, with or
 * without cloud sync), and how makeAppModelContainer opens that store and seeds it from two JSON
 * resources, a list of suggested stations and a demo library. The fixture points the container at
 * files in a temporary folder, so each test can write whole, broken or missing resources and then
 * count the stations and played tracks. Separate tests check that the resources built into the
 * program decode and agree with each other, and that ResourceLocator only reads plain names inside
 * its folder.
 */
#include "library/app_model_container.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "library/demo_library.h"
#include "library/library_fixture.h"
#include "library/suggested_stations.h"
#include "support/temp_dir.h"

namespace tovalune {
namespace {

// Puts "tovalune" in front as the program name so the listed strings are read as arguments. By
// default the launch is not under a test runner and the sync preference is on.
LaunchMode launch(std::vector<std::string> arguments, bool testRunner = false, bool preference = true) {
  arguments.insert(arguments.begin(), "tovalune");
  return LaunchMode::decide({std::move(arguments), testRunner, preference});
}

struct ConfigurationRow {
  const char* name;
  LaunchMode launch;
  bool inMemory;
  bool cloud;
};

// Cloud sync is expected only on a normal launch with the preference on and no test runner, while
// either testing flag, alone or together, keeps the store in memory and without the cloud.
TEST(AppModelConfiguration, FollowsTheLaunch) {
  const std::vector<ConfigurationRow> rows{
      {"SyncOn", launch({}), false, true},
      {"PreferenceOff", launch({}, false, false), false, false},
      {"TestRunner", launch({}, true), false, false},
      {"FreshInstall", launch({"-UITestingFreshInstall"}), true, false},
      {"DemoLibrary", launch({"-UITestingDemoLibrary"}), true, false},
      {"Both", launch({"-UITestingFreshInstall", "-UITestingDemoLibrary"}), true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto configuration = appModelConfiguration(row.launch, "/data/default.sqlite");
    EXPECT_EQ(configuration.isStoredInMemoryOnly(), row.inMemory);
    // A store path only means something when the store is on disk.
    if (!row.inMemory) {
      EXPECT_EQ(configuration.storePath, std::filesystem::path("/data/default.sqlite"));
    }
    EXPECT_EQ(configuration.cloudContainerIdentifier,
              row.cloud ? std::optional<std::string>("iCloud.io.quorvane.Sorrelkin") : std::nullopt);
  }
}

class AppModelContainerTest : public testing::Test {
 protected:
  // Store and resources sit in the temporary folder; the manual clock is passed by pointer and
  // must outlive the container.
  AppModelContainerSetup setup() {
    return AppModelContainerSetup{.storePath = dir_.file("data/default.sqlite"),
                                  .resources = ResourceLocator::inFolder(dir_.file("resources")),
                                  .clock = &clock_};
  }
  void writeResource(std::string_view file, std::string_view contents) {
    dir_.writeFile("resources/" + std::string(file), contents);
  }
  // One suggested set holding one station, s1, and a demo library of one track on s1, so a full
  // demo seed gives one station and one track.
  void writeBothResources() {
    writeResource("SuggestedStations.json", R"({"sets": [{"id": "international", "title": "All", "languages": [],
        "regions": [], "checkedOn": "2025-03-01", "stations": [{"uuid": "s1", "name": "Fjord FM",
        "url": "https://fjord.example/live", "tags": [], "country": "Norway", "countrycode": "NO",
        "language": "norwegian", "codec": "MP3", "bitrate": 128, "hls": false, "preselected": true,
        "anchor": true}]}]})");
    writeResource("DemoLibrary.json", R"({"stationUUIDs": ["s1"], "tracks": [{"artist": "A", "title": "T",
        "station": "Fjord FM", "minutesAgo": 3, "genres": [], "favorite": false}]})");
  }
  // Returns (stations, played tracks) counted in the main context.
  std::pair<std::int64_t, std::int64_t> counts(ModelContainer& container) {
    return {*container.mainContext().fetchCount<RadioStation>(), *container.mainContext().fetchCount<PlayedTrack>()};
  }

  test::TempDir dir_;
  ManualClock clock_;
};

TEST_F(AppModelContainerTest, ANormalLaunchOpensTheStoreOnDisk) {
  writeBothResources();
  // Both resources exist, yet a normal launch seeds nothing: the store is created on disk and
  // stays empty, and only a launch outside a test runner gets cloud sync.
  for (const bool testRunner : {false, true}) {
    auto container = makeAppModelContainer(launch({}, testRunner), setup()).value();
    ASSERT_NE(container, nullptr);
    EXPECT_FALSE(container->configuration().isStoredInMemoryOnly());
    EXPECT_EQ(container->configuration().cloudContainerIdentifier.has_value(), !testRunner);
    EXPECT_TRUE(std::filesystem::exists(dir_.file("data/default.sqlite")));
    EXPECT_EQ(counts(*container), std::make_pair(std::int64_t{0}, std::int64_t{0}));
  }
}

TEST_F(AppModelContainerTest, AFreshInstallIsEmptyAndInMemory) {
  writeBothResources();
  auto container = makeAppModelContainer(launch({"-UITestingFreshInstall"}), setup()).value();
  EXPECT_TRUE(container->configuration().isStoredInMemoryOnly());
  EXPECT_EQ(counts(*container), std::make_pair(std::int64_t{0}, std::int64_t{0}));
  // An in-memory store must not even create the data folder.
  EXPECT_FALSE(std::filesystem::exists(dir_.file("data")));
}

TEST_F(AppModelContainerTest, TheDemoLibraryIsSeededIntoMemory) {
  writeBothResources();
  // The demo flag seeds the library whether or not the fresh-install flag is also given.
  for (auto arguments : {std::vector<std::string>{"-UITestingDemoLibrary"},
                         std::vector<std::string>{"-UITestingFreshInstall", "-UITestingDemoLibrary"}}) {
    auto container = makeAppModelContainer(launch(arguments), setup()).value();
    EXPECT_TRUE(container->configuration().isStoredInMemoryOnly());
    EXPECT_EQ(counts(*container), std::make_pair(std::int64_t{1}, std::int64_t{1}));
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.file("data")));
}

TEST_F(AppModelContainerTest, MissingOrBrokenResourcesSeedWhatTheyCanSilently) {
  const LaunchMode demo = launch({"-UITestingDemoLibrary"});
  // With no resource files at all, a demo launch still opens and is simply empty.
  EXPECT_EQ(counts(*makeAppModelContainer(demo, setup()).value()), std::make_pair(std::int64_t{0}, std::int64_t{0}));

  writeBothResources();
  // A track missing its fields makes the demo seed nothing, not even the station it lists.
  writeResource("DemoLibrary.json", R"({"stationUUIDs": ["s1"], "tracks": [{"artist": "A"}]})");
  EXPECT_EQ(counts(*makeAppModelContainer(demo, setup()).value()), std::make_pair(std::int64_t{0}, std::int64_t{0}));

  writeBothResources();
  // A suggested set without stations leaves the station unresolved, yet the one track is still
  // seeded.
  writeResource("SuggestedStations.json", R"({"sets": [{"id": "international"}]})");
  EXPECT_EQ(counts(*makeAppModelContainer(demo, setup()).value()), std::make_pair(std::int64_t{0}, std::int64_t{1}));
}

TEST_F(AppModelContainerTest, AStoreThatCannotBeOpenedIsReportedAndLeftAsItIs) {
  // Text placed where the database file should be.
  const std::string damaged = "this is no database, and it is long enough to have a header";
  dir_.writeFile("data/default.sqlite", damaged);
  const auto opened = makeAppModelContainer(launch({}), setup());
  ASSERT_FALSE(opened.ok());
  EXPECT_FALSE(opened.error().localizedDescription().empty());
  std::ifstream file(dir_.file("data/default.sqlite"), std::ios::binary);
  // The failed open must leave the file's bytes exactly as written, neither repaired nor removed.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), damaged);
}

// The resources built into the program decode and fit together.
TEST(BundledResources, DecodeAndSeedTheDemoLibrary) {
  const auto suggestions = SuggestedStations::load(ResourceLocator::bundled());
  ASSERT_TRUE(suggestions);
  // The international set must exist, and every set must have stations and preselected ones.
  ASSERT_NE(suggestions->internationalSet(), nullptr);
  std::set<std::string> known;
  for (const auto& set : suggestions->sets) {
    EXPECT_FALSE(set.stations.empty()) << set.id;
    EXPECT_FALSE(set.preselectedStations().empty()) << set.id;
    for (const auto& station : set.stations) {
      // Every bundled station URL must be http or https.
      EXPECT_TRUE(station.url.scheme() == "http" || station.url.scheme() == "https") << station.name;
      known.insert(station.stationUUID);
    }
  }
  const auto demo = DemoLibrary::load(ResourceLocator::bundled());
  ASSERT_TRUE(demo);
  // Each station UUID that the demo refers to must appear in some suggested set.
  for (const auto& uuid : demo->stationUUIDs) EXPECT_TRUE(known.contains(uuid)) << uuid;

  ManualClock clock;
  // The store path does not exist, which shows that a demo launch never touches the disk.
  auto container = makeAppModelContainer(launch({"-UITestingDemoLibrary"}),
                                         AppModelContainerSetup{.storePath = "/nonexistent/never-opened.sqlite",
                                                                .resources = ResourceLocator::bundled(),
                                                                .clock = &clock})
                       .value();
  // Every demo station and track is seeded, none dropped.
  EXPECT_EQ(*container->mainContext().fetchCount<RadioStation>(),
            static_cast<std::int64_t>(demo->stationUUIDs.size()));
  EXPECT_EQ(*container->mainContext().fetchCount<PlayedTrack>(), static_cast<std::int64_t>(demo->tracks.size()));
}

TEST(ResourceLocator, ReadsOnlyPlainNamesInItsFolder) {
  test::TempDir dir;
  dir.writeFile("inside/Thing.json", "{}");
  dir.writeFile("secret.json", "no");
  const auto locator = ResourceLocator::inFolder(dir.file("inside"));
  EXPECT_EQ(locator.contents("Thing", "json"), "{}");
  EXPECT_EQ(locator.contents("Missing", "json"), std::nullopt);
  // The file exists one level up, yet the name that climbs out of the folder is refused, and so is
  // an empty name.
  EXPECT_EQ(locator.contents("../secret", "json"), std::nullopt);
  EXPECT_EQ(locator.contents("", "json"), std::nullopt);
}

}  // namespace
}  // namespace tovalune
