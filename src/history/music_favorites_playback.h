#pragma once

// Asks the music application to reveal and play the favourites playlist. A playlist just
// made in the cloud library takes a while to reach the application, so the script is
// repeated every 2 seconds until the playlist is there or the time limit passes; then the
// application is just opened. Without a music application it is opened at once (which
// fails quietly where nothing handles "music://"). Main thread only.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "concurrency/scheduled_task.h"

namespace tovalune::platform {
class MusicAppScript;
class UrlOpener;
}  // namespace tovalune::platform

namespace tovalune {

class MainThread;

struct MusicFavoritesPlaybackResult {
  enum class Kind {
    playing,
    // The application has no playlist of that name (yet).
    missing,
    // The user has not let this program control the application.
    notPermitted,
    failed,
  };
  Kind kind = Kind::missing;
  // failed: what went wrong.
  std::string message;

  friend bool operator==(const MusicFavoritesPlaybackResult&, const MusicFavoritesPlaybackResult&) = default;
};

// The eight-line script for `playlistName`, the name escaped so it matches literally.
std::string favoritesPlaylistScript(std::string_view playlistName);

// One attempt, synchronously. Failures while running are logged.
MusicFavoritesPlaybackResult runFavoritesPlaylistScript(platform::MusicAppScript& script,
                                                        std::string_view playlistName);

// The sentence the History window adds to the favourites message; none for playing.
std::optional<std::string> favoritesPlaybackNote(const MusicFavoritesPlaybackResult& result);

class MusicFavoritesPlayback {
 public:
  using Completion = std::function<void(MusicFavoritesPlaybackResult)>;

  static constexpr std::chrono::milliseconds kRetryInterval{2'000};
  static constexpr std::chrono::milliseconds kHistoryWindowLimit{30'000};
  static constexpr std::string_view kMusicAppURL = "music://";

  // All three must outlive this object.
  MusicFavoritesPlayback(MainThread& mainThread, platform::MusicAppScript& script, platform::UrlOpener& opener);
  // A run still waiting stops: no further attempt, nothing opened, no completion.
  ~MusicFavoritesPlayback();

  // The first attempt runs at once. `done` gets playing, notPermitted or failed as soon as
  // an attempt gives one, or missing once the limit has passed and the application was
  // opened. A new call replaces a run still waiting.
  void playFavoritesPlaylistInMusic(std::string playlistName, std::chrono::milliseconds limit, Completion done);

 private:
  void attempt(std::string playlistName, std::chrono::nanoseconds deadline, Completion done);

  MainThread& mainThread_;
  platform::MusicAppScript& script_;
  platform::UrlOpener& opener_;
  ScheduledTask retry_;
};

}  // namespace tovalune
