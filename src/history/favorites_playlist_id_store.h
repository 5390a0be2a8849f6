#pragma once

// Where the library id of the favourites playlist is kept: the user defaults always and,
// while cloud sync is on for this launch, the cloud key-value store too, whose value
// (written by another device, perhaps) wins when reading.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tovalune::platform {
class CloudKeyValueStore;
class UserDefaults;
}  // namespace tovalune::platform

namespace tovalune {

class FavoritesPlaylistIDStore {
 public:
  static constexpr std::string_view kKey = "AppleMusicFavoritesPlaylistID";

  FavoritesPlaylistIDStore(std::shared_ptr<platform::UserDefaults> defaults,
                           std::shared_ptr<platform::CloudKeyValueStore> cloudStore, bool syncEnabledForThisLaunch);

  std::optional<std::string> storedPlaylistID() const;
  // Neither store is asked to synchronise.
  void storePlaylistID(const std::string& playlistID);

 private:
  std::shared_ptr<platform::UserDefaults> defaults_;
  std::shared_ptr<platform::CloudKeyValueStore> cloudStore_;
  bool syncEnabled_;
};

}  // namespace tovalune
