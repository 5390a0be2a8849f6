#pragma once

// How the History window shapes history entries for display: day sections, the
// in-memory search filter, the several-devices test and the predicates that split a
// station's history into what its deletion removes and the favourites it keeps.

#include <QTimeZone>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "history/favorite_songs.h"
#include "library/model_query.h"
#include "library/played_track.h"

namespace tovalune::PlaybackHistoryPresentation {

struct DayGroup {
  // The start of the local day (its first valid time where midnight is skipped).
  StoreDate day;
  // Newest first.
  PlayedTracks tracks;
};

// The start of the day of `time` in `zone`.
StoreDate startOfDay(StoreDate time, const QTimeZone& zone);

// Newest day first.
std::vector<DayGroup> dayGroups(std::span<const std::shared_ptr<PlayedTrack>> entries, const QTimeZone& zone);

// Entries of `stationName` (exact) whose artist, title, display title or station name
// contains the trimmed search text ignoring letter case but not diacritics (root case
// folding, no locale rules). A blank search keeps every entry. Input order is kept.
PlayedTracks filter(std::span<const std::shared_ptr<PlayedTrack>> entries,
                    const std::optional<std::string>& stationName, const std::string& searchText);

// Whether two present device names differ (an empty name counts as a name).
bool mixesDevices(std::span<const std::optional<std::string>> deviceNames);
bool mixesDevices(std::span<const std::shared_ptr<PlayedTrack>> entries);

// The station's entries that are not favourites: what deleting its history removes.
Predicate<PlayedTrack> deletableEntriesPredicate(const std::string& stationName);
// The station's favourites, which its deletion keeps.
Predicate<PlayedTrack> keptFavoritesPredicate(const std::string& stationName);

}  // namespace tovalune::PlaybackHistoryPresentation
