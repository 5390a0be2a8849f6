#pragma once

// The four library operations of the music web API that the favourites playlist needs:
// does a library playlist exist, which catalog songs it holds, create one, add songs to
// one. Requests go one after another through the data request, which adds the tokens;
// this client never sees them. Completions run later on the main thread. Nothing is
// retried, logged or shown here: the caller decides.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "net/url.h"
#include "platform/music/music_request_error.h"

namespace tovalune::platform {
class MusicDataRequest;
}

namespace tovalune {

class AppleMusicAPILibrary {
 public:
  template <class T>
  using Completion = std::function<void(platform::MusicResult<T>)>;

  // The origin of the web API the program talks to.
  static constexpr std::string_view kProductionBase = "https://api.music.apple.com";
  // Songs per create or add request.
  static constexpr std::size_t kSongsPerRequest = 50;
  // 100 tracks per page: a walk this long is a server that keeps answering "next".
  static constexpr std::size_t kMaxTrackPages = 1000;

  // `base` is an origin (scheme, host, port) that the paths resolve against; `requests`
  // must outlive this object.
  AppleMusicAPILibrary(platform::MusicDataRequest& requests, net::Url base);

  // False on 404; every other failure is passed on.
  void playlistExists(const std::string& playlistID, Completion<bool> done);
  // Every page in turn; a 404 on a page ends the walk with the ids read so far. A "next"
  // that leaves the base's origin fails with badURL before anything is sent to it.
  void catalogSongIDs(const std::string& playlistID, Completion<std::set<std::string>> done);
  // The first 50 ids go with the create request, the rest follow in adds. The new id.
  void createPlaylist(const std::string& name, const std::string& description, std::vector<std::string> songIDs,
                      Completion<std::string> done);
  // In chunks of 50, in order; nothing is sent for no ids. Chunks sent before a failure stay.
  void addSongs(const std::string& playlistID, std::vector<std::string> songIDs, Completion<std::monostate> done);
  // One request to `path` (resolved against the base); the reply body.
  void send(std::string_view path, std::string method, std::optional<std::string> body, Completion<std::string> done);

  // The path of a library playlist; the id percent-encoded for a path ("/" stays).
  static std::string playlistPath(std::string_view playlistID);

 private:
  struct TrackWalk;
  void readTrackPage(std::shared_ptr<TrackWalk> walk, net::Url page);
  void addChunks(std::string path, std::shared_ptr<std::vector<std::string>> songIDs, std::size_t start,
                 Completion<std::monostate> done);
  // The URL of `reference` resolved against the base, when it stays on the base's origin.
  std::optional<net::Url> resolve(std::string_view reference) const;

  platform::MusicDataRequest& requests_;
  const net::Url base_;
};

}  // namespace tovalune
