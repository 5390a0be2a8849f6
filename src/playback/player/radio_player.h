#pragma once

// The one object that plays audio. It plays one stored station or one directory
// preview at a time, always through a fresh local stream proxy, with a fresh song
// recogniser and now-playing resolver per start, and points the platform's streaming
// player at the proxy. It publishes its state as observable fields (a signal per field,
// emitted on every assignment, also of an equal value, after the value is stored;
// willChange() comes before any of them), owns the run's broadcast recorder, and feeds
// the tapped stream to the recogniser and the recorder's capture.
//
// Lives on the main thread: every public operation is called there and every signal
// is emitted there. It has no time-outs and no retries: a stall only shows as waiting,
// a failure ends playback with the failed status; restarting is the caller's call.
//
// Every callback it hands out carries the playback generation it was made for (and the
// station name); deliveries of another generation are dropped. The generation grows at
// every start, stop and failure.

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "concurrency/clock.h"
#include "concurrency/main_thread.h"
#include "library/recognized_track.h"
#include "library/station_metadata_source.h"
#include "library/track_title_source.h"
#include "net/url.h"
#include "platform/media/platform_player.h"
#include "platform/store/persistent_identifier.h"
#include "playback/player/playback_recognizer.h"
#include "playback/player/paced_title_log.h"
#include "playback/player/playback_status.h"
#include "playback/player/track_title_update.h"
#include "playback/stream/stream_proxy_server.h"
#include "recognition/matching/now_playing_resolver.h"
#include "recording/broadcast_recorder.h"

namespace tovalune {

class RadioStation;
class HlsTimedMetadataTap;

class RadioPlayer : public QObject {
    Q_OBJECT

public:
    using WallTime = std::chrono::system_clock::time_point;
    using StreamProxyStarter = std::function<stream::StreamProxyStart(net::Url, stream::StreamProxyCallbacks)>;

    // What the player builds each playback with.
    struct Services {
        // The streaming player of each playback (GstPlatformPlayer::factory in the app).
        platform::PlatformPlayerFactory makePlatformPlayer;
        // The song recogniser of each playback (songRecognizerFactory in the app).
        PlaybackRecognizerFactory makeRecognizer;
        StreamProxyStarter startProxy = &stream::StreamProxyServer::start;
        // Must outlive the player.
        const WallClock* wallClock = &WallClock::system();
        // Times given to the resolver: seconds of uptime. Must outlive the player.
        const MonotonicClock* uptimeClock = &MonotonicClock::system();
        // What the broadcast recorder is made with: in the app the notification center
        // and the standard settings.
        BroadcastRecorder::Services recording{};
    };

    // The platform player buffers this far ahead.
    static constexpr std::chrono::milliseconds kForwardBufferDuration{3000};
    // Batches the recogniser may feed while it listens for one song.
    static constexpr int kOneSongBatchBudget = 12;

    static constexpr std::string_view kInvalidStreamURLMessage = "Invalid stream URL";
    static constexpr std::string_view kProxyStartFailurePrefix = "Could not start stream proxy: ";
    static constexpr std::string_view kItemFailedMessage = "Could not play this stream";
    static constexpr std::string_view kStoppedUnexpectedlyMessage = "The stream stopped unexpectedly";
    static constexpr std::string_view kRecordingAbortPrefix = "Recording stopped because playback failed: ";

    // Stopped, with a new broadcast recorder. `mainThread` must outlive the player.
    RadioPlayer(MainThread& mainThread, Services services, QObject* parent = nullptr);
    ~RadioPlayer() override;

    RadioPlayer(const RadioPlayer&) = delete;
    RadioPlayer& operator=(const RadioPlayer&) = delete;

    // Plays a stored station; a station without an http or https stream URL fails with
    // "Invalid stream URL".
    void play(const RadioStation& station);
    // Plays a stream under a display name without a stored station (the directory's
    // preview); a scheme other than http or https (any letter case) fails.
    void playPreview(const std::string& name, const net::Url& url);
    // Ends playback; a running recording is finished and saved.
    void stop();
    // Playing and the current station is this one.
    bool isPlayingStation(const RadioStation& station) const;

    // ---- Observable fields ----
    // The stored station now playing; absent for a preview, when stopped and after a failure.
    const std::optional<platform::PersistentIdentifier>& currentStationID() const { return currentStationID_; }
    // What is playing; kept after a failure (the failed station's name).
    const std::optional<std::string>& currentStationName() const { return currentStationName_; }
    const std::optional<net::Url>& currentStreamURL() const { return currentStreamURL_; }
    bool isPreviewing() const { return isPreviewing_; }
    // The stored station of the latest play() whose proxy started; never cleared.
    const std::optional<platform::PersistentIdentifier>& lastStationID() const { return lastStationID_; }
    const std::optional<std::string>& lastStationName() const { return lastStationName_; }
    // Wall-clock time of the latest start; absent when stopped or failed.
    const std::optional<WallTime>& playbackStartedAt() const { return playbackStartedAt_; }
    const std::optional<std::string>& currentTrackTitle() const { return currentTrackTitle_; }
    const std::optional<net::Url>& currentTrackArtworkURL() const { return currentTrackArtworkURL_; }
    // The latest title change of a stored station; kept across stops, failures and previews.
    const std::optional<TrackTitleUpdate>& currentTrackUpdate() const { return currentTrackUpdate_; }
    const PlaybackStatus& playbackStatus() const { return playbackStatus_; }
    bool isPlaying() const { return isPlaying_; }
    StationMetadataSource currentMetadataSource() const { return currentMetadataSource_; }
    TrackTitleSource currentTrackTitleSource() const { return currentTrackTitleSource_; }

    // ---- Plain fields ----
    BroadcastRecorder& broadcastRecorder() const { return *broadcastRecorder_; }
    // The recognised song behind the current title.
    const std::optional<RecognizedTrack>& currentRecognizedTrack() const { return currentRecognizedTrack_; }
    std::int64_t playbackGeneration() const { return playbackGeneration_; }

Q_SIGNALS:
    // Before any observable field changes.
    void willChange();
    void currentStationIDChanged(const std::optional<tovalune::platform::PersistentIdentifier>& value);
    void currentStationNameChanged(const std::optional<std::string>& value);
    void currentStreamURLChanged(const std::optional<tovalune::net::Url>& value);
    void isPreviewingChanged(bool value);
    void lastStationIDChanged(const std::optional<tovalune::platform::PersistentIdentifier>& value);
    void lastStationNameChanged(const std::optional<std::string>& value);
    void playbackStartedAtChanged(const std::optional<std::chrono::system_clock::time_point>& value);
    void currentTrackTitleChanged(const std::optional<std::string>& value);
    void currentTrackArtworkURLChanged(const std::optional<tovalune::net::Url>& value);
    void currentTrackUpdateChanged(const std::optional<tovalune::TrackTitleUpdate>& value);
    void playbackStatusChanged(const tovalune::PlaybackStatus& value);
    void isPlayingChanged(bool value);
    void currentMetadataSourceChanged(tovalune::StationMetadataSource value);
    void currentTrackTitleSourceChanged(tovalune::TrackTitleSource value);

private:
    // What callbacks hold weakly instead of the player.
    struct Anchor;

    // ---- Lifecycle (radio_player.cpp) ----
    void start(const std::string& stationName, const net::Url& url,
               const std::optional<platform::PersistentIdentifier>& stationID, bool rememberAsLast,
               bool stationMetadataIsUnreliable, const std::optional<net::Url>& previousStreamURL);
    void fail(const std::string& stationName, const std::string& message);
    // Ends the observers, the proxy, the recogniser, the resolver and the timed
    // metadata, and pauses the platform player (which stays).
    void tearDownPlayback();
    void clearTitleFields();

    // ---- Platform player observers (radio_player_observers.cpp) ----
    void observePlayback(platform::PlatformPlayer& player, const std::string& stationName, std::int64_t generation);
    void handleTimeControlStatus(platform::TimeControlStatus status, const std::string& stationName,
                                 std::int64_t generation);
    void handleItemStatus(platform::PlayerItemStatus status, const std::string& stationName, std::int64_t generation);
    void handlePlaybackStalled(const std::string& stationName, std::int64_t generation);
    void handleFailedToPlayToEnd(const std::optional<std::string>& errorDescription, const std::string& stationName,
                                 std::int64_t generation);

    // ---- Titles, recognition and the tapped stream (radio_player_titles.cpp) ----
    stream::StreamProxyCallbacks makeProxyCallbacks(const std::string& stationName, std::int64_t generation,
                                                    std::int64_t streamGeneration,
                                                    const std::shared_ptr<PlaybackRecognizer>& recognizer,
                                                    const std::shared_ptr<HlsTimedMetadataTap>& timedMetadataTap);
    RecognitionCallback makeRecognitionCallback(std::int64_t generation);
    void handleIcyTitle(const std::optional<std::string>& title, const std::string& stationName,
                        std::int64_t generation);
    void handleIcyStreamName(const std::string& streamName, const std::string& stationName, std::int64_t generation);
    void handleStationTitle(const std::optional<std::string>& title, StationMetadataSource source);
    void handleRecognition(const std::optional<RecognizedTrack>& track, std::int64_t generation);
    void apply(const recognition::NowPlayingResolver::Effect& effect, TrackTitleSource source);
    // `cause` is what changed the title: the station's titles are logged at a paced rate.
    void logTrackTitle(TrackTitleSource cause, recognition::NowPlayingResolver::Change change,
                       TrackTitleSource source, const std::optional<std::string>& title,
                       const std::optional<std::string>& announcedTitle, const std::optional<net::Url>& artworkURL);

    // ---- Timed metadata (radio_player_timed_metadata.cpp) ----
    std::shared_ptr<HlsTimedMetadataTap> makeTimedMetadataTap(const std::string& stationName, std::int64_t generation);
    void attachTimedMetadataOutput(platform::PlatformPlayer& player, const std::string& stationName,
                                   std::int64_t generation);
    void handleTimedMetadata(const std::vector<platform::TimedMetadataGroup>& groups, const std::string& stationName,
                             std::int64_t generation);

    // Assigns an observable field and announces it.
    template <class Field, class Value, class Signal>
    void publish(Field& field, Value&& value, Signal signal);
    bool passesTitleGuards(const std::string& stationName, std::int64_t generation) const;

    MainThread& mainThread_;
    const Services services_;

    std::optional<platform::PersistentIdentifier> currentStationID_;
    std::optional<std::string> currentStationName_;
    std::optional<net::Url> currentStreamURL_;
    bool isPreviewing_ = false;
    std::optional<platform::PersistentIdentifier> lastStationID_;
    std::optional<std::string> lastStationName_;
    std::optional<WallTime> playbackStartedAt_;
    std::optional<std::string> currentTrackTitle_;
    std::optional<net::Url> currentTrackArtworkURL_;
    std::optional<TrackTitleUpdate> currentTrackUpdate_;
    PlaybackStatus playbackStatus_;
    std::unique_ptr<BroadcastRecorder> broadcastRecorder_;
    std::optional<RecognizedTrack> currentRecognizedTrack_;
    bool isPlaying_ = false;
    StationMetadataSource currentMetadataSource_ = StationMetadataSource::unknown;
    TrackTitleSource currentTrackTitleSource_ = TrackTitleSource::stationMetadata;

    std::unique_ptr<platform::PlatformPlayer> player_;
    std::unique_ptr<stream::StreamProxyServer> streamProxyServer_;
    std::shared_ptr<PlaybackRecognizer> songRecognizer_;
    std::optional<recognition::NowPlayingResolver> nowPlaying_;
    // The platform player's timed metadata, and the HLS segments' ID3 tags.
    platform::PlatformPlayerSubscription timedMetadataOutput_;
    std::shared_ptr<HlsTimedMetadataTap> timedMetadataTap_;
    std::vector<platform::PlatformPlayerSubscription> playbackCancellables_;
    std::int64_t playbackGeneration_ = 0;
    bool hasLoggedFirstAudio_ = false;
    PacedTitleLog titleLog_;

    // Last: destroyed first, so no callback reaches a player being destroyed.
    std::shared_ptr<Anchor> anchor_;
};

template <class Field, class Value, class Signal>
void RadioPlayer::publish(Field& field, Value&& value, Signal signal)
{
    Q_EMIT willChange();
    field = std::forward<Value>(value);
    Q_EMIT(this->*signal)(field);
}

}  // namespace tovalune
