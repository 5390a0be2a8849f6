/*
 * Builds playback statuses through named constructors that fill only the fields each case uses. It
 * renders a status as the status item's tool tip, and a case as a short name for logs. Only failed
 * carries a message, and stopped has no station name.
 */
#include "playback/player/playback_status.h"

#include <utility>

namespace tovalune {

namespace {

// The product name and an em dash with one space on each side.
constexpr std::string_view kToolTipPrefix = "Tovalune \u2014 ";

}  // namespace

// Private, so every status comes from a named constructor below; connecting, playing and waiting
// always carry an empty message.
PlaybackStatus::PlaybackStatus(Case statusCase, std::string stationName, std::string message)
    : case_(statusCase), stationName_(std::move(stationName)), message_(std::move(message))
{
}

PlaybackStatus PlaybackStatus::connecting(std::string stationName)
{
    return PlaybackStatus(Case::connecting, std::move(stationName), {});
}

PlaybackStatus PlaybackStatus::playing(std::string stationName)
{
    return PlaybackStatus(Case::playing, std::move(stationName), {});
}

PlaybackStatus PlaybackStatus::waiting(std::string stationName)
{
    return PlaybackStatus(Case::waiting, std::move(stationName), {});
}

PlaybackStatus PlaybackStatus::failed(std::string stationName, std::string message)
{
    return PlaybackStatus(Case::failed, std::move(stationName), std::move(message));
}

// Same as default construction: stopped with two empty strings, so it compares equal to
// PlaybackStatus().
PlaybackStatus PlaybackStatus::stopped()
{
    return PlaybackStatus();
}

std::string PlaybackStatus::statusItemToolTip() const
{
    // Each case appends its text to the product prefix; failed with station Jazz and message
    // Timeout gives "Tovalune — Jazz failed: Timeout".
    std::string tip(kToolTipPrefix);
    switch (case_) {
    case Case::connecting:
        return tip.append("connecting to ").append(stationName_);
    case Case::playing:
        return tip.append("right-click to stop ").append(stationName_);
    case Case::waiting:
        return tip.append("buffering ").append(stationName_);
    case Case::failed:
        return tip.append(stationName_).append(" failed: ").append(message_);
    // stopped breaks out instead of returning, so it shares the tail below with any value outside
    // the enum, since the switch has no default.
    case Case::stopped:
        break;
    }
    return tip.append("right-click to play");
}

std::string_view caseName(PlaybackStatus::Case statusCase)
{
    switch (statusCase) {
    case PlaybackStatus::Case::connecting:
        return "connecting";
    case PlaybackStatus::Case::playing:
        return "playing";
    case PlaybackStatus::Case::waiting:
        return "waiting";
    case PlaybackStatus::Case::failed:
        return "failed";
    case PlaybackStatus::Case::stopped:
        // Breaks to the shared return below, which also catches a value outside the enum.
        break;
    }
    return "stopped";
}

}  // namespace tovalune
