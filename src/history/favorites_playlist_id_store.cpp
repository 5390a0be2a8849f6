/*
 * Reads and writes the favourites playlist id under kKey, in the user defaults and also in the
 * cloud store when sync was enabled at construction.
 */
#include "history/favorites_playlist_id_store.h"

#include "platform/cloud/cloud_key_value_store.h"
#include "platform/settings/user_defaults.h"

namespace tovalune {

FavoritesPlaylistIDStore::FavoritesPlaylistIDStore(std::shared_ptr<platform::UserDefaults> defaults,
                                                   std::shared_ptr<platform::CloudKeyValueStore> cloudStore,
                                                   bool syncEnabledForThisLaunch)
    : defaults_(std::move(defaults)), cloudStore_(std::move(cloudStore)), syncEnabled_(syncEnabledForThisLaunch) {}

std::optional<std::string> FavoritesPlaylistIDStore::storedPlaylistID() const {
  if (syncEnabled_) {
    // A cloud value takes precedence; when there is none, the local value is returned even while
    // sync is on.
    if (auto cloud = cloudStore_->storedText(kKey)) return cloud;
  }
  return defaults_->stringValue(kKey);
}

void FavoritesPlaylistIDStore::storePlaylistID(const std::string& playlistID) {
  // The local copy is written in every case, so it is there to fall back on at a launch without
  // sync.
  defaults_->set(kKey, playlistID);
  if (syncEnabled_) cloudStore_->setText(playlistID, kKey);
}

}  // namespace tovalune
