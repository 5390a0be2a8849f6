#pragma once

// The JSON of the music web API's library requests: the bodies we send (keys sorted,
// no white space) and the replies we read. Replies are read strictly: a required key
// that is missing, null or of the wrong type makes the whole reply unreadable; an
// optional key may be absent or null. Keys we do not use are ignored.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/music/music_request_error.h"

namespace tovalune {

// {"attributes":{"description":…,"name":…},"relationships":{"tracks":{"data":[{"id":…,"type":"songs"}…]}}};
// "relationships" only with at least one id.
std::string createPlaylistBody(std::string_view name, std::string_view description,
                               std::span<const std::string> songIDs);
// {"data":[{"id":…,"type":"songs"}…]}, an empty list for no ids.
std::string addSongsBody(std::span<const std::string> songIDs);

struct LibraryTrackPage {
  // One catalog id per track that names one, in page order (repeats kept).
  std::vector<std::string> catalogIDs;
  // The address of the following page, as written.
  std::optional<std::string> next;
};

// A page of a library playlist's tracks; none when it does not decode.
std::optional<LibraryTrackPage> decodeLibraryTrackPage(std::string_view body);

// The library id of a playlist just created: the first element of "data". A reply that
// does not decode is a decoding failure; an empty "data" cannot be used.
platform::MusicResult<std::string> decodeCreatedPlaylistID(std::string_view body);

struct CatalogSong {
  std::string id;
  std::optional<std::string> isrc;
};

// The songs of a catalog reply ("data", each with "id" and "attributes"/"isrc"); none
// when it does not decode.
std::optional<std::vector<CatalogSong>> decodeCatalogSongs(std::string_view body);

}  // namespace tovalune
