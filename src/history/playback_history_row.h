#pragma once

// What one history row shows and offers, as values: its title lines, caption, heart,
// "Open Track" items and context menu. The delegate draws and acts on these.

#include <optional>
#include <string>
#include <vector>

#include "library/played_track.h"
#include "net/url.h"

namespace tovalune::PlaybackHistoryRow {

struct TitleLines {
  std::string title;
  // The artist, as a second line; only with both title and artist.
  std::optional<std::string> artist;
};
TitleLines titleLines(const PlayedTrack& entry);

struct Caption {
  // Station, "•", device, as present.
  std::vector<std::string> parts;
  // "The station announced: …", or empty.
  std::string toolTip;
};
// None when neither the station nor a device name is shown.
std::optional<Caption> caption(const PlayedTrack& entry, bool showsStation, bool showsDevice);

enum class SymbolStyle { pink, secondary, quaternary };

struct Heart {
  std::string title;
  std::string symbol;
  SymbolStyle style;
  bool isEnabled;
  std::string help;
};
Heart heart(const PlayedTrack& entry, bool isFavorite);

struct OpenItem {
  std::string label;
  std::string symbol;
  std::string hint;
  net::Url url;
  // "Apple Music" or "Spotify": named in the failure message.
  std::string service;
};
// `storefront` is that of the current locale.
std::vector<OpenItem> openMenuItems(const PlayedTrack& entry, const std::optional<std::string>& storefront);
std::string openTrackHelp(bool canOpenTrack);

struct FavoriteCommand {
  std::string label;
  std::string symbol;
};
// The context menu's favourite toggle, for a favourite or an identified song.
std::optional<FavoriteCommand> favoriteCommand(const PlayedTrack& entry, bool isFavorite);

inline constexpr const char* kOpenFailureTitle = "Could Not Open Track";
std::string openFailureMessage(const std::string& service);

}  // namespace tovalune::PlaybackHistoryRow
