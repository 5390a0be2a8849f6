/*
 * Derives a row's text lines from a station, each falling back in a fixed order when the preferred
 * source is missing.
 */
#include "stations/station_row_content.h"

#include "library/radio_station.h"

namespace tovalune::stations {

std::string stationLocationLine(const RadioStation& station)
{
    if (auto location = station.locationSummary())
        return *location;
    if (!station.streamURLString().empty())
        return station.streamURLString();
    return "No stream URL";
}

std::string stationTechnicalLine(const RadioStation& station)
{
    const std::string trackInfo = station.trackInfoDescription();
    // Without a technical summary the line is the track-info text alone, with no separator before
    // it.
    if (auto technical = station.technicalSummary())
        return *technical + kSummarySeparator + trackInfo;
    return trackInfo;
}

std::optional<std::string> stationWarning(const RadioStation& station)
{
    // The unplayable address is checked first, so it wins when both warnings apply.
    if (!station.hasPlayableStreamURL())
        return "The stream URL is not valid";
    if (station.directoryLastCheckOK() == false)
        return "Radio Browser's last check failed";
    return std::nullopt;
}

}  // namespace tovalune::stations
