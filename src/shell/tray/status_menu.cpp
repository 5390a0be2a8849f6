/*
 * Builds the tray menu description from the station list: enabled stations become checkable items,
 * followed by the same block of commands each time. Station titles are measured and shortened by
 * grapheme, so a character made of several code points is never split.
 */
#include "shell/tray/status_menu.h"

#include "text/segments.h"

namespace tovalune {

namespace {

StatusMenuItem command(std::string title, StatusMenuCommand command, std::string shortcut = {})
{
    return StatusMenuItem{.title = std::move(title), .command = command, .shortcut = std::move(shortcut)};
}

// A station without a playable stream is still listed but disabled. The track title doubles as the
// tool tip, which is empty when there is none.
StatusMenuItem stationItem(const StatusMenuStation& station)
{
    return StatusMenuItem{
        .title = stationItemTitle(station.name, station.trackTitle),
        .command = StatusMenuCommand::selectStation,
        .station = station.id,
        .isEnabled = station.hasPlayableStreamURL,
        .isChecked = station.isCurrent,
        .toolTip = station.trackTitle.value_or(std::string()),
    };
}

} // namespace

std::string stationItemTitle(const std::string& name, const std::optional<std::string>& trackTitle)
{
    if (!trackTitle)
        return name;
    const std::string full = name + " — " + *trackTitle;
    // Counting graphemes instead of bytes keeps the limit in characters the user sees, and keeps
    // the cut from splitting an emoji or a letter with its accent.
    const std::vector<std::string> characters = text::graphemes(full);
    if (characters.size() <= kStationItemTitleMaxLength)
        return full;
    // One character is reserved for the ellipsis. With a maximum of 60 this keeps 59: the first 29
    // and the last 30, which gives exactly 60.
    const std::size_t kept = kStationItemTitleMaxLength - 1;
    std::string elided;
    for (std::size_t index = 0; index < kept / 2; ++index)
        elided += characters[index];
    elided += "…";
    for (std::size_t index = characters.size() - (kept - kept / 2); index < characters.size(); ++index)
        elided += characters[index];
    return elided;
}

std::vector<StatusMenuItem> statusMenuItems(std::span<const StatusMenuStation> stations)
{
    std::vector<StatusMenuItem> items;
    for (const StatusMenuStation& station : stations) {
        if (station.isEnabled)
            items.push_back(stationItem(station));
    }
    // This is checked after filtering, so a list whose stations are all disabled also gets the
    // placeholder line.
    if (items.empty())
        items.push_back(StatusMenuItem{.title = std::string(kNoStationsTitle), .isEnabled = false});

    items.push_back(menuSeparator());
    items.push_back(command("Radio Stations…", StatusMenuCommand::openStations));
    items.push_back(command("Playback History…", StatusMenuCommand::openPlaybackHistory, "Ctrl+Y"));
    items.push_back(command("Settings…", StatusMenuCommand::openSettings, "Ctrl+,"));
    items.push_back(command("About Tovalune…", StatusMenuCommand::openAbout));
    StatusMenuItem reportProblem = command("Report a Problem…", StatusMenuCommand::reportProblem);
    // Marked alternate, so the renderer pairs it with the About item just before it.
    reportProblem.isAlternate = true;
    items.push_back(std::move(reportProblem));
    items.push_back(menuSeparator());
    items.push_back(command("Quit Tovalune", StatusMenuCommand::quit, "Ctrl+Q"));
    return items;
}

} // namespace tovalune
