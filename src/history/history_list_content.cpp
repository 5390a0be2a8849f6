/*
 * Builds the History list's store query and turns its results into the rows to show.
 * historyFetchDescriptor narrows the entries by selection and search in the store.
 * historyListContent then cuts the results to the page, filters them again in memory, and uses the
 * one extra fetched row to decide the older-plays button. The favourites selection skips the page
 * limit and takes its rows from uniqueFavorites.
 */
#include "history/history_list_content.h"

#include "history/playback_history_presentation.h"
#include "text/trim.h"

namespace tovalune {

namespace {

using Property = PlayedTrack::Property;

// The station name is not searched here; only the all selection adds it.
Predicate<PlayedTrack> titlesContain(const std::string& text) {
  return containsIgnoringCaseAndDiacritics(Property::displayTitle, text) ||
         containsIgnoringCaseAndDiacritics(Property::artist, text) ||
         containsIgnoringCaseAndDiacritics(Property::title, text);
}

}  // namespace

FetchDescriptor<PlayedTrack> historyFetchDescriptor(const StationSelection& selection, const std::string& searchText,
                                                    std::size_t limit) {
  // A search of only spaces or newlines trims to empty and adds no predicate.
  const auto search = text::trimWhitespaceAndNewlines(searchText);
  FetchDescriptor<PlayedTrack> descriptor;
  descriptor.sortBy = PlayedTrack::historySortDescriptors();
  switch (selection.kind()) {
    case StationSelection::Kind::favorites:
      // This returns before fetchLimit is set, so the store gives every favourited entry and the
      // search is left to memory.
      descriptor.predicate = favoritedEntriesPredicate();
      return descriptor;
    case StationSelection::Kind::station:
      descriptor.predicate = Property::stationName == selection.stationName();
      if (!search.empty()) descriptor.predicate = *descriptor.predicate && titlesContain(search);
      break;
    case StationSelection::Kind::all:
      if (!search.empty()) {
        // With no search the predicate stays unset, and every entry is fetched up to the limit.
        descriptor.predicate = titlesContain(search) || containsIgnoringCaseAndDiacritics(Property::stationName, search);
      }
      break;
  }
  // With a limit of 300, up to 301 are fetched; a 301st result proves that older plays exist.
  descriptor.fetchLimit = limit + 1;
  return descriptor;
}

HistoryListContent historyListContent(const PlayedTracks& fetched, const StationSelection& selection,
                                      const std::string& searchText, std::size_t limit) {
  if (selection.kind() == StationSelection::Kind::favorites) {
    return favoritesListContent(uniqueFavorites(fetched), searchText);
  }
  // The page is the first `limit` results; the extra one only sets the button flag below.
  const std::span<const std::shared_ptr<PlayedTrack>> page(fetched.data(), std::min(limit, fetched.size()));
  const auto station = selection.isStation() ? std::optional(selection.stationName()) : std::nullopt;
  // The button shows exactly when more than `limit` came back, e.g. 301 > 300.
  return {PlaybackHistoryPresentation::filter(page, station, searchText), fetched.size() > limit};
}

HistoryListContent favoritesListContent(const PlayedTracks& uniqueFavorites, const std::string& searchText) {
  // Favourites are never paged, so they never show the older button.
  return {PlaybackHistoryPresentation::filter(uniqueFavorites, std::nullopt, searchText), false};
}

}  // namespace tovalune
