/*
 * Serves a fake library-playlist and catalog API over a loopback server, with handle() installed
 * as the server's fallback. handle() first lets a test-set intercept answer, then sends GET
 * catalog paths to catalog() and paths under the playlists prefix to its own dispatch. That
 * dispatch creates a playlist, reads one, pages its tracks through tracksPage() or appends songs.
 * Playlists, catalog entries, recorded ISRC look-ups, page size and intercept share one mutex.
 * Public setters, getters and the request handlers all take it, so tests can inspect state while
 * requests are being answered.
 */
#include "support/apple_music_fake_service.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "net/percent_encoding.h"

namespace tovalune::test {
namespace {

using nlohmann::json;

constexpr std::string_view kPlaylists = "/v1/me/library/playlists";
constexpr std::string_view kCatalogPrefix = "/v1/catalog/";
// The ISRC filter key with its brackets percent-encoded; catalog() requires the query to begin
// with exactly this text.
constexpr std::string_view kIsrcFilter = "filter%5Bisrc%5D=";

Response jsonResponse(const json& body, int status = 200) {
  return Response::fixed(body.dump(), "application/json").withStatus(status);
}

// Splits at every separator and keeps empty pieces: "a,,b" gives {"a","","b"} and "" gives {""}.
// On the last pass end is npos, so substr takes the rest.
std::vector<std::string> splitAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// Collects the id of each element of a JSON array; at() throws when an element has no id.
std::vector<std::string> songIDsOf(const json& data) {
  std::vector<std::string> ids;
  for (const json& song : data) ids.push_back(song.at("id").get<std::string>());
  return ids;
}

// Uses the first query item that starts with "offset=", so "include=catalog&offset=200" gives 200.
// No query or no such item gives 0, and stoul throws on a non-numeric value.
std::size_t offsetOf(const std::optional<std::string>& query) {
  if (!query) return 0;
  for (const std::string& item : splitAt(*query, '&')) {
    if (item.rfind("offset=", 0) == 0) return std::stoul(item.substr(7));
  }
  return 0;
}

}  // namespace

AppleMusicFakeService::AppleMusicFakeService(LoopbackServerOptions options) : server_(std::move(options)) {
  server_.setFallback([this](const CapturedRequest& request) { return handle(request); });
}

void AppleMusicFakeService::addPlaylist(const std::string& id, std::vector<std::string> songIDs) {
  const std::lock_guard lock(mutex_);
  playlists_[id] = std::move(songIDs);
}

void AppleMusicFakeService::deletePlaylist(const std::string& id) {
  const std::lock_guard lock(mutex_);
  playlists_.erase(id);
}

std::optional<std::vector<std::string>> AppleMusicFakeService::playlistSongs(const std::string& id) const {
  const std::lock_guard lock(mutex_);
  const auto found = playlists_.find(id);
  if (found == playlists_.end()) return std::nullopt;
  // Returns a copy, so later requests do not change what the caller holds.
  return found->second;
}

std::vector<std::string> AppleMusicFakeService::playlistIDs() const {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> ids;
  for (const auto& [id, songs] : playlists_) ids.push_back(id);
  return ids;
}

void AppleMusicFakeService::addCatalogSong(const std::string& isrc, const std::string& songID) {
  const std::lock_guard lock(mutex_);
  catalog_.emplace_back(isrc, songID);
}

void AppleMusicFakeService::setPageSize(std::size_t size) {
  const std::lock_guard lock(mutex_);
  pageSize_ = size;
}

void AppleMusicFakeService::setIntercept(Intercept intercept) {
  const std::lock_guard lock(mutex_);
  intercept_ = std::move(intercept);
}

std::vector<std::vector<std::string>> AppleMusicFakeService::catalogLookUps() const {
  const std::lock_guard lock(mutex_);
  return lookUps_;
}

// Filters by path only, so every request outside the catalog prefix counts, including unknown
// paths answered with 404.
std::vector<CapturedRequest> AppleMusicFakeService::libraryRequests() const {
  std::vector<CapturedRequest> library;
  for (const CapturedRequest& request : server_.requests()) {
    if (request.path().rfind(kCatalogPrefix, 0) != 0) library.push_back(request);
  }
  return library;
}

Response AppleMusicFakeService::handle(const CapturedRequest& request) {
  // The intercept is copied under the lock and called without it, so an intercept may itself call
  // this fake's locking methods without deadlocking on the non-recursive mutex.
  Intercept intercept;
  {
    const std::lock_guard lock(mutex_);
    intercept = intercept_;
  }
  if (intercept) {
    if (auto answer = intercept(request)) return std::move(*answer);
  }
  const std::string path = request.path();
  // catalog() locks on its own, so this returns before the lock below is taken. A missing query is
  // passed as "" and then fails with 400.
  if (path.rfind(kCatalogPrefix, 0) == 0 && request.method == "GET") return catalog(request.query().value_or(""));
  if (path.rfind(kPlaylists, 0) != 0) return Response::notFound();

  // Held to the end of the function, which covers tracksPage(); that is why tracksPage() takes no
  // lock itself.
  const std::lock_guard lock(mutex_);
  const std::string rest = path.substr(kPlaylists.size());
  if (rest.empty() && request.method == "POST") {
    const json body = json::parse(request.body);
    // Ids count creations from 1: the first POST makes "p.1", the second "p.2".
    const std::string id = "p." + std::to_string(++createdCount_);
    auto& songs = playlists_[id];
    // Without relationships the new playlist keeps whatever songs the id already had, or none.
    // json::parse throws on a body that is not JSON.
    if (body.contains("relationships")) songs = songIDsOf(body["relationships"]["tracks"]["data"]);
    return jsonResponse({{"data", json::array({{{"id", id}, {"type", "library-playlists"}}})}}, 201);
  }
  // After the prefix a slash is required, so "/v1/me/library/playlistsX" is not found.
  if (rest.empty() || rest[0] != '/') return Response::notFound();
  // The size check keeps a bare "/tracks" from being read as the tracks of an empty id.
  const bool tracks = rest.size() > 7 && rest.ends_with("/tracks");
  // For rest "/p.1/tracks" (size 11) this takes substr(1, 11-1-7) = "p.1". An id that fails to
  // decode becomes empty.
  const std::string id =
      net::percentDecode(rest.substr(1, rest.size() - 1 - (tracks ? 7 : 0))).value_or(std::string());
  const auto playlist = playlists_.find(id);
  // An unknown playlist gets 404 whatever the method, because this is checked before the method
  // dispatch.
  if (playlist == playlists_.end()) return Response::error(404);
  if (!tracks && request.method == "GET") return jsonResponse({{"data", json::array({{{"id", id}}})}});
  if (tracks && request.method == "GET") return tracksPage(id, offsetOf(request.query()));
  if (tracks && request.method == "POST") {
    const auto added = songIDsOf(json::parse(request.body).at("data"));
    playlist->second.insert(playlist->second.end(), added.begin(), added.end());
    return Response::fixed("", "application/json").withStatus(204);
  }
  return Response::error(405);
}

Response AppleMusicFakeService::tracksPage(const std::string& playlistID, std::size_t offset) const {
  // Only reached under handle()'s lock with an id already found, so at() does not throw here.
  const auto& songs = playlists_.at(playlistID);
  json data = json::array();
  // With page size 100 and 250 songs, offset 200 yields indices 200 to 249. An offset past the end
  // yields an empty data array.
  for (std::size_t i = offset; i < std::min(songs.size(), offset + pageSize_); ++i) {
    // A library song id is its catalog id with an "i." prefix, and the catalog id is repeated
    // under relationships.
    data.push_back({{"id", "i." + songs[i]},
                    {"type", "library-songs"},
                    {"relationships", {{"catalog", {{"data", json::array({{{"id", songs[i]}}})}}}}}});
  }
  json page = {{"data", data}};
  // A next link appears only while songs remain: offsets 0 and 100 link to 100 and 200, and offset
  // 200 gets none. The link always says limit=100, and offsetOf() reads only its offset.
  if (offset + pageSize_ < songs.size()) {
    page["next"] = std::string(kPlaylists) + "/" + net::percentEncode(playlistID, net::urlPathAllowed) +
                   "/tracks?include=catalog&limit=100&offset=" + std::to_string(offset + pageSize_);
  }
  return jsonResponse(page);
}

Response AppleMusicFakeService::catalog(const std::string& query) {
  // Takes the mutex itself because handle() calls this before locking.
  const std::lock_guard lock(mutex_);
  if (query.rfind(kIsrcFilter, 0) != 0) return Response::error(400);
  std::vector<std::string> isrcs;
  for (const std::string& encoded : splitAt(query.substr(kIsrcFilter.size()), ','))
    isrcs.push_back(net::percentDecode(encoded).value_or("?"));
  // Every well-formed look-up is recorded, even one that matches nothing. Queries without the
  // filter were already answered with 400 and are not recorded.
  lookUps_.push_back(isrcs);
  json data = json::array();
  // Results follow catalog insertion order, not the order of the requested ISRCs.
  for (const auto& [isrc, songID] : catalog_) {
    if (std::find(isrcs.begin(), isrcs.end(), isrc) != isrcs.end())
      data.push_back({{"id", songID}, {"type", "songs"}, {"attributes", {{"isrc", isrc}}}});
  }
  return jsonResponse({{"data", data}});
}

}  // namespace tovalune::test
