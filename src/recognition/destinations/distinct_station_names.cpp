/*
 * Lists station names in first-seen order with repeats dropped. The entry overload skips null
 * entries, gathers each entry's name and hands the names to the span overload. In that overload
 * the set of views points into the caller's strings, which outlive the loop.
 */
#include "recognition/destinations/distinct_station_names.h"

#include <unordered_set>

#include "library/played_track.h"

namespace tovalune::recognition {

std::vector<std::string> distinctStationNames(const std::vector<std::shared_ptr<PlayedTrack>>& entries) {
  std::vector<std::string> stationNames;
  stationNames.reserve(entries.size());
  for (const auto& entry : entries) {
    if (entry) stationNames.push_back(entry->stationName());
  }
  return distinctStationNames(stationNames);
}

std::vector<std::string> distinctStationNames(std::span<const std::string> stationNames) {
  std::vector<std::string> names;
  std::unordered_set<std::string_view> seen;
  for (const auto& name : stationNames) {
    if (seen.insert(name).second) names.push_back(name);
  }
  return names;
}

}  // namespace tovalune::recognition
