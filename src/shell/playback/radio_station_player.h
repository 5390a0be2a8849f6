/*
 * Declares the adapter that lets status-bar code drive the program's RadioPlayer through the
 * StationPlayer interface. It holds only a reference to that player, so the player has to exist
 * before this object and stay alive after it. Every override passes the call straight through.
 */
#pragma once

// The run's RadioPlayer as the status bar's StationPlayer.

#include "shell/playback/station_player.h"

namespace tovalune {

class RadioPlayer;

class RadioStationPlayer final : public StationPlayer {
    Q_OBJECT

public:
    // `player` must outlive this object.
    explicit RadioStationPlayer(RadioPlayer& player, QObject* parent = nullptr);

    // Gives callers that need more than StationPlayer offers the underlying player itself. Even a
    // const adapter hands out a player that can be modified.
    RadioPlayer& radioPlayer() const { return player_; }

    void play(const RadioStation& station) override;
    void playPreview(const std::string& name, const net::Url& url) override;
    void stop() override;
    bool startRecording(const std::string& stationName) override;
    void stopRecording() override;
    void setRecordingFailureFallback(RecordingFailureFallback fallback) override;
    bool isPlaying() const override;
    bool isPlayingStation(const RadioStation& station) const override;
    const PlaybackStatus& playbackStatus() const override;
    std::optional<platform::PersistentIdentifier> currentStationID() const override;
    std::optional<platform::PersistentIdentifier> lastStationID() const override;
    std::optional<std::string> currentTrackTitle() const override;
    std::optional<RecognizedTrack> currentRecognizedTrack() const override;
    bool isPreviewing() const override;
    std::optional<std::string> currentStationName() const override;
    std::optional<std::string> currentStreamURL() const override;
    BroadcastRecordingState recordingState() const override;
    BroadcastRecordingAvailability recordingAvailability() const override;
    recognition::NowPlayingInput nowPlayingInput() const override;

private:
    // A reference, so the adapter can never be pointed at another player.
    RadioPlayer& player_;
};

} // namespace tovalune
