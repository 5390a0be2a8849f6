/*
 * Implements the pure steps of the favourites playlist. collectISRCs normalises and de-duplicates
 * the favourites' recording codes, and catalogSongsPath builds the look-up for one batch of them.
 * matchCatalogSongs maps the decoded replies back onto the collected order, and summaryMessage
 * words the outcome. songsToAdd and uniqueSongIDs drop ids that are repeated or already present.
 * normalizedISRC is applied to both the favourites and the catalog songs, so codes compare equal
 * whatever their case or surrounding white space.
 */
#include "history/apple_music_favorites_matching.h"

#include <map>
#include <set>

#include "net/percent_encoding.h"
#include "text/case.h"
#include "text/trim.h"

namespace tovalune {
namespace {

// Commas separate the ISRCs in the filter value, so a comma inside one ISRC is percent-encoded
// rather than passed through.
constexpr net::CharacterSet kISRCAllowed = net::urlQueryValueAllowed.removing(",");

// Places the separator only between parts; an empty vector gives an empty string.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string result;
  for (const std::string& part : parts) {
    if (!result.empty()) result += separator;
    result += part;
  }
  return result;
}

}  // namespace

std::string normalizedISRC(std::string_view isrc) { return text::uppercased(text::trimWhitespaceAndNewlines(isrc)); }

CollectedISRCs collectISRCs(const PlayedTracks& favorites) {
  CollectedISRCs collected;
  std::set<std::string> seen;
  for (const auto& favorite : favorites) {
    const std::optional<std::string> isrc = favorite->isrc();
    const std::string normalized = isrc ? normalizedISRC(*isrc) : std::string();
    // An absent code and a blank one both normalise to empty, and both count as skipped.
    if (normalized.empty()) {
      ++collected.skipped;
    } else if (seen.insert(normalized).second) {
      // Reached only on a code's first occurrence: insert reports false for a repeat, which is
      // then neither kept nor counted as skipped.
      collected.isrcs.push_back(normalized);
    }
  }
  return collected;
}

std::string catalogSongsPath(std::string_view storefront, std::span<const std::string> isrcs) {
  std::vector<std::string> encoded;
  for (const std::string& isrc : isrcs) encoded.push_back(net::percentEncode(isrc, kISRCAllowed));
  // The storefront uses the strict unreserved set; "%5B" and "%5D" are the encoded brackets of
  // filter[isrc].
  return "/v1/catalog/" + net::percentEncode(storefront, net::unreserved) + "/songs?filter%5Bisrc%5D=" +
         joined(encoded, ",");
}

CatalogMatch matchCatalogSongs(const CollectedISRCs& collected, std::span<const CatalogSong> songsInReplyOrder) {
  std::map<std::string, std::string> songOfISRC;
  for (const CatalogSong& song : songsInReplyOrder) {
    if (!song.isrc) continue;
    const std::string isrc = normalizedISRC(*song.isrc);
    // try_emplace keeps the first id seen for an ISRC, so a later song in the replies with the
    // same code never replaces it.
    if (!isrc.empty()) songOfISRC.try_emplace(isrc, song.id);
  }
  CatalogMatch match;
  for (const std::string& isrc : collected.isrcs) {
    if (const auto found = songOfISRC.find(isrc); found != songOfISRC.end()) match.songIDs.push_back(found->second);
  }
  // The collected ISRCs are unique, so each finds at most one song and the difference counts the
  // codes without a match; e.g. 5 codes and 3 songs give 2.
  match.notInCatalog = static_cast<int>(collected.isrcs.size() - match.songIDs.size());
  match.skipped = collected.skipped;
  return match;
}

std::optional<std::string> summaryMessage(const PlaylistSummary& summary) {
  std::vector<std::string> parts;
  if (summary.created) {
    parts.push_back(summary.added == 1 ? "Created \u201CTovalune Favorites\u201D with one song."
                                       : "Created \u201CTovalune Favorites\u201D with " +
                                             std::to_string(summary.added) + " songs.");
  }
  // Favourites without a code and codes the catalog lacked are reported together as not found.
  const int missing = summary.notInCatalog + summary.skipped;
  if (missing == 1) parts.push_back("One favorite could not be found in Apple Music.");
  if (missing > 1) parts.push_back(std::to_string(missing) + " favorites could not be found in Apple Music.");
  // No creation and nothing missing leaves no message, e.g. when adding to an existing playlist
  // with every favourite matched.
  if (parts.empty()) return std::nullopt;
  return joined(parts, " ");
}

std::vector<std::string> songsToAdd(std::span<const std::string> matched, const std::set<std::string>& present) {
  std::vector<std::string> result;
  std::set<std::string> taken;
  for (const std::string& id : matched) {
    // taken catches repeats within matched itself, and present covers ids already in the playlist.
    if (!present.contains(id) && taken.insert(id).second) result.push_back(id);
  }
  return result;
}

// With an empty present set, songsToAdd reduces to a de-duplication that keeps the order.
std::vector<std::string> uniqueSongIDs(std::span<const std::string> ids) { return songsToAdd(ids, {}); }

}  // namespace tovalune
