/*
 * Adds a directory record as a new station unless an existing station already matches it. A match
 * is returned with false and changes nothing. A new station takes the next sort order, gets the
 * record's directory details and is inserted into the context before being returned with true.
 */
#include <algorithm>
#include <limits>
#include <optional>

#include "library/model_context.h"
#include "library/radio_station.h"

namespace tovalune {

RadioStation::DirectoryInsertion RadioStation::insertFromDirectory(
    const RadioBrowserStation& record, ModelContext& context, const std::vector<std::shared_ptr<RadioStation>>& stations,
    StoreDate refreshedAt, const WallClock& clock) {
  for (const auto& station : stations) {
    // Null entries are skipped, and the first matching station wins.
    if (station && station->matches(record)) return {station, false};
  }

  std::optional<std::int64_t> highest;
  for (const auto& station : stations) {
    // `value_or` seeds the maximum with the first non-null station's own order, so orders 3, 7, 5
    // give 7 and a new order of 8.
    if (station) highest = std::max(highest.value_or(station->sortOrder()), station->sortOrder());
  }
  // A list already at the largest sort order puts the new station beside the last.
  const std::int64_t sortOrder =
      !highest ? 0 : (*highest == std::numeric_limits<std::int64_t>::max() ? *highest : *highest + 1);

  // The creation time comes from the injected clock, and the metadata source starts unknown until
  // one is observed.
  auto station = make(Fields{
      .name = record.name,
      .streamURLString = record.resolvedURL.toString(),
      .isEnabled = true,
      .sortOrder = sortOrder,
      .createdAt = platform::toStoreDate(clock.now()),
      .directoryStationUUID = record.stationUUID,
      .metadataSource = StationMetadataSource::unknown,
      .publishesTrackTitles = std::nullopt,
      .metadataObservedAt = std::nullopt,
  });
  // Directory details are applied before the station is handed to the context.
  station->applyDirectoryDetails(record, refreshedAt);
  context.insert(station);
  return {station, true};
}

}  // namespace tovalune
