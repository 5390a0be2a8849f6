#pragma once

// Turns the favourite songs into a music-service playlist and plays it. The desktop
// build has no such service: its action answers that it is not allowed.

#include <functional>
#include <optional>
#include <string>

#include "history/favorite_songs.h"

namespace tovalune {

class MainThread;

class FavoritesPlaylistAction {
 public:
  using Done = std::function<void(std::optional<std::string> message)>;
  virtual ~FavoritesPlaylistAction() = default;
  // Runs with one entry per favourite song; `done` gets the text to show, always later
  // on the main thread.
  virtual void run(const PlayedTracks& favorites, Done done) = 0;
};

class UnauthorizedFavoritesPlaylistAction final : public FavoritesPlaylistAction {
 public:
  static constexpr const char* kMessage = "Tovalune is not allowed to use Apple Music.";
  explicit UnauthorizedFavoritesPlaylistAction(MainThread& mainThread) : mainThread_(mainThread) {}
  void run(const PlayedTracks& favorites, Done done) override;

 private:
  MainThread& mainThread_;
};

}  // namespace tovalune
