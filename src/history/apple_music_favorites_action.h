#pragma once

// Turns the favourite songs into the "Tovalune Favorites" playlist of the user's music
// library and asks the owner to show it: favourites are matched to catalog songs by
// recording code, the playlist is created once and later topped up with what is
// missing, and the run ends with a message for the user (or none). Runs are strictly
// one at a time: a start during a run is dropped. Main thread only.

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "history/apple_music_api_library.h"
#include "history/apple_music_favorites_error.h"
#include "history/apple_music_favorites_matching.h"
#include "history/favorites_playlist_action.h"
#include "history/favorites_playlist_id_store.h"
#include "platform/music/music_data_request.h"

namespace tovalune::platform {
class MusicAuthorization;
}

namespace tovalune {

class MainThread;

class AppleMusicFavoritesAction final : public QObject, public FavoritesPlaylistAction {
  Q_OBJECT

 public:
  using TextHandler = std::function<void(std::optional<std::string>)>;
  // Reveals and plays the playlist; the text it hands back, if any, ends the message.
  using ShowPlaylist = std::function<void(const std::string& playlistID, TextHandler done)>;

  static constexpr const char* kRetryText = "Apple Music did not accept the request. Try again in a moment.";

  struct Services {
    MainThread& mainThread;
    // Must outlive the action.
    platform::MusicAuthorization& authorization;
    net::Url apiBase;
    platform::MusicDataRequestOptions requestOptions;
    FavoritesPlaylistIDStore playlistIDs;
    ShowPlaylist showPlaylist;
  };

  explicit AppleMusicFavoritesAction(Services services, QObject* parent = nullptr);
  ~AppleMusicFavoritesAction() override;

  bool isWorking() const { return isWorking_; }
  const std::optional<std::string>& message() const { return message_; }

  // One entry per favourite song, in the order their songs should take. `done` gets the
  // message once the run ends; a run started while one is under way is dropped and its
  // `done` never called.
  void run(const PlayedTracks& favorites, Done done) override;

 Q_SIGNALS:
  void isWorkingChanged(bool isWorking);
  // After every run, also when the message stays none.
  void messageChanged();

 private:
  struct Run;
  using Failure = std::variant<AppleMusicFavoritesError, platform::MusicRequestError>;
  using Outcome = std::variant<std::optional<std::string>, Failure>;

  void finish(const std::shared_ptr<Run>& run, Outcome outcome);
  void authorize(std::shared_ptr<Run> run);
  void checkSubscription(std::shared_ptr<Run> run);
  void lookUpBatch(std::shared_ptr<Run> run, std::size_t start);
  void updatePlaylist(std::shared_ptr<Run> run);
  void createPlaylist(std::shared_ptr<Run> run);
  void topUpPlaylist(std::shared_ptr<Run> run, std::string playlistID);
  void complete(std::shared_ptr<Run> run, PlaylistSummary summary);

  // Wraps a step's completion so that it does nothing once this action is gone.
  template <class Handler>
  auto guarded(Handler handler);

  MainThread& mainThread_;
  platform::MusicAuthorization& authorization_;
  FavoritesPlaylistIDStore playlistIDs_;
  ShowPlaylist showPlaylist_;
  // Destroyed after the library that uses it; its pending completions die with it.
  platform::MusicDataRequest requests_;
  AppleMusicAPILibrary library_;
  bool isWorking_ = false;
  std::optional<std::string> message_;
};

}  // namespace tovalune
