#pragma once

// Applies the title updates of stored stations: new songs become history entries and
// song-change notifications, enrichments and corrections revise the current entry, and
// what a station turns out to be is learned and saved (how it publishes titles, whether
// they name songs, how often they are disputed). Also watches a station of unknown
// metadata for a minute of silence, after which it is learned to publish none.
// Main thread only.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "concurrency/clock.h"
#include "concurrency/main_thread.h"
#include "concurrency/scheduled_task.h"
#include "library/station_metadata_source.h"
#include "platform/store/persistent_identifier.h"
#include "playback/player/track_title_update.h"

namespace tovalune {

class ModelContext;
class PlayedTrack;
class RadioStation;
class StationPlayer;

namespace recognition {
class PlaybackHistoryRecorder;
class SongChangeNotifier;
} // namespace recognition

class TitleUpdateHandler {
public:
    // A station that has played this long without a title is taken to send none.
    static constexpr std::chrono::seconds kMetadataSilenceTimeout{60};

    struct Services {
        // These must outlive the handler.
        ModelContext& modelContext;
        recognition::PlaybackHistoryRecorder& recorder;
        StationPlayer& player;
        MainThread& mainThread;
        const WallClock& wallClock;
        // Every stored station, in order.
        std::function<std::vector<std::shared_ptr<RadioStation>>()> stations;
        // May be null: no song-change notifications.
        recognition::SongChangeNotifier* notifier = nullptr;
    };

    explicit TitleUpdateHandler(Services services);

    // Applies one update; the caller refreshes the status item afterwards.
    void handleTrackUpdate(const TrackTitleUpdate& update);
    // Follows the player's station for the silence watch; first thing on each playback change.
    void trackMetadataSession();

    bool metadataSeenThisSession() const { return metadataSeenThisSession_; }
    bool isSilenceWatchPending() const { return metadataSilenceTask_.has_value(); }

private:
    void applyEnrichedTitle(const TrackTitleUpdate& update, RadioStation& station);
    void applyCorrectedTitle(const TrackTitleUpdate& update, RadioStation& station);
    void recordNewTitle(const std::string& title, const std::shared_ptr<RadioStation>& station,
                        const TrackTitleUpdate& update);
    void noteStationMetadata(RadioStation& station, StationMetadataSource source);
    void watchMetadataSilence(const platform::PersistentIdentifier& stationID);
    void metadataSilenceElapsed(const platform::PersistentIdentifier& stationID);
    std::shared_ptr<RadioStation> station(const platform::PersistentIdentifier& stationID) const;
    void notify(const PlayedTrack& entry);
    void save();

    ModelContext& modelContext_;
    recognition::PlaybackHistoryRecorder& recorder_;
    StationPlayer& player_;
    MainThread& mainThread_;
    const WallClock& wallClock_;
    std::function<std::vector<std::shared_ptr<RadioStation>>()> stations_;
    recognition::SongChangeNotifier* notifier_;

    std::optional<platform::PersistentIdentifier> observedSessionStationID_;
    bool metadataSeenThisSession_ = false;
    std::optional<ScheduledTask> metadataSilenceTask_;
};

} // namespace tovalune
