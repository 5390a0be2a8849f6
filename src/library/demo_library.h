#pragma once

// The demo library that UI tests start with: the bundled resource "DemoLibrary.json"
// names stations by their directory identifiers (taken from the suggested stations) and
// lists demo songs that become identified history entries, some of them favourites.
// Decoding is strict, as for the suggested stations.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "concurrency/clock.h"
#include "library/suggested_stations.h"
#include "net/url.h"
#include "platform/store/store_date.h"

namespace tovalune {

class ModelContext;
class ResourceLocator;

inline constexpr std::string_view kDemoLibraryResourceName = "DemoLibrary";

struct DemoLibrary {
  struct Track {
    std::string artist{};
    std::string title{};
    // The name of the station the song was heard on.
    std::string station{};
    // How long before the seeding the song was first heard.
    std::int64_t minutesAgo = 0;
    std::optional<net::Url> artwork{};
    std::optional<net::Url> appleMusic{};
    std::optional<std::string> appleMusicID{};
    std::vector<std::string> genres{};
    bool favorite = false;

    friend bool operator==(const Track&, const Track&) = default;
  };

  // Directory identifiers of suggested stations, in the order they are added.
  std::vector<std::string> stationUUIDs{};
  std::vector<Track> tracks{};

  // Further back than this is no demo history; larger values are held at it, so the
  // first-heard time stays a valid date.
  static constexpr std::int64_t kLongestMinutesAgo = 100LL * 366 * 24 * 60;

  static std::optional<DemoLibrary> decode(std::string_view json);
  // Reads and decodes the bundled resource; none when it is missing, unreadable or
  // undecodable.
  static std::optional<DemoLibrary> load(const ResourceLocator& resources);

  // Inserts the demo stations (the suggested stations named by `stationUUIDs`, in that
  // order, each once, through the station insertion) and one identified history entry
  // per track, numbered 1, 2, ... from the oldest play (ties keep the file order), then
  // saves the context once; a failed save is ignored. No `sets`: no stations, and every
  // entry keeps only its station name. Stations are created and refreshed at `clock`'s
  // time, read afresh for each; entries are dated back from `now`.
  static void seed(ModelContext& context, std::span<const SuggestedStationSet> sets, platform::StoreDate now,
                   const std::vector<std::string>& stationUUIDs, const std::vector<Track>& tracks,
                   const WallClock& clock = WallClock::system());

  friend bool operator==(const DemoLibrary&, const DemoLibrary&) = default;
};

}  // namespace tovalune
