/*
 * Flips a song's favourite state with an undo on failure. The dates of the entry and of every
 * favourite are recorded first, then setFavorite runs and the context is saved.
 */
#include "history/favorite_toggle.h"

#include <utility>
#include <vector>

namespace tovalune {

StoreStatus toggleFavorite(ModelContext& context, const std::shared_ptr<PlayedTrack>& entry,
                           const PlayedTracks& favorites, StoreDate now) {
  const bool isFavorite = favoriteSongKeys(favorites).contains(entry->identity());
  std::vector<std::pair<std::shared_ptr<PlayedTrack>, std::optional<StoreDate>>> before;
  before.emplace_back(entry, entry->favoritedAt());
  for (const auto& favorite : favorites) before.emplace_back(favorite, favorite->favoritedAt());

  setFavorite(!isFavorite, *entry, favorites, now);
  auto saved = context.save();
  if (!saved.ok()) {
    // Only dates that now differ are written back, so entries the toggle left unchanged gain no
    // new pending change.
    for (auto it = before.rbegin(); it != before.rend(); ++it) {
      if (it->first->favoritedAt() != it->second) it->first->setFavoritedAt(it->second);
    }
  }
  return saved;
}

}  // namespace tovalune
