#pragma once

// The History window's favourites action: the playlist is built in the music library,
// then the music application plays it by name, waiting up to 30 seconds for it to
// arrive, and the outcome becomes the sentence that ends the message. The program picks
// the layers (on this system: no sign-in, no music application).

#include "history/apple_music_favorites_action.h"
#include "history/music_favorites_playback.h"
#include "platform/music/music_authorization.h"

namespace tovalune {

class HistoryFavoritesAction final : public FavoritesPlaylistAction {
 public:
  struct Layers {
    MainThread& mainThread;
    platform::MusicAuthorization& authorization;
    platform::MusicAppScript& script;
    platform::UrlOpener& opener;
    FavoritesPlaylistIDStore playlistIDs;
    net::Url apiBase = *net::Url::parse(AppleMusicAPILibrary::kProductionBase);
    platform::MusicDataRequestOptions requestOptions = {};
  };

  // The layers must outlive the action.
  explicit HistoryFavoritesAction(Layers layers);

  bool isAvailable() const override { return authorization_.isAvailable(); }
  void run(const PlayedTracks& favorites, Done done) override { action_.run(favorites, std::move(done)); }
  const AppleMusicFavoritesAction& action() const { return action_; }

 private:
  platform::MusicAuthorization& authorization_;
  // Outlives the action, whose showPlaylist calls it.
  MusicFavoritesPlayback playback_;
  AppleMusicFavoritesAction action_;
};

}  // namespace tovalune
