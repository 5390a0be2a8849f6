#pragma once

// Which entries the History list fetches and shows for a selection, a search and a page
// limit: the store does a first, case- and diacritic-blind match, the in-memory filter
// then keeps only what also matches with diacritics.

#include <cstddef>
#include <string>

#include "history/favorite_songs.h"
#include "history/station_selection.h"
#include "library/model_query.h"
#include "library/played_track.h"

namespace tovalune {

inline constexpr std::size_t kHistoryPageSize = 300;

// Favourites: all of them, the search left to memory. A station or all: one more than
// the page, so that a full page shows it has more.
FetchDescriptor<PlayedTrack> historyFetchDescriptor(const StationSelection& selection, const std::string& searchText,
                                                    std::size_t limit);

struct HistoryListContent {
  PlayedTracks visibleTracks;
  bool showsOlderButton = false;
};
HistoryListContent historyListContent(const PlayedTracks& fetched, const StationSelection& selection,
                                      const std::string& searchText, std::size_t limit);
// The favourites selection's rows from favourites already made one per song
// (uniqueFavorites), for a list that keeps them between searches.
HistoryListContent favoritesListContent(const PlayedTracks& uniqueFavorites, const std::string& searchText);

}  // namespace tovalune
