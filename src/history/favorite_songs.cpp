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
    if (!isIdentified(entry)) return;
    if (favoriteSongKeys(favorites).contains(key)) return;
    entry.setFavoritedAt(date);
    return;
  }
  for (const auto& favorite : favorites) {
    if (favorite->identity() == key) favorite->setFavoritedAt(std::nullopt);
  }
  entry.setFavoritedAt(std::nullopt);
}

bool favoriteDateOrder(const PlayedTrack& a, const PlayedTrack& b) {
  const auto dateA = a.favoritedAt().value_or(kDistantPast);
  const auto dateB = b.favoritedAt().value_or(kDistantPast);
  if (dateA == dateB) return PlayedTrack::isNewer(a, b);
  return dateA > dateB;
}

PlayedTracks uniqueFavorites(std::span<const std::shared_ptr<PlayedTrack>> entries) {
  PlayedTracks unique;
  std::unordered_map<std::string, std::size_t> indexByKey;
  for (const auto& entry : entries) {
    const auto date = entry->favoritedAt();
    if (!date) continue;
    const auto [found, inserted] = indexByKey.try_emplace(entry->identity(), unique.size());
    if (inserted) {
      unique.push_back(entry);
    } else if (*date > unique[found->second]->favoritedAt().value_or(kDistantPast)) {
      unique[found->second] = entry;
    }
  }
  std::stable_sort(unique.begin(), unique.end(),
                   [](const auto& a, const auto& b) { return favoriteDateOrder(*a, *b); });
  return unique;
}

}  // namespace tovalune
