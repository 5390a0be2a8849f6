/*
 * Derives what a directory row shows and does from its DirectoryRowState and its group. It finds
 * the previewing member by its stream URL, decides whether a failed preview offers another stream,
 * picks the record that Add stores, and builds the tool tips and the tag and stream caption lines.
 * No state is kept between calls.
 */
#include "stations/directory_station_row.h"

#include <algorithm>

#include "library/radio_station.h"
#include "stations/station_row_content.h"

namespace tovalune::stations {

// The first station whose matches() accepts the record; null when none does or the list is empty.
std::shared_ptr<RadioStation> configuredStationFor(const std::vector<std::shared_ptr<RadioStation>>& stations,
                                                   const RadioBrowserStation& record)
{
    for (const auto& station : stations) {
        if (station->matches(record))
            return station;
    }
    return nullptr;
}

std::optional<RadioBrowserStation> previewingMember(const RadioBrowserStationGroup& group, bool isPreviewing,
                                                    const std::optional<std::string>& currentStreamURL)
{
    if (!isPreviewing || !currentStreamURL)
        return std::nullopt;
    const auto url = net::Url::parse(*currentStreamURL);
    // An unparsable current URL matches no member.
    if (!url)
        return std::nullopt;
    // The first member whose resolved URL equals the current one wins.
    for (const auto& member : group.members) {
        if (member.resolvedURL == *url)
            return member;
    }
    return std::nullopt;
}

std::optional<RadioBrowserStation> nextStreamToTry(const DirectoryRowState& row)
{
    // Only a failed preview of a member of this group offers another stream; group.nextStream
    // decides which one, or none.
    if (!row.previewFailed || !row.previewingMember)
        return std::nullopt;
    return row.group.nextStream(*row.previewingMember);
}

PreviewControl previewControl(const DirectoryRowState& row)
{
    // A failed preview with no further stream shows stop, not try-another.
    if (nextStreamToTry(row))
        return PreviewControl::tryAnotherStream;
    return row.previewingMember ? PreviewControl::stop : PreviewControl::preview;
}

std::string tryAnotherStreamToolTip(const DirectoryRowState& row)
{
    const auto next = nextStreamToTry(row);
    if (!next)
        return {};
    return "This stream did not start. Preview " + streamLabel(row.group, *next) + " instead.";
}

std::string rowToolTip(const DirectoryRowState& row)
{
    return (row.previewingMember ? row.previewingMember->resolvedURL : row.group.station.resolvedURL).toString();
}

std::shared_ptr<RadioStation> storedStation(const DirectoryRowState& row)
{
    // An unset lookup means nothing is stored; otherwise the first stored member found is
    // returned.
    if (!row.configuredStation)
        return nullptr;
    for (const auto& member : row.group.members) {
        if (auto stored = row.configuredStation(member))
            return stored;
    }
    return nullptr;
}

RadioBrowserStation recordToAdd(const DirectoryRowState& row)
{
    return row.previewingMember.value_or(row.group.station);
}

std::string streamLabel(const RadioBrowserStationGroup& group, const RadioBrowserStation& stream)
{
    // A stream with no summary is labelled "Stream".
    const auto labelOf = [](const RadioBrowserStation& record) { return streamSummary(record).value_or("Stream"); };
    const std::string label = labelOf(stream);
    // The count includes `stream` itself when it is in the group, so more than 1 means another
    // stream shares the label.
    const auto sameLabel = std::count_if(group.streams.begin(), group.streams.end(),
                                         [&](const RadioBrowserStation& other) { return labelOf(other) == label; });
    // Two streams with the same summary are told apart by the host, as in "label (host)". Without
    // a host the label stays alone.
    if (sameLabel > 1 && !stream.resolvedURL.host().empty())
        return label + " (" + stream.resolvedURL.host() + ")";
    return label;
}

std::optional<std::string> tagLine(const RadioBrowserStation& station)
{
    if (station.tags.empty())
        return std::nullopt;
    std::string line;
    // At most the first three tags, comma-separated: tags a, b, c, d give "a, b, c".
    for (std::size_t i = 0; i < std::min<std::size_t>(3, station.tags.size()); ++i)
        line += (i == 0 ? "" : ", ") + station.tags[i];
    return line;
}

std::optional<std::string> streamLine(const RadioBrowserStation& station, std::size_t streamCount)
{
    std::vector<std::string> parts;
    if (auto summary = streamSummary(station))
        parts.push_back(std::move(*summary));
    // The stream count appears only from two streams up.
    if (streamCount >= 2)
        parts.push_back(std::to_string(streamCount) + " streams");
    if (parts.empty())
        return std::nullopt;
    std::string line = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i)
        line += kSummarySeparator + parts[i];
    return line;
}

std::string captionLine(const RadioBrowserStation& station, std::size_t streamCount)
{
    const auto tags = tagLine(station);
    const auto stream = streamLine(station, streamCount);
    if (tags && stream)
        return *tags + kSummarySeparator + *stream;
    // When only one line exists it is used alone; with neither the caption is empty.
    return tags.value_or(stream.value_or(""));
}

}  // namespace tovalune::stations
