/*
 * Builds the History window's favourites action by handing the shared layers to an
 * AppleMusicFavoritesAction. Its showPlaylist step is routed to the playback member, which plays
 * the playlist in the music application. That callback captures this and uses playback_, so
 * playback_ must be built first; it is declared before action_, which guarantees that.
 */
#include "history/history_favorites_action.h"

namespace tovalune {

HistoryFavoritesAction::HistoryFavoritesAction(Layers layers)
    : authorization_(layers.authorization),
      playback_(layers.mainThread, layers.script, layers.opener),
      action_(AppleMusicFavoritesAction::Services{
          .mainThread = layers.mainThread,
          .authorization = layers.authorization,
          .apiBase = std::move(layers.apiBase),
          .requestOptions = std::move(layers.requestOptions),
          .playlistIDs = std::move(layers.playlistIDs),
          // The application finds the playlist by its name; the id is not needed.
          .showPlaylist =
              [this](const std::string&, AppleMusicFavoritesAction::TextHandler done) {
                playback_.playFavoritesPlaylistInMusic(
                    std::string(kFavoritesPlaylistName), MusicFavoritesPlayback::kHistoryWindowLimit,
                    [done = std::move(done)](MusicFavoritesPlaybackResult result) {
                      // The playback result becomes the closing sentence; a result of playing
                      // gives no sentence.
                      done(favoritesPlaybackNote(result));
                    });
              },
      }) {}

}  // namespace tovalune
