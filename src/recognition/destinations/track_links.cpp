/*
 * Builds search text and links for a song from its TrackDestinationSource; whether the song counts
 * as identified is decided per kind of song before searchQuery runs. destinationFor prefers a
 * validated exact Apple Music link, then a search that may be scoped to a storefront, then none.
 * spotifyFor builds only a search. Both percent-encode the query and give none on invalid UTF-8 or
 * an unparsable link.
 */
#include "recognition/destinations/track_links.h"

#include <algorithm>
#include <array>

#include "library/played_track.h"
#include "net/percent_encoding.h"
#include "text/case.h"
#include "text/code_points.h"
#include "text/trim.h"

namespace tovalune::recognition {
namespace {

// The public web addresses of the two search services.
constexpr std::string_view kAppleMusicWebBase = "https://music.apple.com";
constexpr std::string_view kSpotifyWebBase = "https://open.spotify.com";

// The hosts whose links the Music app claims; the iTunes Store hosts stay on the web.
constexpr std::array<std::string_view, 2> kMusicAppHosts = {"music.apple.com", "geo.music.apple.com"};

// Absent, empty or whitespace-only text all become none, so an artist of "  " counts as missing.
std::optional<std::string> nonEmptyTrimmed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string trimmed = text::trimWhitespaceAndNewlines(*text);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

std::optional<std::string> searchQuery(const TrackDestinationSource& song, bool isIdentified) {
  if (!isIdentified) return std::nullopt;
  const auto artist = nonEmptyTrimmed(song.artist);
  const auto title = nonEmptyTrimmed(song.title);
  // Example: artist " X " and title "Y" give "X Y"; the display title is used only when both are
  // missing.
  if (artist && title) return *artist + " " + *title;
  if (artist) return artist;
  if (title) return title;
  return nonEmptyTrimmed(song.displayTitle);
}

AppleMusicDestination destinationFor(const std::optional<net::Url>& appleMusicURL,
                                     const std::optional<std::string>& query,
                                     const std::optional<std::string>& storefront) {
  // The exact link is checked before the query, so it wins even when the query is none.
  if (auto exact = validatedAppleMusicURL(appleMusicURL)) return AppleMusicDestination::track(std::move(*exact));
  if (!query) return AppleMusicDestination::unavailable();
  const auto encoded = percentEncodedSearchText(*query);
  if (!encoded) return AppleMusicDestination::unavailable();
  std::string link(kAppleMusicWebBase);
  if (storefront) link += "/" + *storefront;
  // Example: storefront "us" and query "a b" append "/us/search?term=a%20b" to the web base;
  // without a storefront it is "/search?term=a%20b".
  link += "/search?term=" + *encoded;
  auto url = net::Url::parse(link);
  if (!url) return AppleMusicDestination::unavailable();
  return AppleMusicDestination::search(std::move(*url));
}

std::optional<net::Url> spotifyFor(const std::optional<std::string>& query) {
  if (!query) return std::nullopt;
  const auto encoded = percentEncodedSearchText(*query);
  if (!encoded) return std::nullopt;
  // Here the query is a path segment, not a parameter: "a b" gives "/search/a%20b" after the base.
  return net::Url::parse(std::string(kSpotifyWebBase) + "/search/" + *encoded);
}

bool isIdentified(const PlayedTrack& entry) { return entry.isRecognized() || entry.hasCatalogIdentifier(); }

}  // namespace

std::optional<std::string> trackSearchQuery(const PlayedTrack& entry) {
  return searchQuery(destinationSource(entry), isIdentified(entry));
}

std::optional<std::string> trackSearchQuery(const CurrentTrackDestination& song) {
  return searchQuery(destinationSource(song), song.isVerifiedSong);
}

AppleMusicDestination appleMusicDestination(const PlayedTrack& entry, const std::optional<std::string>& storefront) {
  return destinationFor(entry.appleMusicURL(), trackSearchQuery(entry), storefront);
}

AppleMusicDestination appleMusicDestination(const CurrentTrackDestination& song,
                                            const std::optional<std::string>& storefront) {
  return destinationFor(song.appleMusicURL, trackSearchQuery(song), storefront);
}

std::optional<net::Url> spotifySearchURL(const PlayedTrack& entry) { return spotifyFor(trackSearchQuery(entry)); }

std::optional<net::Url> spotifySearchURL(const CurrentTrackDestination& song) {
  return spotifyFor(trackSearchQuery(song));
}

std::optional<std::string> percentEncodedSearchText(std::string_view text) {
  if (!text::isValidUtf8(text)) return std::nullopt;
  return net::percentEncode(text, net::unreserved);
}

std::optional<net::Url> musicAppURL(const net::Url& url) {
  // Only https links with a named host qualify; an IPv6 literal host is refused before any host
  // comparison.
  if (url.schemeLowercased() != "https" || url.isIPv6Host()) return std::nullopt;
  const std::string host = text::lowercased(url.host());
  // The host is lowercased and matched whole, so "Music.Apple.com" qualifies while a deeper
  // subdomain does not; the rest of the link is kept and only the scheme changes.
  if (std::find(kMusicAppHosts.begin(), kMusicAppHosts.end(), host) == kMusicAppHosts.end()) return std::nullopt;
  return url.withScheme("music");
}

}  // namespace tovalune::recognition
