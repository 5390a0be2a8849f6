#pragma once

// Turns the media item a recognition service reported into the song the program keeps.

#include <optional>
#include <string>

#include "library/recognized_track.h"
#include "net/url.h"
#include "platform/recognition/recognition_match.h"

namespace tovalune::recognition {

// Artist and title, in that order, absent or empty ones left out, joined with " - ".
std::string recognizedDisplayTitle(const std::optional<std::string>& artist, const std::optional<std::string>& title);

// The item's Apple Music link after the host check.
struct AppleMusicLinkCheck {
  std::optional<net::Url> validated;
  // The item's link text when it had one and the check refused it, for the warning.
  std::optional<std::string> refused;
};
AppleMusicLinkCheck checkAppleMusicLink(const platform::RecognizedMediaItem& item);

// The song of a usable item (one with a title): display title as above, artwork link as
// reported (none when it is no URL), Apple Music link only as `validatedAppleMusicURL`
// passed it, the other fields unchanged.
RecognizedTrack makeRecognizedTrack(const platform::RecognizedMediaItem& item,
                                    std::optional<net::Url> validatedAppleMusicURL);

}  // namespace tovalune::recognition
