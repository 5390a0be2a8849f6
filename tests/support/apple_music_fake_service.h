#pragma once

// A loopback stand-in for the music web API with state: library playlists holding catalog
// songs (read page by page, created, extended) and a catalog of songs by ISRC. Every
// request is captured by the server; `intercept` lets a test answer a request itself
// (a failure status, a held reply) before the fake looks at it.
//
//   AppleMusicFakeService service;
//   service.addCatalogSong("USRC1", "s1");
//   ... point the client at service.server().baseUrl() ...
//   EXPECT_EQ(service.playlistSongs("p.1"), (std::vector<std::string>{"s1"}));

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/loopback_server.h"

namespace tovalune::test {

class AppleMusicFakeService {
 public:
  using Intercept = std::function<std::optional<Response>(const CapturedRequest&)>;

  explicit AppleMusicFakeService(LoopbackServerOptions options = {});

  LoopbackServer& server() { return server_; }

  // A playlist that is already in the library.
  void addPlaylist(const std::string& id, std::vector<std::string> songIDs = {});
  void deletePlaylist(const std::string& id);
  // Songs in the order they were added; none when there is no such playlist.
  std::optional<std::vector<std::string>> playlistSongs(const std::string& id) const;
  std::vector<std::string> playlistIDs() const;
  // A catalog song for `isrc` (several per ISRC answer in the order added).
  void addCatalogSong(const std::string& isrc, const std::string& songID);
  // Tracks per page of a playlist (the client asks for 100).
  void setPageSize(std::size_t size);
  void setIntercept(Intercept intercept);

  // The ISRC lists of the catalog requests, in arrival order.
  std::vector<std::vector<std::string>> catalogLookUps() const;
  // Requests that changed or read the library (everything but catalog look-ups).
  std::vector<CapturedRequest> libraryRequests() const;

 private:
  Response handle(const CapturedRequest& request);
  Response tracksPage(const std::string& playlistID, std::size_t offset) const;
  Response catalog(const std::string& query);

  mutable std::mutex mutex_;
  std::map<std::string, std::vector<std::string>> playlists_;
  std::vector<std::pair<std::string, std::string>> catalog_;
  std::vector<std::vector<std::string>> lookUps_;
  std::size_t pageSize_ = 100;
  int createdCount_ = 0;
  Intercept intercept_;
  LoopbackServer server_;
};

}  // namespace tovalune::test
