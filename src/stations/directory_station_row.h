#pragma once

// What a directory result row shows, as values: the preview control, the stored state,
// the stream labels and the summary lines. The row delegate paints these; the chooser's
// rows share the summary lines.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "directory/radio_browser_station_group.h"
#include "library/radio_browser_station.h"

namespace tovalune {
class RadioStation;
}

namespace tovalune::stations {

// The stored station that a directory record already is, or none.
using ConfiguredStationLookup = std::function<std::shared_ptr<RadioStation>(const RadioBrowserStation&)>;

// The first of `stations` (menu order) that matches `record`.
std::shared_ptr<RadioStation> configuredStationFor(const std::vector<std::shared_ptr<RadioStation>>& stations,
                                                   const RadioBrowserStation& record);

// The member of `group` whose resolved address the player previews, in preference order.
std::optional<RadioBrowserStation> previewingMember(const RadioBrowserStationGroup& group, bool isPreviewing,
                                                    const std::optional<std::string>& currentStreamURL);

struct DirectoryRowState {
    RadioBrowserStationGroup group;
    ConfiguredStationLookup configuredStation;
    std::optional<RadioBrowserStation> previewingMember;
    bool previewFailed = false;
};

enum class PreviewControl { preview, stop, tryAnotherStream };

// "Try Another Stream" while the previewed member failed and a later stream exists.
PreviewControl previewControl(const DirectoryRowState& row);
// The stream "Try Another Stream" previews; none when it is not offered.
std::optional<RadioBrowserStation> nextStreamToTry(const DirectoryRowState& row);
// "This stream did not start. Preview <label> instead."
std::string tryAnotherStreamToolTip(const DirectoryRowState& row);
// The address of the previewed member, else of the group's station.
std::string rowToolTip(const DirectoryRowState& row);
// The first stored station of the group's members, asked in member order.
std::shared_ptr<RadioStation> storedStation(const DirectoryRowState& row);
// The previewed member when there is one, else the group's station.
RadioBrowserStation recordToAdd(const DirectoryRowState& row);

// The stream summary or "Stream", with the host when another stream reads the same.
std::string streamLabel(const RadioBrowserStationGroup& group, const RadioBrowserStation& stream);

// Up to three tags joined with ", ".
std::optional<std::string> tagLine(const RadioBrowserStation& station);
// The stream summary and, from two streams on, "<n> streams", joined with " · ".
std::optional<std::string> streamLine(const RadioBrowserStation& station, std::size_t streamCount);
// The caption row: the tag line, then the stream line after " · ".
std::string captionLine(const RadioBrowserStation& station, std::size_t streamCount);

}  // namespace tovalune::stations
