/*
 * Builds the JSON bodies sent to the music web API and decodes its replies with nlohmann::json.
 * Each decoder parses without exceptions, then reads the expected keys through one Reader. The
 * Reader's flag turns false on the first member that is missing, null where required, or of the
 * wrong type. Decoders check that flag only at the end, so a partly read result is discarded
 * rather than returned. Both outgoing bodies reference songs by id with type "songs".
 */
#include "history/apple_music_library_payloads.h"

#include <nlohmann/json.hpp>

namespace tovalune {
namespace {

using nlohmann::json;

// Reads members of one object; the first problem marks the whole reading failed.
class Reader {
 public:
  // The member when present and not null; none otherwise. Wrong types fail.
  const json* optional(const json& object, const char* key, json::value_t type) {
    // A value that is not an object, such as an array element that is a number, fails rather than
    // reading as absent.
    if (!object.is_object()) return fail();
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    // A member that is present but of another type fails even when it is optional.
    if (found->type() != type) return fail();
    return &*found;
  }
  const json* required(const json& object, const char* key, json::value_t type) {
    const json* member = optional(object, key, type);
    // Absent or null fails here; a failure that optional already recorded stays recorded.
    return member ? member : fail();
  }
  bool ok() const { return ok_; }

 private:
  const json* fail() {
    ok_ = false;
    return nullptr;
  }
  // Starts true and is never reset, so one Reader serves one reply.
  bool ok_ = true;
};

json songReferences(std::span<const std::string> songIDs) {
  json data = json::array();
  for (const std::string& id : songIDs) data.push_back({{"id", id}, {"type", "songs"}});
  return data;
}

std::optional<json> parse(std::string_view body) {
  // Passing false for allow_exceptions makes invalid JSON come back as a discarded value instead
  // of throwing.
  json value = json::parse(body, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

// The relationship's first catalog id, else the track's own catalog id, else none.
std::optional<std::string> catalogIDOfTrack(Reader& reader, const json& track) {
  std::optional<std::string> fromRelationship;
  if (const json* relationships = reader.optional(track, "relationships", json::value_t::object)) {
    if (const json* catalog = reader.optional(*relationships, "catalog", json::value_t::object)) {
      if (const json* data = reader.required(*catalog, "data", json::value_t::array)) {
        // Every resource is still checked for a string id, so a malformed later one fails the
        // reader even after the first id was taken.
        for (const json& resource : *data) {
          const json* id = reader.required(resource, "id", json::value_t::string);
          if (id && !fromRelationship) fromRelationship = id->get<std::string>();
        }
      }
    }
  }
  std::optional<std::string> fromPlayParams;
  // Read even when the relationship supplied an id, so these members go through the same type
  // checks.
  if (const json* attributes = reader.optional(track, "attributes", json::value_t::object)) {
    if (const json* playParams = reader.optional(*attributes, "playParams", json::value_t::object)) {
      if (const json* id = reader.optional(*playParams, "catalogId", json::value_t::string))
        fromPlayParams = id->get<std::string>();
    }
  }
  // E.g. a track with only attributes.playParams.catalogId yields that id; one with both yields
  // the relationship's id.
  return fromRelationship ? fromRelationship : fromPlayParams;
}

platform::MusicRequestError decodingError(std::string_view what) {
  return {platform::MusicRequestError::Kind::decoding, 0, "the " + std::string(what) + " reply could not be read"};
}

}  // namespace

std::string createPlaylistBody(std::string_view name, std::string_view description,
                               std::span<const std::string> songIDs) {
  // nlohmann's default object type keeps its keys sorted, and dump without an indent adds no white
  // space.
  json body = {{"attributes", {{"name", name}, {"description", description}}}};
  if (!songIDs.empty()) body["relationships"] = {{"tracks", {{"data", songReferences(songIDs)}}}};
  return body.dump();
}

std::string addSongsBody(std::span<const std::string> songIDs) {
  return json{{"data", songReferences(songIDs)}}.dump();
}

std::optional<LibraryTrackPage> decodeLibraryTrackPage(std::string_view body) {
  const std::optional<json> page = parse(body);
  if (!page) return std::nullopt;
  Reader reader;
  LibraryTrackPage result;
  if (const json* data = reader.required(*page, "data", json::value_t::array)) {
    for (const json& track : *data) {
      // A track that is not an object ends decoding at once.
      if (!track.is_object()) return std::nullopt;
      // A track that names no catalog id is left out without failing the page.
      if (auto id = catalogIDOfTrack(reader, track)) result.catalogIDs.push_back(std::move(*id));
    }
  }
  if (const json* next = reader.optional(*page, "next", json::value_t::string)) result.next = next->get<std::string>();
  // Checked only after every member is read, so a bad track anywhere or a "next" that is not a
  // string drops the whole page.
  if (!reader.ok()) return std::nullopt;
  return result;
}

platform::MusicResult<std::string> decodeCreatedPlaylistID(std::string_view body) {
  const std::optional<json> reply = parse(body);
  if (!reply) return decodingError("create playlist");
  Reader reader;
  std::vector<std::string> ids;
  if (const json* data = reader.required(*reply, "data", json::value_t::array)) {
    for (const json& resource : *data) {
      if (const json* id = reader.required(resource, "id", json::value_t::string)) ids.push_back(id->get<std::string>());
    }
  }
  if (!reader.ok()) return decodingError("create playlist");
  // Well-formed JSON with an empty "data" gets cannotParseResponse, a different kind from the
  // decoding failure above.
  if (ids.empty()) {
    return platform::MusicRequestError{platform::MusicRequestError::Kind::cannotParseResponse, 0,
                                       "the create playlist reply names no playlist"};
  }
  // Only the first id is used, though every element was type-checked above.
  return ids.front();
}

std::optional<std::vector<CatalogSong>> decodeCatalogSongs(std::string_view body) {
  const std::optional<json> reply = parse(body);
  if (!reply) return std::nullopt;
  Reader reader;
  std::vector<CatalogSong> songs;
  if (const json* data = reader.required(*reply, "data", json::value_t::array)) {
    for (const json& song : *data) {
      const json* id = reader.required(song, "id", json::value_t::string);
      // A missing id records a failure, and the empty placeholder only lets the loop go on, since
      // the reader's failure discards the whole list.
      CatalogSong decoded{id ? id->get<std::string>() : std::string(), std::nullopt};
      if (const json* attributes = reader.optional(song, "attributes", json::value_t::object)) {
        if (const json* isrc = reader.optional(*attributes, "isrc", json::value_t::string))
          decoded.isrc = isrc->get<std::string>();
      }
      songs.push_back(std::move(decoded));
    }
  }
  if (!reader.ok()) return std::nullopt;
  return songs;
}

}  // namespace tovalune
