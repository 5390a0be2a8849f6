#pragma once

// What the History window's "Play in Apple Music" button runs: turns the favourite songs
// into a music-service playlist and plays it (see AppleMusicFavoritesAction).

#include <functional>
#include <optional>
#include <string>

#include "history/favorite_songs.h"

namespace tovalune {

class FavoritesPlaylistAction {
 public:
  using Done = std::function<void(std::optional<std::string> message)>;
  virtual ~FavoritesPlaylistAction() = default;
  // False when it could only ever fail here; the window then does not offer it.
  virtual bool isAvailable() const { return true; }
  // Runs with one entry per favourite song; `done` gets the text to show, always later
  // on the main thread.
  virtual void run(const PlayedTracks& favorites, Done done) = 0;
};

}  // namespace tovalune
