/*
 * Derives, without drawing, the values one history row shows from a PlayedTrack and the view's
 * flags. These are its title lines, its caption parts and tool tip, and its heart's label, symbol,
 * style and help. They also cover the music-service items and the context menu's favourite
 * command. Whether the heart and the favourite command are available depends on isIdentified and
 * on whether the entry is already a favourite.
 */
#include "history/playback_history_row.h"

#include "history/favorite_songs.h"
#include "recognition/destinations/track_links.h"

namespace tovalune::PlaybackHistoryRow {

TitleLines titleLines(const PlayedTrack& entry) {
  const auto title = entry.title();
  const auto artist = entry.artist();
  // Two lines only when both title and artist exist; otherwise the display title stands alone,
  // even when one of the two is present.
  if (title && artist) return {*title, *artist};
  return {entry.displayTitle(), std::nullopt};
}

std::optional<Caption> caption(const PlayedTrack& entry, bool showsStation, bool showsDevice) {
  const auto device = showsDevice ? entry.deviceName() : std::nullopt;
  // With showsStation false and no device name to show, there is no caption at all and the row
  // lays out no caption line.
  if (!showsStation && !device) return std::nullopt;
  Caption caption;
  if (showsStation) caption.parts.push_back(entry.stationName());
  // The bullet goes only between a station and a device name, never on its own.
  if (showsStation && device) caption.parts.push_back("\u2022");
  if (device) caption.parts.push_back(*device);
  // The tool tip is set only when the station announced a title; otherwise it stays empty.
  if (const auto announced = entry.announcedTitle()) caption.toolTip = "The station announced: " + *announced;
  return caption;
}

Heart heart(const PlayedTrack& entry, bool isFavorite) {
  if (isFavorite) {
    return {"Remove from Favorites", "heart.fill", SymbolStyle::pink, true, "Remove this song from Favorites"};
  }
  // A non-favourite identified entry gets an enabled outline heart; an unidentified one gets a
  // faint, disabled heart whose help explains why.
  if (isIdentified(entry)) {
    return {"Add to Favorites", "heart", SymbolStyle::secondary, true, "Add this song to Favorites"};
  }
  return {"Add to Favorites", "heart", SymbolStyle::quaternary, false,
          "Only songs AudD has identified can be added to Favorites"};
}

std::vector<OpenItem> openMenuItems(const PlayedTrack& entry, const std::optional<std::string>& storefront) {
  std::vector<OpenItem> items;
  const auto destination = recognition::appleMusicDestination(entry, storefront);
  using Kind = recognition::AppleMusicDestination::Kind;
  // Apple Music adds at most one item, a direct track link or a search, and Spotify at most one
  // more, so the list holds zero to two items.
  if (destination.kind() == Kind::track) {
    items.push_back({"Open in Apple Music", "music.note", "Opens this song in Apple Music.", *destination.url(),
                     "Apple Music"});
  } else if (destination.kind() == Kind::search) {
    items.push_back({"Search Apple Music", "music.note", "Searches Apple Music for this song's artist and title.",
                     *destination.url(), "Apple Music"});
  }
  if (auto spotify = recognition::spotifySearchURL(entry)) {
    items.push_back({"Search Spotify", "waveform", "Searches Spotify for this song's artist and title.",
                     std::move(*spotify), "Spotify"});
  }
  return items;
}

std::string openTrackHelp(bool canOpenTrack) {
  return canOpenTrack ? "Open this track in a music service"
                      : "Only songs AudD has identified can be opened in a music service";
}

// Unlike the heart, an unidentified non-favourite gets no command at all, so the context menu
// leaves the toggle out.
std::optional<FavoriteCommand> favoriteCommand(const PlayedTrack& entry, bool isFavorite) {
  if (isFavorite) return FavoriteCommand{"Remove from Favorites", "heart.fill"};
  if (isIdentified(entry)) return FavoriteCommand{"Add to Favorites", "heart"};
  return std::nullopt;
}

std::string openFailureMessage(const std::string& service) {
  return "Tovalune could not open this track in " + service + ".";
}

}  // namespace tovalune::PlaybackHistoryRow
