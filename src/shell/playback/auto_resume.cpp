/*
 * Decides when to replay the wanted station and holds the single pending retry. Status changes
 * arrive through updateAutoResume, network changes through networkAvailabilityChanged and wakes
 * through handleWake. Each of these paths ends in scheduleAutoResume, which keeps at most one task
 * on the main thread and records when it is due in retryFireAt_. When that task runs,
 * performAutoResume checks again that the same station is wanted and the network is up, then plays
 * the station and counts the attempt. It clears the caller's wanted station when that station can
 * no longer be played.
 */
#include "shell/playback/auto_resume.h"

#include <algorithm>
#include <utility>

#include "library/log/app_log.h"
#include "library/radio_station.h"
#include "shell/playback/station_pickers.h"
#include "shell/playback/station_player.h"

namespace tovalune {

AutoResume::AutoResume(Services services)
    : mainThread_(services.mainThread),
      player_(services.player),
      desiredStationID_(services.desiredStationID),
      stations_(std::move(services.stations)),
      refreshStatus_(std::move(services.refreshStatus))
{
}

void AutoResume::resetForExplicitPlayback()
{
    shouldForceResume_ = false;
    attempt_ = 0;
    cancelAutoResumeRetry();
}

void AutoResume::resetForPreview()
{
    shouldForceResume_ = false;
    cancelAutoResumeRetry();
}

std::chrono::seconds AutoResume::retryDelay() const
{
    // attempt_ indexes kRetryDelays and stays at the last entry once past it: attempt 0 waits 2 s,
    // attempt 3 waits 20 s, and attempt 7 still waits 30 s.
    const auto index = static_cast<std::size_t>(std::min<std::int64_t>(attempt_, kRetryDelays.size() - 1));
    return kRetryDelays[index];
}

void AutoResume::updateAutoResume()
{
    switch (player_.playbackStatus().statusCase()) {
    case PlaybackStatus::Case::connecting:
        // A connection gets at least 25 s before it is restarted, even on early attempts whose
        // delay is shorter.
        scheduleAutoResume(kConnectionTimedOut, false, false, std::max(retryDelay(), kConnectingTimeout));
        return;
    case PlaybackStatus::Case::waiting:
        scheduleAutoResume(kPlaybackStalled, false, false, std::max(retryDelay(), kStallTimeout));
        return;
    case PlaybackStatus::Case::failed:
        scheduleAutoResume(kPlaybackFailed, false, false, retryDelay());
        return;
    case PlaybackStatus::Case::playing:
        if (shouldForceResume_) {
            scheduleAutoResume(kNetworkChanged, false, true, kForcedResumeDelay);
            return;
        }
        break;
    case PlaybackStatus::Case::stopped:
        // A stop while a station is still wanted keeps the counter and any waiting retry.
        if (desiredStationID_)
            return;
        break;
    }
    // The station is playing normally, or it is stopped with nothing wanted, so the run of
    // failures is over.
    attempt_ = 0;
    cancelAutoResumeRetry();
}

void AutoResume::networkAvailabilityChanged(bool isAvailable)
{
    const bool wasAvailable = std::exchange(networkIsAvailable_, isAvailable);
    if (isAvailable) {
        // The counter restarts only when the network comes back after being unavailable, not on a
        // repeated report that it is available.
        if (!wasAvailable)
            attempt_ = 0;
        scheduleAutoResume(kNetworkBecameAvailable, true, shouldForceResume_,
                           shouldForceResume_ ? kForcedResumeDelay : kNetworkReturnDelay);
        return;
    }
    // Losing the network while something is wanted or playing makes the next resume forced, even
    // if the player then reports that it is playing.
    if (desiredStationID_ || player_.isPlaying())
        shouldForceResume_ = true;
    cancelAutoResumeRetry();
}

void AutoResume::handleWake(std::string_view reason)
{
    if (!desiredStationID_ && !player_.isPlaying())
        return;
    shouldForceResume_ = true;
    attempt_ = 0;
    scheduleAutoResume(reason, true, true, kForcedResumeDelay);
}

bool AutoResume::shouldAutoResume() const
{
    if (!desiredStationID_)
        return false;
    switch (player_.playbackStatus().statusCase()) {
    case PlaybackStatus::Case::connecting:
    case PlaybackStatus::Case::waiting:
    case PlaybackStatus::Case::failed:
        return true;
    case PlaybackStatus::Case::playing:
    case PlaybackStatus::Case::stopped:
        break;
    }
    return false;
}

void AutoResume::cancelAutoResumeRetry()
{
    retryTask_.cancel();
    retryTask_ = ScheduledTask();
    retryFireAt_.reset();
}

void AutoResume::scheduleAutoResume(std::string_view reason, bool replaceExisting, bool force,
                                    std::chrono::milliseconds delay)
{
    if (!desiredStationID_ || !networkIsAvailable_)
        return;
    if (!force && !shouldAutoResume())
        return;
    const platform::PersistentIdentifier stationID = *desiredStationID_;
    delay = std::max(delay, std::chrono::milliseconds::zero());
    const std::chrono::nanoseconds fireAt = mainThread_.clock().now() + delay;
    // A new report never postpones a retry that is due sooner.
    if (!replaceExisting && retryFireAt_ && *retryFireAt_ <= fireAt)
        return;
    // This point is reached when replacing, when nothing waits, or when the new time is sooner.
    // For example, a waiting retry due in 20 s gives way to one due in 2 s.
    cancelAutoResumeRetry();
    retryFireAt_ = fireAt;
    // The task carries the station it was scheduled for, so if the wanted station changes in
    // between, the task does nothing.
    retryTask_ = mainThread_.postDelayed(delay, [this, stationID, reason = std::string(reason), force] {
        retryFireAt_.reset();
        performAutoResume(stationID, reason, force);
    });
}

void AutoResume::performAutoResume(const platform::PersistentIdentifier& stationID, const std::string& reason,
                                   bool force)
{
    if (desiredStationID_ != stationID)
        return;
    if (!networkIsAvailable_ || (!force && !shouldAutoResume()))
        return;
    const auto stations = stations_();
    const auto playable = playableStations(stations);
    const auto found = std::find_if(playable.begin(), playable.end(),
                                    [&](const auto& station) { return station->persistentModelID() == stationID; });
    if (found == playable.end()) {
        // Deleted, disabled, or no longer an http(s) address: stop trying, silently.
        desiredStationID_.reset();
        shouldForceResume_ = false;
        attempt_ = 0;
        cancelAutoResumeRetry();
        return;
    }
    shouldForceResume_ = false;
    AppLog::Category::playback().log(AppLog::Level::info,
                                     [&] { return "auto-resuming " + (*found)->name() + " after " + reason; });
    // The attempt is counted before playing, so the next failure waits for the following, longer
    // delay.
    ++attempt_;
    player_.play(**found);
    if (refreshStatus_)
        refreshStatus_();
}

} // namespace tovalune
