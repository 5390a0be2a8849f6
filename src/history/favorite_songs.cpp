/*
 * Keeps favourite marks per song rather than per entry by comparing entries' identity keys.
 * setFavorite checks the current favourites so that a song is not marked twice, and on removal it
 * clears every entry of the song. uniqueFavorites collapses the marked entries to one per song,
 * ordered newest mark first.
 */
#include "history/favorite_songs.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace tovalune {

Predicate<PlayedTrack> favoritesPredicate() { return PlayedTrack::Property::favoritedAt != std::nullopt; }

std::set<std::string> favoriteSongKeys(std::span<const std::shared_ptr<PlayedTrack>> entries) {
  std::set<std::string> keys;
  for (const auto& entry : entries) keys.insert(entry->identity());
  return keys;
}

bool isIdentified(const PlayedTrack& entry) { return entry.isRecognized() || entry.hasCatalogIdentifier(); }

void setFavorite(bool isFavorite, PlayedTrack& entry, std::span<const std::shared_ptr<PlayedTrack>> favorites,
                 StoreDate date) {
  const auto key = entry.identity();
  if (isFavorite) {
    // An unidentified entry, or a song that is already marked, is left untouched, so the existing
    // mark keeps its date.
    if (!isIdentified(entry)) return;
    if (favoriteSongKeys(favorites).contains(key)) return;
    entry.setFavoritedAt(date);
    return;
  }
  // The entry is cleared separately afterwards, since it need not be among favorites.
  for (const auto& favorite : favorites) {
    if (favorite->identity() == key) favorite->setFavoritedAt(std::nullopt);
  }
  entry.setFavoritedAt(std::nullopt);
}

bool favoriteDateOrder(const PlayedTrack& a, const PlayedTrack& b) {
  const auto dateA = a.favoritedAt().value_or(kDistantPast);
  const auto dateB = b.favoritedAt().value_or(kDistantPast);
  // Equal dates, including two absent ones, defer to the history order of PlayedTrack::isNewer.
  if (dateA == dateB) return PlayedTrack::isNewer(a, b);
  return dateA > dateB;
}

PlayedTracks uniqueFavorites(std::span<const std::shared_ptr<PlayedTrack>> entries) {
  // favoriteDateOrder over values read once per entry, not once per comparison.
  struct Favorite {
    StoreDate favoritedAt;
    StoreDate firstHeardAt;
    std::int64_t sequenceNumber;
    std::shared_ptr<PlayedTrack> entry;
  };
  std::vector<Favorite> unique;
  std::unordered_map<std::string, std::size_t> indexByKey;
  for (const auto& entry : entries) {
    const auto date = entry->favoritedAt();
    if (!date) continue;
    // try_emplace stores the index the entry would take, so a song's first entry reserves its
    // slot.
    const auto [found, inserted] = indexByKey.try_emplace(entry->identity(), unique.size());
    if (inserted) {
      unique.push_back({*date, entry->firstHeardAt(), entry->sequenceNumber(), entry});
    } else if (*date > unique[found->second].favoritedAt) {
      // Only a strictly newer date replaces the kept entry, so on a tie the first one seen stays;
      // e.g. dates 5, 7, 7 keep the second entry.
      unique[found->second] = {*date, entry->firstHeardAt(), entry->sequenceNumber(), entry};
    }
  }
  // Ties on the mark go to the later firstHeardAt, then to the higher sequenceNumber; stable_sort
  // keeps the input order when all three match.
  std::stable_sort(unique.begin(), unique.end(), [](const Favorite& a, const Favorite& b) {
    if (a.favoritedAt != b.favoritedAt) return a.favoritedAt > b.favoritedAt;
    if (a.firstHeardAt != b.firstHeardAt) return a.firstHeardAt > b.firstHeardAt;
    return a.sequenceNumber > b.sequenceNumber;
  });
  PlayedTracks sorted;
  sorted.reserve(unique.size());
  for (auto& favorite : unique) sorted.push_back(std::move(favorite.entry));
  return sorted;
}

}  // namespace tovalune
