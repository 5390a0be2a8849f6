/*
 * Forwards every StationPlayer call to one RadioPlayer, and turns the signals of that player and
 * its broadcast recorder into StationPlayer signals. No state is kept here; each query reads the
 * RadioPlayer or its recorder at the moment of the call.
 */
#include "shell/playback/radio_station_player.h"

#include <chrono>
#include <utility>

#include "playback/player/radio_player.h"
#include "recognition/nowplaying/radio_player_now_playing_input.h"
#include "recording/broadcast_recorder.h"

namespace tovalune {

// The connections use this object as their context, so Qt drops them when this object is
// destroyed.
RadioStationPlayer::RadioStationPlayer(RadioPlayer& player, QObject* parent) : StationPlayer(parent), player_(player)
{
    connect(&player_, &RadioPlayer::playbackStatusChanged, this, [this] { Q_EMIT playbackStatusChanged(); });
    connect(&player_, &RadioPlayer::currentStationIDChanged, this, [this] { Q_EMIT currentStationIDChanged(); });
    connect(&player_, &RadioPlayer::currentTrackUpdateChanged, this,
            [this](const std::optional<TrackTitleUpdate>& update) {
                // The empty value means no title change; only updates are applied.
                if (update)
                    Q_EMIT trackTitleUpdated(*update);
            });
    BroadcastRecorder& recorder = player_.broadcastRecorder();
    // State changes and availability changes both become the single recorderChanged signal, so
    // listeners should read both again.
    connect(&recorder, &BroadcastRecorder::stateChanged, this, [this] { Q_EMIT recorderChanged(); });
    connect(&recorder, &BroadcastRecorder::availabilityChanged, this, [this] { Q_EMIT recorderChanged(); });
}

// Playing, previewing and stopping go straight to the RadioPlayer. The status signals that follow
// come back through the connections made in the constructor.
void RadioStationPlayer::play(const RadioStation& station)
{
    player_.play(station);
}

void RadioStationPlayer::playPreview(const std::string& name, const net::Url& url)
{
    player_.playPreview(name, url);
}

void RadioStationPlayer::stop()
{
    player_.stop();
}

bool RadioStationPlayer::startRecording(const std::string& stationName)
{
    // The recording is stamped with the wall-clock time at the moment it starts.
    return player_.broadcastRecorder().start(stationName, std::chrono::system_clock::now());
}

void RadioStationPlayer::setRecordingFailureFallback(RecordingFailureFallback fallback)
{
    player_.broadcastRecorder().setOnFailureFallback(std::move(fallback));
}

void RadioStationPlayer::stopRecording()
{
    player_.broadcastRecorder().stop();
}

bool RadioStationPlayer::isPlaying() const
{
    return player_.isPlaying();
}

bool RadioStationPlayer::isPlayingStation(const RadioStation& station) const
{
    return player_.isPlayingStation(station);
}

const PlaybackStatus& RadioStationPlayer::playbackStatus() const
{
    return player_.playbackStatus();
}

std::optional<platform::PersistentIdentifier> RadioStationPlayer::currentStationID() const
{
    return player_.currentStationID();
}

std::optional<platform::PersistentIdentifier> RadioStationPlayer::lastStationID() const
{
    return player_.lastStationID();
}

std::optional<std::string> RadioStationPlayer::currentTrackTitle() const
{
    return player_.currentTrackTitle();
}

std::optional<RecognizedTrack> RadioStationPlayer::currentRecognizedTrack() const
{
    return player_.currentRecognizedTrack();
}

bool RadioStationPlayer::isPreviewing() const
{
    return player_.isPreviewing();
}

std::optional<std::string> RadioStationPlayer::currentStationName() const
{
    return player_.currentStationName();
}

std::optional<std::string> RadioStationPlayer::currentStreamURL() const
{
    // The stream address is handed out as text; when there is no stream, the result is none.
    if (const auto& url = player_.currentStreamURL())
        return url->toString();
    return std::nullopt;
}

BroadcastRecordingState RadioStationPlayer::recordingState() const
{
    return player_.broadcastRecorder().state();
}

BroadcastRecordingAvailability RadioStationPlayer::recordingAvailability() const
{
    return player_.broadcastRecorder().availability();
}

recognition::NowPlayingInput RadioStationPlayer::nowPlayingInput() const
{
    // A new value is built from the RadioPlayer on each call.
    return recognition::nowPlayingInput(player_);
}

} // namespace tovalune
