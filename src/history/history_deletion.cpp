/*
 * Produces the confirmation title and message for deleting a station's history, and performs the
 * deletion. Both the counts and the deletion select entries through the
 * PlaybackHistoryPresentation predicates. Counting uses the main context, while the deletion
 * fetches, deletes and saves in a fresh context from makeContext.
 */
#include "history/history_deletion.h"

#include "history/playback_history_presentation.h"

namespace tovalune {

std::string historyDeletionMessage(std::int64_t deletable, std::int64_t keptFavorites,
                                   const std::string& devicesSuffix) {
  // Exactly one entry gets the singular wording, and zero reads "deletes 0 history entries"; the
  // suffix goes before the full stop.
  std::string message = deletable == 1 ? "This permanently deletes one history entry"
                                       : "This permanently deletes " + std::to_string(deletable) + " history entries";
  message += devicesSuffix + ".";
  if (keptFavorites == 1) {
    message += " One favorited song is kept.";
  } else if (keptFavorites > 1) {
    // No kept-favourites sentence is added when the count is zero.
    message += " " + std::to_string(keptFavorites) + " favorited songs are kept.";
  }
  return message;
}

std::string historyDeletionTitle(const std::string& stationName) {
  return "Delete Playback History for " + stationName + "?";
}

std::string historyDeletionMessage(ModelContainer& container, const std::string& stationName,
                                   const std::string& devicesSuffix) {
  const auto count = [&](const Predicate<PlayedTrack>& predicate) {
    FetchDescriptor<PlayedTrack> descriptor;
    descriptor.predicate = predicate;
    const auto counted = container.mainContext().fetchCount(descriptor);
    // A failed count reads as zero, so a store error still yields a message.
    return counted ? *counted : std::int64_t{0};
  };
  return historyDeletionMessage(count(PlaybackHistoryPresentation::deletableEntriesPredicate(stationName)),
                                count(PlaybackHistoryPresentation::keptFavoritesPredicate(stationName)),
                                devicesSuffix);
}

StoreStatus deleteStationHistory(ModelContainer& container, const std::string& stationName) {
  auto context = container.makeContext();
  // Each failure returns before anything is deleted, and the main context is never touched.
  if (!context) return context.error();
  FetchDescriptor<PlayedTrack> descriptor;
  descriptor.predicate = PlaybackHistoryPresentation::deletableEntriesPredicate(stationName);
  auto entries = (*context)->fetch(descriptor);
  if (!entries) return entries.error();
  // The deletions stay pending in the new context until the save below.
  for (const auto& entry : *entries) (*context)->deleteModel(entry);
  return (*context)->save();
}

}  // namespace tovalune
