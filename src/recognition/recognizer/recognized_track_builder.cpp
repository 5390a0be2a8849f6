/*
 * Builds the song record and its display title from a reported media item, and screens the item's
 * Apple Music link through validatedAppleMusicURL before it can reach the record.
 */
#include "recognition/recognizer/recognized_track_builder.h"

#include <utility>

#include "library/apple_music_link.h"
#include "library/url_text.h"

namespace tovalune::recognition {

// Example: artist "A" and title "B" give "A - B"; an absent or empty artist gives just "B"; both
// missing give "", which callers treat as unusable.
std::string recognizedDisplayTitle(const std::optional<std::string>& artist, const std::optional<std::string>& title) {
  std::string joined;
  for (const auto* part : {&artist, &title}) {
    if (!*part || (*part)->empty()) continue;
    if (!joined.empty()) joined += " - ";
    joined += **part;
  }
  return joined;
}

AppleMusicLinkCheck checkAppleMusicLink(const platform::RecognizedMediaItem& item) {
  // No link yields neither a validated nor a refused value, so no warning follows; a link that
  // fails the check keeps its original text in refused.
  if (!item.appleMusicURL) return {};
  std::optional<net::Url> validated = validatedAppleMusicURL(urlFromText(*item.appleMusicURL));
  if (validated) return {std::move(validated), std::nullopt};
  return {std::nullopt, item.appleMusicURL};
}

RecognizedTrack makeRecognizedTrack(const platform::RecognizedMediaItem& item,
                                    std::optional<net::Url> validatedAppleMusicURL) {
  return RecognizedTrack{
      .displayTitle = recognizedDisplayTitle(item.artist, item.title),
      .artist = item.artist,
      .title = item.title.value_or(std::string()),
      .artworkURL = urlFromOptionalText(item.artworkURL),
      .appleMusicID = item.appleMusicID,
      .appleMusicURL = std::move(validatedAppleMusicURL),
      .isrc = item.isrc,
      .shazamID = item.shazamID,
      .genres = item.genres,
  };
}

}  // namespace tovalune::recognition
