#pragma once

// The pure steps of the favourites playlist: recording codes (ISRCs) of the favourites,
// the catalog look-ups they need, which catalog song each one gets, and the summary text
// of a run.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "history/apple_music_library_payloads.h"
#include "history/favorite_songs.h"

namespace tovalune {

inline constexpr std::string_view kFavoritesPlaylistName = "Tovalune Favorites";
inline constexpr std::string_view kFavoritesPlaylistDescription = "Songs you marked as favorites in Tovalune.";
// ISRCs per catalog look-up.
inline constexpr std::size_t kISRCsPerCatalogRequest = 25;

struct CollectedISRCs {
  // Trimmed, upper-cased, each once, in the favourites' order.
  std::vector<std::string> isrcs;
  // Favourites whose ISRC is absent or blank.
  int skipped = 0;
};

CollectedISRCs collectISRCs(const PlayedTracks& favorites);

// Trimmed of white space and line breaks and upper-cased; empty when nothing is left.
std::string normalizedISRC(std::string_view isrc);

// "/v1/catalog/<storefront>/songs?filter%5Bisrc%5D=<ISRCs joined by ",">"; each ISRC is
// encoded so that none can add filter values or parameters.
std::string catalogSongsPath(std::string_view storefront, std::span<const std::string> isrcs);

struct CatalogMatch {
  // The catalog id of each ISRC that has a song, in the ISRCs' order.
  std::vector<std::string> songIDs;
  int notInCatalog = 0;
  int skipped = 0;
};

// The first song returned for an ISRC wins, across all replies.
CatalogMatch matchCatalogSongs(const CollectedISRCs& collected, std::span<const CatalogSong> songsInReplyOrder);

struct PlaylistSummary {
  std::string playlistID;
  bool created = false;
  int added = 0;
  int present = 0;
  int notInCatalog = 0;
  int skipped = 0;
};

// "Created “Tovalune Favorites” with 3 songs. 2 favorites could not be found in Apple
// Music." and shorter forms; none when there is nothing to say.
std::optional<std::string> summaryMessage(const PlaylistSummary& summary);

// The matched ids not yet in the playlist, each once, in order.
std::vector<std::string> songsToAdd(std::span<const std::string> matched, const std::set<std::string>& present);
// Each id once, in order.
std::vector<std::string> uniqueSongIDs(std::span<const std::string> ids);

}  // namespace tovalune
