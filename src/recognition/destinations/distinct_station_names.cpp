#include "recognition/destinations/distinct_station_names.h"

#include <unordered_set>

#include "library/played_track.h"

namespace tovalune::recognition {

std::vector<std::string> distinctStationNames(const std::vector<std::shared_ptr<PlayedTrack>>& entries) {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  for (const auto& entry : entries) {
    if (entry && seen.insert(entry->stationName()).second) names.push_back(entry->stationName());
  }
  return names;
}

}  // namespace tovalune::recognition
