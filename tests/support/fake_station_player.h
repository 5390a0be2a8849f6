/*
 * Fakes the station player by appending each request to calls. For play, stop and playPreview, the
 * fake also moves the state through setState, which emits playbackStatusChanged and
 * currentStationIDChanged. A test drives every other state through the setters, startPlaying and
 * publishTrackUpdate, and reads back what was asked of the player from the public fields.
 */
#pragma once

// A StationPlayer driven by hand. play() and stop() are recorded and move the state the way
// the radio player does (connecting to the station, failed for an address that is not http or
// https, stopped); a test sets any other state and the player announces it as the radio
// player would.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "library/radio_station.h"
#include "shell/playback/station_player.h"

namespace tovalune::test {

class FakeStationPlayer final : public StationPlayer {
public:
    // One recorded request; the defaulted == lets a test compare the calls list directly against
    // playCall and stopCall values.
    struct Call {
        enum class Kind { play, stop, preview, startRecording, stopRecording };
        Kind kind;
        std::optional<platform::PersistentIdentifier> station;

        friend bool operator==(const Call&, const Call&) = default;
    };

    static Call playCall(const RadioStation& station) { return Call{Call::Kind::play, station.persistentModelID()}; }
    static Call stopCall() { return Call{Call::Kind::stop, std::nullopt}; }

    void play(const RadioStation& station) override
    {
        calls.push_back(playCall(station));
        isPreviewing_ = false;
        // A station without a playable stream URL fails at once: currentStationID is cleared and
        // lastStationID is left as it was.
        if (!station.hasPlayableStreamURL()) {
            setState(PlaybackStatus::failed(station.name(), "Invalid stream URL"), std::nullopt, false);
            return;
        }
        lastStationID_ = station.persistentModelID();
        // A playable station becomes both the last and the current station, in connecting state
        // and not yet playing.
        setState(PlaybackStatus::connecting(station.name()), station.persistentModelID(), false);
    }
    void stop() override
    {
        calls.push_back(stopCall());
        // Stopping forgets the track title and any preview but leaves lastStationID untouched.
        title_.reset();
        isPreviewing_ = false;
        setState(PlaybackStatus::stopped(), std::nullopt, false);
    }
    // Recorded with no station; the preview connects under its name.
    void playPreview(const std::string& name, const net::Url& url) override
    {
        calls.push_back(Call{Call::Kind::preview, std::nullopt});
        previewURL = url.toString();
        isPreviewing_ = true;
        setState(PlaybackStatus::connecting(name), std::nullopt, false);
    }
    bool startRecording(const std::string& stationName) override
    {
        calls.push_back(Call{Call::Kind::startRecording, std::nullopt});
        recordedStationName = stationName;
        // The answer comes from startsRecording, so a test can make recording refuse to start.
        return startsRecording;
    }
    void stopRecording() override { calls.push_back(Call{Call::Kind::stopRecording, std::nullopt}); }
    void setRecordingFailureFallback(RecordingFailureFallback fallback) override
    {
        recordingFailureFallback = std::move(fallback);
    }

    bool isPlaying() const override { return isPlaying_; }
    bool isPlayingStation(const RadioStation& station) const override
    {
        // True only while audio plays and the identifier matches; a station that is still
        // connecting gives false.
        return isPlaying_ && currentStationID_ == station.persistentModelID();
    }
    const PlaybackStatus& playbackStatus() const override { return status_; }
    std::optional<platform::PersistentIdentifier> currentStationID() const override { return currentStationID_; }
    std::optional<platform::PersistentIdentifier> lastStationID() const override { return lastStationID_; }
    std::optional<std::string> currentTrackTitle() const override { return title_; }
    std::optional<RecognizedTrack> currentRecognizedTrack() const override { return recognizedTrack; }
    bool isPreviewing() const override { return isPreviewing_; }
    std::optional<std::string> currentStationName() const override
    {
        // There is no name while stopped; every other status reports the station name it carries.
        return status_.statusCase() == PlaybackStatus::Case::stopped ? std::nullopt
                                                                      : std::optional(status_.stationName());
    }
    // Always empty, whatever is playing.
    std::optional<std::string> currentStreamURL() const override { return std::nullopt; }
    BroadcastRecordingState recordingState() const override { return recordingState_; }
    BroadcastRecordingAvailability recordingAvailability() const override { return availability_; }
    recognition::NowPlayingInput nowPlayingInput() const override
    {
        // Built from the status and the track title only; the other fields keep their defaults.
        recognition::NowPlayingInput input;
        input.playbackStatus = status_;
        input.currentTrackTitle = title_;
        return input;
    }

    // ---- Driving the fake ----
    // Audio plays for `station` (also its last station).
    void startPlaying(const RadioStation& station)
    {
        lastStationID_ = station.persistentModelID();
        setState(PlaybackStatus::playing(station.name()), station.persistentModelID(), true);
    }
    // Used by play, stop and playPreview as well as by tests. isPlaying is set first, and the
    // status signal fires before currentStationID changes, so a playbackStatusChanged handler
    // reads the new status together with the previous station.
    void setState(PlaybackStatus status, std::optional<platform::PersistentIdentifier> stationID, bool isPlaying)
    {
        isPlaying_ = isPlaying;
        status_ = std::move(status);
        Q_EMIT playbackStatusChanged();
        currentStationID_ = std::move(stationID);
        Q_EMIT currentStationIDChanged();
    }
    // Neither this setter nor setTrackTitle emits a signal, so observers see the change only at
    // their next read.
    void setLastStationID(std::optional<platform::PersistentIdentifier> id) { lastStationID_ = std::move(id); }
    void setTrackTitle(std::optional<std::string> title) { title_ = std::move(title); }
    void setRecordingAvailability(BroadcastRecordingAvailability availability)
    {
        availability_ = std::move(availability);
        // Both recording setters announce the change through recorderChanged.
        Q_EMIT recorderChanged();
    }
    void setRecordingState(BroadcastRecordingState state)
    {
        recordingState_ = std::move(state);
        Q_EMIT recorderChanged();
    }
    // Emits the update as given, without changing the stored title.
    void publishTrackUpdate(const TrackTitleUpdate& update) { Q_EMIT trackTitleUpdated(update); }

    // Every request in the order made; preview and recording calls carry no station.
    std::vector<Call> calls;
    // What currentRecognizedTrack answers; a test sets it directly.
    std::optional<RecognizedTrack> recognizedTrack;
    // What startRecording answers, and the name it was given.
    bool startsRecording = true;
    std::string recordedStationName;
    // The URL of the latest playPreview, stored as text.
    std::string previewURL;
    // What the controller set to show recording failures.
    RecordingFailureFallback recordingFailureFallback;

private:
    PlaybackStatus status_;
    std::optional<platform::PersistentIdentifier> currentStationID_;
    std::optional<platform::PersistentIdentifier> lastStationID_;
    std::optional<std::string> title_;
    bool isPlaying_ = false;
    bool isPreviewing_ = false;
    BroadcastRecordingState recordingState_;
    BroadcastRecordingAvailability availability_;
};

} // namespace tovalune::test
