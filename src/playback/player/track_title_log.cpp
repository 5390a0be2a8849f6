/*
 * Formats one TrackTitleLogFields as a single "track title" line of key=value pairs in a fixed
 * order.
 */
#include "playback/player/track_title_log.h"

namespace tovalune {

namespace {

constexpr std::string_view kAbsent = "-";

std::string_view orAbsent(const std::optional<std::string>& text)
{
    // The view points either into `fields` or at the static "-". It must be appended before
    // `fields` goes away.
    return text ? std::string_view(*text) : kAbsent;
}

}  // namespace

std::string trackTitleLogLine(const TrackTitleLogFields& fields)
{
    std::string line = "track title station=";
    line.append(orAbsent(fields.stationName));
    line.append(" change=").append(recognition::caseName(fields.change));
    line.append(" source=").append(fields.source == TrackTitleSource::recognized ? "recognition" : "station");
    line.append(" title=").append(orAbsent(fields.title));
    line.append(" announced=").append(orAbsent(fields.announcedTitle));
    // toString yields a temporary string, so "-" is turned into a std::string to give both
    // branches one type.
    line.append(" artworkURL=").append(fields.artworkURL ? fields.artworkURL->toString() : std::string(kAbsent));
    return line;
}

}  // namespace tovalune
