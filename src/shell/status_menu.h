#pragma once

// The status menu as a plain description: the enabled stations in the user's order, or a
// disabled "No stations configured" line, then the fixed commands. Rebuilt from scratch
// every time; QMenu rendering is StatusMenuRenderer's.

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
    bool isEnabled = true;
    // Shown with a check mark (the current station).
    bool isChecked = false;
    // A portable key sequence ("Ctrl+Q"); empty for none.
    std::string shortcut{};
    // Shown in place of the item before it while the Alt key is held.
    bool isAlternate = false;

    friend bool operator==(const StatusMenuItem&, const StatusMenuItem&) = default;
};

inline constexpr std::string_view kNoStationsTitle = "No stations configured";

std::vector<StatusMenuItem> statusMenuItems(std::span<const StatusMenuStation> stations);

} // namespace tovalune
