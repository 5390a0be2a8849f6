/*
 * A client for the user's music library over a data request. Every path, and every "next" the
 * server sends, is resolved against the base and refused unless it keeps the base's origin. When
 * an address cannot be formed, the failure goes through the request object's post instead of
 * calling `done` inside the call. Reading tracks is a chain of page requests that share one
 * TrackWalk. Adding songs is a chain of chunk requests that share the id vector and a start index.
 * Each chain sends its next request only from the previous reply, so requests go out one at a
 * time.
 */
#include "history/apple_music_api_library.h"

#include <algorithm>
#include <span>
#include <utility>

#include "history/apple_music_library_payloads.h"
#include "net/percent_encoding.h"
#include "platform/music/music_data_request.h"

namespace tovalune {
namespace {

using platform::MusicRequestError;

constexpr std::string_view kPlaylistsPath = "/v1/me/library/playlists";

// The address is left out: a "next" comes from the server.
MusicRequestError badURL() { return {MusicRequestError::Kind::badURL, 0, "a request address could not be formed"}; }

}  // namespace

// State shared by every page request of one walk. `ids` collects catalog ids across pages.
// `visited` holds each requested page URL as a string, both to spot a repeated "next" and to count
// pages. Each reply either calls `done` once or requests one more page.
struct AppleMusicAPILibrary::TrackWalk {
  std::set<std::string> ids;
  std::set<std::string> visited;
  Completion<std::set<std::string>> done;
};

AppleMusicAPILibrary::AppleMusicAPILibrary(platform::MusicDataRequest& requests, net::Url base)
    : requests_(requests), base_(std::move(base)) {}

// If percent-encoding gives an empty string, the raw id is used as it stands.
std::string AppleMusicAPILibrary::playlistPath(std::string_view playlistID) {
  std::string encoded = net::percentEncode(playlistID, net::urlPathAllowed);
  return std::string(kPlaylistsPath) + "/" + (encoded.empty() ? std::string(playlistID) : encoded);
}

// Fails both when the reference cannot be resolved and when it resolves to another scheme, host or
// port, for example an absolute "next" on a different host.
std::optional<net::Url> AppleMusicAPILibrary::resolve(std::string_view reference) const {
  std::optional<net::Url> url = base_.resolved(reference);
  // Tokens go with every request: never to another origin.
  if (!url || !platform::sameOrigin(*url, base_)) return std::nullopt;
  return url;
}

void AppleMusicAPILibrary::send(std::string_view path, std::string method, std::optional<std::string> body,
                                Completion<std::string> done) {
  const std::optional<net::Url> url = resolve(path);
  // The failure is posted, not called directly, so `done` never runs before `send` returns.
  if (!url) {
    requests_.post([done = std::move(done)] { done(badURL()); });
    return;
  }
  requests_.perform({std::move(method), *url, std::move(body)}, std::move(done));
}

void AppleMusicAPILibrary::playlistExists(const std::string& playlistID, Completion<bool> done) {
  send(playlistPath(playlistID), "GET", std::nullopt, [done = std::move(done)](platform::MusicResult<std::string> reply) {
    if (const auto* error = std::get_if<MusicRequestError>(&reply)) {
      // Any successful reply means the playlist exists; its body is not read.
      if (error->isHttpStatus(404)) return done(false);
      return done(*error);
    }
    done(true);
  });
}

void AppleMusicAPILibrary::catalogSongIDs(const std::string& playlistID, Completion<std::set<std::string>> done) {
  auto walk = std::make_shared<TrackWalk>();
  walk->done = std::move(done);
  // The first page asks for the catalog relationship and 100 tracks per page; later pages follow
  // the server's "next" as given.
  const std::optional<net::Url> first = resolve(playlistPath(playlistID) + "/tracks?include=catalog&limit=100");
  if (!first) {
    requests_.post([walk] { walk->done(badURL()); });
    return;
  }
  readTrackPage(walk, *first);
}

void AppleMusicAPILibrary::readTrackPage(std::shared_ptr<TrackWalk> walk, net::Url page) {
  // The URL is recorded before the request, so `visited.size()` counts the current page. With 1000
  // pages read, the next "next" is refused, so at most 1000 pages are fetched.
  walk->visited.insert(page.toString());
  requests_.perform({"GET", page, std::nullopt}, [this, walk](platform::MusicResult<std::string> reply) {
    if (const auto* error = std::get_if<MusicRequestError>(&reply)) {
      // A 404 on the very first page yields an empty set, not an error.
      if (error->isHttpStatus(404)) return walk->done(std::move(walk->ids));
      return walk->done(*error);
    }
    const std::optional<LibraryTrackPage> decoded = decodeLibraryTrackPage(std::get<std::string>(reply));
    if (!decoded) {
      return walk->done(MusicRequestError{MusicRequestError::Kind::decoding, 0,
                                          "a page of the playlist's tracks could not be read"});
    }
    walk->ids.insert(decoded->catalogIDs.begin(), decoded->catalogIDs.end());
    if (!decoded->next) return walk->done(std::move(walk->ids));
    const std::optional<net::Url> next = resolve(*decoded->next);
    if (!next) return walk->done(badURL());
    // A "next" that repeats would go round for ever.
    if (walk->visited.contains(next->toString()) || walk->visited.size() >= kMaxTrackPages) {
      return walk->done(MusicRequestError{MusicRequestError::Kind::cannotParseResponse, 0,
                                          "the playlist's track pages do not end"});
    }
    readTrackPage(walk, *next);
  });
}

void AppleMusicAPILibrary::createPlaylist(const std::string& name, const std::string& description,
                                          std::vector<std::string> songIDs, Completion<std::string> done) {
  // With 120 ids, the create request carries the first 50, and the remaining 70 go to addSongs as
  // one chunk of 50 and one of 20.
  const std::size_t firstCount = std::min(songIDs.size(), kSongsPerRequest);
  const std::string body = createPlaylistBody(name, description, std::span(songIDs).first(firstCount));
  auto rest = std::make_shared<std::vector<std::string>>(songIDs.begin() + static_cast<std::ptrdiff_t>(firstCount),
                                                         songIDs.end());
  send(kPlaylistsPath, "POST", body,
       [this, rest, done = std::move(done)](platform::MusicResult<std::string> reply) {
         if (const auto* error = std::get_if<MusicRequestError>(&reply)) return done(*error);
         platform::MusicResult<std::string> created = decodeCreatedPlaylistID(std::get<std::string>(reply));
         // A decoding failure, or no ids left over, passes the create result straight on.
         if (std::holds_alternative<MusicRequestError>(created) || rest->empty()) return done(std::move(created));
         const std::string playlistID = std::get<std::string>(created);
         addSongs(playlistID, std::move(*rest), [playlistID, done](platform::MusicResult<std::monostate> added) {
           // If an add fails, the playlist was still created, but only the error is passed on, not
           // its id.
           if (const auto* error = std::get_if<MusicRequestError>(&added)) return done(*error);
           done(playlistID);
         });
       });
}

void AppleMusicAPILibrary::addSongs(const std::string& playlistID, std::vector<std::string> songIDs,
                                    Completion<std::monostate> done) {
  // Posted for the same reason as in send: `done` never runs inside the call.
  if (songIDs.empty()) {
    requests_.post([done = std::move(done)] { done(std::monostate{}); });
    return;
  }
  addChunks(playlistPath(playlistID) + "/tracks", std::make_shared<std::vector<std::string>>(std::move(songIDs)), 0,
            std::move(done));
}

void AppleMusicAPILibrary::addChunks(std::string path, std::shared_ptr<std::vector<std::string>> songIDs,
                                     std::size_t start, Completion<std::monostate> done) {
  // Ends the recursion. With 70 ids, `start` goes 0, 50, 70, and the call at 70 finishes.
  if (start >= songIDs->size()) return done(std::monostate{});
  const std::size_t count = std::min(kSongsPerRequest, songIDs->size() - start);
  const std::string body = addSongsBody(std::span(*songIDs).subspan(start, count));
  send(path, "POST", body,
       [this, path, songIDs, next = start + count, done = std::move(done)](platform::MusicResult<std::string> reply) {
         if (const auto* error = std::get_if<MusicRequestError>(&reply)) return done(*error);
         addChunks(path, songIDs, next, done);
       });
}

}  // namespace tovalune
