/*
 * Ignores the favourites and posts kMessage to done on the main thread, never calling it directly.
 */
#include "history/favorites_playlist_action.h"

#include "concurrency/main_thread.h"

namespace tovalune {

void UnauthorizedFavoritesPlaylistAction::run(const PlayedTracks&, Done done) {
  mainThread_.post([done = std::move(done)] { done(std::string(kMessage)); });
}

}  // namespace tovalune
