#pragma once

// Keeps the wanted station playing: after a failure, a stall, a connection that never gets
// going, the return of the network and a wake from sleep, it plays the station again after
// a delay that grows with each attempt (2, 5, 10, 20, then every 30 s). At most one retry
// waits at a time. Delays run on the main thread's monotonic clock. Main thread only.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "concurrency/main_thread.h"
#include "concurrency/scheduled_task.h"
#include "platform/store/persistent_identifier.h"

namespace tovalune {

class RadioStation;
class StationPlayer;

class AutoResume {
public:
    static constexpr std::array<std::chrono::seconds, 5> kRetryDelays{
        std::chrono::seconds(2), std::chrono::seconds(5), std::chrono::seconds(10), std::chrono::seconds(20),
        std::chrono::seconds(30)};
    // A station still connecting after this long is started again.
    static constexpr std::chrono::seconds kConnectingTimeout{25};
    // A stalled station gets this long to recover by itself.
    static constexpr std::chrono::seconds kStallTimeout{12};
    // After a network change or a wake, the new path gets a moment to settle.
    static constexpr std::chrono::seconds kForcedResumeDelay{2};
    static constexpr std::chrono::seconds kNetworkReturnDelay{1};

    static constexpr std::string_view kConnectionTimedOut = "Connection timed out";
    static constexpr std::string_view kPlaybackStalled = "Playback stalled";
    static constexpr std::string_view kPlaybackFailed = "Playback failed";
    static constexpr std::string_view kNetworkChanged = "Network changed";
    static constexpr std::string_view kNetworkBecameAvailable = "Network became available";
    static constexpr std::string_view kWokeFromSleep = "the computer woke from sleep";

    struct Services {
        // These must outlive the object.
        MainThread& mainThread;
        StationPlayer& player;
        // The controller's wanted station: set by explicit plays, cleared by stops.
        std::optional<platform::PersistentIdentifier>& desiredStationID;
        // Every stored station, in order.
        std::function<std::vector<std::shared_ptr<RadioStation>>()> stations;
        // Refreshes the tool tip, the icon and Now Playing after a resume.
        std::function<void()> refreshStatus;
    };

    explicit AutoResume(Services services);

    // An explicit play or stop: no interruption, no attempts, no retry.
    void resetForExplicitPlayback();
    // A preview is never resumed.
    void resetForPreview();

    // The player's status or station changed.
    void updateAutoResume();
    void networkAvailabilityChanged(bool isAvailable);
    void handleWake(std::string_view reason = kWokeFromSleep);

    // A station is wanted and the player is connecting, waiting or failed.
    bool shouldAutoResume() const;
    // Leaves the attempt counter alone.
    void cancelAutoResumeRetry();
    void scheduleAutoResume(std::string_view reason, bool replaceExisting, bool force,
                            std::chrono::milliseconds delay);
    void performAutoResume(const platform::PersistentIdentifier& stationID, const std::string& reason, bool force);

    bool networkIsAvailable() const { return networkIsAvailable_; }
    bool shouldForceResumeAfterNetworkInterruption() const { return shouldForceResume_; }
    std::int64_t attempt() const { return attempt_; }
    // On the main thread's clock; none when no retry waits.
    const std::optional<std::chrono::nanoseconds>& retryFireAt() const { return retryFireAt_; }

private:
    std::chrono::seconds retryDelay() const;

    MainThread& mainThread_;
    StationPlayer& player_;
    std::optional<platform::PersistentIdentifier>& desiredStationID_;
    std::function<std::vector<std::shared_ptr<RadioStation>>()> stations_;
    std::function<void()> refreshStatus_;

    bool networkIsAvailable_ = true;
    bool shouldForceResume_ = false;
    std::int64_t attempt_ = 0;
    ScheduledTask retryTask_;
    std::optional<std::chrono::nanoseconds> retryFireAt_;
};

} // namespace tovalune
