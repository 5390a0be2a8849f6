#pragma once

// The status menu as a plain description: the enabled stations in the user's order, or a
// disabled "No stations configured" line, then the fixed commands. Made anew for every
// change; StatusMenuRenderer puts it into the QMenu.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/persistent_identifier.h"

namespace tovalune {

enum class StatusMenuCommand {
    selectStation,
    openStations,
    openPlaybackHistory,
    openSettings,
    openAbout,
    reportProblem,
    quit,
    // The current station's submenu.
    toggleRecording,
    openAppleMusic,
    openSpotify,
    toggleFavorite,
};

// One station as the menu needs it, in the user's order.
struct StatusMenuStation {
    platform::PersistentIdentifier id;
    std::string name;
    bool isEnabled = true;
    // Its stream address is an http or https URL.
    bool hasPlayableStreamURL = false;
    // The station the user wants playing, or else the one playing.
    bool isCurrent = false;
    // The song title the player announces for this station, when it plays it.
    std::optional<std::string> trackTitle{};
};

struct StatusMenuItem {
    enum class Kind { action, separator };

    Kind kind = Kind::action;
    // As shown; station names are not escaped here.
    std::string title{};
    // None: choosing the item does nothing.
    std::optional<StatusMenuCommand> command{};
    // The station a selectStation item stands for.
    std::optional<platform::PersistentIdentifier> station{};
    // The history entry a toggleFavorite item stands for.
    std::optional<platform::PersistentIdentifier> entry{};
    // The song link an open item opens.
    std::optional<std::string> link{};
    bool isEnabled = true;
    // Shown with a check mark (the current station).
    bool isChecked = false;
    // A portable key sequence ("Ctrl+Q"); empty for none.
    std::string shortcut{};
    // Shown in place of the item before it while the Alt key is held.
    bool isAlternate = false;
    // Plain text; empty for none.
    std::string toolTip{};
    // The items of the submenu this item opens; empty for none.
    std::vector<StatusMenuItem> submenu{};

    friend bool operator==(const StatusMenuItem&, const StatusMenuItem&) = default;
};

inline StatusMenuItem menuSeparator() { return StatusMenuItem{.kind = StatusMenuItem::Kind::separator}; }

inline constexpr std::string_view kNoStationsTitle = "No stations configured";
// Menus show no subtitles: a station item with a song reads "<name> — <title>", shortened
// in the middle past this many characters.
inline constexpr std::size_t kStationItemTitleMaxLength = 60;

// "<name> — <title>", or the name alone without a title; middle-elided past the maximum.
std::string stationItemTitle(const std::string& name, const std::optional<std::string>& trackTitle);

std::vector<StatusMenuItem> statusMenuItems(std::span<const StatusMenuStation> stations);

} // namespace tovalune
