#pragma once

// Links for an identified song: its Apple Music page when the recogniser gave a genuine
// one, else an Apple Music search, and a Spotify search. Only identified songs are
// linked: a history entry that was recognised or carries a catalog identifier, or the
// current song when it is verified. Pure functions, callable from any thread.
//
// The exact-link check itself, validatedAppleMusicURL(), lives with the records
// (library/apple_music_link.h) because the recogniser applies it too.

#include <optional>
#include <string>
#include <string_view>

#include "library/apple_music_link.h"
#include "net/url.h"
#include "recognition/destinations/apple_music_destination.h"
#include "recognition/destinations/track_destination_source.h"

namespace tovalune::recognition {

// The trimmed artist and title joined by a space (empty ones dropped), else the trimmed
// display title; none for a song that is not identified or when all are empty.
std::optional<std::string> trackSearchQuery(const PlayedTrack& entry);
std::optional<std::string> trackSearchQuery(const CurrentTrackDestination& song);

// `storefront` is appleMusicStorefront() of the current locale; none leaves the region
// out of a search link.
AppleMusicDestination appleMusicDestination(const PlayedTrack& entry, const std::optional<std::string>& storefront);
AppleMusicDestination appleMusicDestination(const CurrentTrackDestination& song,
                                            const std::optional<std::string>& storefront);

std::optional<net::Url> spotifySearchURL(const PlayedTrack& entry);
std::optional<net::Url> spotifySearchURL(const CurrentTrackDestination& song);

// Every byte outside the RFC 3986 unreserved characters percent-encoded (a space is
// "%20", never "+"); none for text that is not valid UTF-8.
std::optional<std::string> percentEncodedSearchText(std::string_view text);

// An https link on the Apple Music web host or its geo variant with the scheme "music",
// which the Music app claims; none for any other link (an iTunes Store link stays a web
// link).
std::optional<net::Url> musicAppURL(const net::Url& url);

}  // namespace tovalune::recognition
