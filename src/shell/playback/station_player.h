#pragma once

// What the status bar uses of the run's player: the playback and recording commands, the published
// state it shows, and a signal per change it reacts to. The program passes the radio player
// through RadioStationPlayer; tests pass a fake. Main thread only.

#include <QObject>

#include <functional>
#include <optional>
#include <string>

#include "library/recognized_track.h"
#include "net/url.h"
#include "platform/store/persistent_identifier.h"
#include "playback/player/playback_status.h"
#include "playback/player/track_title_update.h"
#include "recognition/nowplaying/now_playing_input.h"
#include "recording/broadcast_recording_availability.h"
#include "recording/broadcast_recording_state.h"
#include "recording/recording_failure_fallback.h"

namespace tovalune {

class RadioStation;

class StationPlayer : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~StationPlayer() override = default;

    // Starts the station; an unplayable address shows as the failed status.
    virtual void play(const RadioStation& station) = 0;
    // Plays a directory record under its name without storing it.
    virtual void playPreview(const std::string& name, const net::Url& url) = 0;
    // Ends playback; a running recording is finished and saved.
    virtual void stop() = 0;
    // Starts recording what plays; false when the recorder refused (its state says why).
    virtual bool startRecording(const std::string& stationName) = 0;
    // Finishes and saves a running recording.
    virtual void stopRecording() = 0;
    // Shows a recording failure that no notification could show; by default nothing does.
    virtual void setRecordingFailureFallback(RecordingFailureFallback) {}

    virtual bool isPlaying() const = 0;
    // Playing, and the station playing is this one.
    virtual bool isPlayingStation(const RadioStation& station) const = 0;
    virtual const PlaybackStatus& playbackStatus() const = 0;
    // The stored station playing now; none for a preview and when nothing plays.
    virtual std::optional<platform::PersistentIdentifier> currentStationID() const = 0;
    // The stored station started last; kept after it stopped.
    virtual std::optional<platform::PersistentIdentifier> lastStationID() const = 0;
    virtual std::optional<std::string> currentTrackTitle() const = 0;
    // The recognised song behind the current title.
    virtual std::optional<RecognizedTrack> currentRecognizedTrack() const = 0;
    // A directory record plays without being stored.
    virtual bool isPreviewing() const = 0;
    // What plays (kept after a failure), and the address handed to the player.
    virtual std::optional<std::string> currentStationName() const = 0;
    virtual std::optional<std::string> currentStreamURL() const = 0;
    virtual BroadcastRecordingState recordingState() const = 0;
    virtual BroadcastRecordingAvailability recordingAvailability() const = 0;
    // What the Now Playing display shows of the player now.
    virtual recognition::NowPlayingInput nowPlayingInput() const = 0;

Q_SIGNALS:
    // After the value changed (also to an equal value).
    void playbackStatusChanged();
    void currentStationIDChanged();
    // The recorder's state or availability changed.
    void recorderChanged();
    // A title change of a stored station was published.
    void trackTitleUpdated(const tovalune::TrackTitleUpdate& update);
};

} // namespace tovalune
